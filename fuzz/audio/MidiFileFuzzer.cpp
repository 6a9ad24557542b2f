// The MIDI file reader on arbitrary bytes.

#include "audio/decoders/MidiFile.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto song =
        audio::parseMidiFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (song) {
        std::uint64_t last = 0;
        for (const audio::MidiEvent& e : song->events) {
            if (e.micros < last) __builtin_trap(); // events must be in time order
            last = e.micros;
        }
    }
    return 0;
}
