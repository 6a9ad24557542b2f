#pragma once
// audio::Engine: the audio library of the player. Handles, byte positions,
// activity states, float attributes and flags as in EngineTypes.h.
//
// Threads (docs/AUDIO-ENGINE.md has the whole picture):
//   - caller threads (the window thread, velmora-tool, tests) call any method
//     at any time; every method is thread-safe;
//   - the update thread (one per engine, started by init()) decodes, runs the
//     tempo stream and the effect chain, and fills each playing channel's
//     ring of ConfigOption::Buffer milliseconds;
//   - the device thread (SDL's) runs Mixer::mix(), which only mixes what the
//     rings hold: no locks, no allocation, no waiting.
//   - a capture thread (SDL's) per recording channel runs the channel's
//     effects and encoders under its mutex, then the recording's procedure;
//   - a download thread per network stream (libcurl) fills its buffer.
// Locks, in the order they may be taken: a lock may be taken while holding
// one of a lower number, never the reverse.
//   1. setupMutex_    init/free, the output device, the recording device and
//                     its input list
//   2. tableMutex_    the handle tables (channels_, fonts_, effectOwners_,
//                     encoders_, nextHandle_), the default fonts, the format
//                     chooser and the text settings; held only for look-ups
//                     and inserts
//   3. Channel::mutex of a tempo stream, then that of its source channel
//   4. EncoderEntry::mutex of one of that channel's encoders
//   5. spectrumMutex_ the FFT plan (taken under a channel mutex)
//   6. activityMutex_ whether the output runs (taken under a channel mutex or
//                     setupMutex_; the output's own locks are taken under it)
//   7. cpuMutex_      the CPU meter's last sample (taken alone)
// wakeMutex_ guards the update thread's wake-up flags: it is taken last
// (under setupMutex_ or a channel mutex) and nothing is taken under it.
//
// No global state: several engines may live in one process; each has its own
// handles, device, update thread and settings. Only SDL's audio subsystem is
// shared, counted by SdlAudioSubsystem.
//
// Every call on handle 0 or on a freed handle fails harmlessly (false, 0,
// kBadPosition or kBadData) and sets the error code to ErrorCode::BadHandle.

#include "audio/DecoderKind.h"
#include "audio/EngineTypes.h"
#include "audio/effects/Effect.h"
#include "audio/effects/Parameters.h"
#include "audio/encode/Encoder.h"
#include "audio/encode/WaveFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace audio {

namespace ladspa {
class Host;
}
struct Channel;
struct EncoderEntry;
class Mixer;
class Output;
class SdlAudioSubsystem;
class Source;
class Spectrum;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- set-up
    static std::uint32_t getVersion() { return kVersion; }
    // device: -1 = system default output, 0 = no output (decoding only),
    // 1.. = output device number. freq: output rate in Hz.
    bool init(int device, std::uint32_t freq, std::uint32_t flags = 0);
    // The same with an output of the caller's in place of a sound device
    // (audio/output/Output.h), for example a NullOutput that a test pulls.
    // The engine owns it; free() closes it and keeps it until the next init
    // or the engine's end.
    bool initWithOutput(std::unique_ptr<Output> output, std::uint32_t freq);
    // Frees every channel and font and closes the output.
    bool free();
    bool stop();                  // pauses all output (channels keep their state)
    bool start();                 // resumes it
    bool setVolume(float volume); // master volume 0..1
    float getVolume() const;
    // The engine's own threads' share of one core, in percent, over the last
    // half second or so.
    float getCPU();
    // The error code of the last call on this engine that failed (any thread);
    // ErrorCode::Ok after one that succeeded.
    ErrorCode errorGetCode() const { return error_.load(); }
    bool setConfig(ConfigOption option, std::uint32_t value);
    std::uint32_t getConfig(ConfigOption option) const; // kBadData when unknown
    // Text settings: NET_PROXY (nullptr = direct connection), MIDI_DEFFONT,
    // CD_DEVICE.
    bool setConfigPtr(ConfigOption option, const char* text);
    std::optional<std::string> getConfigPtr(ConfigOption option) const;
    std::uint32_t outputRate() const { return outputRate_.load(); }
    bool isInitialised() const { return initialised_.load(); }

    // ---- creation
    // A user stream. `proc` fills up to `frames` float frames and returns how
    // many it gave (0 = the end). Without a procedure the stream gives
    // nothing and ends at once. Needs init().
    using StreamProc = std::function<std::size_t(float* out, std::size_t frames)>;
    Handle streamCreate(std::uint32_t freq, std::uint32_t chans, ChannelFlags flags,
                        StreamProc proc = {});
    // The core decoder (MPEG audio, Ogg Vorbis, WAV, AIFF, AU/SND). Without
    // ChannelFlags::StreamDecode the stream is a playing stream.
    Handle streamCreateFile(const std::string& path, std::uint64_t offset, std::uint64_t length,
                            ChannelFlags flags);
    // Tracker modules. freq 0 = the output rate.
    Handle musicLoad(const std::string& path, std::uint64_t offset, std::uint64_t length,
                     ChannelFlags flags, std::uint32_t freq);
    // Any step of the decoder chain by kind (freq: MIDI and modules only).
    Handle createWith(DecoderKind kind, const std::string& path, std::uint64_t offset,
                      std::uint64_t length, ChannelFlags flags, std::uint32_t freq = 0);
    Handle cdStreamCreateFile(const std::string& p, ChannelFlags f) {
        return createWith(DecoderKind::Cd, p, 0, 0, f);
    }
    // Tempo stream over a decoding channel (flags: ChannelFlags::FxFreeSource,
    // ChannelFlags::StreamDecode, ChannelFlags::SampleFloat). Positions and lengths are those of
    // the source. A network stream opened with ChannelFlags::StreamDecode may be its
    // source: while its download is behind, the tempo stream stalls, as the
    // network stream itself would.
    Handle tempoCreate(Handle source, ChannelFlags flags);
    // A network stream (http, https; ConfigOption::NetPlaylist resolves ".pls" and
    // ".m3u" addresses, ConfigOption::NetProxy is used). Blocks until the answer
    // and the first sound arrive, or ConfigOption::NetOpenLimit passes (then
    // ErrorCode::Timeout), however slowly a server sends. `proc` runs on the
    // download's thread: with ChannelFlags::StreamStatus first the status line (length
    // 0), then the sound bytes as they arrive, last nullptr with length 0.
    // offset: 0 only (a stream is read from its start). `cancel`, set from
    // another thread, gives the open up within about 50 ms (ErrorCode::OpenCancelled)
    // wherever it waits; once a stream is returned the flag no longer counts.
    using DownloadProc = std::function<void(const void* data, std::uint32_t length)>;
    Handle streamCreateURL(const std::string& url, std::uint64_t offset, ChannelFlags flags,
                           DownloadProc proc = {},
                           std::shared_ptr<const std::atomic<bool>> cancel = {});
    // A network stream's download: FilePosition::Current 0 (bytes decoded),
    // DOWNLOAD 1, END 2 (the length, or the buffer's size for a live
    // stream), CONNECTED 4, BUFFER 5; a tempo stream over a network stream
    // gives its source's. kBadPosition for other channels.
    std::uint64_t streamGetFilePosition(Handle stream, FilePosition mode);
    bool streamFree(Handle stream);
    bool musicFree(Handle music);

    // ---- channels
    bool channelPlay(Handle channel, bool restart);
    bool channelPause(Handle channel);
    bool channelStop(Handle channel);
    ActiveState channelIsActive(Handle channel);
    bool channelGetInfo(Handle channel, ChannelInfo& info);
    std::uint64_t channelGetLength(Handle channel, PosMode mode = PosMode::Byte);
    std::uint64_t channelGetPosition(Handle channel, PosMode mode = PosMode::Byte);
    bool channelSetPosition(Handle channel, std::uint64_t position, PosMode mode = PosMode::Byte);
    double channelBytes2Seconds(Handle channel, std::uint64_t bytes);
    std::uint64_t channelSeconds2Bytes(Handle channel, double seconds);
    // Peak of the last ~20 ms heard: left in the low word, right in the high
    // word, 0..32768 each.
    std::uint32_t channelGetLevel(Handle channel);
    // length: a byte count of sample data (16-bit unless ChannelFlags::SampleFloat), or
    // DataRequest::Fft1024 for 512 float magnitudes. Returns the bytes given, or
    // kBadData.
    std::uint32_t channelGetData(Handle channel, void* buffer, std::uint32_t length);
    std::uint32_t channelGetData(Handle channel, void* buffer, DataRequest request) {
        return channelGetData(channel, buffer, bits(request));
    }
    std::optional<std::string> channelGetTags(Handle channel, TagType type);
    bool channelSetAttribute(Handle channel, Attribute attrib, float value);
    bool channelGetAttribute(Handle channel, Attribute attrib, float& value);
    // Name of the decoder chain step that opened the channel ("core", "module", ...).
    std::string channelDecoderName(Handle channel);

    // ---- effects, run on the channel's sound in priority order (highest
    // first) on the update thread, before the playback buffer
    // type: effects::FX_* (compressor, reverb, peaking EQ, dynamic amplifier).
    // The same type twice gives two effects. Returns the effect's handle.
    Handle channelSetFX(Handle channel, effects::EffectType type, int priority);
    bool channelRemoveFX(Handle channel, Handle fx);
    bool fxSetParameters(Handle fx, const effects::Parameters& params);
    bool fxGetParameters(Handle fx, effects::Parameters& params);
    // An effect made elsewhere (a DSP plug-in) in the same chain.
    Handle channelAddEffect(Handle channel, int priority, std::unique_ptr<effects::Effect> effect);

    // ---- MIDI SoundFonts
    struct MidiFont {
        Handle font = 0;
        int preset = -1; // -1 = all presets
        int bank = 0;
    };
    Handle midiFontInit(const std::string& path, std::uint32_t flags = 0);
    bool midiFontFree(Handle font);
    // handle 0 = the default set for MIDI streams created later.
    bool midiStreamSetFonts(Handle channel, const std::vector<MidiFont>& fonts);

    // ---- CD drive 0 (the device of ConfigOption::CdDevice, else the system's first drive)
    bool cdDoorIsOpen(int drive);
    bool cdDoor(int drive, int action); // 0 close, 1 open

    // ---- recording device: inputs are the capture sources
    bool recordInit(int device);
    bool recordFree();
    std::optional<std::string> recordGetInputName(int input);
    std::uint32_t recordGetInput(int input, float* volume); // flags | volume%, kBadData
    bool recordSetInput(int input, InputFlags flags, float volume);
    // Starts capturing from the input that is on (the system's default when
    // none is) as a recording channel: 16-bit, or float with ChannelFlags::SampleFloat.
    // flags: ChannelFlags::RecordPause opens it paused (channelPlay starts it). `proc`
    // runs on the capture thread with each block, after the channel's
    // effects and encoders; false stops the recording. Needs recordInit().
    // The channel is freed with streamFree (or recordFree).
    using RecordProc = std::function<bool(const void* data, std::uint32_t bytes)>;
    Handle recordStart(std::uint32_t freq, std::uint32_t chans, ChannelFlags flags,
                       RecordProc proc = {});

    // ---- encoders on a channel, fed its data after the effects: a
    // decoding channel as channelGetData reads it, a recording channel as it
    // is captured.
    // commandLine: an encoder program and its arguments (split as a shell
    // splits words, never run by a shell; looked for in the program's folder,
    // then on PATH, ".exe" dropped), fed a WAV stream on its standard input;
    // with encode::EncodeFlags::Pcm the name of a WAV file to write. flags:
    // EncodeFlags::Pcm, EncodeFlags::AutoFree (freed with the channel), EncodeFlags::Fp*.
    // `output` receives the program's standard output (on a thread of its
    // own). Returns the encoder's handle.
    using EncodeOutput = std::function<void(const void* data, std::size_t bytes)>;
    Handle encodeStart(Handle channel, const std::string& commandLine, encode::EncodeFlags flags,
                       EncodeOutput output = {});
    // An encoder or a channel handle (any of its encoders): ActiveState::Playing
    // while it takes data, else ActiveState::Stopped.
    ActiveState encodeIsActive(Handle handle);
    // Finishes and frees the encoder (or every encoder of a channel).
    bool encodeStop(Handle handle);
    // Finishes and frees one encoder as encodeStop does, and says how it
    // ended: true when its output was finished completely (a program took
    // all the data and exited with status 0; a WAV file was written to its
    // end and flushed). Otherwise false, with *why (when given) the reason in
    // words (encode::Encoder::failure); a bad handle is ErrorCode::BadHandle.
    bool encodeFinish(Handle encoder, std::string* why = nullptr);
    // The window layer's format choice, in place of a system codec chooser:
    // nullopt = cancelled.
    using WaveFormatChooser = std::function<std::optional<encode::WaveFormat>(
        const std::vector<encode::WaveFormatChoice>& choices, const std::string& title)>;
    void setWaveFormatChooser(WaveFormatChooser chooser);
    // size 0: the bytes a format needs (18). Otherwise asks the chooser for
    // a format for this channel and writes it as WAVEFORMATEX into `buffer`;
    // a cancel (or no chooser) is error 2000. flags: encode::FormatChoiceFlags::Default.
    std::uint32_t encodeGetACMFormat(Handle channel, void* buffer, std::uint32_t size,
                                     const std::string& title, encode::FormatChoiceFlags flags);
    // Writes the channel's data to a WAV file in the given WAVEFORMATEX format.
    Handle encodeStartACMFile(Handle channel, const void* format, encode::EncodeFlags flags,
                              const std::string& file);

    // ---- DSP plug-ins: a started plug-in of `host` processes the channel's
    // sound as an entry of its effect chain. `host` must outlive the channel.
    Handle channelSetDSP(ladspa::Host& host, std::uint32_t plugin, Handle channel, int priority);

private:
    friend class UpdateThread;
    std::shared_ptr<Channel> find(Handle handle);
    Handle add(std::shared_ptr<Channel> channel);
    Handle newHandle(); // under tableMutex_
    std::shared_ptr<Channel> effectOwner(Handle fx);
    void forgetEffects(const Channel* a, const Channel* b); // under tableMutex_
    bool fail(ErrorCode code) {
        error_.store(code);
        return false;
    }
    void ok() { error_.store(ErrorCode::Ok); }
    Handle finishCreate(std::unique_ptr<Source> source, ChannelFlags flags, bool isMusic,
                        ChannelType ctype, std::string decoderName);
    bool makePlayable(Channel& channel);
    void release(const std::shared_ptr<Channel>& channel);
    // Producer side, under the channel's mutex.
    void fill(Channel& channel);
    void flushLocked(Channel& channel);
    void pruneMarks(Channel& channel, std::uint64_t heardRingFrame);
    std::uint64_t heardFrameLocked(Channel& channel);
    std::uint64_t heardRingFrame(Channel& channel) const;
    void updateLoop();
    void wake();
    bool initLocked(std::unique_ptr<Output> output, std::uint32_t freq, ErrorCode openError);
    // One round of the update thread: fills every playing channel's ring and
    // returns whether any channel is playing.
    bool fillPlaying();
    // The output runs while a channel plays: play, resume and seek switch it
    // on at once (false: the output cannot play); the update thread switches
    // it off when it finds nothing playing and no play came in since it
    // looked (`generation`), and suspends it once that has lasted
    // kOutputSuspendMs (`suspend`).
    bool outputPlaying();
    void outputIdle(std::uint64_t generation, bool suspend);
    static constexpr std::uint32_t kOutputSuspendMs = 2000;
    std::string cdDevice() const;
    // Stops a freed channel's encoders; the AUTOFREE ones are freed too.
    void finishEncoders(std::vector<std::shared_ptr<EncoderEntry>> entries);
    static bool feedRecording(Channel& channel, float* frames, std::size_t count,
                              const RecordProc& proc);
    Handle addEncoder(const std::shared_ptr<Channel>& channel,
                      std::unique_ptr<encode::Encoder> encoder, encode::EncodeFlags flags);

    std::atomic<ErrorCode> error_{ErrorCode::Ok};

    mutable std::mutex setupMutex_;
    std::unique_ptr<Mixer> mixer_;
    // Opened and closed under setupMutex_, switched on and off and reset
    // under activityMutex_; null = no output.
    std::unique_ptr<Output> output_;
    std::atomic<bool> outputOpen_{false};

    std::mutex activityMutex_;
    bool outputActive_ = false;    // under activityMutex_
    bool outputSuspended_ = false; // under activityMutex_
    std::atomic<std::uint64_t> playGeneration_{0};
    std::atomic<bool> initialised_{false};
    std::atomic<std::uint32_t> outputRate_{44100};

    mutable std::mutex tableMutex_;
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels_;
    struct Font {
        std::string path;
    };
    std::unordered_map<Handle, Font> fonts_;
    std::vector<MidiFont> defaultFonts_;
    std::unordered_map<Handle, std::weak_ptr<Channel>> effectOwners_; // fx -> channel
    struct EncoderRef {
        std::shared_ptr<EncoderEntry> entry;
        std::weak_ptr<Channel> channel;
    };
    std::unordered_map<Handle, EncoderRef> encoders_;
    WaveFormatChooser chooser_;
    Handle nextHandle_ = 1;
    std::optional<std::string> proxy_;
    std::string midiDefaultFont_;
    std::string cdDevice_;
    std::atomic<std::uint32_t> bufferMs_{500};
    std::atomic<std::uint32_t> netPrebuf_{75};
    std::atomic<std::uint32_t> netPlaylist_{0};
    std::atomic<std::uint32_t> netOpenLimitMs_{15000};

    // Update thread.
    std::thread updateThread_;
    std::mutex wakeMutex_;
    std::condition_variable wakeCondition_;
    bool quit_ = false;  // under wakeMutex_
    bool woken_ = false; // under wakeMutex_
    std::atomic<std::uint64_t> updateCpuNs_{0};

    // The FFT plan, made on first use (level 5: taken under a channel mutex).
    std::mutex spectrumMutex_;
    std::unique_ptr<Spectrum> spectrum_;

    std::mutex cpuMutex_;
    std::uint64_t cpuLastNs_ = 0;
    std::uint64_t cpuLastWallNs_ = 0;
    float cpuLast_ = 0.0f;

    // Recording inputs (capture devices), under setupMutex_.
    std::unique_ptr<SdlAudioSubsystem> recordSubsystem_;
    std::vector<std::string> inputs_;
    int selectedInput_ = 0;
    std::vector<float> inputVolumes_;
};

} // namespace audio
