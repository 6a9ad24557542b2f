/*
 * Finds skins on disk and reads a chosen one into a style sheet and palette. A name goes from
 * skinList through findSkin, which turns it back into paths, to loadSkin, which reads them,
 * rewrites picture paths with resolveUrls and vets the pictures with checkPictures. No state is
 * kept between calls: the disk is looked at anew each time, so a name that was listed may be gone
 * when it is looked up. Skin folders are searched in the order given, and the first match wins.
 */
#include "options/skins/SkinList.h"

#include "options/skins/ColourShift.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace velmora::options::skins {

namespace {

// The casts matter: tolower is undefined for negative values, which bytes of UTF-8 names have
// where char is signed. Names that differ only in case count as equal here, so std::sort leaves
// their order open.
bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

// A file called just ".asz" has no extension for std::filesystem, so it does not count as a packed
// skin.
bool hasAszExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".asz";
}

// The error_code overload keeps a missing or unreachable path from throwing; it simply counts as
// no file. Links are followed, so a link to a regular file passes.
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The entries of a folder, or none when it cannot be read.
std::vector<fs::directory_entry> entriesOf(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    // increment(ec) is used because ++ and a range-based for throw on error. A failure part way
    // ends the loop and keeps the entries gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    return out;
}

// Reads at most `limit` + 1 bytes (a file that grew since its size was
// checked is still caught).
bool readAll(const fs::path& p, std::string& text, std::uintmax_t limit) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    text.assign(std::size_t(limit + 1), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // Only bad() is a failure: a file shorter than the buffer sets eofbit and failbit, which is
    // the normal case here. gcount() then cuts the buffer to what was read.
    if (in.bad()) return false;
    text.resize(std::size_t(in.gcount()));
    return true;
}

// Examples: 1048576 gives "1 MiB" and 1572864 gives "1.5 MiB". 1048577 rounds to 10 tenths, which
// is divisible by 10, so it gives "1048577 bytes".
std::string mib(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(kMiB));
    // Just past a whole number: the bytes say more than "1.0 MiB".
    if (std::uintmax_t(std::llround(double(bytes) / double(kMiB) * 10)) % 10 == 0)
        return std::to_string(bytes) + " bytes";
    return text;
}

// A file's name as the message shows it: relative to the skin's folder
// when it is inside it.
std::string shownName(const fs::path& p, const fs::path& folder) {
    // Works on the path text alone, without the disk. For the folder /s/Dark, /s/Dark/img/a.png
    // gives "img/a.png", while /s/Other/a.png gives "../Other/a.png" and is therefore shown in
    // full. The result is empty when the two cannot be related.
    const fs::path relative = p.lexically_relative(folder);
    if (!relative.empty() && *relative.begin() != "..") return relative.string();
    return p.string();
}

// A sheet or palette file within kMaxSheetBytes, read; otherwise the reason.
bool readSmallFile(const fs::path& p, const std::string& what, const fs::path& folder,
                   std::string& text, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(p, ec);
    // ec has to be tested first: on failure file_size returns the largest uintmax_t, and a missing
    // file would be reported as a huge one. Such a file falls through to readAll, which gives the
    // reason.
    if (!ec && size > kMaxSheetBytes) {
        error = "its " + what + " " + shownName(p, folder) + " is " + mib(size) +
                ", more than the " + mib(kMaxSheetBytes) + " a skin's " + what + " may have";
        return false;
    }
    if (!readAll(p, text, kMaxSheetBytes)) {
        error = "cannot read " + p.string();
        return false;
    }
    // Reached with limit + 1 bytes when the file grew after the size check or its size could not
    // be had. The true size is unknown here, so the message gives none.
    if (text.size() > kMaxSheetBytes) {
        error = "its " + what + " " + shownName(p, folder) + " is more than the " +
                mib(kMaxSheetBytes) + " a skin's " + what + " may have";
        return false;
    }
    return true;
}

// The pictures a sheet names: each one that is there must be a plain file
// within the limits.
bool checkPictures(const std::vector<std::string>& targets, const fs::path& folder,
                   const PictureMeasure& measure, std::string& error) {
    std::set<std::string> seen;
    for (const std::string& target : targets) {
        // A sheet often names one picture in several rules; each distinct path is examined once.
        if (!seen.insert(target).second) continue;
        const fs::path p(target);
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (ec || !fs::exists(status)) continue;
        const std::string name = "its picture " + shownName(p, folder);
        // A device or a pipe would be read without end.
        if (!fs::is_regular_file(status)) {
            error = name + " is not a file";
            return false;
        }
        const std::uintmax_t size = fs::file_size(p, ec);
        if (!ec && size > kMaxPictureBytes) {
            error = name + " is " + mib(size) + ", more than the " + mib(kMaxPictureBytes) +
                    " a skin's picture may have";
            return false;
        }
        if (!measure) continue;
        const auto dimensions = measure(p);
        // Exactly 8192 a side is accepted, 8193 x 10 is refused. A picture whose header gives no
        // size passes on its file size alone.
        if (dimensions &&
            (dimensions->first > kMaxPictureSide || dimensions->second > kMaxPictureSide)) {
            error = name + " is " + std::to_string(dimensions->first) + " x " +
                    std::to_string(dimensions->second) + " pixels, more than the " +
                    std::to_string(kMaxPictureSide) + " a side a skin's picture may have";
            return false;
        }
    }
    return true;
}

} // namespace

// Both names must match: config.ini holds the stored one, a click in the list brings the shown
// one.
bool isBuiltIn(const std::string& name) {
    return name == kBuiltInStoredName || name == kBuiltInShownName;
}

std::vector<std::string> skinList(const std::vector<fs::path>& skinFolders) {
    std::vector<std::string> names{kBuiltInShownName};
    // The first of equal names stays. A folder "Night" with a skin.qss and a "Night.asz" beside it
    // make one entry, and findSkin then picks the folder.
    auto add = [&](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    for (const fs::path& folder : skinFolders) {
        for (const fs::directory_entry& e : entriesOf(folder)) {
            std::error_code ec;
            if (e.is_directory(ec)) {
                // This does not exclude the loop below: one subfolder can be a skin itself and
                // also hold packed skins.
                if (isFile(e.path() / "skin.qss")) add(e.path().filename().string());
                // The packed skins one level down, listed with their extension.
                for (const fs::directory_entry& sub : entriesOf(e.path()))
                    if (hasAszExtension(sub.path()) && isFile(sub.path()))
                        add(sub.path().filename().string());
            } else if (hasAszExtension(e.path()) && isFile(e.path())) {
                add(e.path().stem().string());
            }
        }
    }
    // The list starts with the built-in name, so a size of 1 means the folders added nothing.
    if (names.size() <= 1) names.push_back(kNoExternalSkins);
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

std::optional<SkinFiles> findSkin(const std::string& name,
                                  const std::vector<fs::path>& skinFolders) {
    // The paths stay empty for the built-in skin, so the caller has to test builtIn before it
    // calls loadSkin, which would fail to read an empty path.
    if (isBuiltIn(name))
        return SkinFiles{.builtIn = true, .sheet = {}, .folder = {}, .palette = {}};
    // An empty name or "." would make dir the skin folder itself and ".." its parent, and joining
    // an absolute name would discard the folder altogether.
    if (name.empty() || name == kNoExternalSkins || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return std::nullopt;
    for (const fs::path& folder : skinFolders) {
        const fs::path dir = folder / name;
        if (isFile(dir / "skin.qss")) {
            SkinFiles f{.builtIn = false, .sheet = dir / "skin.qss", .folder = dir, .palette = {}};
            if (isFile(dir / "palette.ini")) f.palette = dir / "palette.ini";
            return f;
        }
        if (isFile(folder / (name + ".asz")))
            return SkinFiles{.builtIn = false,
                             .sheet = folder / (name + ".asz"),
                             .folder = folder,
                             .palette = {}};
    }
    // A "name.asz" the list found in a first-level subfolder.
    if (hasAszExtension(name)) {
        // Runs only after every folder failed above. For "Night.asz" in Skins/Pack, the first pass
        // tries Skins/Night.asz/skin.qss and Skins/Night.asz.asz; this one tries Skins/Night.asz,
        // then Skins/Pack/Night.asz. The order of subfolders is the file system's.
        for (const fs::path& folder : skinFolders) {
            if (isFile(folder / name))
                return SkinFiles{
                    .builtIn = false, .sheet = folder / name, .folder = folder, .palette = {}};
            for (const fs::directory_entry& e : entriesOf(folder)) {
                std::error_code ec;
                if (e.is_directory(ec) && isFile(e.path() / name))
                    return SkinFiles{.builtIn = false,
                                     .sheet = e.path() / name,
                                     .folder = e.path(),
                                     .palette = {}};
            }
        }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> parsePalette(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comment marks count only in the first column, so the '#' of a colour after the '=' does
        // no harm.
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
                s.pop_back();
            std::size_t a = 0;
            while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a])))
                ++a;
            return s.substr(a);
        };
        std::string role = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        Rgb c;
        // Lines with an empty role or an unreadable colour are dropped without a message. "Window
        // = #102030" yields {"Window", "#102030"}; a repeated role is kept twice, in file order.
        if (!role.empty() && parseHex(value, c)) out.emplace_back(role, hexOf(c));
    }
    return out;
}

// Copies the sheet piece by piece, with `at` marking the first character not yet copied. With the
// folder /s/Dark, url("a.png") becomes url("/s/Dark/a.png"). An unclosed "url(" ends the loop, and
// the rest is copied as it is.
std::string resolveUrls(const std::string& sheet, const fs::path& folder,
                        std::vector<std::string>* targets) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t u = sheet.find("url(", at);
        if (u == std::string::npos) break;
        const std::size_t close = sheet.find(')', u);
        if (close == std::string::npos) break;
        out.append(sheet, at, u + 4 - at);
        std::string target = sheet.substr(u + 4, close - u - 4);
        char quote = 0;
        if (target.size() >= 2 && (target[0] == '"' || target[0] == '\'') &&
            target.back() == target[0]) {
            quote = target[0];
            target = target.substr(1, target.size() - 2);
        }
        if (!target.empty() && target[0] != '/' && target[0] != ':')
            target = (folder / target).string();
        // Absolute paths are reported too, so checkPictures also sees pictures outside the skin's
        // folder.
        if (targets && !target.empty() && target[0] != ':') targets->push_back(target);
        if (quote) out += quote;
        out += target;
        if (quote) out += quote;
        out += ')';
        at = close + 1;
    }
    out.append(sheet, at, std::string::npos);
    return out;
}

// All or nothing: any failed step refuses the whole skin, including a palette that was found but
// cannot be read. Without a palette path the palette is just empty.
std::optional<LoadedSkin> loadSkin(const SkinFiles& files, std::string& error,
                                   const PictureMeasure& measure) {
    LoadedSkin skin;
    if (!readSmallFile(files.sheet, "style sheet", files.folder, skin.sheet, error))
        return std::nullopt;
    // A comparison of counts, not a parse: it catches a sheet cut off inside a rule, but not
    // braces in the wrong order.
    if (std::count(skin.sheet.begin(), skin.sheet.end(), '{') !=
        std::count(skin.sheet.begin(), skin.sheet.end(), '}')) {
        error = files.sheet.string() + " is not a style sheet (its braces do not match)";
        return std::nullopt;
    }
    std::vector<std::string> pictures;
    skin.sheet = resolveUrls(skin.sheet, files.folder, &pictures);
    if (!checkPictures(pictures, files.folder, measure, error)) return std::nullopt;
    if (!files.palette.empty()) {
        std::string text;
        if (!readSmallFile(files.palette, "palette", files.folder, text, error))
            return std::nullopt;
        skin.palette = parsePalette(text);
    }
    return skin;
}

} // namespace velmora::options::skins
