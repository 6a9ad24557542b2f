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

// Returns at most one path: the first listed file that exists, since the loop stops at its first
// hit. An empty result means none of them is installed.
std::vector<std::string> systemSoundFonts() {
    std::vector<std::string> found;
    for (const char* path :
         {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"}) {
        // The error_code overload makes a path that cannot be examined count as absent instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            found.emplace_back(path);
            break;
        }
    }
    return found;
}

} // namespace

// The last step shared by streamCreate and createWith: wraps an opened source in a Channel, gives
// it an output side unless it is a decoding channel, and only then registers it. The handle is
// therefore not known to anyone until the channel is complete.
Handle Engine::finishCreate(std::unique_ptr<Source> source, ChannelFlags flags, bool isMusic,
                            ChannelType ctype, std::string decoderName) {
    auto channel = std::make_shared<Channel>();
    channel->source = std::move(source);
    channel->flags = flags;
    channel->isMusic = isMusic;
    channel->ctype = ctype;
    channel->decoderName = std::move(decoderName);
    // A StreamDecode channel never gets a playback part here. The other methods test for that
    // missing part to tell decoding channels from playing ones.
    if (!any(flags & ChannelFlags::StreamDecode)) {
        if (!makePlayable(*channel)) {
            fail(ErrorCode::NoChan);
            return 0;
        }
        // Pairs output position 0 with the frame the source stands at now, which need not be frame
        // 0.
        channel->base = Channel::Mark{0, channel->source->positionFrames()};
    }
    const Handle handle = add(std::move(channel));
    ok();
    return handle;
}

// Accepts 100 to 768000 Hz and 1 to 32 channels, both ends included. The comma in each return
// records the error first and then yields 0, the failed handle.
Handle Engine::streamCreate(std::uint32_t freq, std::uint32_t chans, ChannelFlags flags,
                            StreamProc proc) {
    if (!initialised_.load()) return fail(ErrorCode::Init), 0;
    if (freq < 100 || freq > 768000) return fail(ErrorCode::Freq), 0;
    if (chans < 1 || chans > 32) return fail(ErrorCode::IllParam), 0;
    return finishCreate(std::make_unique<UserStream>(freq, chans, std::move(proc)), flags, false,
                        ChannelType::Stream, "user");
}

Handle Engine::streamCreateFile(const std::string& path, std::uint64_t offset, std::uint64_t length,
                                ChannelFlags flags) {
    return createWith(DecoderKind::Core, path, offset, length, flags);
}

Handle Engine::musicLoad(const std::string& path, std::uint64_t offset, std::uint64_t length,
                         ChannelFlags flags, std::uint32_t freq) {
    return createWith(DecoderKind::Module, path, offset, length, flags, freq);
}

// Opens the source that fits the kind and passes it to finishCreate. Each case either sets source
// or leaves it null with the reason in error, and the single test after the switch turns a null
// source into a failure.
Handle Engine::createWith(DecoderKind kind, const std::string& path, std::uint64_t offset,
                          std::uint64_t length, ChannelFlags flags, std::uint32_t freq) {
    if (!initialised_.load()) return fail(ErrorCode::Init), 0;
    // Whole files only: the player always opens offset 0, length 0.
    if (offset != 0 || length != 0) return fail(ErrorCode::NotAvail), 0;
    // A rate of 0 means the current output rate. Of the cases below, only modules and MIDI use it;
    // the other openers are not given a rate.
    if (freq == 0) freq = outputRate_.load();
    ErrorCode error = ErrorCode::FileForm;
    std::unique_ptr<Source> source;
    bool isMusic = false;
    ChannelType ctype = ChannelType::Stream;
    switch (kind) {
    case DecoderKind::Module:
        source = openModule(path, flags, freq, error);
        isMusic = true;
        ctype = ChannelType::MusicMod;
        break;
    case DecoderKind::Mpc:
        source = openMpc(path, error);
        break;
    case DecoderKind::Ofr: {
        // No free OptimFROG decoder exists: this step opens nothing.
        std::error_code ec;
        // The source stays null here, so this only picks the error to report: FileForm if the file
        // exists, FileOpen if it does not.
        error =
            std::filesystem::is_regular_file(path, ec) ? ErrorCode::FileForm : ErrorCode::FileOpen;
        break;
    }
    case DecoderKind::Midi: {
        // Fonts are chosen in three steps, each tried only if the one before gave nothing: the
        // default font list, then the single default font, then a font installed on the system.
        std::vector<std::string> fonts;
        {
            // The lock covers only the copying of paths. Opening the MIDI file happens after it is
            // released, so slow file work does not hold up other handle lookups.
            std::lock_guard lock(tableMutex_);
            for (const MidiFont& f : defaultFonts_) {
                auto at = fonts_.find(f.font);
                // A default entry whose font is no longer in the table is skipped, not treated as
                // an error.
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

// Builds a channel that reads another channel through a TempoSource. The source must be a decoding
// channel, because one with its own playback would be read from two sides, and it can be wrapped
// only once at a time.
Handle Engine::tempoCreate(Handle sourceHandle, ChannelFlags flags) {
    std::shared_ptr<Channel> source = find(sourceHandle);
    if (!source) return 0;
    {
        // The test and the setting of wrapped share one lock, so of two simultaneous calls on the
        // same source only one succeeds.
        std::lock_guard lock(source->mutex);
        if (source->playback) return fail(ErrorCode::Decode), 0;
        if (source->wrapped) return fail(ErrorCode::Already), 0;
        source->wrapped = true;
    }
    auto tempo = std::make_unique<TempoSource>(source);
    auto channel = std::make_shared<Channel>();
    channel->source = std::move(tempo);
    // Only StreamDecode, FxFreeSource and SampleFloat are taken from the caller. SampleFloat is
    // also inherited, so a float source gives a float tempo channel even if the caller did not ask
    // for it.
    channel->flags = (flags & (ChannelFlags::StreamDecode | ChannelFlags::FxFreeSource)) |
                     (source->flags & ChannelFlags::SampleFloat) |
                     (flags & ChannelFlags::SampleFloat);
    channel->ctype = ChannelType::StreamTempo;
    channel->decoderName = source->decoderName;
    channel->sourceChannel = source;
    channel->freeSource = any(flags & ChannelFlags::FxFreeSource);
    if (!any(flags & ChannelFlags::StreamDecode)) {
        if (!makePlayable(*channel)) {
            std::lock_guard lock(source->mutex);
            // Undoes the claim made above; otherwise every later attempt on this source would fail
            // with Already.
            source->wrapped = false;
            return fail(ErrorCode::NoChan), 0;
        }
        channel->base = Channel::Mark{0, channel->source->positionFrames()};
    }
    const Handle handle = add(std::move(channel));
    ok();
    return handle;
}

// Starts, resumes or restarts a channel. Without restart, a running channel is left alone, a
// paused one continues with its buffer untouched, and a stopped one goes on from where its source
// stands, or from the beginning if it had played to its end.
bool Engine::channelPlay(Handle handle, bool restart) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        // Not under the channel's mutex: pausing waits for the capture
        // thread, which takes it.
        channel->recorder->setState(ActiveState::Playing);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    // A channel without a playback part is a decoding channel: its data is pulled by the caller,
    // so it cannot be played.
    if (!channel->playback) return fail(ErrorCode::Decode);
    if (!outputOpen_.load()) return fail(ErrorCode::Start);
    Playback& pb = *channel->playback;
    const ActiveState state = pb.state.load();
    // Played out means both that the source has no more data and that the ring is empty. The end
    // of data alone is not enough, since buffered sound may still be waiting.
    const bool ended = pb.endOfData.load() && pb.ring.readable() == 0;
    if (!restart && (state == ActiveState::Playing || state == ActiveState::Stalled)) {
        ok();
        return true;
    }
    if (!restart && state == ActiveState::Paused) {
        // The state is set before the device is asked to run and put back if that fails, so a
        // failed resume leaves the channel paused as it was.
        pb.state.store(ActiveState::Playing);
        if (!outputPlaying()) {
            pb.state.store(ActiveState::Paused);
            return fail(ErrorCode::Start);
        }
        wake();
        ok();
        return true;
    }
    // The held state marks the time in which source and ring are being changed. channelIsActive
    // recognises it and waits for the mutex instead of reporting it.
    pb.state.store(kStateHeld);
    if (restart || ended) {
        channel->source->seek(0);
        flushLocked(*channel);
    }
    fill(*channel); // play starts from a full buffer
    pb.state.store(ActiveState::Playing);
    // A suspended device that cannot be opened again plays nothing.
    if (!outputPlaying()) {
        // A channel that was stopped is stopped again. One that was running when restart was asked
        // for becomes paused, so a later plain play resumes the buffer filled above.
        pb.state.store(state == ActiveState::Stopped ? ActiveState::Stopped : ActiveState::Paused);
        return fail(ErrorCode::Start);
    }
    wake();
    ok();
    return true;
}

// Only a playing or stalled channel can be paused. A second pause gives Already and a stopped
// channel gives NoPlay, for recordings as well, though a recording has no stalled state to accept.
bool Engine::channelPause(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        const ActiveState state = channel->recorder->state();
        if (state == ActiveState::Paused) return fail(ErrorCode::Already);
        if (state != ActiveState::Playing) return fail(ErrorCode::NoPlay);
        channel->recorder->setState(ActiveState::Paused);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    if (!channel->playback) return fail(ErrorCode::Decode);
    ActiveState state = channel->playback->state.load();
    if (state == ActiveState::Paused) return fail(ErrorCode::Already);
    if (state != ActiveState::Playing && state != ActiveState::Stalled)
        return fail(ErrorCode::NoPlay);
    // The callback may move PLAYING to STALLED or STOPPED meanwhile: retry.
    while (!channel->playback->state.compare_exchange_weak(state, ActiveState::Paused)) {
        if (state == ActiveState::Stopped) return fail(ErrorCode::NoPlay);
    }
    ok();
    return true;
}

// Stops the channel and moves its source back to the frame last heard, so that a later channelPlay
// without restart continues there. Stopping a stopped channel succeeds and changes nothing.
bool Engine::channelStop(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (channel->recorder) {
        channel->recorder->setState(ActiveState::Stopped);
        ok();
        return true;
    }
    std::lock_guard lock(channel->mutex);
    if (!channel->playback) return fail(ErrorCode::Decode);
    Playback& pb = *channel->playback;
    if (pb.state.load() == ActiveState::Stopped) {
        ok();
        return true;
    }
    // Keep the position that was heard; the buffer ahead of it is dropped.
    const std::uint64_t heard = heardFrameLocked(*channel);
    const bool atEnd = pb.endOfData.load() && pb.ring.readable() == 0;
    pb.state.store(kStateHeld);
    // At the natural end nothing is moved: the end mark and the empty ring stay as they are, and
    // channelPlay sees from them that it has to begin again at 0.
    if (!atEnd) {
        channel->source->seek(heard);
        flushLocked(*channel);
    }
    pb.state.store(ActiveState::Stopped);
    ok();
    return true;
}

// An unknown handle counts as stopped. Playing channels are answered from the atomic state,
// normally without taking the mutex.
ActiveState Engine::channelIsActive(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return ActiveState::Stopped;
    ok();
    if (channel->recorder) return channel->recorder->state();
    if (!channel->playback) {
        // A decoding channel is "playing" until its source ends.
        std::lock_guard lock(channel->mutex);
        // With a known length the position decides. Otherwise the answer rests on sourceEnded,
        // which is set when a read returns nothing and the source is not merely waiting for data.
        const auto length = channel->source->lengthFrames();
        if (length && channel->source->positionFrames() >= *length) return ActiveState::Stopped;
        return channel->sourceEnded ? ActiveState::Stopped : ActiveState::Playing;
    }
    ActiveState state = channel->playback->state.load();
    // Whoever set the held state does so under the mutex, so once the lock is obtained the second
    // load gives the settled state.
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
    // The resolution comes from the source format, while the flags tell which sample type the
    // channel hands out; the two may differ.
    info.origres = f.bits;
    ok();
    return true;
}

// The length is counted in bytes of the channel's own format: 44100 frames at 4 bytes each give
// 176400. Music loaded without MusicPrescan has no length to report, nor has a source that does
// not know its own.
std::uint64_t Engine::channelGetLength(Handle handle, PosMode mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != PosMode::Byte) return fail(ErrorCode::NotAvail), kBadPosition;
    std::lock_guard lock(channel->mutex);
    if (channel->isMusic && !any(channel->flags & ChannelFlags::MusicPrescan))
        return fail(ErrorCode::NotAvail), kBadPosition;
    const auto frames = channel->source->lengthFrames();
    if (!frames) return fail(ErrorCode::NotAvail), kBadPosition;
    ok();
    return *frames * channel->bytesPerFrame();
}

// Reports what has been heard, not how far the source has been read, converted from frames to
// bytes.
std::uint64_t Engine::channelGetPosition(Handle handle, PosMode mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    if (mode != PosMode::Byte) return fail(ErrorCode::NotAvail), kBadPosition;
    std::lock_guard lock(channel->mutex);
    ok();
    return heardFrameLocked(*channel) * channel->bytesPerFrame();
}

// Moves a channel to a byte position. A decoding channel just seeks; a playing one also drops its
// buffered sound, refills and returns to the state it had. Music without MusicPrescan can only go
// back to 0.
bool Engine::channelSetPosition(Handle handle, std::uint64_t position, PosMode mode) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    if (mode != PosMode::Byte) return fail(ErrorCode::NotAvail);
    std::lock_guard lock(channel->mutex);
    if (channel->isMusic && !any(channel->flags & ChannelFlags::MusicPrescan) && position != 0)
        return fail(ErrorCode::NotAvail);
    // The division rounds down to a whole frame: byte 10 at 4 bytes per frame is frame 2. The
    // lower limit of 1 guards against dividing by zero.
    const std::uint64_t frame = position / std::max<std::uint32_t>(channel->bytesPerFrame(), 1);
    const auto length = channel->source->lengthFrames();
    // A position exactly at the end is accepted; only one beyond it is refused. With an unknown
    // length the seek itself has to decide.
    if (length && frame > *length) return fail(ErrorCode::Position);
    if (!channel->playback) {
        // Cleared so that channelIsActive can report the channel as playing again after it had run
        // out.
        channel->sourceEnded = false;
        if (!channel->source->seek(frame)) return fail(ErrorCode::Position);
        // The effects drop what they remember of the old place, so it does not sound on at the new
        // one.
        channel->effects.reset();
        ok();
        return true;
    }
    Playback& pb = *channel->playback;
    const ActiveState before = pb.state.load();
    pb.state.store(kStateHeld);
    const bool done = channel->source->seek(frame);
    flushLocked(*channel);
    const bool running = before == ActiveState::Playing || before == ActiveState::Stalled;
    // A stopped channel is left with an empty ring, because channelPlay fills it anyway.
    if (running || before == ActiveState::Paused) fill(*channel);
    // A stalled channel comes back as playing, since its ring has just been refilled.
    pb.state.store(running ? ActiveState::Playing : before);
    if (running) {
        outputPlaying();
        wake();
    }
    // A failed seek is reported only here, after the state is restored; returning earlier would
    // leave the channel held.
    if (!done) return fail(ErrorCode::Position);
    ok();
    return true;
}

double Engine::channelBytes2Seconds(Handle handle, std::uint64_t bytes) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return -1.0;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    const std::uint32_t perFrame = channel->bytesPerFrame();
    if (perFrame == 0 || f.rate == 0) return fail(ErrorCode::NotAvail), -1.0;
    ok();
    // The first division is between integers and drops a partial frame: 176403 bytes at 4 per
    // frame are 44100 frames, exactly 1 second at 44100 Hz.
    return double(bytes / perFrame) / double(f.rate);
}

std::uint64_t Engine::channelSeconds2Bytes(Handle handle, double seconds) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadPosition;
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!(seconds >= 0.0)) return fail(ErrorCode::IllParam), kBadPosition;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    ok();
    // Rounding down before the multiplication keeps the result on a frame boundary: 0.00005 s at
    // 44100 Hz is 2.205 frames, so 2 frames, or 8 bytes at 4 per frame.
    return std::uint64_t(std::floor(seconds * double(f.rate))) * channel->bytesPerFrame();
}

// Volume and pan belong to the playback part and are refused for decoding channels. The tempo
// attributes belong to the TempoSource and need a channel made by tempoCreate. Values out of range
// are limited, not refused.
bool Engine::channelSetAttribute(Handle handle, Attribute attrib, float value) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    // NaN has to be stopped here because the limits below would let it through.
    if (!std::isfinite(value)) return fail(ErrorCode::IllParam);
    std::lock_guard lock(channel->mutex);
    if (attrib == Attribute::Volume || attrib == Attribute::Pan) {
        if (!channel->playback) return fail(ErrorCode::Decode);
        // Volume has only a lower limit, so values above 1 amplify.
        if (attrib == Attribute::Volume)
            channel->playback->volume.store(std::max(value, 0.0f));
        else
            channel->playback->pan.store(std::clamp(value, -1.0f, 1.0f));
        ok();
        return true;
    }
    auto* tempo = dynamic_cast<TempoSource*>(channel->source.get());
    if (!tempo) return fail(ErrorCode::IllType);
    switch (attrib) {
    case Attribute::Tempo:
        tempo->setTempo(std::clamp(value, -95.0f, 5000.0f));
        break;
    case Attribute::TempoPitch:
        tempo->setPitch(std::clamp(value, -60.0f, 60.0f));
        break;
    case Attribute::TempoFreq: {
        const float native = float(tempo->format().rate);
        // Zero or less is passed on as 0. Anything else is kept between a twentieth and 50 times
        // the source's rate: at 44100 Hz a request for 1000 becomes about 2205.
        tempo->setFreq(value <= 0.0f ? 0.0f : std::clamp(value, native * 0.05f, native * 50.0f));
        break;
    }
    default:
        return fail(ErrorCode::IllType);
    }
    ok();
    return true;
}

// The counterpart of channelSetAttribute, with the same split. It returns the value after
// limiting, which may differ from the one the caller set, and leaves value untouched on failure.
bool Engine::channelGetAttribute(Handle handle, Attribute attrib, float& value) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    if (attrib == Attribute::Volume || attrib == Attribute::Pan) {
        if (!channel->playback) return fail(ErrorCode::Decode);
        value = attrib == Attribute::Volume ? channel->playback->volume.load()
                                            : channel->playback->pan.load();
        ok();
        return true;
    }
    auto* tempo = dynamic_cast<TempoSource*>(channel->source.get());
    if (!tempo) return fail(ErrorCode::IllType);
    switch (attrib) {
    case Attribute::Tempo:
        value = tempo->tempo();
        break;
    case Attribute::TempoPitch:
        value = tempo->pitch();
        break;
    case Attribute::TempoFreq:
        value = tempo->freq();
        break;
    default:
        return fail(ErrorCode::IllType);
    }
    ok();
    return true;
}

// An empty optional stands for both an unknown handle and a missing tag; the latter is recorded as
// NotAvail.
std::optional<std::string> Engine::channelGetTags(Handle handle, TagType type) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return std::nullopt;
    std::lock_guard lock(channel->mutex);
    auto text = channel->source->tag(type);
    if (!text)
        fail(ErrorCode::NotAvail);
    else
        ok();
    return text;
}

// Read without the channel's mutex: the creating functions above fill in the name before they
// register the channel.
std::string Engine::channelDecoderName(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return {};
    ok();
    return channel->decoderName;
}

// Finds the channel an effect handle belongs to. The table does not keep the channel alive, so an
// effect whose channel is gone gives BadHandle, just like a handle that never existed.
std::shared_ptr<Channel> Engine::effectOwner(Handle fx) {
    std::lock_guard lock(tableMutex_);
    auto at = effectOwners_.find(fx);
    std::shared_ptr<Channel> owner = at == effectOwners_.end() ? nullptr : at->second.lock();
    if (!owner) error_.store(ErrorCode::BadHandle);
    return owner;
}

Handle Engine::channelSetFX(Handle handle, effects::EffectType type, int priority) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    auto effect = effects::createEffect(type);
    if (!effect) return fail(ErrorCode::IllType), 0;
    // The amplifier's delay is given in bytes of the channel's data.
    if (type == effects::EffectType::Damp)
        static_cast<effects::Damp&>(*effect).setSampleBytes(
            any(channel->flags & ChannelFlags::SampleFloat) ? 4 : 2);
    return channelAddEffect(handle, priority, std::move(effect));
}

// Takes ownership of the effect and returns its new handle. A null effect gives IllParam, which
// also covers callers that pass on a failed creation.
Handle Engine::channelAddEffect(Handle handle, int priority,
                                std::unique_ptr<effects::Effect> effect) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    if (!effect) return fail(ErrorCode::IllParam), 0;
    Handle fx = 0;
    {
        // The table lock is released before the channel's mutex is taken. The two are not nested
        // here, so this function imposes no order between them.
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
        // The chain is asked first. An effect handle of another channel fails here, before its
        // entry in the owner table could be erased.
        std::lock_guard lock(channel->mutex);
        if (!channel->effects.remove(fx)) return fail(ErrorCode::BadHandle);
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
    // The effect may have been removed between the owner lookup and this lock. Testing again keeps
    // a vanished effect (BadHandle) apart from refused parameters (IllParam).
    if (!channel->effects.find(fx)) return fail(ErrorCode::BadHandle);
    if (!channel->effects.setParameters(fx, params)) return fail(ErrorCode::IllParam);
    ok();
    return true;
}

bool Engine::fxGetParameters(Handle fx, effects::Parameters& params) {
    std::shared_ptr<Channel> channel = effectOwner(fx);
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    if (!channel->effects.find(fx)) return fail(ErrorCode::BadHandle);
    if (!channel->effects.getParameters(fx, params)) return fail(ErrorCode::IllParam);
    ok();
    return true;
}

} // namespace audio
