// The desktop's file associations in a temporary XDG tree, read back by the
// desktop's own tools (gio, desktop-file-validate, update-mime-database).

#include "common/AtomicFile.h"
#include "platform/DesktopAssociations.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace velmora::platform;
using velmora::test::TempDir;

namespace {

// An unknown extension marks the test failed but does not stop it: the caller goes on with index
// 0, so later mismatches may only follow from this one.
std::size_t indexOf(std::string_view ext) {
    for (std::size_t i = 0; i < kAssociationExtensions.size(); ++i)
        if (kAssociationExtensions[i] == ext) return i;
    ADD_FAILURE() << ext;
    return 0;
}

// The braces start every box unticked, so only the extensions named here end up true; their order
// does not matter.
ExtensionChoice choose(std::initializer_list<std::string_view> exts) {
    ExtensionChoice c{};
    for (std::string_view e : exts)
        c[indexOf(e)] = true;
    return c;
}

// Nothing here checks whether the read worked; a file that could not be read shows up as a
// mismatch in the caller's comparison.
std::string read(const fs::path& p) {
    std::string s;
    velmora::readWholeFile(p, s);
    return s;
}

// The folders come first because ofstream does not create them. The stream is a temporary, so the
// text is flushed and closed before the caller goes on.
void write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << s;
}

// A temporary XDG tree with a program at a path that needs quoting.
struct Tree {
    // Must stay the first member: roots and program are built from it in declaration order, and it
    // is destroyed after them.
    TempDir dir{"velmora-assoc"};
    XdgRoots roots{dir / "data", dir / "config"};
    // The space calls for quotes and the $ for escaping inside them, so both rules are exercised
    // by a real entry.
    fs::path program = dir / "my $programs" / "velmora";
    Tree() {
        fs::create_directories(program.parent_path());
        // A real executable has to be at this path, since GIO ignores a desktop entry whose
        // program it cannot find.
        fs::copy_file("/bin/true", program);
        // The store gets its roots as arguments; the variables are for the tools started later,
        // which inherit them. They stay set after the tree is gone, until the next Tree overwrites
        // them.
        setenv("XDG_DATA_HOME", roots.dataHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", roots.configHome.c_str(), 1);
        // Only the system's shared data is searched besides the temporary tree.
        setenv("XDG_DATA_DIRS", "/usr/share", 1);
    }
    DesktopAssociations store() const {
        return DesktopAssociations(roots, program, VELMORA_SOURCE_DIR "/resources/icons");
    }
};

std::string gioDefault(const std::string& type) {
    return velmora::test::runProgram({"gio", "mime", type}).out;
}

} // namespace

TEST(DesktopExec, ProgramPathIsQuotedByTheDesktopEntryRules) {
    // Two layers of escaping add up. Quoting turns $ into \$, and the entry file's string rule
    // then doubles the backslash, giving \\$. A single backslash becomes two and then four. A
    // percent sign is doubled because it would start a field code such as %F. A line break cannot
    // be written, so the result is empty.
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/velmora", R"("/usr/bin/velmora")"},
        {"/opt/my player/velmora", R"("/opt/my player/velmora")"},
        {"/o/$HOME`x`/v", R"("/o/\\$HOME\\`x\\`/v")"},
        {"/o/a\"b/v", R"("/o/a\\"b/v")"},
        {"/o/back\\slash/v", R"("/o/back\\\\slash/v")"},
        {"/o/100%/v", R"("/o/100%%/v")"},
        {"/o/line\nbreak/v", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopExecProgram(c.path), c.exec) << c.path;
}

TEST(MimeApps, EditsKeepEveryOtherLineAndOtherProgramsEntries) {
    const std::string before = "# mine\n"
                               "[Default Applications]\n"
                               "audio/mpeg=other.desktop;\n"
                               "text/plain=editor.desktop\n"
                               "\n"
                               "[Removed Associations]\n"
                               "audio/flac=bad.desktop;\n";
    // Three cases in turn: the key exists, so ours goes before other.desktop; the group exists
    // without the key, so a line is added at the group's end, before the blank line; the group is
    // missing, so it is added at the end of the file.
    std::string t =
        mimeAppsPrepend(before, "Default Applications", "audio/mpeg", "velmora.desktop");
    t = mimeAppsPrepend(t, "Default Applications", "audio/x-wav", "velmora.desktop");
    t = mimeAppsPrepend(t, "Added Associations", "audio/x-wav", "velmora.desktop");
    EXPECT_EQ(t, "# mine\n"
                 "[Default Applications]\n"
                 "audio/mpeg=velmora.desktop;other.desktop;\n"
                 "text/plain=editor.desktop\n"
                 "audio/x-wav=velmora.desktop;\n"
                 "\n"
                 "[Removed Associations]\n"
                 "audio/flac=bad.desktop;\n"
                 "\n"
                 "[Added Associations]\n"
                 "audio/x-wav=velmora.desktop;\n");
    // Taking ours out gives back the file as it was, the other program first again.
    t = mimeAppsRemove(t, "Default Applications", "audio/mpeg", "velmora.desktop");
    t = mimeAppsRemove(t, "Default Applications", "audio/x-wav", "velmora.desktop");
    t = mimeAppsRemove(t, "Added Associations", "audio/x-wav", "velmora.desktop");
    // A key whose last entry is taken out loses its whole line, but the group added above keeps
    // its header and the blank line before it.
    EXPECT_EQ(t, before + "\n[Added Associations]\n");
    // Removing what is not ours changes nothing.
    EXPECT_EQ(mimeAppsRemove(before, "Default Applications", "text/plain", "velmora.desktop"),
              before);
}

TEST(Associations, SharedTypesAreOursWhenAnyOfTheirBoxesIsTicked) {
    // .Midi ticked, .Mid not: audio/midi is still wanted.
    const std::vector<std::string> wanted = wantedTypes(choose({"midi", "mp3", "ogg"}));
    // The order differs from the one given to choose, which keeps only flags. One extension can
    // also bring several types, as ogg does here.
    EXPECT_EQ(wanted, (std::vector<std::string>{"audio/mpeg", "audio/ogg", "audio/x-vorbis+ogg",
                                                "audio/midi"}));
    EXPECT_EQ(mimeTypesOf("mp1"), std::vector<std::string>{"audio/mpeg"});
    EXPECT_EQ(mimeTypesOf("umx"), std::vector<std::string>{"audio/x-mod"});
    EXPECT_EQ(mimeTypesOf("ofs"), std::vector<std::string>{"audio/x-optimfrog"});
    EXPECT_TRUE(mimeTypesOf("exe").empty());

    Tree tree;
    DesktopAssociations store = tree.store();
    std::string error;
    // Only mid is ticked, but what gets stored is the type audio/midi, so reading back cannot tell
    // which of its extensions was chosen.
    ASSERT_TRUE(store.apply(choose({"mid"}), 0, &error)) << error;
    // Every extension of audio/midi shows as associated, nothing else.
    EXPECT_EQ(store.current(), choose({"midi", "mid", "rmi", "kar"}));
}

TEST(Associations, AssociateAndUntickAgainstTheDesktopsOwnReaders) {
    if (!velmora::test::haveProgram("gio") || !velmora::test::haveProgram("update-mime-database"))
        GTEST_SKIP() << "gio or update-mime-database missing";
    Tree tree;
    const std::string others = "[Default Applications]\n"
                               "audio/x-wav=other.desktop;\n"
                               "text/plain=editor.desktop\n";
    // Has to be in place before apply, so that the test sees entries of another program being
    // kept.
    write(tree.roots.configHome / "mimeapps.list", others);
    // Another player that opens .wav files.
    write(tree.roots.dataHome / "applications" / "other.desktop",
          "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n"
          "MimeType=audio/x-wav;\n");
    DesktopAssociations store = tree.store();
    // Icons 1 and 0 are used below, so at least two must exist.
    ASSERT_GE(store.iconCount(), 2);

    std::string error;
    ASSERT_TRUE(store.apply(choose({"mp3", "vpl"}), 1, &error)) << error;
    EXPECT_EQ(read(store.mimeAppsPath()), "[Default Applications]\n"
                                          "audio/x-wav=other.desktop;\n"
                                          "text/plain=editor.desktop\n"
                                          "audio/x-velmora-playlist=velmora.desktop;\n"
                                          "audio/mpeg=velmora.desktop;\n"
                                          "\n"
                                          "[Added Associations]\n"
                                          "audio/x-velmora-playlist=velmora.desktop;\n"
                                          "audio/mpeg=velmora.desktop;\n");
    // mp1 was not ticked; it shows because it shares audio/mpeg with mp3.
    EXPECT_EQ(store.current(), choose({"vpl", "mp1", "mp3"}));

    // The entry names the program quoted, and the desktop reads it.
    const std::string entry = read(store.desktopEntryPath());
    // The four backslashes in this literal are two in the file: the doubled escape before the $.
    EXPECT_NE(entry.find("Exec=\"" + tree.dir.path().string() + "/my \\\\$programs/velmora\" %F"),
              std::string::npos)
        << entry;
    if (velmora::test::haveProgram("desktop-file-validate")) {
        const auto v =
            velmora::test::runProgram({"desktop-file-validate", store.desktopEntryPath().string()},
                                      velmora::test::Errors::WithOutput);
        EXPECT_TRUE(v.ok()) << v.out;
    }
    // The match includes gio's curly quotes and wording, so it holds only for its English UTF-8
    // output.
    EXPECT_NE(
        gioDefault("audio/mpeg").find("Default application for “audio/mpeg”: velmora.desktop"),
        std::string::npos)
        << gioDefault("audio/mpeg");
    // Our own type, from our MIME package.
    const auto type = velmora::test::runProgram({"gio", "mime", "audio/x-velmora-playlist"});
    EXPECT_NE(type.out.find("velmora.desktop"), std::string::npos) << type.out << type.err;
    const fs::path globs = tree.roots.dataHome / "mime" / "globs2";
    // globs2 is generated by update-mime-database from the MIME packages, so a match shows that
    // our package was also processed. Its lines begin with a weight, which the search leaves out.
    EXPECT_NE(read(globs).find("audio/x-velmora-playlist:*.vpl"), std::string::npos);
    // The chosen icon is in the theme and named for both types.
    EXPECT_TRUE(
        fs::exists(tree.roots.dataHome / "icons/hicolor/32x32/mimetypes/velmora-file-1.png"));
    EXPECT_TRUE(
        fs::exists(tree.roots.dataHome / "icons/hicolor/scalable/mimetypes/velmora-file-1.svg"));
    const auto icons = mimePackageIcons(read(store.mimePackagePath()));
    EXPECT_EQ(icons,
              (std::map<std::string, std::string>{{"audio/mpeg", "velmora-file-1"},
                                                  {"audio/x-velmora-playlist", "velmora-file-1"}}));

    // Associating again with another icon leaves an existing association alone.
    ASSERT_TRUE(store.apply(choose({"mp3", "vpl", "wav"}), 0, &error)) << error;
    // Icon 0 was passed this time, yet audio/mpeg keeps icon 1 from the first call.
    EXPECT_EQ(mimePackageIcons(read(store.mimePackagePath()))["audio/mpeg"], "velmora-file-1");
    // wav is newly ticked, so ours goes ahead of the other player, which stays in the list as the
    // fallback.
    EXPECT_EQ(mimeAppsList(read(store.mimeAppsPath()), "Default Applications", "audio/x-wav"),
              (std::vector<std::string>{"velmora.desktop", "other.desktop"}));

    // Unticking takes only ours out: the other program opens .wav again.
    ASSERT_TRUE(store.apply(choose({"vpl"}), 0, &error)) << error;
    // mp1 is gone as well: no ticked box wants audio/mpeg any more.
    EXPECT_EQ(store.current(), choose({"vpl"}));
    // The starting text plus the playlist lines; nothing of mp3 or wav is left in either group.
    EXPECT_EQ(read(store.mimeAppsPath()), "[Default Applications]\n"
                                          "audio/x-wav=other.desktop;\n"
                                          "text/plain=editor.desktop\n"
                                          "audio/x-velmora-playlist=velmora.desktop;\n"
                                          "\n"
                                          "[Added Associations]\n"
                                          "audio/x-velmora-playlist=velmora.desktop;\n");
    EXPECT_NE(
        gioDefault("audio/x-wav").find("Default application for “audio/x-wav”: other.desktop"),
        std::string::npos)
        << gioDefault("audio/x-wav");
    EXPECT_EQ(mimePackageIcons(read(store.mimePackagePath())).count("audio/mpeg"), 0u);
}

TEST(Associations, AFolderThatCannotBeWrittenIsReported) {
    Tree tree;
    // A file where the configuration folder should be: even root cannot write there.
    fs::create_directories(tree.roots.configHome.parent_path());
    // Opening anything below this path fails because a parent is not a folder, which does not
    // depend on permissions.
    write(tree.roots.configHome, "not a folder");
    DesktopAssociations store = tree.store();
    std::string error;
    EXPECT_FALSE(store.apply(choose({"mp3"}), 0, &error));
    // The message must name the folder, so that the user can tell which place could not be
    // written.
    EXPECT_NE(error.find(tree.roots.configHome.string()), std::string::npos) << error;
    // After the failure the state is read back as nothing associated, not as the mp3 that was
    // asked for.
    EXPECT_EQ(store.current(), ExtensionChoice{});
}

TEST(Associations, InstalledFilesNameTheSameTypesAsTheTab) {
    // The system-wide MIME package and desktop entry that `cmake --install`
    // puts in place hold what the tab itself would write.
    EXPECT_EQ(read(VELMORA_SOURCE_DIR "/resources/velmora-mime.xml"), mimePackageText({}));
    std::string types;
    for (const std::string& t : allAssociationTypes())
        types += t + ";";
    // The line breaks on both sides pin the whole line: a missing, extra or reordered type fails.
    // Each type, the last included, ends with a semicolon.
    EXPECT_NE(
        read(VELMORA_SOURCE_DIR "/resources/velmora.desktop").find("\nMimeType=" + types + "\n"),
        std::string::npos);
}
