#pragma once
// Replacing a file so that a crash, a full disk or a failed write at any
// moment leaves either the old file or the new one, never a damaged one.
//
// The new content goes to a temporary file of our own beside the target
// (".NAME.velmora-XXXXXX", created with O_EXCL so no existing file, such as
// an editor's "NAME~" backup, is ever opened), is flushed to disk, gets the
// target's permission bits, and then replaces the target by rename(2), which
// is atomic within a file system. On any failure the temporary file is
// removed and the target is left as it was. A temporary of ours left by a
// save that was killed is removed when the next save of the same file starts.
//
// A target the user may not write is refused before anything is written:
// rename(2) only needs the folder's permission, so without the check a
// read-only file would be replaced behind its permissions.

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::filesystem::path target);
    ~AtomicFileWriter(); // abandons the temporary file unless commit() succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Checks that the target may be replaced and creates the temporary file.
    // False (with error()) when either fails.
    bool open();
    bool write(std::string_view data);
    bool write(const void* data, std::size_t size);
    // Flushes, sets permissions and renames over the target.
    bool commit();
    void abandon();

    const std::string& error() const { return error_; }
    // Empty until open() has created the temporary file.
    const std::filesystem::path& temporaryPath() const { return temp_; }

private:
    bool fail(const std::string& what);
    bool failWith(int err, const std::string& what);
    void removeStaleTemporaries() const;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool tempExists_ = false;
    bool failed_ = false;
    std::string error_;
};

// Whether the file may be replaced by the current user. A missing file may be
// created; a folder may not be replaced; an existing file needs write
// permission (access(2)) and at least one write bit in its mode, so a file
// made read-only is refused for root too, who passes every access(2) check.
// On refusal *error (when given) holds the system's reason.
bool mayReplaceFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes the whole content through AtomicFileWriter. On failure returns false
// and puts a message naming the file and the system's reason into *error.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string* error = nullptr);

// Reads a whole file. Never throws: on failure (a missing file, a folder, an
// I/O error) returns false with errno set to the reason and, when error is
// given, a message naming the file and the reason; content is then empty.
bool readWholeFile(const std::filesystem::path& path, std::string& content,
                   std::string* error = nullptr);

// Whether the file can be opened and read at all (its first bytes are read):
// false with errno and *error as readWholeFile gives them. For commands that
// hand a path to readers which would otherwise see an unreadable file as an
// empty one.
bool checkReadable(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace velmora
