// Tracker modules (xm, it, mod, mo3, s3m, mtm, umx) through libopenmpt.
//
// The module flags are mapped onto libopenmpt's render settings as closely
// as it allows:
//   SURROUND / SURROUND2  stereo separation 150 % / 200 % (libopenmpt has no
//                         surround matrix; a wider image is the nearest thing)
//   PT1MOD                Amiga resampler emulation on (ProTracker 1 sound)
//   FT2MOD                Amiga emulation off, linear interpolation (FT2 mixing)
//   RAMP / RAMPS          volume ramping at libopenmpt's default / strongest;
//                         neither flag: no ramping
// The mixing rate is the one given (the output rate when 0).

#include "audio/EngineTypes.h"
#include "audio/decoders/Decoders.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace audio {
namespace {

constexpr std::uint64_t kMaxModuleBytes = 256u << 20;

// Opens at the end so that tellg gives the size. An empty, unsized or oversized file counts as a
// wrong format, while one that cannot be opened or read in full is an open error.
bool readFile(const std::string& path, std::vector<char>& data, ErrorCode& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = ErrorCode::FileOpen;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size <= 0 || std::uint64_t(size) > kMaxModuleBytes) {
        error = ErrorCode::FileForm;
        return false;
    }
    data.resize(std::size_t(size));
    in.seekg(0);
    if (!in.read(data.data(), size)) {
        error = ErrorCode::FileOpen;
        return false;
    }
    return true;
}

// Copies a string that libopenmpt allocated and gives it back to the library, so the text must not
// be used afterwards. Null becomes an empty string.
std::string takeString(const char* text) {
    std::string s = text ? text : "";
    if (text) openmpt_free_string(text);
    return s;
}

// Owns the module and frees it when destroyed. The module has its own play position, and position_
// counts frames beside it; read and seek are the two places that move both.
class ModuleDecoder : public Source {
public:
    ModuleDecoder(openmpt_module* module, std::uint32_t rate) : module_(module), rate_(rate) {
        const double seconds = openmpt_module_get_duration_seconds(module_);
        // Rounded to the nearest frame: 2.5 seconds at 44100 Hz are 110250 frames. Negative
        // durations count as zero.
        length_ = std::uint64_t(std::llround(std::max(seconds, 0.0) * rate_));
    }
    ~ModuleDecoder() override { openmpt_module_destroy(module_); }

    SourceFormat format() const override { return {rate_, 2, 16}; }

    std::size_t read(float* out, std::size_t frames) override {
        // Also protects the subtraction below, which would wrap if the position were past the
        // length.
        if (position_ >= length_) return 0;
        frames = std::min<std::uint64_t>(frames, length_ - position_);
        std::size_t done = 0;
        // The library may return fewer frames than asked for, so it is called until the request is
        // full or it returns 0, its sign for the end of the song.
        while (done < frames) {
            const std::size_t got = openmpt_module_read_interleaved_float_stereo(
                module_, std::int32_t(rate_), frames - done, out + done * 2);
            if (got == 0) break;
            done += got;
        }
        // The duration was computed in advance, and rendering has the last word. If 250 frames
        // were due at position 110000 and 100 came, the length drops to 110100, so later reads
        // return 0 and seeks beyond it fail.
        if (done < frames) length_ = position_ + done; // the song ended early
        position_ += done;
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return length_; }
    std::uint64_t positionFrames() const override { return position_; }

    bool seek(std::uint64_t frame) override {
        if (frame > length_) return false;
        // libopenmpt seeks to a row; render and drop the rest of the way.
        const double reached =
            openmpt_module_set_position_seconds(module_, double(frame) / double(rate_));
        // Rounded down, so a row that starts within a frame does not count as already past it.
        std::uint64_t at = std::uint64_t(std::max(0.0, std::floor(reached * rate_)));
        // Landing after the target cannot be undone by rendering, so it starts again from the
        // beginning and renders all the way up. Landing at 48200 for a target of 50000 leaves just
        // 1800 frames to drop.
        if (at > frame) {
            openmpt_module_set_position_seconds(module_, 0.0);
            at = 0;
        }
        // Room for 4096 stereo frames; the sound in it is thrown away, as only the module's
        // progress matters.
        std::vector<float> scratch(4096 * 2);
        while (at < frame) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(4096, frame - at));
            const std::size_t got = openmpt_module_read_interleaved_float_stereo(
                module_, std::int32_t(rate_), want, scratch.data());
            if (got == 0) break;
            at += got;
        }
        position_ = frame;
        return true;
    }

    // Instrument and sample names are addressed by adding their index, 0 to 255, to the base tag.
    // An index past the module's count gives no value, whereas an existing entry without a name
    // gives an empty string.
    std::optional<std::string> tag(TagType type) const override {
        if (type == TagType::MusicName)
            return takeString(openmpt_module_get_metadata(module_, "title"));
        if (type == TagType::MusicMessage)
            return takeString(openmpt_module_get_metadata(module_, "message_raw"));
        if (type >= TagType::MusicInstrument && type < TagType::MusicInstrument + 0x100) {
            // The range check above ensures that n is not negative.
            const std::int32_t n = std::int32_t(bits(type) - bits(TagType::MusicInstrument));
            if (n >= openmpt_module_get_num_instruments(module_)) return std::nullopt;
            return takeString(openmpt_module_get_instrument_name(module_, n));
        }
        if (type >= TagType::MusicSample && type < TagType::MusicSample + 0x100) {
            const std::int32_t n = std::int32_t(bits(type) - bits(TagType::MusicSample));
            if (n >= openmpt_module_get_num_samples(module_)) return std::nullopt;
            return takeString(openmpt_module_get_sample_name(module_, n));
        }
        return std::nullopt;
    }

private:
    openmpt_module* module_;
    std::uint32_t rate_;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
};

bool isOurType(const std::string& type) {
    for (const char* t : {"xm", "it", "mod", "mo3", "s3m", "mtm", "umx"})
        if (type == t) return true;
    return false;
}

} // namespace

std::unique_ptr<Source> openModule(const std::string& path, ChannelFlags flags, std::uint32_t rate,
                                   ErrorCode& error) {
    std::vector<char> data;
    if (!readFile(path, data, error)) return nullptr;
    // Only files libopenmpt is sure about: its loaders accept many formats
    // beyond ours, and the old 15-sample MOD format matches almost anything.
    const int probe = openmpt_probe_file_header(
        OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, data.data(), data.size(), data.size(),
        openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (probe != OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    int openError = 0;
    // libopenmpt does not need the buffer once the module is created, so data may go away when
    // this function returns.
    openmpt_module* module =
        openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, &openError, nullptr, nullptr);
    if (!module) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    const std::string type = takeString(openmpt_module_get_metadata(module, "type"));
    const std::string container = takeString(openmpt_module_get_metadata(module, "container"));
    // The type names the module format and the container what it is packed in, so a umx or mo3
    // wrapper is accepted whatever type lies inside. A module without duration is refused.
    if (!(isOurType(type) || container == "umx" || container == "mo3") ||
        openmpt_module_get_duration_seconds(module) <= 0.0) {
        // No ModuleDecoder owns the module yet, so this path has to free it itself.
        openmpt_module_destroy(module);
        error = ErrorCode::FileForm;
        return nullptr;
    }

    int separation = 100;
    if (any(flags & ChannelFlags::MusicSurround)) separation = 150;
    // Tested second, so 200 wins when both surround flags are set.
    if (any(flags & ChannelFlags::MusicSurround2)) separation = 200;
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                    separation);
    // Filter length in libopenmpt's terms: 4 is cubic, 2 is linear and 1 would be no
    // interpolation.
    int interpolation = 4;
    if (any(flags & ChannelFlags::MusicPt1Mod))
        openmpt_module_ctl_set_boolean(module, "render.resampler.emulate_amiga", 1);
    // Comes after the PT1 test, so with both flags set the Amiga emulation ends up off.
    if (any(flags & ChannelFlags::MusicFt2Mod)) {
        openmpt_module_ctl_set_boolean(module, "render.resampler.emulate_amiga", 0);
        interpolation = 2;
    }
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                    interpolation);
    int ramping = 0;
    if (any(flags & ChannelFlags::MusicRamp)) ramping = -1;
    // Again the later test wins: both flags together give the strongest ramping.
    if (any(flags & ChannelFlags::MusicRamps)) ramping = 10;
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramping);
    // Plays the song once. With endless repeats, rendering would not return 0 at the end, which
    // read and seek rely on to stop.
    openmpt_module_set_repeat_count(module, 0);
    // From here the decoder owns the module. Its constructor asks for the duration, so the
    // settings are made first.
    return std::make_unique<ModuleDecoder>(module, rate);
}

} // namespace audio
