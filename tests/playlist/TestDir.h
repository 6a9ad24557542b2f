#pragma once
// The shared temporary folder with the two things the playlist tests want
// of it: paths as text and small files written on the spot.

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

class TestDir {
public:
    const std::filesystem::path& path() const { return dir_.path(); }
    std::string operator/(std::string_view name) const { return (path() / name).string(); }

    // Writes a file (creating its folders) and returns its path.
    std::string write(std::string_view name, std::string_view content = "x") const {
        const std::filesystem::path p = path() / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        return p.string();
    }

private:
    velmora::test::TempDir dir_{"velmora-playlist"};
};
