// What is being heard: sample data, the FFT and peak levels. Playing channels
// read the ring's history (what the device has played); decoding channels
// read ahead from their source, which moves them on.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/analysis/Spectrum.h"
#include "audio/output/Mixer.h"
#include "audio/record/RecordSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {
namespace {

std::int16_t toInt16(float v) {
    const float s = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return std::int16_t(std::lrintf(s));
}

// The same conversion for a whole block: eight samples at a time where the
// processor has SSE2 (its conversion rounds to nearest, even on ties, as
// lrintf does in the default rounding mode).
void toInt16(const float* in, std::int16_t* out, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i), low), high), scale);
        const __m128 b =
            _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + i + 4), low), high), scale);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
#endif
    for (; i < count; ++i)
        out[i] = toInt16(in[i]);
}

// Reads `frames` frames from a decoding channel's source (fewer at the end).
std::size_t readDecoding(Channel& channel, float* out, std::size_t frames) {
    const SourceFormat f = channel.source->format();
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t got = channel.source->read(out + done * f.channels, frames - done);
        if (got == 0) {
            if (!channel.source->waiting()) channel.sourceEnded = true;
            break;
        }
        done += got;
    }
    if (done > 0) channel.effects.process(out, done, f.channels, f.rate);
    return done;
}

} // namespace

std::uint32_t Engine::channelGetData(Handle handle, void* buffer, std::uint32_t length) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadData;
    if (!buffer) return fail(ErrorCode::IllParam), kBadData;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    if (f.channels == 0) return fail(ErrorCode::NotAvail), kBadData;
    const bool isFloat = any(channel->flags & ChannelFlags::SampleFloat);
    const bool fft = length == bits(DataRequest::Fft1024);
    std::size_t frames = fft ? Spectrum::kSize : length / channel->bytesPerFrame();
    // Every path works in the channel's own buffers (under its mutex), which
    // grow to the largest request once: the visual asks 30 times a second.
    std::vector<float>& data = channel->readBuffer;
    // What a decoding read does not fill is never handed out; the other
    // paths (and the FFT of a short read) rely on silence in it.
    if (fft || channel->playback || channel->recordSource)
        data.assign(frames * f.channels, 0.0f);
    else
        data.resize(frames * f.channels);

    if (channel->recordSource) {
        // A recording hands out what was captured since the last call (the
        // FFT: the latest frames).
        if (fft)
            channel->recordSource->latest(data.data(), frames);
        else
            frames = channel->recordSource->read(data.data(), frames);
    } else if (!channel->playback) {
        frames = readDecoding(*channel, data.data(), frames);
        // A network stream waiting for data gives nothing this time.
        if (frames == 0 && !fft && channel->source->waiting()) return ok(), 0u;
        if (frames == 0 && !fft) return fail(ErrorCode::Ended), kBadData;
    } else {
        const ActiveState state = channel->playback->state.load();
        if (state != ActiveState::Playing && state != ActiveState::Paused &&
            state != ActiveState::Stalled)
            return fail(ErrorCode::NoPlay), kBadData;
        // The ring holds stereo frames at the output rate; hand them out in the
        // channel's own channel count.
        const std::uint64_t heard = heardRingFrame(*channel);
        if (f.channels == 2) {
            channel->playback->ring.copyOut(heard, frames, data.data());
        } else {
            std::vector<float>& stereo = channel->dataStereo;
            stereo.resize(frames * 2);
            channel->playback->ring.copyOut(heard, frames, stereo.data());
            for (std::size_t i = 0; i < frames; ++i)
                for (std::uint32_t c = 0; c < f.channels; ++c)
                    data[i * f.channels + c] = stereo[i * 2 + std::min<std::uint32_t>(c, 1)];
        }
    }

    if (fft) {
        std::vector<float>& mono = channel->dataMono;
        mono.assign(Spectrum::kSize, 0.0f);
        for (std::size_t i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (std::uint32_t c = 0; c < f.channels; ++c)
                sum += data[i * f.channels + c];
            mono[i] = sum / float(f.channels);
        }
        std::lock_guard spectrumLock(spectrumMutex_);
        if (!spectrum_) spectrum_ = std::make_unique<Spectrum>();
        spectrum_->compute(mono.data(), static_cast<float*>(buffer));
        ok();
        return std::uint32_t(frames * channel->bytesPerFrame());
    }
    const std::size_t samples = frames * f.channels;
    if (isFloat) {
        std::memcpy(buffer, data.data(), samples * sizeof(float));
    } else {
        toInt16(data.data(), static_cast<std::int16_t*>(buffer), samples);
    }
    // A decoding channel's encoders get exactly what the caller got.
    if (!channel->playback && !channel->recordSource) {
        const std::size_t bytes = frames * channel->bytesPerFrame();
        for (const auto& entry : channel->encoders) {
            std::lock_guard encoderLock(entry->mutex);
            if (entry->encoder && !entry->ended && !entry->encoder->write(buffer, bytes))
                entry->ended = true;
        }
    }
    ok();
    return std::uint32_t(frames * channel->bytesPerFrame());
}

std::uint32_t Engine::channelGetLevel(Handle handle) {
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return kBadData;
    std::lock_guard lock(channel->mutex);
    const SourceFormat f = channel->source->format();
    float left = 0.0f, right = 0.0f;
    if (channel->recordSource) {
        const std::size_t frames = std::max<std::size_t>(f.rate / 50, 1);
        std::vector<float> data(frames * f.channels);
        channel->recordSource->latest(data.data(), frames);
        for (std::size_t i = 0; i < frames; ++i) {
            left = std::max(left, std::fabs(data[i * f.channels]));
            right = std::max(right, std::fabs(data[i * f.channels + (f.channels > 1 ? 1 : 0)]));
        }
    } else if (!channel->playback) {
        const std::size_t frames = std::max<std::size_t>(f.rate / 50, 1);
        std::vector<float> data(frames * f.channels);
        const std::size_t got = readDecoding(*channel, data.data(), frames);
        if (got == 0) return fail(ErrorCode::Ended), kBadData;
        for (std::size_t i = 0; i < got; ++i) {
            left = std::max(left, std::fabs(data[i * f.channels]));
            right = std::max(right, std::fabs(data[i * f.channels + (f.channels > 1 ? 1 : 0)]));
        }
    } else {
        const ActiveState state = channel->playback->state.load();
        if (state != ActiveState::Playing && state != ActiveState::Stalled) {
            ok();
            return 0;
        }
        // The last 20 ms heard, at the output rate.
        const std::size_t frames = std::max<std::size_t>(outputRate_.load() / 50, 1);
        const std::uint64_t heard = heardRingFrame(*channel);
        const std::uint64_t from = heard > frames ? heard - frames : 0;
        std::vector<float> stereo(frames * 2);
        channel->playback->ring.copyOut(from, frames, stereo.data());
        for (std::size_t i = 0; i < frames; ++i) {
            left = std::max(left, std::fabs(stereo[i * 2]));
            right = std::max(right, std::fabs(stereo[i * 2 + 1]));
        }
    }
    auto level = [](float v) {
        return std::uint32_t(std::lrintf(std::min(v, 1.0f) * 32768.0f)) & 0xFFFFu;
    };
    ok();
    const std::uint32_t l = std::min<std::uint32_t>(level(left), 32768);
    const std::uint32_t r = std::min<std::uint32_t>(level(right), 32768);
    return l | (r << 16);
}

} // namespace audio
