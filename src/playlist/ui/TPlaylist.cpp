/*
 * Sets up the playlist window on top of ToolWindow, which does the config work: the constructor
 * hands it the keys and sizes, and writeConfig has it write place and settings into the caller's
 * values.
 */
#include "playlist/ui/TPlaylist.h"

using namespace velmora;

TPlaylist::TPlaylist(const std::filesystem::path& appDir, const ConfigReader& config,
                     std::vector<std::string> files, QWidget* parent)
    : ToolWindow("Playlist", QSize(400, 170), true, parent), appDir_(appDir),
      commandLineFiles_(std::move(files)) {
    setObjectName("Playlist");
    setMinimumSize(320, 154);
    addSizeGrip();
    keepSettings(config, {ConfigKey::PlaylistAddSubFolder, ConfigKey::PlaylistRandom,
                          ConfigKey::PlaylistReverse, ConfigKey::PlaylistCounter,
                          ConfigKey::PlaylistCurrentSong, ConfigKey::PlaylistFormat,
                          ConfigKey::PlaylistShowSearchEngine});
    readPlace(config, {ConfigKey::PlaylistVisible, ConfigKey::PlaylistTop, ConfigKey::PlaylistLeft,
                       ConfigKey::PlaylistWidth, ConfigKey::PlaylistHeight});
}

void TPlaylist::writeConfig(ConfigValues& values) const {
    // The place and the kept settings are registered separately in the constructor, so they need a
    // write call each.
    writePlace(values);
    writeKeptSettings(values);
}
