// MIDI through FluidSynth: our own file reader (MidiFile) feeds the synth
// sample-exactly while rendering, so lengths come from ticks and tempo and
// seeking is exact: controllers and programs up to the target are replayed
// without sound.

#include "audio/EngineTypes.h"
#include "audio/decoders/Decoders.h"
#include "audio/decoders/MidiFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

namespace audio {
namespace {

// 64 MiB; a file of exactly this size is still accepted.
constexpr std::uint64_t kMaxMidiBytes = 64u << 20;

// The log functions belong to the whole process, not to one synth, so they are set once however
// many decoders are opened. A null function silences its level.
void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// Plays the parsed events through one synth. position_ is the next frame to render and next_ the
// first event not yet sent; read and seek must move them together, or events would be lost or sent
// twice.
class MidiDecoder : public MidiSource {
public:
    // Converts times to frames once, rounding down: 500000 microseconds at 44100 Hz become frame
    // 22050. Rounding down keeps the events in order, so frames_ can be walked with the same index
    // as song_.events.
    MidiDecoder(MidiSong song, std::uint32_t rate) : song_(std::move(song)), rate_(rate) {
        length_ = song_.lengthMicros * rate_ / 1000000u;
        for (const MidiEvent& e : song_.events)
            frames_.push_back(e.micros * rate_ / 1000000u);
    }
    ~MidiDecoder() override {
        // The synth uses the settings, so it goes first. Either pointer can be null when start
        // failed.
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    // Must succeed before any method that touches the synth is called. On failure the destructor
    // frees whatever was created.
    bool start() {
        settings_ = new_fluid_settings();
        if (!settings_) return false;
        fluid_settings_setnum(settings_, "synth.sample-rate", double(rate_));
        fluid_settings_setnum(settings_, "synth.gain", 0.6);
        // Turns off the synth's own locking, so calls on one decoder must not overlap.
        fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
        return synth_ != nullptr;
    }

    bool setFonts(const std::vector<std::string>& paths) override {
        // Replaces the whole set: the old fonts are unloaded before the new ones are loaded. A
        // font that fails to load is skipped, and the result is false only when none is left.
        for (int id : fonts_)
            fluid_synth_sfunload(synth_, id, 1);
        fonts_.clear();
        for (const std::string& path : paths) {
            const int id = fluid_synth_sfload(synth_, path.c_str(), 1);
            if (id != FLUID_FAILED) fonts_.push_back(id);
        }
        return !fonts_.empty();
    }

    SourceFormat format() const override { return {rate_, 2, 16}; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        // The inner min keeps the unsigned subtraction from wrapping; at the end of the song it
        // yields 0 frames.
        frames =
            std::size_t(std::min<std::uint64_t>(frames, length_ - std::min(length_, position_)));
        while (done < frames) {
            // Sends everything due by now before rendering, including events that share the same
            // frame.
            while (next_ < song_.events.size() && frames_[next_] <= position_)
                send(song_.events[next_++], true);
            // Renders only up to the next event, so it takes effect on its exact frame. With 1024
            // frames wanted and an event 300 frames ahead, the loop renders 300, sends the event,
            // then renders the other 724.
            std::uint64_t until = position_ + (frames - done);
            if (next_ < song_.events.size()) until = std::min(until, frames_[next_]);
            const int n = int(until - position_);
            if (n > 0) {
                float* at = out + done * 2;
                // Left and right share one buffer with offsets 0 and 1 and a step of 2, which
                // gives interleaved stereo.
                fluid_synth_write_float(synth_, n, at, 0, 2, at, 1, 2);
                done += std::size_t(n);
                position_ += std::uint64_t(n);
            }
        }
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return length_; }
    std::uint64_t positionFrames() const override { return position_; }

    bool seek(std::uint64_t frame) override {
        if (frame > length_) return false;
        fluid_synth_system_reset(synth_);
        next_ = 0;
        // Strictly before the target: events on the frame itself are left for read, which sends
        // them with their notes. A note that starts at 22050 is therefore heard after a seek to
        // 22050, but one started earlier is not.
        while (next_ < song_.events.size() && frames_[next_] < frame)
            send(song_.events[next_++], false);
        position_ = frame;
        return true;
    }

private:
    // With withNotes false, note and key pressure messages are dropped, while controllers,
    // programs, channel pressure and pitch bend still reach the synth and rebuild the channel
    // state.
    void send(const MidiEvent& e, bool withNotes) {
        const int channel = e.status & 0x0F;
        switch (e.status & 0xF0) {
        case 0x80:
            if (withNotes) fluid_synth_noteoff(synth_, channel, e.data1);
            break;
        case 0x90:
            if (!withNotes) break;
            // In MIDI a note-on with velocity 0 means note-off.
            if (e.data2 == 0)
                fluid_synth_noteoff(synth_, channel, e.data1);
            else
                fluid_synth_noteon(synth_, channel, e.data1, e.data2);
            break;
        case 0xA0:
            if (withNotes) fluid_synth_key_pressure(synth_, channel, e.data1, e.data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth_, channel, e.data1, e.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth_, channel, e.data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth_, channel, e.data1);
            break;
        case 0xE0:
            // Joins two 7-bit halves into 14 bits, low half first: data1 0 and data2 64 give 8192,
            // the centre position.
            fluid_synth_pitch_bend(synth_, channel, e.data1 | (e.data2 << 7));
            break;
        default:
            break;
        }
    }

    MidiSong song_;
    std::vector<std::uint64_t> frames_; // event times in frames
    std::uint32_t rate_;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
    std::size_t next_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::vector<int> fonts_;
};

} // namespace

std::unique_ptr<MidiSource> openMidi(const std::string& path, std::uint32_t rate,
                                     const std::vector<std::string>& fonts, ErrorCode& error) {
    quietLogs();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = ErrorCode::FileOpen;
        return nullptr;
    }
    std::string bytes;
    char head[4] = {};
    // Four bytes are enough to turn away most other files before reading them whole. "RIFF" also
    // lets WAV through, which parseMidiFile then refuses.
    if (!in.read(head, 4) ||
        !(std::string_view(head, 4) == "MThd" || std::string_view(head, 4) == "RIFF")) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    in.seekg(0);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaxMidiBytes) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    auto song = parseMidiFile(bytes);
    if (!song) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    auto decoder = std::make_unique<MidiDecoder>(std::move(*song), rate);
    if (!decoder->start()) {
        error = ErrorCode::Mem;
        return nullptr;
    }
    // The result is ignored on purpose of the flow: a song opens even when no font loads, and
    // setFonts can be called again later.
    decoder->setFonts(fonts);
    decoder->seek(0);
    return decoder;
}

} // namespace audio
