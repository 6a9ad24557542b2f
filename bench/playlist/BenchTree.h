#pragma once
// The benchmark's input: a folder tree of 100,000 small files (20 folders of
// 10 subfolders of 500 files, every playable extension in turn plus some
// other files), made once under the given root and reused by later runs.

#include <string>

namespace velmora::bench {

inline constexpr int kTreeFiles = 100000;

// Makes the tree if it is not there yet; returns its top folder.
std::string ensureTree(const std::string& root);

} // namespace velmora::bench
