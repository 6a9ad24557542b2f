/*
 * Makes this program the desktop's default for chosen audio types by editing per-user XDG files,
 * and reads that state back. The upper half is pure text work: tables of MIME types, a line editor
 * for mimeapps.list, and writers for the desktop entry and the MIME package. DesktopAssociations
 * sits on top: apply() loads the current files, changes them in memory, writes them in a fixed
 * order and then runs the database tools. The files themselves are the only stored state, so
 * current() and isOurs() parse mimeapps.list afresh on each call.
 */
#include "platform/DesktopAssociations.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; runAndWait hands it to the child so that the
// tools see the same environment.
extern char** environ;

namespace velmora::platform {
namespace fs = std::filesystem;

namespace {

// One file extension and the MIME types it stands for. The views point at string literals, so they
// stay valid for the whole run.
struct TypeRow {
    std::string_view extension;
    std::string_view types; // separated by ';'
};

// Checked against Debian's shared-mime-info; the last ones are our own package's.
constexpr TypeRow kTypes[] = {
    {"vpl", "audio/x-velmora-playlist"},
    {"pls", "audio/x-scpls"},
    {"m3u", "audio/x-mpegurl"},
    {"mp1", "audio/mpeg"},
    {"mp2", "audio/mp2"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/x-wav"},
    {"ogg", "audio/ogg;audio/x-vorbis+ogg"},
    {"xm", "audio/x-xm"},
    {"it", "audio/x-it"},
    {"mod", "audio/x-mod"},
    {"mo3", "audio/x-mo3"},
    {"s3m", "audio/x-s3m"},
    {"mtm", "audio/x-mod"},
    {"umx", "audio/x-mod"},
    {"mp+", "audio/x-musepack"},
    {"mpp", "audio/x-musepack"},
    {"mpc", "audio/x-musepack"},
    {"aiff", "audio/x-aiff"},
    {"aif", "audio/x-aiff"},
    {"wma", "audio/x-ms-wma"},
    {"midi", "audio/midi"},
    {"mid", "audio/midi"},
    {"rmi", "audio/midi"},
    {"kar", "audio/midi"},
    {"flac", "audio/flac"},
    {"cda", "application/x-cd-audio-track"},
    {"ofr", "audio/x-optimfrog"},
    {"ofs", "audio/x-optimfrog"},
    {"wv", "audio/x-wavpack"},
    {"spx", "audio/x-speex+ogg"},
    {"au", "audio/basic"},
    {"snd", "audio/basic"},
    {"ape", "audio/x-ape"},
    {"mac", "audio/x-ape"},
    {"aac", "audio/aac"},
    {"m4a", "audio/mp4"},
    {"ac3", "audio/ac3"},
    {"tta", "audio/x-tta"},
};
// Only the counts are compared. wantedTypes() and current() use an ExtensionChoice index directly
// as a row number here, so rows must also keep the order of kAssociationExtensions; a swapped pair
// would still compile and tick the wrong type.
static_assert(std::size(kTypes) == kAssociationExtensions.size());

// What our package adds to the system's database: new types, and globs for
// existing types that lack these extensions.
struct PackageType {
    const char* type;
    const char* comment; // null for a type the system already describes
    std::vector<const char*> globs;
};
// Built on the first call and shared after that. A type listed here is written to the package even
// when it has no icon, because its globs are needed either way.
const std::vector<PackageType>& packageTypes() {
    static const std::vector<PackageType> types = {
        {"audio/x-velmora-playlist", "Velmora playlist", {"*.vpl"}},
        {"application/x-cd-audio-track", "CD audio track", {"*.cda"}},
        {"audio/x-optimfrog", "OptimFROG audio", {"*.ofr", "*.ofs"}},
        {"audio/mpeg", nullptr, {"*.mp1"}},
        {"audio/x-mod", nullptr, {"*.umx"}},
        {"audio/midi", nullptr, {"*.rmi"}},
        {"audio/x-ape", nullptr, {"*.mac"}},
    };
    return types;
}

// Splits at ';', trims blanks and a trailing carriage return, and drops empty items, so the
// closing ';' of a desktop list adds nothing: "a; b;" gives "a" and "b". The items are copies and
// may outlive the text passed in.
std::vector<std::string> splitList(std::string_view value) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        std::string_view item = value.substr(start, end - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r'))
            item.remove_suffix(1);
        if (!item.empty()) out.emplace_back(item);
        start = end + 1;
    }
    return out;
}

// A final newline does not produce an extra empty line, so joinLines() restores such a text
// exactly. Carriage returns stay in the lines, which is why trimmed() and splitList() strip them.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Ends every line with a newline, including a last one that had none before.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isGroupLine(std::string_view line) {
    line = trimmed(line);
    return !line.empty() && line.front() == '[';
}

// The key of a "key=value" line (empty for other lines).
std::string_view keyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || isGroupLine(line)) return {};
    const std::string_view key = trimmed(line.substr(0, eq));
    return key.empty() || key.front() == '#' ? std::string_view() : key;
}

// The line range of a group: [first key line, end). first == 0 when missing.
struct GroupRange {
    // Indexes into the lines: the "[...]" line itself, and one past the group's last line. Both
    // mean something only when found is true, since 0 is also a valid header index.
    std::size_t header = 0, end = 0;
    bool found = false;
};
// Takes the first group with this name; the group runs to the next line starting with '[' or to
// the end of the text. A second group of the same name further down is not looked at.
GroupRange findGroup(const std::vector<std::string>& lines, std::string_view section) {
    GroupRange r;
    std::string header;
    header.reserve(section.size() + 2);
    header.append(1, '[').append(section).append(1, ']');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!r.found && trimmed(lines[i]) == header) {
            r.found = true;
            r.header = i;
            r.end = lines.size();
        } else if (r.found && isGroupLine(lines[i])) {
            r.end = i;
            break;
        }
    }
    return r;
}

// Shared by mimeAppsPrepend() and mimeAppsRemove(): finds the type's line in the section, rewrites
// its application list and leaves the other lines as they were. Prepending also moves an entry
// that is already present: with "t=a;b;", prepending b gives "t=b;a;".
std::string editList(std::string_view text, std::string_view section, std::string_view type,
                     std::string_view desktopFile, bool prepend) {
    std::vector<std::string> lines = splitLines(text);
    GroupRange g = findGroup(lines, section);
    std::size_t at = 0;
    bool haveLine = false;
    if (g.found) {
        for (std::size_t i = g.header + 1; i < g.end; ++i)
            if (keyOf(lines[i]) == type) {
                at = i;
                haveLine = true;
                break;
            }
    }
    std::vector<std::string> apps;
    // keyOf() matched this line, so it does contain '='. splitList() copies the items out before
    // the temporary string is gone.
    if (haveLine) apps = splitList(lines[at].substr(lines[at].find('=') + 1));
    if (!prepend && std::find(apps.begin(), apps.end(), desktopFile) == apps.end())
        return std::string(text); // nothing of ours to take out
    // Every occurrence goes, so a prepend cannot leave a duplicate further back in the list.
    apps.erase(std::remove(apps.begin(), apps.end(), desktopFile), apps.end());
    if (prepend) apps.insert(apps.begin(), std::string(desktopFile));
    std::string value;
    for (const std::string& a : apps)
        value += a + ";";
    const std::string line = std::string(type) + "=" + value;
    if (haveLine) {
        // Only a removal can get here with an empty list. The whole line goes then, rather than
        // leaving a key with no application.
        if (apps.empty())
            lines.erase(lines.begin() + std::ptrdiff_t(at));
        else
            lines[at] = line;
        return joinLines(lines);
    }
    if (!g.found) {
        // A new group, after a blank line as xdg-mime writes it (some readers
        // miss a group on the file's first line).
        if (lines.empty() || !trimmed(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(line);
        return joinLines(lines);
    }
    // After the group's last key line.
    std::size_t insertAt = g.header + 1;
    // Goes past the last key rather than to the group's end, so blank lines before the next group
    // stay where they are. With the header at 0, keys at 1 and 2, a blank at 3 and a group at 4,
    // the new line goes in at 3.
    for (std::size_t i = g.header + 1; i < g.end; ++i)
        if (!keyOf(lines[i]).empty()) insertAt = i + 1;
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), line);
    return joinLines(lines);
}

// Covers element text and double-quoted attributes; the apostrophe is left alone, so the result
// must not go into a single-quoted attribute.
std::string xmlEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Runs a program found on PATH with its arguments (never through a shell) and
// waits for it. Missing: the program is not installed. Failed: it ran and
// reported an error.
enum class RunResult { Ok, Missing, Failed };
// Blocks the calling thread until the child ends. The argument pointers refer to the strings in
// argv, which the caller keeps alive during the call; argv needs at least the program's name.
RunResult runAndWait(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output and error streams are discarded, so a failure is known only by its exit
    // status.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return rc == ENOENT ? RunResult::Missing : RunResult::Failed;
    int status = 0;
    // A signal may interrupt the wait; stopping then would leave the child unreaped and its result
    // unknown.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return RunResult::Failed;
    // posix_spawnp may report a failed exec either through its return value or by a child that
    // exits with 127, so both lead to Missing. Death by a signal counts as Failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return RunResult::Missing;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? RunResult::Ok : RunResult::Failed;
}

// Succeeds when the folder already exists. The second check catches a path that exists but is
// something other than a folder.
bool makeFolder(const fs::path& folder, std::string* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        if (error) *error = folder.string() + ": " + (ec ? ec.message() : "not a folder");
        return false;
    }
    return true;
}

// The parent folders may not exist yet in a new user's data folder, so they are made before the
// file.
bool writeFile(const fs::path& path, std::string_view content, std::string* error) {
    return makeFolder(path.parent_path(), error) && writeFileAtomically(path, content, error);
}

} // namespace

// Exact, case-sensitive match against the table's lower-case names without a dot; an unknown
// extension gives an empty list.
std::vector<std::string> mimeTypesOf(std::string_view extension) {
    for (const TypeRow& row : kTypes)
        if (row.extension == extension) return splitList(row.types);
    return {};
}

// Each type once, in table order, although several extensions share one: audio/mpeg comes from mp1
// and from mp3. Because of this apply() handles a type a single time.
std::vector<std::string> allAssociationTypes() {
    std::vector<std::string> out;
    for (const TypeRow& row : kTypes)
        for (const std::string& t : splitList(row.types))
            if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    return out;
}

// A type is wanted as soon as one of its extensions is ticked. Ticking mp3 but not mp1 still gives
// audio/mpeg, and current() will then report both as ticked.
std::vector<std::string> wantedTypes(const ExtensionChoice& ticked) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < ticked.size(); ++i)
        if (ticked[i])
            for (const std::string& t : splitList(kTypes[i].types))
                if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    return out;
}

// Two layers of escaping, and their order matters: first the quoting rules of the Exec key, then
// the string rules of the file. A '$' becomes "\$" and then "\\$"; a single backslash ends up as
// four. An empty result means the path holds a control character and cannot be written.
std::string desktopExecProgram(const std::string& programPath) {
    std::string quoted = "\"";
    for (unsigned char c : programPath) {
        if (c < 0x20 || c == 0x7f) return {};
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += char(c);
    }
    quoted += '"';
    // The file's string escaping comes on top: each backslash is doubled;
    // a percent sign is a field code unless doubled.
    std::string out;
    for (char c : quoted) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "%%";
        else
            out += c;
    }
    return out;
}

// The MimeType key lists all supported types whatever is ticked; which of them open here by
// default is decided in mimeapps.list. An empty result is passed on from desktopExecProgram(), and
// apply() turns it into an error.
std::string desktopEntryText(const std::string& programPath) {
    const std::string exec = desktopExecProgram(programPath);
    if (exec.empty()) return {};
    std::string types;
    for (const std::string& t : allAssociationTypes())
        types += t + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velmora\n"
           "GenericName=Audio Player\n"
           "Comment=Play music files and internet radio\n"
           "Exec=" +
           exec +
           " %F\n"
           "Icon=velmora\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Player;\n"
           "MimeType=" +
           types + "\n";
}

// The applications for the type in file order, the first being the preferred one. A missing
// section and a missing key both give an empty list.
std::vector<std::string> mimeAppsList(std::string_view text, std::string_view section,
                                      std::string_view type) {
    const std::vector<std::string> lines = splitLines(text);
    const GroupRange g = findGroup(lines, section);
    if (!g.found) return {};
    for (std::size_t i = g.header + 1; i < g.end; ++i)
        if (keyOf(lines[i]) == type) return splitList(lines[i].substr(lines[i].find('=') + 1));
    return {};
}

// Returns the new text and touches no file, so apply() can chain many edits and write once.
std::string mimeAppsPrepend(std::string_view text, std::string_view section, std::string_view type,
                            std::string_view desktopFile) {
    return editList(text, section, type, desktopFile, true);
}

std::string mimeAppsRemove(std::string_view text, std::string_view section, std::string_view type,
                           std::string_view desktopFile) {
    return editList(text, section, type, desktopFile, false);
}

// Writes the fixed types first, with their globs, then the remaining types that only carry an
// icon. The map is sorted, so equal icons give equal text; apply() relies on that to skip
// rewriting an unchanged package.
std::string mimePackageText(const std::map<std::string, std::string>& iconOfType) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    std::vector<std::string> written;
    for (const PackageType& p : packageTypes()) {
        out += "  <mime-type type=\"" + xmlEscape(p.type) + "\">\n";
        if (p.comment) out += "    <comment>" + xmlEscape(p.comment) + "</comment>\n";
        for (const char* glob : p.globs)
            out += "    <glob pattern=\"" + xmlEscape(glob) + "\"/>\n";
        if (auto it = iconOfType.find(p.type); it != iconOfType.end())
            out += "    <icon name=\"" + xmlEscape(it->second) + "\"/>\n";
        out += "  </mime-type>\n";
        written.emplace_back(p.type);
    }
    for (const auto& [type, icon] : iconOfType) {
        // Already written above together with its icon; without this check the type would get a
        // second element.
        if (std::find(written.begin(), written.end(), type) != written.end()) continue;
        out += "  <mime-type type=\"" + xmlEscape(type) + "\">\n    <icon name=\"" +
               xmlEscape(icon) + "\"/>\n  </mime-type>\n";
    }
    return out + "</mime-info>\n";
}

// The inverse of mimePackageText() for icons: it lets apply() keep the icons of types it does not
// change. Types without an icon element are left out. Nothing is unescaped, so type and icon names
// must stay free of characters that xmlEscape() alters.
std::map<std::string, std::string> mimePackageIcons(std::string_view packageText) {
    // Only what mimePackageText writes is read back: our own file.
    static const std::regex block(
        R"re(<mime-type type="([^"]+)">((?:(?!</mime-type>)[\s\S])*)</mime-type>)re");
    static const std::regex icon(R"re(<icon name="([A-Za-z0-9_.+-]+)"/>)re");
    std::map<std::string, std::string> out;
    // The match iterators point into this copy, so it has to outlive the loop.
    const std::string text(packageText);
    for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
        const std::string body = (*it)[2];
        std::smatch m;
        if (std::regex_search(body, m, icon)) out[(*it)[1]] = m[1];
    }
    return out;
}

// With HOME unset or empty the defaults are built from the root, giving "/.local/share" and
// "/.config".
XdgRoots XdgRoots::fromEnvironment() {
    XdgRoots r;
    const char* home = std::getenv("HOME");
    const fs::path homePath = home && *home ? fs::path(home) : fs::path("/");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid by the base-directory rules and are ignored.
    r.dataHome = data && *data == '/' ? fs::path(data) : homePath / ".local/share";
    r.configHome = config && *config == '/' ? fs::path(config) : homePath / ".config";
    return r;
}

DesktopAssociations::DesktopAssociations(XdgRoots roots, fs::path programPath, fs::path iconFolder)
    : roots_(std::move(roots)), program_(std::move(programPath)), icons_(std::move(iconFolder)) {}

fs::path DesktopAssociations::desktopEntryPath() const {
    return roots_.dataHome / "applications" / kDesktopFile;
}

fs::path DesktopAssociations::mimePackagePath() const {
    return roots_.dataHome / "mime" / "packages" / "velmora.xml";
}

// Being somewhere in the list is not enough: only the first application is the default. An
// unreadable file counts as not ours.
bool DesktopAssociations::isOurs(const std::string& type) const {
    std::string text;
    if (!readWholeFile(mimeAppsPath(), text)) return false;
    const std::vector<std::string> apps = mimeAppsList(text, "Default Applications", type);
    return !apps.empty() && apps.front() == kDesktopFile;
}

// An extension is ticked only if this program comes first for all its types: ogg needs both
// audio/ogg and audio/x-vorbis+ogg. The file is read once and searched for each type.
ExtensionChoice DesktopAssociations::current() const {
    std::string text;
    readWholeFile(mimeAppsPath(), text);
    ExtensionChoice out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::vector<std::string> types = splitList(kTypes[i].types);
        out[i] = std::all_of(types.begin(), types.end(), [&](const std::string& t) {
            const std::vector<std::string> apps = mimeAppsList(text, "Default Applications", t);
            return !apps.empty() && apps.front() == kDesktopFile;
        });
    }
    return out;
}

// Icons must be numbered from 0 without gaps: with files 0, 1 and 3 the count is 2. An error while
// checking ends the count as a missing file does.
int DesktopAssociations::iconCount() const {
    int n = 0;
    std::error_code ec;
    while (fs::exists(iconPng(n), ec))
        ++n;
    return n;
}

fs::path DesktopAssociations::iconPng(int index) const {
    return icons_ / ("velmora-file-" + std::to_string(index) + ".png");
}

// Copies the PNG and the SVG into the user's hicolor theme under the same name that the MIME
// package refers to. Both sources must exist; if the second copy fails, the first stays in place.
bool DesktopAssociations::installIcon(int index, std::string* error) const {
    const std::string name = "velmora-file-" + std::to_string(index);
    const fs::path theme = roots_.dataHome / "icons" / "hicolor";
    for (const auto& [from, to] :
         {std::pair{icons_ / (name + ".png"), theme / "32x32" / "mimetypes" / (name + ".png")},
          std::pair{icons_ / (name + ".svg"),
                    theme / "scalable" / "mimetypes" / (name + ".svg")}}) {
        std::string bytes;
        if (!readWholeFile(from, bytes, error) || !writeFile(to, bytes, error)) return false;
    }
    return true;
}

// Only types whose state differs from the wish are edited. One that is already ours keeps its icon
// even if iconIndex is new, and one where we are listed but not first is left alone when unticked.
// A false return can come after some files have been written.
bool DesktopAssociations::apply(const ExtensionChoice& ticked, int iconIndex, std::string* error) {
    const std::vector<std::string> wanted = wantedTypes(ticked);
    std::string apps;
    // No file yet is fine and starts from empty text. One that exists but cannot be read stops
    // everything, as writing then would lose the user's other associations.
    if (fs::exists(mimeAppsPath()) && !readWholeFile(mimeAppsPath(), apps, error)) return false;
    std::string package;
    std::map<std::string, std::string> icons;
    if (readWholeFile(mimePackagePath(), package)) icons = mimePackageIcons(package);

    // An index outside the available icons, such as -1, means no icon: newly taken types then lose
    // any icon recorded for them.
    const bool useIcon = iconIndex >= 0 && iconIndex < iconCount();
    const std::string iconName = "velmora-file-" + std::to_string(iconIndex);
    const std::string before = apps;
    for (const std::string& type : allAssociationTypes()) {
        const bool want = std::find(wanted.begin(), wanted.end(), type) != wanted.end();
        const std::vector<std::string> defaults = mimeAppsList(apps, "Default Applications", type);
        const bool ours = !defaults.empty() && defaults.front() == kDesktopFile;
        if (want && !ours) {
            apps = mimeAppsPrepend(apps, "Default Applications", type, kDesktopFile);
            // Listed in both groups: one makes us the default, the other records that we can open
            // the type. Removal below clears the same two.
            apps = mimeAppsPrepend(apps, "Added Associations", type, kDesktopFile);
            if (useIcon)
                icons[type] = iconName;
            else
                icons.erase(type);
        } else if (!want && ours) {
            apps = mimeAppsRemove(apps, "Default Applications", type, kDesktopFile);
            apps = mimeAppsRemove(apps, "Added Associations", type, kDesktopFile);
            icons.erase(type);
        }
    }
    if (!wanted.empty()) {
        // The entry names this program wherever it now lives.
        const std::string entry = desktopEntryText(program_.string());
        if (entry.empty()) {
            if (error) *error = program_.string() + ": a path a desktop entry cannot hold";
            return false;
        }
        // The entry and icons go first and mimeapps.list last, so a failure on the way never
        // leaves defaults naming an entry that was not written.
        if (!writeFile(desktopEntryPath(), entry, error)) return false;
        if (useIcon && !installIcon(iconIndex, error)) return false;
    }
    const std::string newPackage = mimePackageText(icons);
    // The fixed types are always part of this text, so the package is written on the first run
    // even with nothing ticked. That also creates the folder the database tool is given below.
    if (newPackage != package && !writeFile(mimePackagePath(), newPackage, error)) return false;
    if (apps != before && !writeFile(mimeAppsPath(), apps, error)) return false;

    // The databases the desktop reads: the MIME database our package goes
    // into, the desktop entries' cache, and the icon theme's cache.
    const std::string mimeFolder = (roots_.dataHome / "mime").string();
    // A tool that is not installed is tolerated; only one that ran and failed is reported, and by
    // then the files are already in place.
    if (runAndWait({"update-mime-database", mimeFolder}) == RunResult::Failed) {
        if (error) *error = "update-mime-database " + mimeFolder + " failed";
        return false;
    }
    const std::string appFolder = (roots_.dataHome / "applications").string();
    // The folder may be absent if no entry was ever written. The result is ignored, so a failure
    // here does not fail apply().
    if (fs::is_directory(appFolder)) runAndWait({"update-desktop-database", appFolder});
    return true;
}

// For /usr/bin/velmora this tries /usr/bin/icons, then /usr/share/velmora/icons, then the system
// data folders. The first one holding icon 0 wins, the same file iconCount() starts from.
fs::path DesktopAssociations::findIconFolder(const fs::path& programPath) {
    const fs::path dir = programPath.parent_path();
    std::vector<fs::path> candidates = {dir / "icons", dir.parent_path() / "share/velmora/icons"};
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // Lets splitList() do the work, which also drops empty entries.
    std::replace(list.begin(), list.end(), ':', ';');
    for (const std::string& d : splitList(list))
        candidates.push_back(fs::path(d) / "velmora/icons");
    std::error_code ec;
    for (const fs::path& c : candidates)
        if (fs::exists(c / "velmora-file-0.png", ec)) return c;
    // Nothing found: iconCount() is 0 for this folder unless icons appear there later, and apply()
    // then works without icons.
    return candidates.front();
}

} // namespace velmora::platform
