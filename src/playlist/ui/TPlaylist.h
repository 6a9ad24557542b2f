#pragma once
// The playlist window: a borderless window with its title bar ("Playlist",
// "Hide"), a size grip, and its place, size and visibility kept in config.ini.

#include "ui/ToolWindow.h"

#include <string>
#include <vector>

class TPlaylist : public velmora::ui::ToolWindow {
    Q_OBJECT
public:
    // files: the command-line arguments to add at creation.
    TPlaylist(const std::filesystem::path& appDir, const velmora::ConfigReader& config,
              std::vector<std::string> files, QWidget* parent = nullptr);

    void writeConfig(velmora::ConfigValues& values) const;

private:
    std::filesystem::path appDir_;
    std::vector<std::string> commandLineFiles_;
};
