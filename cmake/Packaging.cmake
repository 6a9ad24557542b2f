# What a desktop installation holds beyond the programs, and the Debian
# package built from `cmake --install` (cpack -G DEB, or scripts/package.sh).
#
# Where Debian expects them: the desktop entry in share/applications, the
# icon in the hicolor theme at every usual size, our MIME package for the
# types the system's database lacks in share/mime/packages, the AppStream
# metainfo in share/metainfo, the manual pages (compressed) in share/man/man1,
# the file icons the Extensions tab offers in share/velmora/icons.

set(_res ${PROJECT_SOURCE_DIR}/resources)
install(FILES ${_res}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_res}/velmora-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME velmora.xml)
install(FILES ${_res}/velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${_res}/icons/velmora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()
install(DIRECTORY ${_res}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/icons
        FILES_MATCHING PATTERN "velmora-file-*")

# Manual pages, compressed as Debian wants them (gzip -n: no time stamp, so
# two builds give the same bytes).
find_program(VELMORA_GZIP gzip REQUIRED)
set(_man_out)
foreach(page velmora velmora-tool)
  set(_gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${VELMORA_GZIP} -9nc ${_res}/man/${page}.1 > ${_gz}
    DEPENDS ${_res}/man/${page}.1 VERBATIM)
  list(APPEND _man_out ${_gz})
endforeach()
# The package's change log, compressed the same way.
set(_changelog ${CMAKE_BINARY_DIR}/man/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${VELMORA_GZIP} -9nc ${_res}/debian/changelog > ${_changelog}
  DEPENDS ${_res}/debian/changelog VERBATIM)
add_custom_target(velmora_man_pages ALL DEPENDS ${_man_out} ${_changelog})
install(FILES ${_man_out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
install(FILES ${_res}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

# ---- the Debian package
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio player with playlist, equalizer and radio")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora plays music files, tracker modules, MIDI files, audio CDs and\n\
internet radio from one small window, with a playlist, a ten-band\n\
equalizer, visuals, a recorder and a file converter beside it. It answers\n\
the desktop's media controls (MPRIS2), and a file opened while it runs is\n\
played by the running copy. velmora-tool reads tags, playlists and streams\n\
and converts files from the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they start
# or load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-libav, timgm6mb-soundfont | fluid-soundfont-gm, lame, vorbis-tools, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "playerctl, ladspa-plugin, projectm-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
