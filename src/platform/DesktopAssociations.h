#pragma once
// Making Velmora the program that opens chosen file types on a Linux desktop
// (freedesktop.org rules): our desktop entry velmora.desktop in
// $XDG_DATA_HOME/applications, the defaults in $XDG_CONFIG_HOME/mimeapps.list,
// our MIME package velmora.xml in $XDG_DATA_HOME/mime/packages (the types the
// system's database lacks, and the icon of each type we open), and the icon
// files in the user's hicolor theme.
//
// A type is "associated" when velmora.desktop is its default application.
// Removing an association takes only our own entries out of mimeapps.list
// and our icon out of our package: another program's default is never
// touched, and one we were put in front of is the default again.
//
// Several extensions share one type (.mid, .midi, .kar and .rmi are all
// audio/midi): a type is ours when any of its extensions is chosen, and all
// its extensions then show as associated.

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// The 39 extensions in the order of the options window's boxes.
inline constexpr std::array<std::string_view, 39> kAssociationExtensions = {
    "vpl", "pls", "m3u", "mp1", "mp2", "mp3",  "wav", "ogg", "xm",   "it",  "mod", "mo3", "s3m",
    "mtm", "umx", "mp+", "mpp", "mpc", "aiff", "aif", "wma", "midi", "mid", "rmi", "kar", "flac",
    "cda", "ofr", "ofs", "wv",  "spx", "au",   "snd", "ape", "mac",  "aac", "m4a", "ac3", "tta"};
using ExtensionChoice = std::array<bool, kAssociationExtensions.size()>;

// The MIME types of an extension (without its dot, lower case): those of the
// system's shared-mime-info, or ours for what it lacks. Empty for others.
std::vector<std::string> mimeTypesOf(std::string_view extension);
// Every type of the table, in table order, each once.
std::vector<std::string> allAssociationTypes();
// The types to make ours for a choice of boxes (a type is wanted when any of
// its extensions is ticked), in table order.
std::vector<std::string> wantedTypes(const ExtensionChoice& ticked);

// The Exec line's program: in double quotes, with ", `, $ and \ escaped as
// the desktop-entry rules say, then the file's own escaping of backslashes,
// and % written as %%. Empty for a path that cannot be written there (a line
// break or another control character in it).
std::string desktopExecProgram(const std::string& programPath);
// The whole desktop entry for a program path (empty when the path cannot be
// written into one).
std::string desktopEntryText(const std::string& programPath);

// ---- mimeapps.list, as text: every other line is kept as it stands.
// The applications listed for a type in a section, in order.
std::vector<std::string> mimeAppsList(std::string_view text, std::string_view section,
                                      std::string_view type);
// Puts the desktop file first in the type's list (keeping the others after it).
std::string mimeAppsPrepend(std::string_view text, std::string_view section, std::string_view type,
                            std::string_view desktopFile);
// Takes the desktop file out of the type's list; the line goes when it empties.
std::string mimeAppsRemove(std::string_view text, std::string_view section, std::string_view type,
                           std::string_view desktopFile);

// Our MIME package: our types and globs, plus an icon for each type in icons.
std::string mimePackageText(const std::map<std::string, std::string>& iconOfType);
// The icons our package gives (type to icon name).
std::map<std::string, std::string> mimePackageIcons(std::string_view packageText);

struct XdgRoots {
    std::filesystem::path dataHome;   // $XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path configHome; // $XDG_CONFIG_HOME, else ~/.config
    static XdgRoots fromEnvironment();
};

class DesktopAssociations {
public:
    static constexpr const char* kDesktopFile = "velmora.desktop";

    // iconFolder holds velmora-file-<n>.png (32 x 32) and .svg, n from 0.
    DesktopAssociations(XdgRoots roots, std::filesystem::path programPath,
                        std::filesystem::path iconFolder);

    // For each box: whether all types of its extension are ours.
    ExtensionChoice current() const;
    bool isOurs(const std::string& type) const;

    // Makes the wanted types ours (those already ours keep their icon) and
    // gives back the others that were ours; then refreshes the MIME and
    // desktop databases. False with the reason when something could not be
    // written (what was written before stays; current() tells the state).
    bool apply(const ExtensionChoice& ticked, int iconIndex, std::string* error);

    // Icons shipped: velmora-file-0 .. velmora-file-(count-1).
    int iconCount() const;
    std::filesystem::path iconPng(int index) const;

    std::filesystem::path mimeAppsPath() const { return roots_.configHome / "mimeapps.list"; }
    std::filesystem::path desktopEntryPath() const;
    std::filesystem::path mimePackagePath() const;

    // Where the program's shipped file icons are: beside the program
    // (icons/), under its prefix (share/velmora/icons) or in the data folders.
    static std::filesystem::path findIconFolder(const std::filesystem::path& programPath);

private:
    bool installIcon(int index, std::string* error) const;

    XdgRoots roots_;
    std::filesystem::path program_;
    std::filesystem::path icons_;
};

} // namespace velmora::platform
