#pragma once
// Replacing a file so that a crash, a full disk or a failed write at any
// moment leaves either the old file or the new one, never a damaged one.
//
// The new content goes to a temporary file beside the target (the target's
// name with "~" appended), is flushed to disk, gets the target's permission
// bits, and then replaces the target by rename(2), which is atomic within a
// file system. On any failure the temporary file is removed and the target is
// left as it was.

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

    // Creates the temporary file. False (with error()) when it cannot be made.
    bool open();
    bool write(std::string_view data);
    bool write(const void* data, std::size_t size);
    // Flushes, sets permissions and renames over the target.
    bool commit();
    void abandon();

    const std::string& error() const { return error_; }
    const std::filesystem::path& temporaryPath() const { return temp_; }

private:
    bool fail(const std::string& what);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool tempExists_ = false;
    bool failed_ = false;
    std::string error_;
};

// Writes the whole content through AtomicFileWriter. On failure returns false
// and puts a message naming the file and the system's reason into *error.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::string* error = nullptr);

// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& path, std::string& content);

} // namespace velmora
