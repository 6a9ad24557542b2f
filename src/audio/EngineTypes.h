#pragma once
// Values of the audio engine's contract: handles, states, flags, attributes,
// tag types, configuration options and error codes. The numbers are the ones
// the player and its stored settings use; they must not change.

#include "audio/Flags.h"

#include <cstdint>

namespace audio {

// A channel, music, font or effect handle. 0 means failure / none.
using Handle = std::uint32_t;

// Library version: high word 0x0204 (the player checks it at start-up).
inline constexpr std::uint32_t kVersion = 0x02040000u | 0x0001u;

// Activity states (Engine::channelIsActive, Engine::encodeIsActive).
enum class ActiveState : std::uint32_t {
    Stopped = 0,
    Playing = 1,
    Stalled = 2,
    Paused = 3,
};

// Position modes.
enum class PosMode : std::uint32_t {
    Byte = 0,
};

// Flags of the channel creators (streams, musics, tempo streams, recordings).
// The values do not overlap, so one set serves every creator.
enum class ChannelFlags : std::uint32_t {
    None = 0,
    SampleFloat = 0x100, // float sample data instead of 16-bit
    MusicRamp = 0x200,
    MusicRamps = 0x400,
    MusicSurround = 0x800,
    MusicSurround2 = 0x1000,
    MusicFt2Mod = 0x2000,
    MusicPt1Mod = 0x4000,
    RecordPause = 0x8000,   // Engine::recordStart: open the recording paused
    FxFreeSource = 0x10000, // a tempo stream frees its source with itself
    MusicPrescan = 0x20000,
    StreamDecode = 0x200000, // a decoding channel, read by the caller
    // Engine::streamCreateURL: give the server's status line and headers to
    // the download procedure.
    StreamStatus = 0x800000,
};
template <>
struct EnableFlagOperators<ChannelFlags> : std::true_type {};

// Channel attributes (float values).
enum class Attribute : std::uint32_t {
    Volume = 2,
    Pan = 3,
    Tempo = 0x10000,      // percent change of speed
    TempoPitch = 0x10001, // semitones
    TempoFreq = 0x10002,  // playback rate in Hz
};

// Data requests of Engine::channelGetData other than a byte count.
enum class DataRequest : std::uint32_t {
    Fft1024 = 0x80000002u, // 512 floats
};

// Tag types (Engine::channelGetTags).
enum class TagType : std::uint32_t {
    Http = 3,
    Icy = 4,
    Meta = 5,
    MusicName = 0x10000,
    MusicMessage = 0x10001,
    MusicInstrument = 0x10100, // + instrument index
    MusicSample = 0x10300,     // + sample index
};
// The tag of one instrument or sample: MusicInstrument + index.
constexpr TagType operator+(TagType base, std::uint32_t index) {
    return TagType(bits(base) + index);
}

// Configuration options.
enum class ConfigOption : std::uint32_t {
    Buffer = 0,       // playback buffer, ms
    NetPrebuf = 15,   // percent
    NetProxy = 17,    // text, [user:pass@]server:port
    NetPlaylist = 21, // 0, 1, 2
    // Our own: the SoundFont MIDI streams use when no default font set is
    // given (text), and the CD device that stands for drive 0 (text).
    MidiDefaultFont = 0x10403,
    CdDevice = 0x10500,
    // Our own: the longest streamCreateURL may take for the answer's headers,
    // a station playlist and the first sound together (ms, default 15000).
    NetOpenLimit = 0x10600,
};

// Recording inputs (Engine::recordSetInput, and the high bits of
// Engine::recordGetInput's result).
enum class InputFlags : std::uint32_t {
    None = 0,
    Off = 0x10000,
    On = 0x20000,
};
template <>
struct EnableFlagOperators<InputFlags> : std::true_type {};

// Channel types reported by Engine::channelGetInfo.
enum class ChannelType : std::uint32_t {
    None = 0,
    Stream = 0x10000,
    Record = 0x10002,
    MusicMod = 0x20000,
    StreamTempo = 0x1f200,
};

// A network stream's download (Engine::streamGetFilePosition).
enum class FilePosition : std::uint32_t {
    Current = 0,  // bytes decoded
    Download = 1, // bytes downloaded
    End = 2,      // the length, or the buffer's size for a live stream
    Connected = 4,
    Buffer = 5, // bytes in the buffer
};

// Error codes (Engine::errorGetCode).
enum class ErrorCode : int {
    Ok = 0,
    Mem = 1,
    FileOpen = 2,
    Driver = 3,
    BadHandle = 5,
    Format = 6,
    Position = 7,
    Init = 8,
    Start = 9,
    Already = 14,
    NoChan = 18,
    IllType = 19,
    IllParam = 20,
    Device = 23,
    NoPlay = 24,
    Freq = 25,
    NotFile = 27,
    Empty = 31,
    NotAvail = 37,
    Decode = 38,
    Timeout = 40,
    FileForm = 41,
    Codec = 44,
    Ended = 45,
    // The user cancelled a wave-format choice (Engine::encodeGetACMFormat).
    FormatChoiceCancelled = 2000,
    // Our own: Engine::streamCreateURL was cancelled through its flag.
    OpenCancelled = 2001,
    Unknown = -1,
};

// Error codes and states print as their numbers (test messages, logs).
template <typename Stream>
requires requires(Stream& s, int v) {
    s << v;
}
Stream& operator<<(Stream& s, ErrorCode e) {
    s << bits(e);
    return s;
}
template <typename Stream>
requires requires(Stream& s, unsigned v) {
    s << v;
}
Stream& operator<<(Stream& s, ActiveState e) {
    s << bits(e);
    return s;
}

// What Engine::channelGetInfo reports.
struct ChannelInfo {
    std::uint32_t freq = 0;                  // sample rate, Hz
    std::uint32_t chans = 0;                 // channel count
    ChannelFlags flags = ChannelFlags::None; // creation flags
    ChannelType ctype = ChannelType::None;   // the kind of channel
    std::uint32_t origres = 0;               // bits per sample of the source, 0 when unknown
};

// Returned by calls that give a byte count or position on failure.
inline constexpr std::uint64_t kBadPosition = ~std::uint64_t(0);
inline constexpr std::uint32_t kBadData = 0xFFFFFFFFu;

} // namespace audio
