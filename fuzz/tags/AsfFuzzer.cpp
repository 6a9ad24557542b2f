// ASF: the header reader, the attribute reader and the header editor.
#include "FuzzFile.h"
#include "tags/WmaFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    // Named once per process; every input then overwrites the same file.
    static const auto path = fuzz::scratchFile("f.wma");
    fuzz::writeInput(path, data, size);
    WmaFile wma;
    wma.Load(path);
    WmaTagsData tags;
    if (LoadWmaTags(path, tags)) {
        tags.Title = "Fuzzed";
        tags.Author.clear();
        // Varies the size of the saved header: a 6-byte input gets 40000 letters, a 7-byte one
        // gets 10.
        tags.Lyrics = std::string(size % 3 == 0 ? 40000 : 10, 'l');
        if (SaveWmaTags(path, tags)) {
            WmaTagsData again;
            // A refused save is accepted, but a reported success must read back.
            if (!LoadWmaTags(path, again) || again.Title != "Fuzzed") std::abort();
        }
    }
    std::filesystem::remove(path);
    return 0;
}
