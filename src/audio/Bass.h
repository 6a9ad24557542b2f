#pragma once
// Values of the audio library contract: handles, states, flags, attributes,
// tag types, configuration options and error codes. The numbers are the ones
// the player and its stored settings use; they must not change.

#include <cstdint>

namespace audio {

// A channel, music, font or effect handle. 0 means failure / none.
using Handle = std::uint32_t;

// Library version: high word 0x0204 (the player checks it at start-up).
inline constexpr std::uint32_t kVersion = 0x02040000u | 0x0001u;

// Activity states (Engine::channelIsActive).
inline constexpr std::uint32_t ACTIVE_STOPPED = 0;
inline constexpr std::uint32_t ACTIVE_PLAYING = 1;
inline constexpr std::uint32_t ACTIVE_STALLED = 2;
inline constexpr std::uint32_t ACTIVE_PAUSED = 3;

// Position modes.
inline constexpr std::uint32_t POS_BYTE = 0;

// Creation flags.
inline constexpr std::uint32_t SAMPLE_FLOAT = 0x100;
inline constexpr std::uint32_t STREAM_DECODE = 0x200000;
// Engine::streamCreateURL: give the server's status line and headers to the
// download procedure.
inline constexpr std::uint32_t STREAM_STATUS = 0x800000;
inline constexpr std::uint32_t MUSIC_RAMP = 0x200;
inline constexpr std::uint32_t MUSIC_RAMPS = 0x400;
inline constexpr std::uint32_t MUSIC_SURROUND = 0x800;
inline constexpr std::uint32_t MUSIC_SURROUND2 = 0x1000;
inline constexpr std::uint32_t MUSIC_FT2MOD = 0x2000;
inline constexpr std::uint32_t MUSIC_PT1MOD = 0x4000;
inline constexpr std::uint32_t MUSIC_PRESCAN = 0x20000;
inline constexpr std::uint32_t FX_FREESOURCE = 0x10000;

// Channel attributes (float values).
inline constexpr std::uint32_t ATTRIB_VOL = 2;
inline constexpr std::uint32_t ATTRIB_PAN = 3;
inline constexpr std::uint32_t ATTRIB_TEMPO = 0x10000;       // percent change of speed
inline constexpr std::uint32_t ATTRIB_TEMPO_PITCH = 0x10001; // semitones
inline constexpr std::uint32_t ATTRIB_TEMPO_FREQ = 0x10002;  // playback rate in Hz

// Data requests (Engine::channelGetData).
inline constexpr std::uint32_t DATA_FFT1024 = 0x80000002u; // 512 floats

// Tag types (Engine::channelGetTags).
inline constexpr std::uint32_t TAG_HTTP = 3;
inline constexpr std::uint32_t TAG_ICY = 4;
inline constexpr std::uint32_t TAG_META = 5;
inline constexpr std::uint32_t TAG_MUSIC_NAME = 0x10000;
inline constexpr std::uint32_t TAG_MUSIC_MESSAGE = 0x10001;
inline constexpr std::uint32_t TAG_MUSIC_INST = 0x10100;   // + instrument index
inline constexpr std::uint32_t TAG_MUSIC_SAMPLE = 0x10300; // + sample index

// Configuration options.
inline constexpr std::uint32_t CONFIG_BUFFER = 0;        // playback buffer, ms
inline constexpr std::uint32_t CONFIG_NET_PREBUF = 15;   // percent
inline constexpr std::uint32_t CONFIG_NET_PROXY = 17;    // text, [user:pass@]server:port
inline constexpr std::uint32_t CONFIG_NET_PLAYLIST = 21; // 0, 1, 2
// Our own: the SoundFont MIDI streams use when no default font set is given
// (text), and the CD device that stands for drive 0 (text).
inline constexpr std::uint32_t CONFIG_MIDI_DEFFONT = 0x10403;
inline constexpr std::uint32_t CONFIG_CD_DEVICE = 0x10500;
// Our own: the longest streamCreateURL may take for the answer's headers,
// a station playlist and the first sound together (ms, default 15000).
inline constexpr std::uint32_t CONFIG_NET_OPENLIMIT = 0x10600;

// Recording inputs.
inline constexpr std::uint32_t INPUT_OFF = 0x10000;
inline constexpr std::uint32_t INPUT_ON = 0x20000;
// Engine::recordStart: open the recording paused.
inline constexpr std::uint32_t RECORD_PAUSE = 0x8000;

// Channel types reported by Engine::channelGetInfo.
inline constexpr std::uint32_t CTYPE_STREAM = 0x10000;
inline constexpr std::uint32_t CTYPE_MUSIC_MOD = 0x20000;
inline constexpr std::uint32_t CTYPE_STREAM_TEMPO = 0x1f200;

// Error codes (Engine::errorGetCode).
inline constexpr int ERROR_OK = 0;
inline constexpr int ERROR_MEM = 1;
inline constexpr int ERROR_FILEOPEN = 2;
inline constexpr int ERROR_DRIVER = 3;
inline constexpr int ERROR_HANDLE = 5;
inline constexpr int ERROR_FORMAT = 6;
inline constexpr int ERROR_POSITION = 7;
inline constexpr int ERROR_INIT = 8;
inline constexpr int ERROR_START = 9;
inline constexpr int ERROR_ALREADY = 14;
inline constexpr int ERROR_NOCHAN = 18;
inline constexpr int ERROR_ILLTYPE = 19;
inline constexpr int ERROR_ILLPARAM = 20;
inline constexpr int ERROR_DEVICE = 23;
inline constexpr int ERROR_NOPLAY = 24;
inline constexpr int ERROR_FREQ = 25;
inline constexpr int ERROR_NOTFILE = 27;
inline constexpr int ERROR_EMPTY = 31;
inline constexpr int ERROR_NOTAVAIL = 37;
inline constexpr int ERROR_DECODE = 38;
inline constexpr int ERROR_TIMEOUT = 40;
inline constexpr int ERROR_FILEFORM = 41;
inline constexpr int ERROR_CODEC = 44;
inline constexpr int ERROR_ENDED = 45;
inline constexpr int ERROR_UNKNOWN = -1;

// What Engine::channelGetInfo reports.
struct ChannelInfo {
    std::uint32_t freq = 0;    // sample rate, Hz
    std::uint32_t chans = 0;   // channel count
    std::uint32_t flags = 0;   // creation flags
    std::uint32_t ctype = 0;   // CTYPE_*
    std::uint32_t origres = 0; // bits per sample of the source, 0 when unknown
};

// Returned by calls that give a byte count or position on failure.
inline constexpr std::uint64_t kBadPosition = ~std::uint64_t(0);
inline constexpr std::uint32_t kBadData = 0xFFFFFFFFu;

} // namespace audio
