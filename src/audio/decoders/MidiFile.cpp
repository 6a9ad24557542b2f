/*
 * Turns the bytes of a MIDI file into one list of channel events timed in microseconds. An
 * optional RIFF wrapper is peeled off and the header checked, then readTrack appends the events of
 * each track to a shared vector, stamped with their tick and a running order number. Sorting
 * merges the tracks, and a last pass walks the merged list, applying tempo changes as it meets
 * them. That pass depends on the sort, because a tempo event in one track governs the notes of all
 * the others.
 */
#include "audio/decoders/MidiFile.h"

#include <algorithm>
#include <cstring>

namespace audio {
namespace {

// Counts the events of all tracks together, since they share one vector.
constexpr std::size_t kMaxEvents = 20'000'000;
constexpr double kMaxMicros = 7.0 * 86400.0 * 1e6;

std::uint32_t be32(const unsigned char* p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 would not
    // fit a signed int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t be16(const unsigned char* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

struct TrackEvent {
    std::uint64_t tick;
    std::uint32_t order; // tie-break: file order
    std::uint8_t status, data1, data2;
    std::uint32_t tempo; // for tempo events (status 0xFF), microseconds per quarter
};

// Reads one track into `out`; stops quietly at damage.
void readTrack(const unsigned char* p, std::size_t size, std::vector<TrackEvent>& out,
               std::uint32_t& order) {
    std::size_t i = 0;
    std::uint64_t tick = 0;
    // Running status: the last channel status, reused when an event starts with a data byte. Zero
    // means there is none to reuse.
    std::uint8_t running = 0;
    // Reads a variable-length number, 7 bits per byte, with the top bit set on all bytes but the
    // last: 0x81 0x48 gives 1 * 128 + 72 = 200. Fails at the end of the data or after four bytes
    // without a last one.
    auto vlq = [&](std::uint32_t& value) {
        value = 0;
        for (int n = 0; n < 4; ++n) {
            if (i >= size) return false;
            const unsigned char b = p[i++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    };
    while (i < size && out.size() < kMaxEvents) {
        std::uint32_t delta = 0;
        if (!vlq(delta)) return;
        tick += delta;
        if (i >= size) return;
        std::uint8_t status = p[i];
        if (status & 0x80) {
            ++i;
        } else {
            // The byte is not consumed here, as it is already the first data byte of the event.
            if (!running) return;
            status = running;
        }
        if (status == 0xFF) {
            if (i >= size) return;
            const std::uint8_t type = p[i++];
            std::uint32_t length = 0;
            // Compared with what is left instead of adding to i, so a huge length cannot overflow
            // the check.
            if (!vlq(length) || length > size - i) return;
            if (type == 0x51 && length == 3) {
                // Three bytes, high first: 07 A1 20 is 500000 microseconds per quarter, or 120
                // bpm. A zero tempo is skipped, as it would stop time.
                const std::uint32_t tempo =
                    std::uint32_t(p[i]) << 16 | std::uint32_t(p[i + 1]) << 8 | p[i + 2];
                if (tempo > 0) out.push_back({tick, order++, 0xFF, 0x51, 0, tempo});
            } else if (type == 0x2F) {
                // Kept as an event so that silence after the last note counts towards the length.
                out.push_back({tick, order++, 0xFF, 0x2F, 0, 0});
                return;
            }
            i += length;
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            std::uint32_t length = 0;
            if (!vlq(length) || length > size - i) return;
            i += length;
            running = 0;
        } else if (status >= 0xF0) {
            return; // system messages do not belong in files
        } else {
            running = status;
            const std::uint8_t kind = status & 0xF0;
            const int bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (size - i < std::size_t(bytes)) return;
            const std::uint8_t d1 = p[i] & 0x7F;
            const std::uint8_t d2 = bytes == 2 ? (p[i + 1] & 0x7F) : 0;
            i += std::size_t(bytes);
            out.push_back({tick, order++, status, d1, d2, 0});
        }
    }
}

} // namespace

std::optional<MidiSong> parseMidiFile(std::string_view bytes) {
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // RIFF RMID: the SMF is the "data" chunk.
    if (size >= 20 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0) {
        std::size_t at = 12;
        bool found = false;
        while (at + 8 <= size) {
            const std::uint32_t length = le32(data + at + 4);
            if (std::memcmp(data + at, "data", 4) == 0) {
                data += at + 8;
                // A data chunk that claims more than the file holds is cut to what is there.
                size = std::min<std::size_t>(length, size - at - 8);
                found = true;
                break;
            }
            if (length > size - at - 8) break;
            // RIFF chunks are padded to an even size: a length of 5 moves on by 8 + 5 + 1 = 14
            // bytes.
            at += 8 + length + (length & 1);
        }
        if (!found) return std::nullopt;
    }
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return std::nullopt;
    const std::uint32_t headerLength = be32(data + 4);
    if (headerLength < 6 || headerLength > size - 8) return std::nullopt;
    const std::uint16_t format = be16(data + 8);
    const std::uint16_t tracks = be16(data + 10);
    const std::uint16_t division = be16(data + 12);
    if (format > 2 || tracks == 0 || division == 0) return std::nullopt;

    std::vector<TrackEvent> events;
    std::uint32_t order = 0;
    // Uses the stated header length, so a header longer than 6 bytes is stepped over correctly.
    std::size_t at = 8 + headerLength;
    for (unsigned t = 0; t < tracks && at + 8 <= size; ++t) {
        const std::uint32_t length = be32(data + at + 4);
        // A cut-off last track is still read as far as it goes; the check further down then ends
        // the loop.
        const std::size_t available = std::min<std::size_t>(length, size - at - 8);
        if (std::memcmp(data + at, "MTrk", 4) == 0) {
            readTrack(data + at + 8, available, events, order);
        } else {
            // At t = 0 this wraps, which is well defined for unsigned, and the loop's ++t brings
            // it back to 0. The loop still ends, because each pass moves at least 8 bytes on.
            --t; // foreign chunks do not count as tracks
            if (length > size - at - 8) break;
        }
        if (length > size - at - 8) break;
        at += 8 + length;
    }
    if (events.empty()) return std::nullopt;
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        // On equal ticks the file order decides, so a tempo in the first track comes before the
        // notes of later tracks at that tick.
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Ticks to microseconds through the tempo map (120 bpm until told).
    MidiSong song;
    const bool smpte = (division & 0x8000) != 0;
    double microsPerTick = 0.0;
    if (smpte) {
        // The high byte is the negative frame rate: 0xE728 gives 25 frames of 40 ticks, so a tick
        // lasts 1000 microseconds.
        const int fps = -int(std::int8_t(division >> 8));
        const int perFrame = division & 0xFF;
        if (fps <= 0 || perFrame <= 0) return std::nullopt;
        microsPerTick = 1e6 / double(fps * perFrame);
    } else {
        microsPerTick = 500000.0 / double(division);
    }
    std::uint64_t lastTick = 0;
    double micros = 0.0;
    for (const TrackEvent& e : events) {
        // The time since the last event is charged at the old tempo, before this event can change
        // it. With a division of 480, 480 ticks add 500000 at the default tempo.
        micros += double(e.tick - lastTick) * microsPerTick;
        lastTick = e.tick;
        if (micros > kMaxMicros) break; // a week: the timing is nonsense
        if (e.status == 0xFF) {
            // SMPTE ticks have a fixed duration, so tempo events leave them alone.
            if (e.data1 == 0x51 && !smpte) microsPerTick = double(e.tempo) / double(division);
        } else {
            song.events.push_back({std::uint64_t(micros), e.status, e.data1, e.data2});
        }
        // Tempo and end-of-track events extend the length too, though they are not passed on.
        song.lengthMicros = std::uint64_t(micros);
    }
    // A song whose events all fall at time zero has nothing to play.
    if (song.lengthMicros == 0) return std::nullopt;
    return song;
}

} // namespace audio
