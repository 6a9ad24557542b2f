#pragma once
// Where skins come from and what the skin list shows. A skin is a folder
// with a style sheet "skin.qss" (images beside it, named relative to the
// folder) and an optional "palette.ini", or a packed skin "<name>.asz": one
// file holding the style sheet. Skins are looked for in each skin folder
// (the program's Skins/, then the data folders' Skins/).

#include <cstdint>
#include <filesystem>
#include <functional>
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

// What a skin may hold. Qt parses a style sheet for every widget it styles
// and decodes a picture whole, so a sheet of megabytes takes tens of seconds
// and gigabytes at every start, and a picture's memory grows with its
// pixels: a skin past these limits is refused.
inline constexpr std::uintmax_t kMaxSheetBytes = 1024 * 1024;        // also palette.ini
inline constexpr std::uintmax_t kMaxPictureBytes = 16 * 1024 * 1024; // a picture's file
inline constexpr int kMaxPictureSide = 8192;                         // pixels, width and height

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

// A picture's width and height read from its header (nothing decoded);
// nullopt when the header cannot be read.
using PictureMeasure =
    std::function<std::optional<std::pair<int, int>>(const std::filesystem::path&)>;

// Reads a skin on disk; on failure nullopt and the reason in `error` (a
// sentence part: "its style sheet skin.qss is 2.2 MiB, more than the 1 MiB
// a skin's style sheet may have"). The limits above are checked before
// anything is read whole: the sheet's and palette's size, and for every
// picture its url() names that is there, that it is a plain file, its size,
// and with `measure` its width and height. A picture that is not there is
// no error (Qt draws nothing in its place).
std::optional<LoadedSkin> loadSkin(const SkinFiles& files, std::string& error,
                                   const PictureMeasure& measure = {});

// Parses the lines "Role=#rrggbb" of a palette file (comments with ';' or
// '#' at the line start, a "[Palette]" header allowed).
std::vector<std::pair<std::string, std::string>> parsePalette(const std::string& text);

// The sheet with each relative url(...) made relative to `folder`; the
// targets (resolved, resources ":/..." left out) go to *targets.
std::string resolveUrls(const std::string& sheet, const std::filesystem::path& folder,
                        std::vector<std::string>* targets = nullptr);

} // namespace velmora::options::skins
