#pragma once
// Where skins come from and what the skin list shows. A skin is a folder
// with a style sheet "skin.qss" (images beside it, named relative to the
// folder) and an optional "palette.ini", or a packed skin "<name>.asz": one
// file holding the style sheet. Skins are looked for in each skin folder
// (the program's Skins/, then the data folders' Skins/).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::options::skins {

// The built-in skin: the name stored in config.ini, and the name the list
// shows for it (ours).
inline constexpr const char* kBuiltInStoredName = "WMP11 (internal)";
inline constexpr const char* kBuiltInShownName = "Velmora Night (built in)";
// The entry added when no skin on disk was found.
inline constexpr const char* kNoExternalSkins = "No external skins.";

bool isBuiltIn(const std::string& name);

// The skin list, sorted as a sorted list box sorts (without regard to case):
// the built-in skin, each folder with a skin.qss and each packed skin (name
// without ".asz") directly in a skin folder, and the "name.asz" files in the
// skin folders' first-level subfolders. With one entry or none,
// kNoExternalSkins is added.
std::vector<std::string> skinList(const std::vector<std::filesystem::path>& skinFolders);

struct SkinFiles {
    bool builtIn = false;
    std::filesystem::path sheet;   // skin.qss or the .asz file
    std::filesystem::path folder;  // the folder images are relative to
    std::filesystem::path palette; // palette.ini, empty when none
};

// Where a listed name is loaded from (also a "name.asz" listed from a
// subfolder); nullopt when none of the folders has it.
std::optional<SkinFiles> findSkin(const std::string& name,
                                  const std::vector<std::filesystem::path>& skinFolders);

struct LoadedSkin {
    std::string sheet; // relative url() references made absolute
    // Palette roles ("Window", "Button", ...) and their "#rrggbb" colours.
    std::vector<std::pair<std::string, std::string>> palette;
};

// Reads a skin on disk; on failure nullopt and the reason in `error`.
std::optional<LoadedSkin> loadSkin(const SkinFiles& files, std::string& error);

// Parses the lines "Role=#rrggbb" of a palette file (comments with ';' or
// '#' at the line start, a "[Palette]" header allowed).
std::vector<std::pair<std::string, std::string>> parsePalette(const std::string& text);

// The sheet with each relative url(...) made relative to `folder`.
std::string resolveUrls(const std::string& sheet, const std::filesystem::path& folder);

} // namespace velmora::options::skins
