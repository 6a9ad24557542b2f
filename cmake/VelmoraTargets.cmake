# Target helpers that make the layering hold by construction.
#
#   velmora_core_library(name SOURCES ... DEPENDS ...)
#       A library of the core: no Qt Widgets, no Qt Gui. Linking either is a
#       configuration error (checked by velmora_check_layering()).
#   velmora_ui_library(name SOURCES ... DEPENDS ...)
#       A library of windows; may use everything below it.

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)

function(velmora_apply_common target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
  if(VELMORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VELMORA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(VELMORA_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
endfunction()

function(velmora_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  velmora_apply_common(${name})
  set_property(GLOBAL APPEND PROPERTY VELMORA_CORE_TARGETS ${name})
endfunction()

function(velmora_ui_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${ARG_DEPENDS})
  velmora_apply_common(${name})
endfunction()

# Walks the link graph of every core library and fails the configuration when
# one of them reaches Qt Gui or Qt Widgets, directly or through another target.
function(_velmora_collect_links target out)
  set(seen ${${out}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(ilinks ${target} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS links ilinks)
      if(l AND NOT l MATCHES "^\\$<")
        _velmora_collect_links(${l} seen)
      endif()
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(velmora_check_layering)
  get_property(cores GLOBAL PROPERTY VELMORA_CORE_TARGETS)
  foreach(core IN LISTS cores)
    set(reach "")
    _velmora_collect_links(${core} reach)
    foreach(forbidden Qt6::Widgets Qt6::Gui Qt::Widgets Qt::Gui)
      if(forbidden IN_LIST reach)
        message(FATAL_ERROR "Layering: core library ${core} reaches ${forbidden}; "
                            "windows belong in a velmora_ui_library.")
      endif()
    endforeach()
  endforeach()
endfunction()

# The environment of a test program's runs (a list of VAR=value): the program
# is started through env(1), which also holds for test discovery. (A list
# given as the ENVIRONMENT property of discovered tests keeps only its first
# entry.)
function(velmora_test_environment target env)
  # Sanitizer builds: the suppressions of third-party libraries, unless the
  # test names its own (a later assignment wins in env(1)).
  if(VELMORA_SANITIZE)
    set(supp ${PROJECT_SOURCE_DIR}/tests/sanitizers)
    set(env "LSAN_OPTIONS=suppressions=${supp}/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${supp}/ubsan.supp;${env}")
  endif()
  if(env)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  endif()
endfunction()

# A GoogleTest executable registered with ctest.
function(velmora_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  velmora_apply_common(${name})
  velmora_test_environment(${name} "${ARG_ENV}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
include(GoogleTest)

# A GoogleTest executable for windows: a QApplication on the offscreen platform.
function(velmora_qt_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} Qt6::Widgets Qt6::Test GTest::gtest)
  velmora_apply_common(${name})
  velmora_test_environment(${name} "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
