#pragma once
// Reader of Standard MIDI Files (format 0, 1 and 2; also inside a RIFF RMID
// wrapper): every channel event of every track on one timeline in
// microseconds, through the file's tempo map. Bytes in, events out; damaged
// or truncated tracks end where their damage begins.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace audio {

struct MidiEvent {
    std::uint64_t micros = 0; // from the start of the song
    std::uint8_t status = 0;  // 0x80..0xEF channel message
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // in time order
    std::uint64_t lengthMicros = 0; // time of the last event or end of track
};

std::optional<MidiSong> parseMidiFile(std::string_view bytes);

} // namespace audio
