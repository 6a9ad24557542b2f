#pragma once
// Whether a file an outside encoder wrote holds its whole stream.
//
// lame and oggenc write through the C library's buffered streams and do not
// look at the result of the last flush: when the disk fills during it they
// still exit with status 0 and leave a file that is cut short by up to one
// buffer. A file is therefore only taken as finished when its structure says
// it is whole:
//   - MP3: MPEG audio frames one after another from the start (after an
//     ID3v2 tag) to the end (before an ID3v1 tag), the last one complete, and
//     the byte count of the LAME/Xing header, where there is one, equal to
//     what is on disk (a file that lost exactly its ID3v1 tag looks whole;
//     the player's command lines write no tags);
//   - Ogg: pages one after another to the end, the last one complete, and
//     every logical stream closed by its end-of-stream page.
// Both read the file once from its start and never hold more than a page or
// a frame header in memory.

#include <filesystem>
#include <string>

namespace audio::encode {

enum class StreamKind { Mp3, Ogg };

// True when the file holds a whole stream of the kind; otherwise false with
// *why (when given) saying what is wrong, in words (no file name).
bool isWholeStream(const std::filesystem::path& file, StreamKind kind, std::string* why = nullptr);

// Whether the file system that holds `path` (a file or the folder it is to
// be in) has next to no room left for the current user: what a failed write
// of an outside program most likely ran into.
bool fileSystemFull(const std::filesystem::path& path);

} // namespace audio::encode
