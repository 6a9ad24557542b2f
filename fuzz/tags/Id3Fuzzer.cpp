// ID3v1 and ID3v2: reading, and a save that carries the frames it read.
#include "FuzzFile.h"
#include "tags/Id3v1Tag.h"
#include "tags/Id3v2Tag.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    static const auto path = fuzz::scratchFile("id3.mp3");
    fuzz::writeInput(path, data, size);
    Id3v1Tag v1;
    if (v1.Load(path) && v1.Exists) v1.Save(path);
    Id3v2Tag v2;
    v2.Load(path);
    const std::string before = v2.Title;
    if (v2.Exists && v2.Save(path)) {
        // What a save wrote must read back.
        Id3v2Tag again;
        if (!again.Load(path) || !again.Exists || again.Version != 3) std::abort();
        // (A text written as UTF-16 ends at a zero character, as it reads.)
        const std::string a = again.Title.substr(0, again.Title.find('\0'));
        if (a != before.substr(0, before.find('\0'))) std::abort();
    }
    std::filesystem::remove(path);
    return 0;
}
