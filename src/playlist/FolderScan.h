#pragma once
// Adding folders. A folder is walked once; the files come out grouped by
// extension in PlayableExtensions order (every ".mp1" file of the tree, then
// every ".mp2" file, ...), and within one extension a folder's own files come
// before those of its subfolders, depth first, each folder in the order the
// file system lists it. Files of every kind are taken (hidden ones too),
// folders are not; "." and ".." are skipped, and a folder reached a second
// time through a link is not walked again. Links are followed, except into
// the kernel's pseudo file systems (proc, sysfs, devtmpfs, devpts, cgroup,
// debugfs and the like), which are never walked, however they are reached.

#include <functional>
#include <string>
#include <string_view>

namespace velmora::playlist {

class Playlist;

// True when the folder lies on one of the kernel's pseudo file systems
// named above (told by the file system's type, not by its path).
bool onPseudoFileSystem(const std::string& folder);

// Called for each file found, in order; return false to stop the scan.
using FileSink = std::function<bool(const std::string& path)>;
// Called now and then during the walk (every few hundred entries); return
// false to stop. May be empty.
using ScanProgress = std::function<bool()>;

// The files of the folder (and, with recurse, of its subfolders) whose
// extension is one of PlayableExtensions, in the order above. False when the
// scan was stopped.
bool scanFolderTree(std::string_view folder, bool recurse, const FileSink& sink,
                    const ScanProgress& progress = {});

// One extension only: the files matching "*" + ext (ext lower-case, with its
// dot), folder's own files first, then each subfolder's when recurse is set.
bool ScanFolder(std::string_view folder, std::string_view ext, bool recurse, const FileSink& sink);

// Sorts one dropped or command-line path: a playable file is added with
// AddFile, a playlist file replaces the list (ReadPlaylistFile), a path
// without extension is scanned as a folder, anything else is ignored.
// *error is set when a playlist file cannot be opened.
void addSortedPath(Playlist& list, const std::string& path, bool addSubFolders,
                   const ScanProgress& progress = {}, std::string* error = nullptr);

} // namespace velmora::playlist
