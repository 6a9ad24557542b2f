/*
 * Finds the skins on disk, maps a chosen name back to its files and reads those files into memory.
 * skinList gives the names to show, findSkin turns one of them into a SkinFiles with paths, and
 * loadSkin reads the sheet, makes its image references absolute and parses the palette if there is
 * one. No state is kept between calls, so each call looks at the disk again and a skin may have
 * gone since it was listed. Folders that cannot be read count as empty; only loadSkin reports a
 * reason for failing.
 */
#include "options/skins/SkinList.h"

#include "options/skins/ColourShift.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace velmora::options::skins {

namespace {

// The casts to unsigned char are needed because tolower is undefined for negative char values,
// which UTF-8 bytes can be. Names that differ only in case compare as equal here, so std::sort may
// leave them in either order.
bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool hasAszExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".asz";
}

// With the error_code overload a missing or unreachable path gives false instead of throwing.
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The entries of a folder, or none when it cannot be read.
std::vector<fs::directory_entry> entriesOf(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    // increment(ec) replaces ++, which would throw. If reading fails midway, the loop ends and the
    // entries gathered so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(*it);
    return out;
}

// Sets text only on success. An empty file counts as read: inserting nothing marks the failure on
// s, not on in, so text becomes empty and the result is true.
bool readAll(const fs::path& p, std::string& text) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return false;
    text = s.str();
    return true;
}

} // namespace

// Both spellings count, since a name may come from the settings or from the shown list. The
// comparison is exact, case included.
bool isBuiltIn(const std::string& name) {
    return name == kBuiltInStoredName || name == kBuiltInShownName;
}

std::vector<std::string> skinList(const std::vector<fs::path>& skinFolders) {
    std::vector<std::string> names{kBuiltInShownName};
    // Drops repeats, so a skin present in two skin folders is listed once. Case matters here:
    // "Blue" and "blue" both stay.
    auto add = [&](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    for (const fs::path& folder : skinFolders) {
        for (const fs::directory_entry& e : entriesOf(folder)) {
            std::error_code ec;
            if (e.is_directory(ec)) {
                // A folder's packed skins are listed whether or not it has a skin.qss itself.
                if (isFile(e.path() / "skin.qss")) add(e.path().filename().string());
                // The packed skins one level down, listed with their extension.
                for (const fs::directory_entry& sub : entriesOf(e.path()))
                    if (hasAszExtension(sub.path()) && isFile(sub.path()))
                        add(sub.path().filename().string());
            } else if (hasAszExtension(e.path()) && isFile(e.path())) {
                // "Blue.asz" is listed as "Blue" and so shares one entry with a folder "Blue" that
                // has a skin.qss.
                add(e.path().stem().string());
            }
        }
    }
    // The built-in name is in the list from the start, so a size of 1 means that nothing was found
    // on disk.
    if (names.size() <= 1) names.push_back(kNoExternalSkins);
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

std::optional<SkinFiles> findSkin(const std::string& name,
                                  const std::vector<fs::path>& skinFolders) {
    if (isBuiltIn(name))
        return SkinFiles{.builtIn = true, .sheet = {}, .folder = {}, .palette = {}};
    // The name is joined to each folder below, so it has to be a single path component. An empty
    // name would otherwise match a skin.qss lying directly in the skin folder.
    if (name.empty() || name == kNoExternalSkins || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return std::nullopt;
    for (const fs::path& folder : skinFolders) {
        const fs::path dir = folder / name;
        // Within one skin folder a folder skin wins over a packed one of the same name, and an
        // earlier skin folder wins over a later one.
        if (isFile(dir / "skin.qss")) {
            SkinFiles f{.builtIn = false, .sheet = dir / "skin.qss", .folder = dir, .palette = {}};
            if (isFile(dir / "palette.ini")) f.palette = dir / "palette.ini";
            return f;
        }
        // The extension is appended as text, since replacing it would cut a name with a dot:
        // "v1.2" must give "v1.2.asz", not "v1.asz".
        if (isFile(folder / (name + ".asz")))
            return SkinFiles{.builtIn = false,
                             .sheet = folder / (name + ".asz"),
                             .folder = folder,
                             .palette = {}};
    }
    // A "name.asz" the list found in a first-level subfolder.
    if (hasAszExtension(name)) {
        for (const fs::path& folder : skinFolders) {
            if (isFile(folder / name))
                return SkinFiles{
                    .builtIn = false, .sheet = folder / name, .folder = folder, .palette = {}};
            // Directory order is unspecified, so if two subfolders hold the same file name, either
            // one may be taken.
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
        // getline splits at '\n' only, so a file with CRLF line ends leaves a '\r' on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Section headers are skipped, not remembered: roles from all sections end up in one list.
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
        // Lines whose value is not a colour are dropped without an error. Going through Rgb stores
        // the short form in the long one, so "#fa0" becomes "#ffaa00". A repeated role is kept
        // twice, in file order.
        if (!role.empty() && parseHex(value, c)) out.emplace_back(role, hexOf(c));
    }
    return out;
}

// Copies the sheet piece by piece, with at marking the first byte not yet copied. With folder
// /s/Blue, url("bg.png") becomes url("/s/Blue/bg.png"), quotes kept.
std::string resolveUrls(const std::string& sheet, const fs::path& folder) {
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
        // The size check keeps a lone quote character from being taken as both the opening and the
        // closing one.
        if (target.size() >= 2 && (target[0] == '"' || target[0] == '\'') &&
            target.back() == target[0]) {
            quote = target[0];
            target = target.substr(1, target.size() - 2);
        }
        // Absolute paths and Qt resource paths, which begin with ':', are left alone.
        if (!target.empty() && target[0] != '/' && target[0] != ':')
            target = (folder / target).string();
        if (quote) out += quote;
        out += target;
        if (quote) out += quote;
        out += ')';
        at = close + 1;
    }
    // Copies what follows the last reference. After a "url(" with no closing bracket, this is
    // everything from at onwards, unchanged.
    out.append(sheet, at, std::string::npos);
    return out;
}

// Not meant for the built-in skin: its sheet path is empty, so the read fails and an error comes
// back.
std::optional<LoadedSkin> loadSkin(const SkinFiles& files, std::string& error) {
    LoadedSkin skin;
    if (!readAll(files.sheet, skin.sheet)) {
        error = "cannot read " + files.sheet.string();
        return std::nullopt;
    }
    if (std::count(skin.sheet.begin(), skin.sheet.end(), '{') !=
        std::count(skin.sheet.begin(), skin.sheet.end(), '}')) {
        error = files.sheet.string() + " is not a style sheet (its braces do not match)";
        return std::nullopt;
    }
    skin.sheet = resolveUrls(skin.sheet, files.folder);
    // A skin without a palette loads with an empty one, but a palette that was found and then
    // cannot be read fails the whole skin.
    if (!files.palette.empty()) {
        std::string text;
        if (!readAll(files.palette, text)) {
            error = "cannot read " + files.palette.string();
            return std::nullopt;
        }
        skin.palette = parsePalette(text);
    }
    return skin;
}

} // namespace velmora::options::skins
