/*
 * Builds a tree of empty files under the given root, in artist and album folders, and returns its
 * top folder. A separate marker, tree.done, is written after the last file: while it exists, later
 * calls return at once and do not look inside the tree. Without it, whatever an interrupted run
 * left is removed and the tree is built again.
 */
#include "BenchTree.h"

#include "playlist/Extensions.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace velmora::bench {

std::string ensureTree(const std::string& root) {
    namespace fs = std::filesystem;
    const fs::path top = fs::path(root) / "tree";
    const fs::path done = fs::path(root) / "tree.done";
    if (fs::exists(done)) return top.string();
    fs::remove_all(top);
    int n = 0;
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const fs::path dir =
                top / ("Artist " + std::to_string(a)) / ("Album " + std::to_string(b));
            fs::create_directories(dir);
            for (int c = 0; c < 500; ++c, ++n) {
                // n runs on across folders, so the extensions keep rotating from one album to the
                // next instead of starting over in each.
                const auto& ext = playlist::PlayableExtensions[std::size_t(n) %
                                                               playlist::PlayableExtensions.size()];
                const std::string name = "Artist " + std::to_string(a) + " - Track " +
                                         std::to_string(n) + std::string(ext);
                const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) ::close(fd);
            }
            // Files the scan must pass over.
            const int fd = ::open((dir / "cover.jpg").c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    std::FILE* f = std::fopen(done.c_str(), "w");
    if (f) std::fclose(f);
    return top.string();
}

} // namespace velmora::bench
