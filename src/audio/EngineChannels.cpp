// Creating channels and the channel operations: play, pause, stop, states,
// information, lengths, positions, attributes, tags.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/UserStream.h"
#include "audio/decoders/Decoders.h"
#include "audio/effects/Effects.h"
#include "audio/output/Mixer.h"
#include "audio/output/SdlOutput.h"
#include "audio/record/Recorder.h"
#include "audio/tempo/TempoSource.h"

#include <cmath>
#include <filesystem>

namespace audio {
namespace {

std::vector<std::string> systemSoundFonts() {
    std::vector<std::string> found;
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            found.emplace_back(path);
            break;
        }
    }
    return found;
}

} // namespace

Handle Engine::finishCreate(std::unique_ptr<Source> source, std::uint32_t flags, bool isMusic,
                            std::uint32_t ctype, std::string decoderName) {
    auto channel = std::make_shared<Channel>();
    channel->source = std::move(source);
    channel->flags = flags;
    channel->isMusic = isMusic;
    channel->ctype = ctype;
    channel->decoderName = std::move(decoderName);
    if (!(flags & STREAM_DECODE)) {
        if (!makePlayable(*channel)) {
            fail(ERROR_NOCHAN);
            return 0;
        }
        channel->base = Channel::Mark{0, channel->source->positionFrames()};
    }
    const Handle handle = add(std::move(channel));
    ok();
    return handle;
}

Handle Engine::streamCreate(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
                            StreamProc proc) {
    if (!initialised_.load()) return fail(ERROR_INIT), 0;
    if (freq < 100 || freq > 768000) return fail(ERROR_FREQ), 0;
    if (chans < 1 || chans > 32) return fail(ERROR_ILLPARAM), 0;
    return finishCreate(std::make_unique<UserStream>(freq, chans, std::move(proc)), flags, false,
                        CTYPE_STREAM, "user");
}

Handle Engine::streamCreateFile(const std::string& path, std::uint64_t offset, std::uint64_t length,
                                std::uint32_t flags) {
    return createWith(DecoderKind::Core, path, offset, length, flags);
}

Handle Engine::musicLoad(const std::string& path, std::uint64_t offset, std::uint64_t length,
                         std::uint32_t flags, std::uint32_t freq) {
    return createWith(DecoderKind::Module, path, offset, length, flags, freq);
}

Handle Engine::createWith(DecoderKind kind, const std::string& path, std::uint64_t offset,
                          std::uint64_t length, std::uint32_t flags, std::uint32_t freq) {
    if (!initialised_.load()) return fail(ERROR_INIT), 0;
    // Whole files only: the player always opens offset 0, length 0.
    if (offset != 0 || length != 0) return fail(ERROR_NOTAVAIL), 0;
    if (freq == 0) freq = outputRate_.load();
    int error = ERROR_FILEFORM;
    std::unique_ptr<Source> source;
    bool isMusic = false;
    std::uint32_t ctype = CTYPE_STREAM;
    switch (kind) {
    case DecoderKind::Module:
        source = openModule(path, flags, freq, error);
        isMusic = true;
        ctype = CTYPE_MUSIC_MOD;
        break;
    case DecoderKind::Mpc:
        source = openMpc(path, error);
        break;
    case DecoderKind::Ofr: {
        // No free OptimFROG decoder exists: this step opens nothing.
        std::error_code ec;
        error = std::filesystem::is_regular_file(path, ec) ? ERROR_FILEFORM : ERROR_FILEOPEN;
        break;
    }
    case DecoderKind::Midi: {
        std::vector<std::string> fonts;
        {
            std::lock_guard lock(tableMutex_);
            for (const MidiFont& f : defaultFonts_) {
                auto at = fonts_.find(f.font);
                if (at != fonts_.end()) fonts.push_back(at->second.path);
            }
            if (fonts.empty() && !midiDefaultFont_.empty()) fonts.push_back(midiDefaultFont_);
        }
        if (fonts.empty()) fonts = systemSoundFonts();
        source = openMidi(path, freq, fonts, error);
        break;
    }
    case DecoderKind::Cd:
        source = openCd(path, cdDevice(), error);
        break;
    default:
        source = openFfmpeg(kind, path, error);
        break;
    }
    if (!source) return fail(error), 0;
    return finishCreate(std::move(source), flags, isMusic, ctype, std::string(decoderName(kind)));
}

Handle Engine::tempoCreate(Handle sourceHandle, std::uint32_t flags) {
    std::shared_ptr<Channel> source = find(sourceHandle);
    if (!source) return 0;
    {
        std::lock_guard lock(source->mutex);
        if (source->playback) return fail(ERROR_DECODE), 0;
        if (source->wrapped) return fail(ERROR_ALREADY), 0;
        source->wrapped = true;
    }
    auto tempo = std::make_unique<TempoSource>(source);
    auto channel = std::make_shared<Channel>();
    channel->source = std::move(tempo);
    channel->flags = (flags & (STREAM_DECODE | FX_FREESOURCE)) | (source->flags & SAMPLE_FLOAT) |
                     (flags & SAMPLE_FLOAT);
    channel->ctype = CTYPE_STREAM_TEMPO;
    channel->decoderName = source->decoderName;
    channel->sourceChannel = source;
    channel->freeSource = (flags & FX_FREESOURCE) != 0;
    if (!(flags & STREAM_DECODE)) {
        if (!makePlayable(*channel)) {
            std::lock_guard lock(source->mutex);
            source->wrapped = false;
            return fail(ERROR_NOCHAN), 0;
        }
        channel->base = Channel::Mark{0, channel->source->positionFrames()};
    }
    const Handle handle = add(std::move(channel));
    ok();
    return handle;
}

bool Engine::channelPlay(Handle handle, bool restart) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        // Not under the channel's mutex: pausing waits for the capture
        // thread, which takes it.
        channel->recorder->setState(ACTIVE_PLAYING);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    if (!channel->playback) return fail(ERROR_DECODE);
    if (!output_->isOpen()) return fail(ERROR_START);
    Playback& pb = *channel->playback;
    const std::uint32_t state = pb.state.load();
    const bool ended = pb.endOfData.load() && pb.ring.readable() == 0;
    if (!restart && (state == ACTIVE_PLAYING || state == ACTIVE_STALLED)) {
        ok();
        return true;
    }
    if (!restart && state == ACTIVE_PAUSED) {
        pb.state.store(ACTIVE_PLAYING);
        wake();
        ok();
        return true;
    }
    pb.state.store(kStateHeld);
    if (restart || ended) {
        channel->source->seek(0);
        flushLocked(*channel);
    }
    fill(*channel); // play starts from a full buffer
    pb.state.store(ACTIVE_PLAYING);
    wake();
    ok();
    return true;
}

bool Engine::channelPause(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        const std::uint32_t state = channel->recorder->state();
        if (state == ACTIVE_PAUSED) return fail(ERROR_ALREADY);
        if (state != ACTIVE_PLAYING) return fail(ERROR_NOPLAY);
        channel->recorder->setState(ACTIVE_PAUSED);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    if (!channel->playback) return fail(ERROR_DECODE);
    std::uint32_t state = channel->playback->state.load();
    if (state == ACTIVE_PAUSED) return fail(ERROR_ALREADY);
    if (state != ACTIVE_PLAYING && state != ACTIVE_STALLED) return fail(ERROR_NOPLAY);
    // The callback may move PLAYING to STALLED or STOPPED meanwhile: retry.
    while (!channel->playback->state.compare_exchange_weak(state, ACTIVE_PAUSED)) {
        if (state == ACTIVE_STOPPED) return fail(ERROR_NOPLAY);
    }
    ok();
    return true;
}

bool Engine::channelStop(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        channel->recorder->setState(ACTIVE_STOPPED);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    if (!channel->playback) return fail(ERROR_DECODE);
    Playback& pb = *channel->playback;
    if (pb.state.load() == ACTIVE_STOPPED) {
        ok();
        return true;
    }
    // Keep the position that was heard; the buffer ahead of it is dropped.
    const std::uint64_t heard = heardFrameLocked(*channel);
    const bool atEnd = pb.endOfData.load() && pb.ring.readable() == 0;
    pb.state.store(kStateHeld);
    if (!atEnd) {
        channel->source->seek(heard);
        flushLocked(*channel);
    }
    pb.state.store(ACTIVE_STOPPED);
    ok();
    return true;
}

std::uint32_t Engine::channelIsActive(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return ACTIVE_STOPPED;
    ok();
    if (channel->recorder) return channel->recorder->state();
    if (!channel->playback) {
        // A decoding channel is "playing" until its source ends.
        std::lock_guard lock(channel->mutex);
        const auto length = channel->source->lengthFrames();
        if (length && channel->source->positionFrames() >= *length) return ACTIVE_STOPPED;
        return channel->sourceEnded ? ACTIVE_STOPPED : ACTIVE_PLAYING;
    }
    std::uint32_t state = channel->playback->state.load();
    if (state == kStateHeld) {
        std::lock_guard lock(channel->mutex);
        state = channel->playback->state.load();
    }
    return state;
}

bool Engine::channelGetInfo(Handle handle, ChannelInfo& info) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    info.freq = f.rate;
    info.chans = f.channels;
    info.flags = channel->flags;
    info.ctype = channel->ctype;
    info.origres = f.bits;
    ok();
    return true;
}

std::uint64_t Engine::channelGetLength(Handle handle, std::uint32_t mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != POS_BYTE) return fail(ERROR_NOTAVAIL), kBadPosition;
    std::lock_guard lock(channel->mutex);
    if (channel->isMusic && !(channel->flags & MUSIC_PRESCAN))
        return fail(ERROR_NOTAVAIL), kBadPosition;
    const auto frames = channel->source->lengthFrames();
    if (!frames) return fail(ERROR_NOTAVAIL), kBadPosition;
    ok();
    return *frames * channel->bytesPerFrame();
}

std::uint64_t Engine::channelGetPosition(Handle handle, std::uint32_t mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != POS_BYTE) return fail(ERROR_NOTAVAIL), kBadPosition;
    std::lock_guard lock(channel->mutex);
    ok();
    return heardFrameLocked(*channel) * channel->bytesPerFrame();
}

bool Engine::channelSetPosition(Handle handle, std::uint64_t position, std::uint32_t mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (mode != POS_BYTE) return fail(ERROR_NOTAVAIL);
    std::lock_guard lock(channel->mutex);
    if (channel->isMusic && !(channel->flags & MUSIC_PRESCAN) && position != 0)
        return fail(ERROR_NOTAVAIL);
    const std::uint64_t frame = position / std::max<std::uint32_t>(channel->bytesPerFrame(), 1);
    const auto length = channel->source->lengthFrames();
    if (length && frame > *length) return fail(ERROR_POSITION);
    if (!channel->playback) {
        channel->sourceEnded = false;
        if (!channel->source->seek(frame)) return fail(ERROR_POSITION);
        channel->effects.reset();
        ok();
        return true;
    }
    Playback& pb = *channel->playback;
    const std::uint32_t before = pb.state.load();
    pb.state.store(kStateHeld);
    const bool done = channel->source->seek(frame);
    flushLocked(*channel);
    const bool running = before == ACTIVE_PLAYING || before == ACTIVE_STALLED;
    if (running || before == ACTIVE_PAUSED) fill(*channel);
    pb.state.store(running ? ACTIVE_PLAYING : before);
    if (running) wake();
    if (!done) return fail(ERROR_POSITION);
    ok();
    return true;
}

double Engine::channelBytes2Seconds(Handle handle, std::uint64_t bytes) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return -1.0;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    const std::uint32_t perFrame = channel->bytesPerFrame();
    if (perFrame == 0 || f.rate == 0) return fail(ERROR_NOTAVAIL), -1.0;
    ok();
    return double(bytes / perFrame) / double(f.rate);
}

std::uint64_t Engine::channelSeconds2Bytes(Handle handle, double seconds) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (!(seconds >= 0.0)) return fail(ERROR_ILLPARAM), kBadPosition;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    ok();
    return std::uint64_t(std::floor(seconds * double(f.rate))) * channel->bytesPerFrame();
}

bool Engine::channelSetAttribute(Handle handle, std::uint32_t attrib, float value) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (!std::isfinite(value)) return fail(ERROR_ILLPARAM);
    std::lock_guard lock(channel->mutex);
    if (attrib == ATTRIB_VOL || attrib == ATTRIB_PAN) {
        if (!channel->playback) return fail(ERROR_DECODE);
        if (attrib == ATTRIB_VOL)
            channel->playback->volume.store(std::max(value, 0.0f));
        else
            channel->playback->pan.store(std::clamp(value, -1.0f, 1.0f));
        ok();
        return true;
    }
    auto* tempo = dynamic_cast<TempoSource*>(channel->source.get());
    if (!tempo) return fail(ERROR_ILLTYPE);
    switch (attrib) {
    case ATTRIB_TEMPO:
        tempo->setTempo(std::clamp(value, -95.0f, 5000.0f));
        break;
    case ATTRIB_TEMPO_PITCH:
        tempo->setPitch(std::clamp(value, -60.0f, 60.0f));
        break;
    case ATTRIB_TEMPO_FREQ: {
        const float native = float(tempo->format().rate);
        tempo->setFreq(value <= 0.0f ? 0.0f : std::clamp(value, native * 0.05f, native * 50.0f));
        break;
    }
    default:
        return fail(ERROR_ILLTYPE);
    }
    ok();
    return true;
}

bool Engine::channelGetAttribute(Handle handle, std::uint32_t attrib, float& value) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    if (attrib == ATTRIB_VOL || attrib == ATTRIB_PAN) {
        if (!channel->playback) return fail(ERROR_DECODE);
        value =
            attrib == ATTRIB_VOL ? channel->playback->volume.load() : channel->playback->pan.load();
        ok();
        return true;
    }
    auto* tempo = dynamic_cast<TempoSource*>(channel->source.get());
    if (!tempo) return fail(ERROR_ILLTYPE);
    switch (attrib) {
    case ATTRIB_TEMPO:
        value = tempo->tempo();
        break;
    case ATTRIB_TEMPO_PITCH:
        value = tempo->pitch();
        break;
    case ATTRIB_TEMPO_FREQ:
        value = tempo->freq();
        break;
    default:
        return fail(ERROR_ILLTYPE);
    }
    ok();
    return true;
}

std::optional<std::string> Engine::channelGetTags(Handle handle, std::uint32_t type) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return std::nullopt;
    std::lock_guard lock(channel->mutex);
    auto text = channel->source->tag(type);
    if (!text)
        fail(ERROR_NOTAVAIL);
    else
        ok();
    return text;
}

std::string Engine::channelDecoderName(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return {};
    ok();
    return channel->decoderName;
}

std::shared_ptr<Channel> Engine::effectOwner(Handle fx) {
    std::lock_guard lock(tableMutex_);
    auto at = effectOwners_.find(fx);
    std::shared_ptr<Channel> owner = at == effectOwners_.end() ? nullptr : at->second.lock();
    if (!owner) error_.store(ERROR_HANDLE);
    return owner;
}

Handle Engine::channelSetFX(Handle handle, std::uint32_t type, int priority) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    auto effect = effects::createEffect(type);
    if (!effect) return fail(ERROR_ILLTYPE), 0;
    // The amplifier's delay is given in bytes of the channel's data.
    if (type == effects::FX_BFX_DAMP)
        static_cast<effects::Damp&>(*effect).setSampleBytes((channel->flags & SAMPLE_FLOAT) ? 4
                                                                                            : 2);
    return channelAddEffect(handle, priority, std::move(effect));
}

Handle Engine::channelAddEffect(Handle handle, int priority,
                                std::unique_ptr<effects::Effect> effect) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    if (!effect) return fail(ERROR_ILLPARAM), 0;
    Handle fx = 0;
    {
        std::lock_guard lock(tableMutex_);
        fx = newHandle();
        effectOwners_.emplace(fx, channel);
    }
    std::lock_guard lock(channel->mutex);
    channel->effects.add(fx, std::move(effect), priority);
    ok();
    return fx;
}

bool Engine::channelRemoveFX(Handle handle, Handle fx) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    {
        std::lock_guard lock(channel->mutex);
        if (!channel->effects.remove(fx)) return fail(ERROR_HANDLE);
    }
    std::lock_guard lock(tableMutex_);
    effectOwners_.erase(fx);
    ok();
    return true;
}

bool Engine::fxSetParameters(Handle fx, const effects::Parameters& params) {
    std::shared_ptr<Channel> channel = effectOwner(fx);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    if (!channel->effects.find(fx)) return fail(ERROR_HANDLE);
    if (!channel->effects.setParameters(fx, params)) return fail(ERROR_ILLPARAM);
    ok();
    return true;
}

bool Engine::fxGetParameters(Handle fx, effects::Parameters& params) {
    std::shared_ptr<Channel> channel = effectOwner(fx);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    if (!channel->effects.find(fx)) return fail(ERROR_HANDLE);
    if (!channel->effects.getParameters(fx, params)) return fail(ERROR_ILLPARAM);
    ok();
    return true;
}

} // namespace audio
