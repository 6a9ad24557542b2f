// Ogg Vorbis: the scan, the comment parser and the header rewrite.
#include "FuzzFile.h"
#include "tags/OggVorbisFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    static const auto path = fuzz::scratchFile("f.ogg");
    fuzz::writeInput(path, data, size);
    OggVorbisFile ogg;
    // Input that does not load ends here, so only files the reader accepts reach the rewrite.
    if (ogg.Load(path)) {
        (void)ogg.Duration();
        (void)ogg.IsValid();
        ogg.Title = "Fuzzed title";
        if (ogg.Save(path)) {
            OggVorbisFile again;
            if (!again.Load(path) || again.Title != "Fuzzed title") std::abort();
            // An Ogg page holds at most 65025 bytes of data, so 70000 letters cannot fit in one.
            // This save's result is ignored.
            again.Album = std::string(70000, 'a'); // header across pages
            again.Save(path);
        }
    }
    std::filesystem::remove(path);
    return 0;
}
