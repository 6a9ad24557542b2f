// Encoders on a channel: outside encoder programs, our WAV writer, the
// wave-format choice; and DSP plug-ins as entries of the effect chain.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/effects/Effects.h"
#include "audio/encode/ChildEncoder.h"
#include "audio/encode/WavWriter.h"
#include "audio/ladspa/LadspaEffect.h"

#include <cstring>

namespace audio {
namespace {

// Attaches encoders to channels and runs them from start to finish. A new encoder is wrapped in a
// shared entry that is listed twice: in encoders_, where its handle is looked up, and in the
// channel's own list, through which channelGetData feeds it. Stopping takes the entry out of both
// lists before the encoder itself is stopped. tableMutex_ guards the handle tables, the channel's
// mutex its list, and the entry's mutex the encoder, so a slow stop holds up neither the tables
// nor the channel.
encode::SampleType sampleTypeOf(const Channel& channel) {
    return any(channel.flags & ChannelFlags::SampleFloat) ? encode::SampleType::Float32
                                                          : encode::SampleType::Int16;
}

// With free false the stopped encoder object stays in the entry, so encodeFinish can still ask it
// for its failure text. With free true the pointer becomes null, which is why users of the entry
// test it under the entry's mutex.
void stopEntry(EncoderEntry& entry, bool free) {
    std::lock_guard lock(entry.mutex);
    if (entry.encoder) entry.encoder->stop();
    if (free) entry.encoder.reset();
}

} // namespace

// Takes ownership of an encoder that is already running and returns its new handle, or 0 if the
// channel is no longer in the table.
Handle Engine::addEncoder(const std::shared_ptr<Channel>& channel,
                          std::unique_ptr<encode::Encoder> encoder, encode::EncodeFlags flags) {
    auto entry = std::make_shared<EncoderEntry>();
    entry->encoder = std::move(encoder);
    entry->autoFree = any(flags & encode::EncodeFlags::AutoFree);
    bool channelFreed = false;
    {
        std::lock_guard lock(tableMutex_);
        // The check and the insertion share one hold of tableMutex_, so the channel cannot leave
        // the table between them.
        channelFreed = channels_.find(channel->handle) == channels_.end();
        if (!channelFreed) {
            entry->handle = newHandle();
            encoders_.emplace(entry->handle, EncoderRef{entry, channel});
        }
    }
    if (channelFreed) {
        // The channel was freed meanwhile: its encoder ends here, outside the
        // table lock (a child encoder may take a while to finish).
        entry->encoder->stop();
        return fail(ErrorCode::BadHandle), 0;
    }
    // Data starts to reach the encoder here: channelGetData walks this list under the same mutex.
    std::lock_guard lock(channel->mutex);
    channel->encoders.push_back(entry);
    ok();
    return entry->handle;
}

// Stops every entry first and takes tableMutex_ only afterwards, since a stop may be slow. Entries
// without autoFree keep their handle, so encodeStop or encodeFinish must still be called to
// release them.
void Engine::finishEncoders(std::vector<std::shared_ptr<EncoderEntry>> entries) {
    for (const auto& entry : entries)
        stopEntry(*entry, entry->autoFree);
    std::lock_guard lock(tableMutex_);
    for (const auto& entry : entries)
        if (entry->autoFree) encoders_.erase(entry->handle);
}

Handle Engine::encodeStart(Handle handle, const std::string& commandLine, encode::EncodeFlags flags,
                           EncodeOutput output) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    if (channel->playback) return fail(ErrorCode::NotAvail), 0; // fed only where data is read
    encode::SampleType type;
    SourceFormat f;
    {
        // The format is copied out so that the channel is not locked while the encoder is opened
        // or started.
        std::lock_guard lock(channel->mutex);
        type = sampleTypeOf(*channel);
        f = channel->source->format();
    }
    // The channel count is narrowed to 16 bits below; 65536 would turn into 0.
    if (f.channels == 0 || f.channels > 0xFFFF) return fail(ErrorCode::Format), 0;
    const encode::WaveFormat out =
        encode::outputFormat(type, std::uint16_t(f.channels), f.rate, flags);
    std::unique_ptr<encode::Encoder> encoder;
    // With Pcm the command line is used as the path of the file to write, and output is ignored.
    if (any(flags & encode::EncodeFlags::Pcm)) {
        encoder = encode::WavFileEncoder::open(commandLine, out, type);
    } else {
        encode::ChildEncoder::Options options;
        options.output = std::move(output);
        encoder = encode::ChildEncoder::start(commandLine, out, type, options);
    }
    if (!encoder) return fail(ErrorCode::FileOpen), 0;
    return addEncoder(channel, std::move(encoder), flags);
}

// Accepts an encoder handle or a channel handle. For a channel, one running encoder is enough for
// Playing; a channel without encoders gives Stopped and no error.
ActiveState Engine::encodeIsActive(Handle handle) {
    std::vector<std::shared_ptr<EncoderEntry>> entries;
    {
        // Only the entries are collected under the table lock; their own mutexes are taken after
        // it is released, as one may be held for the length of a slow stop.
        std::lock_guard lock(tableMutex_);
        auto at = encoders_.find(handle);
        if (at != encoders_.end()) {
            entries.push_back(at->second.entry);
        } else if (handle != 0 && channels_.count(handle)) {
            for (auto& [h, ref] : encoders_) {
                const auto owner = ref.channel.lock();
                if (owner && owner->handle == handle) entries.push_back(ref.entry);
            }
        } else {
            error_.store(ErrorCode::BadHandle);
            return ActiveState::Stopped;
        }
    }
    ok();
    for (const auto& entry : entries) {
        std::lock_guard lock(entry->mutex);
        // channelGetData sets ended when a write fails, so such an encoder counts as stopped
        // whatever isActive would say.
        if (entry->encoder && !entry->ended && entry->encoder->isActive())
            return ActiveState::Playing;
    }
    return ActiveState::Stopped;
}

// Accepts an encoder handle, or a channel handle to stop all of that channel's encoders. The
// handles leave the table first, so a second call with the same encoder handle fails with
// BadHandle instead of stopping it twice.
bool Engine::encodeStop(Handle handle) {
    std::vector<EncoderRef> refs;
    {
        std::lock_guard lock(tableMutex_);
        auto at = encoders_.find(handle);
        if (at != encoders_.end()) {
            refs.push_back(at->second);
            encoders_.erase(at);
        } else if (handle != 0 && channels_.count(handle)) {
            for (auto it = encoders_.begin(); it != encoders_.end();) {
                const auto owner = it->second.channel.lock();
                if (owner && owner->handle == handle) {
                    refs.push_back(it->second);
                    // erase returns the next position, so the iterator is advanced by hand only
                    // when nothing was removed.
                    it = encoders_.erase(it);
                } else {
                    ++it;
                }
            }
        } else {
            return fail(ErrorCode::BadHandle);
        }
    }
    for (const EncoderRef& ref : refs) {
        if (auto channel = ref.channel.lock()) {
            // channelGetData holds this mutex while it writes, so once the entry is erased here
            // that call can no longer feed it.
            std::lock_guard lock(channel->mutex);
            std::erase(channel->encoders, ref.entry);
        }
        // Unlocked but for the entry: a child may take a while to finish.
        stopEntry(*ref.entry, true);
    }
    ok();
    return true;
}

// Like encodeStop for a single encoder, but reports how the encoding went; a channel handle is not
// accepted. The result is true only if the failure text is empty, and the error code is set to
// BadHandle only for an unknown handle, not for a failed encoding.
bool Engine::encodeFinish(Handle handle, std::string* why) {
    EncoderRef ref;
    {
        std::lock_guard lock(tableMutex_);
        auto at = encoders_.find(handle);
        if (at == encoders_.end()) {
            if (why) *why = "no such encoder";
            return fail(ErrorCode::BadHandle);
        }
        ref = at->second;
        encoders_.erase(at);
    }
    if (auto channel = ref.channel.lock()) {
        std::lock_guard lock(channel->mutex);
        std::erase(channel->encoders, ref.entry);
    }
    std::string failure;
    {
        // Unlocked but for the entry: a child may take a while to finish.
        std::lock_guard lock(ref.entry->mutex);
        if (ref.entry->encoder) {
            ref.entry->encoder->stop();
            // Read after stop, so that a failure while finishing is included, and before reset
            // destroys the encoder.
            failure = ref.entry->encoder->failure();
            ref.entry->encoder.reset();
        } else {
            // Reached when finishEncoders has freed the encoder of an autoFree entry but not yet
            // erased its handle.
            failure = "the encoder had already been stopped";
        }
    }
    if (why) *why = failure;
    ok();
    return failure.empty();
}

void Engine::setWaveFormatChooser(WaveFormatChooser chooser) {
    std::lock_guard lock(tableMutex_);
    chooser_ = std::move(chooser);
}

// Returns the number of bytes the format takes, or 0 on failure. A size of 0 asks only for the
// buffer size needed, and the buffer may then be null.
std::uint32_t Engine::encodeGetACMFormat(Handle handle, void* buffer, std::uint32_t size,
                                         const std::string& title,
                                         encode::FormatChoiceFlags flags) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    if (size == 0) return ok(), std::uint32_t(encode::kWaveFormatExSize);
    if (!buffer || size < encode::kWaveFormatExSize) return fail(ErrorCode::IllParam), 0;
    encode::SampleType type;
    SourceFormat f;
    {
        std::lock_guard lock(channel->mutex);
        type = sampleTypeOf(*channel);
        f = channel->source->format();
    }
    // The chooser is copied and called with no lock held, so it may take its time or call back
    // into the engine without blocking on tableMutex_.
    WaveFormatChooser chooser;
    {
        std::lock_guard lock(tableMutex_);
        chooser = chooser_;
    }
    if (!chooser) return fail(ErrorCode::FormatChoiceCancelled), 0;
    const auto choices = encode::waveFormatChoices(std::uint16_t(f.channels), f.rate, type, flags);
    const std::optional<encode::WaveFormat> chosen = chooser(choices, title);
    // No choice and an invalid choice are reported alike, and the buffer is left untouched.
    if (!chosen || !chosen->valid()) return fail(ErrorCode::FormatChoiceCancelled), 0;
    const std::string form = encode::toWaveFormatEx(*chosen);
    std::memcpy(buffer, form.data(), form.size());
    ok();
    return std::uint32_t(form.size());
}

// The caller's format describes the file to write, while type describes the samples that
// channelGetData will feed in. The format pointer must lead to at least kWaveFormatExSize readable
// bytes.
Handle Engine::encodeStartACMFile(Handle handle, const void* format, encode::EncodeFlags flags,
                                  const std::string& file) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return 0;
    if (channel->playback) return fail(ErrorCode::NotAvail), 0;
    if (!format) return fail(ErrorCode::IllParam), 0;
    const auto wave = encode::fromWaveFormatEx(format, encode::kWaveFormatExSize);
    if (!wave) return fail(ErrorCode::Format), 0;
    encode::SampleType type;
    {
        std::lock_guard lock(channel->mutex);
        type = sampleTypeOf(*channel);
    }
    auto encoder = encode::WavFileEncoder::open(file, *wave, type);
    if (!encoder) return fail(ErrorCode::FileOpen), 0;
    return addEncoder(channel, std::move(encoder), flags);
}

Handle Engine::channelSetDSP(ladspa::Host& host, std::uint32_t plugin, Handle channel,
                             int priority) {
    // Checked first so that no plug-in effect is made for an unknown channel.
    if (!find(channel)) return 0;
    return channelAddEffect(channel, priority, ladspa::makeChannelDsp(host, plugin));
}

} // namespace audio
