// The FFmpeg-backed decoders: one demuxer + codec check per chain step
// (FfmpegRules), float output at the file's own rate and channel count,
// exact lengths and sample-accurate seeking.

#include "audio/EngineTypes.h"
#include "audio/decoders/Decoders.h"
#include "audio/decoders/FfmpegRules.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {
namespace {

// The log level is global to the process, so it is set once, however many decoders are opened and
// from whichever thread.
void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Gives up on a file after this many decode errors in a row.
constexpr int kMaxErrorsInARow = 64;

// Owns the FFmpeg objects of one open file. It is separate from the decoder so that scanPackets()
// can walk the file with a second set while the main one keeps its place.
struct Demux {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;

    ~Demux() { close(); }
    // The free functions also null the pointers they are given, so close() can run twice, and
    // openDemux() can fill the same object again after rewind() has closed it.
    void close() {
        if (frame) av_frame_free(&frame);
        if (packet) av_packet_free(&packet);
        if (swr) swr_free(&swr);
        if (codec) avcodec_free_context(&codec);
        if (format) avformat_close_input(&format);
        stream = -1;
    }
};

// Packets go from the demuxer to the codec, decoded frames through swresample into buffer_, and
// read() copies from there. position_ is the index of the first unread frame in buffer_; whatever
// moves bufferOffset_ past played or skipped frames must move position_ with it.
class FfmpegDecoder : public Source {
public:
    explicit FfmpegDecoder(std::string path, const FfmpegRule* rule = nullptr)
        : path_(std::move(path)), rule_(rule) {}

    // Opens the file and checks demuxer and codec. error: ERROR_* on failure.
    bool open(DecoderKind kind, ErrorCode& error) {
        if (!openDemux(demux_, kind, error)) return false;
        AVStream* st = demux_.format->streams[demux_.stream];
        format_.rate = std::uint32_t(demux_.codec->sample_rate);
        format_.channels = std::uint32_t(demux_.codec->ch_layout.nb_channels);
        // The raw figure is preferred because the coded one can be the size of the storage: 24-bit
        // samples kept in 32-bit words should report 24. Both may be 0, which means unknown.
        format_.bits =
            std::uint32_t(st->codecpar->bits_per_raw_sample ? st->codecpar->bits_per_raw_sample
                                                            : st->codecpar->bits_per_coded_sample);
        if (format_.rate == 0 || format_.channels == 0 || format_.channels > 32) {
            error = ErrorCode::Format;
            return false;
        }
        // Where sample 0 lies: the first decoded frame's timestamp.
        if (!decodeMore()) {
            error = ErrorCode::FileForm; // nothing decodable
            return false;
        }
        // Set after the first frame, because appendFrame() records the origin while this is false.
        // That frame stays in buffer_ and is what the first read() returns.
        originSet_ = true;
        computeLength();
        return true;
    }

    SourceFormat format() const override { return format_; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            if (bufferedFrames() == 0) {
                if (!ended_ && decodeMore()) continue;
                ended_ = true;
                // A codec that gives a few frames less than the container says
                // (Vorbis drops its first block) is padded with silence up to
                // the length; a file that ends much earlier is cut there.
                if (length_ && position_ < *length_) {
                    // The limit is one second. At 44100 Hz with a length of 100000, a decoder that
                    // stops at 99000 gets 1000 frames of silence; one that stops at 50000 is short
                    // by more than 44100, so the length becomes 50000.
                    if (*length_ - position_ > format_.rate) {
                        length_ = position_;
                        break;
                    }
                    const std::size_t pad =
                        std::size_t(std::min<std::uint64_t>(frames - done, *length_ - position_));
                    std::fill_n(out + done * format_.channels, pad * format_.channels, 0.0f);
                    done += pad;
                    position_ += pad;
                    continue;
                }
                break;
            }
            std::size_t take = std::min(frames - done, bufferedFrames());
            // Decoded data beyond the stated length is not played: with length 1000, position 900
            // and 500 frames buffered, 100 are taken.
            if (length_ && position_ + take > *length_)
                take = std::size_t(*length_ > position_ ? *length_ - position_ : 0);
            // The buffer is not empty here and frames are still wanted, so zero can come just from
            // the length limit.
            if (take == 0) {
                ended_ = true;
                break;
            }
            std::memcpy(out + done * format_.channels,
                        buffer_.data() + bufferOffset_ * format_.channels,
                        take * format_.channels * sizeof(float));
            bufferOffset_ += take;
            done += take;
            position_ += take;
        }
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return length_; }
    std::uint64_t positionFrames() const override { return position_; }

    // Works in three stages: move inside the buffer if the target is there, otherwise place the
    // demuxer somewhere before it, then decode and discard up to the exact frame. The last stage
    // gives the accuracy, as demuxers land on packet boundaries.
    bool seek(std::uint64_t frame) override {
        if (length_ && frame > *length_) return false;
        if (frame == position_) return true;
        // Inside what is already decoded: just move within it.
        if (frame > position_ && frame - position_ <= bufferedFrames()) {
            bufferOffset_ += std::size_t(frame - position_);
            position_ = frame;
            return true;
        }
        AVStream* st = demux_.format->streams[demux_.stream];
        // Starts early by the rule's preroll so that the codec has settled when the target comes:
        // frame 10000 with a preroll of 2000 aims at 8000. Targets within the preroll give 0 and
        // go through rewind().
        const std::uint64_t from =
            frame > rule_->seekPrerollFrames ? frame - rule_->seekPrerollFrames : 0;
        bool seeked = false;
        if (from > 0 && timestampsUsable_) {
            // Frame 0 of this source lies at originFrames_ on the stream's own clock, so the
            // origin is added before converting to the stream's time base. The backward flag asks
            // for a point at or before the target.
            const std::int64_t ts = av_rescale_q(std::int64_t(from) + originFrames_,
                                                 AVRational{1, int(format_.rate)}, st->time_base);
            seeked = av_seek_frame(demux_.format, demux_.stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
        }
        if (!seeked && !rewind()) {
            ended_ = true;
            return false;
        }
        // The codec still holds frames from the old position, and once drained it takes no more
        // packets until it is flushed. The buffer and the end flags are cleared for the same
        // reason: decodeMore() does nothing while flushed_ is set.
        avcodec_flush_buffers(demux_.codec);
        resetBuffer();
        inputEnded_ = false;
        flushed_ = false;
        ended_ = false;
        // Right as it stands when decoding restarts from the beginning; with resync_ set,
        // appendFrame() replaces it by the place the first frame's timestamp gives.
        position_ = 0;
        // The first frame's timestamp tells where decoding resumed.
        resync_ = timestampsUsable_;
        // Decode up to the target and drop what lies before it.
        while (true) {
            if (bufferedFrames() == 0 && !decodeMore()) {
                // The data ran out before the target. This counts as success when the target is
                // the known length or no length is known, and the next read() then finds the end.
                position_ = frame;
                ended_ = true;
                return !length_ || frame >= *length_;
            }
            const std::uint64_t start = position_;
            const std::uint64_t end = start + bufferedFrames();
            if (frame < start) {
                // The demuxer landed after the target: start over from 0.
                timestampsUsable_ = false;
                // This repeats at most once: without timestamps the second pass rewinds and counts
                // from 0, and no frame index is below 0. The flag stays off, so later seeks
                // outside the buffer also decode from the start.
                return seek(frame);
            }
            if (frame < end) {
                // The target is inside this block: if it covers frames 4000 to 5023 and the target
                // is 4500, 500 frames are skipped.
                bufferOffset_ += std::size_t(frame - start);
                position_ = frame;
                return true;
            }
            // Marks the whole block as consumed, so that bufferedFrames() is 0 and the next pass
            // decodes more; appendFrame() then removes the old samples.
            bufferOffset_ = buffer_.size() / format_.channels;
            position_ = end;
        }
    }

    // Back to the first frame: a seek to the start, or opening the file again.
    bool rewind() {
        AVStream* st = demux_.format->streams[demux_.stream];
        const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        // Aim before the start so that priming packets (which come before
        // timestamp 0 in MP4) are decoded again and the first frame is whole.
        const std::int64_t early =
            start - av_rescale_q(std::int64_t(rule_->seekPrerollFrames) + 1,
                                 AVRational{1, int(format_.rate)}, st->time_base);
        // Tries the early point first, then the plain start. Opening the file again is the last
        // resort, for inputs that cannot seek.
        if (av_seek_frame(demux_.format, demux_.stream, early, AVSEEK_FLAG_BACKWARD) >= 0 ||
            av_seek_frame(demux_.format, demux_.stream, start, AVSEEK_FLAG_BACKWARD) >= 0)
            return true;
        ErrorCode error = ErrorCode::Ok;
        demux_.close();
        // The converter went with the close, so the format it was built for is forgotten too.
        swrFormat_ = -1;
        return openDemux(demux_, kind_, error);
    }

private:
    // The divisor is at least 1 because the channel count is 0 until open() has filled format_.
    std::size_t bufferedFrames() const {
        return buffer_.size() / std::max<std::uint32_t>(format_.channels, 1) - bufferOffset_;
    }
    void resetBuffer() {
        buffer_.clear();
        bufferOffset_ = 0;
    }

    // Fills the given Demux and reports the reason on failure. What was allocated by then stays in
    // d, whose destructor frees it. The demuxer name is checked before the stream analysis, so a
    // file of another kind is turned down early.
    bool openDemux(Demux& d, DecoderKind kind, ErrorCode& error) {
        quietLogs();
        kind_ = kind;
        if (avformat_open_input(&d.format, path_.c_str(), nullptr, nullptr) < 0) {
            // Opening the file plainly tells an unreadable file from one that FFmpeg does not
            // recognise.
            FILE* probe = std::fopen(path_.c_str(), "rb");
            error = probe ? ErrorCode::FileForm : ErrorCode::FileOpen;
            if (probe) std::fclose(probe);
            return false;
        }
        const std::string_view name = d.format->iformat->name;
        // FFmpeg may name a demuxer by a list such as "mov,mp4,m4a,3gp,3g2,mj2"; the rules go by
        // the first entry, here "mov". Without a comma the whole name is used.
        const std::string_view first = name.substr(0, name.find(','));
        if (!ffmpegTakesDemuxer(kind, first)) {
            error = ErrorCode::FileForm;
            return false;
        }
        if (avformat_find_stream_info(d.format, nullptr) < 0) {
            error = ErrorCode::FileForm;
            return false;
        }
        d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (d.stream < 0) {
            error = ErrorCode::FileForm;
            return false;
        }
        AVStream* st = d.format->streams[d.stream];
        // The codec inside the container picks the rule (WAV holds PCM, MPEG
        // audio and more); a file opened again must come out the same.
        const FfmpegRule* rule = ffmpegRule(kind, first, st->codecpar->codec_id);
        // rule_ is null on the first open and accepts what is found. On a later open the same rule
        // must come out, since the length method and preroll in use were taken from it.
        if (!rule || (rule_ && rule != rule_)) {
            error = ErrorCode::Codec;
            return false;
        }
        rule_ = rule;
        // Spares the demuxer the work on other streams, such as cover art or video. The packet
        // loops still compare the stream index.
        for (unsigned i = 0; i < d.format->nb_streams; ++i)
            if (int(i) != d.stream) d.format->streams[i]->discard = AVDISCARD_ALL;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            error = ErrorCode::Codec;
            return false;
        }
        d.codec = avcodec_alloc_context3(codec);
        if (!d.codec || avcodec_parameters_to_context(d.codec, st->codecpar) < 0) {
            error = ErrorCode::Mem;
            return false;
        }
        // The codec needs the unit of the packet timestamps to correct them when it trims samples
        // from a frame.
        d.codec->pkt_timebase = st->time_base;
        if (avcodec_open2(d.codec, codec, nullptr) < 0) {
            error = ErrorCode::Codec;
            return false;
        }
        if (d.codec->ch_layout.nb_channels <= 0 || d.codec->sample_rate <= 0) {
            error = ErrorCode::Format;
            return false;
        }
        d.packet = av_packet_alloc();
        d.frame = av_frame_alloc();
        if (!d.packet || !d.frame) {
            error = ErrorCode::Mem;
            return false;
        }
        return true;
    }

    // Converts a decoded frame to interleaved float and appends it.
    bool appendFrame(AVFrame* frame) {
        // An empty frame is no failure: returning false would make decodeMore() end the stream.
        if (frame->nb_samples <= 0) return true;
        if (frame->ch_layout.nb_channels != int(format_.channels) ||
            frame->sample_rate != int(format_.rate)) {
            // A stream that changes its layout midway: stop there.
            return false;
        }
        // The converter is made on the first frame and again if the sample format changes. Rate
        // and layout are equal on both sides, so it changes just the sample type and interleaving,
        // and frames in equal frames out.
        if (!demux_.swr || frame->format != swrFormat_) {
            if (demux_.swr) swr_free(&demux_.swr);
            if (swr_alloc_set_opts2(&demux_.swr, &frame->ch_layout, AV_SAMPLE_FMT_FLT,
                                    frame->sample_rate, &frame->ch_layout,
                                    AVSampleFormat(frame->format), frame->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(demux_.swr) < 0)
                return false;
            swrFormat_ = frame->format;
        }
        // Compact what was consumed before appending.
        if (bufferOffset_ > 0) {
            buffer_.erase(buffer_.begin(),
                          buffer_.begin() + long(bufferOffset_ * format_.channels));
            // position_ stays as it is: it names the frame at bufferOffset_, which is now the
            // first in the buffer.
            bufferOffset_ = 0;
        }
        const std::size_t old = buffer_.size();
        buffer_.resize(old + std::size_t(frame->nb_samples) * format_.channels);
        // Taken after the resize, which may have moved the samples to new memory.
        auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data() + old);
        const int made =
            swr_convert(demux_.swr, &out, frame->nb_samples,
                        const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
        // Cuts the buffer to what was converted. An error gives a negative count, treated as 0, so
        // no unfilled samples are left to be played.
        buffer_.resize(old + std::size_t(std::max(made, 0)) * format_.channels);

        // Where this frame lies, from its timestamp (after a seek).
        const std::int64_t pts = frame->best_effort_timestamp;
        AVStream* st = demux_.format->streams[demux_.stream];
        if (pts != AV_NOPTS_VALUE) {
            // Timestamps become frame counts here: with a time base of 1/1000 and a rate of 44100,
            // a pts of 1500 is frame 66150.
            const std::int64_t at =
                av_rescale_q(pts, st->time_base, AVRational{1, int(format_.rate)});
            if (!originSet_) {
                originFrames_ = at;
                timestampsUsable_ = true;
            } else if (resync_) {
                // With an origin of 1105, a frame stamped 5105 is frame 4000 of the source. seek()
                // has emptied the buffer, so this is the index of its first frame.
                const std::int64_t index = at - originFrames_;
                if (index < 0) {
                    // Priming the decoder gives again after a seek to the start
                    // (not skipped this time): drop it.
                    const std::size_t drop =
                        std::size_t(std::min<std::int64_t>(-index, std::int64_t(bufferedFrames())));
                    bufferOffset_ += drop;
                    position_ = 0;
                } else {
                    position_ = std::uint64_t(index);
                }
                // One frame is enough to find the place; from there positions are counted, which
                // keeps rounded timestamps from adding gaps.
                resync_ = false;
            }
        } else if (!originSet_) {
            // Without a timestamp on the first frame there is no origin to measure from, so seek()
            // will rewind and count instead.
            timestampsUsable_ = false;
        } else if (resync_) {
            // No timestamps: the seek cannot be placed; caller restarts from 0.
            timestampsUsable_ = false;
            resync_ = false;
            position_ = 0;
        }
        return true;
    }

    // Decodes at least one more frame; false at the end of the stream.
    bool decodeMore() {
        // Asks the codec for a frame first and feeds it a packet when it has none, because one
        // packet may yield several frames. Once flushed_ is set, calls return false until a seek
        // clears it.
        int errors = 0;
        while (!flushed_) {
            int got = avcodec_receive_frame(demux_.codec, demux_.frame);
            if (got == 0) {
                const bool okFrame = appendFrame(demux_.frame);
                av_frame_unref(demux_.frame);
                if (!okFrame) {
                    flushed_ = true;
                    return false;
                }
                if (bufferedFrames() > 0) return true;
                continue;
            }
            if (got == AVERROR_EOF) {
                flushed_ = true;
                break;
            }
            // EAGAIN is just a request for more input and does not count as an error.
            if (got != AVERROR(EAGAIN) && ++errors > kMaxErrorsInARow) break;
            // The codec wants input and none is left; without this check the loop would go on
            // reading past the end.
            if (inputEnded_) {
                flushed_ = true;
                break;
            }
            const int read = av_read_frame(demux_.format, demux_.packet);
            if (read < 0) {
                inputEnded_ = true;
                // A null packet tells the codec to give out the frames it still holds back; the
                // loop then collects them until it reports the end.
                avcodec_send_packet(demux_.codec, nullptr);
                continue;
            }
            if (demux_.packet->stream_index == demux_.stream) {
                const int sent = avcodec_send_packet(demux_.codec, demux_.packet);
                if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    if (++errors > kMaxErrorsInARow) {
                        av_packet_unref(demux_.packet);
                        break;
                    }
                } else {
                    // An accepted packet clears the count, so damage scattered over a long file
                    // does not add up to the limit.
                    errors = 0;
                }
            }
            av_packet_unref(demux_.packet);
        }
        return false;
    }

    // The rule names the method, and a failure falls through to decoding the whole file, the
    // slowest one. If that fails too, the length stays unknown and read() goes on until the data
    // ends.
    void computeLength() {
        AVStream* st = demux_.format->streams[demux_.stream];
        LengthSource how = rule_->length;
        if (how == LengthSource::Header) {
            std::int64_t frames = -1;
            // The audio stream's own duration comes first; the container's covers all its streams.
            // The two use different units: a container duration of 2500000 microseconds at 48000
            // Hz gives 120000 frames.
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                frames =
                    av_rescale_q(st->duration, st->time_base, AVRational{1, int(format_.rate)});
            else if (demux_.format->duration > 0)
                frames = av_rescale(demux_.format->duration, format_.rate, AV_TIME_BASE);
            if (frames > 0) {
                length_ = std::uint64_t(frames);
                return;
            }
            how = LengthSource::Decode;
        }
        if (how == LengthSource::Packets) {
            if (auto frames = scanPackets()) {
                length_ = *frames;
                return;
            }
        }
        length_ = decodeAll();
    }

    // Sum of packet durations less the skipped priming and padding samples.
    std::optional<std::uint64_t> scanPackets() {
        Demux d;
        ErrorCode error = ErrorCode::Ok;
        if (!openDemux(d, kind_, error)) return std::nullopt;
        AVStream* st = d.format->streams[d.stream];
        std::int64_t total = 0;
        while (av_read_frame(d.format, d.packet) >= 0) {
            if (d.packet->stream_index == d.stream) {
                // One packet without a duration would make the sum too short, so the scan is given
                // up and computeLength() decodes instead.
                if (d.packet->duration <= 0) {
                    av_packet_unref(d.packet);
                    return std::nullopt;
                }
                total += av_rescale_q(d.packet->duration, st->time_base,
                                      AVRational{1, int(format_.rate)});
                std::size_t size = 0;
                const std::uint8_t* skip =
                    av_packet_get_side_data(d.packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
                // The side data starts with two 32-bit counts, samples to drop at the front and at
                // the back. A packet of 1152 samples with 1105 dropped in front adds 47. The bytes
                // are copied out because they need not be aligned.
                if (skip && size >= 8) {
                    std::uint32_t front = 0, back = 0;
                    std::memcpy(&front, skip, 4);
                    std::memcpy(&back, skip + 4, 4);
                    total -= std::int64_t(front) + std::int64_t(back);
                }
            }
            av_packet_unref(d.packet);
        }
        if (total <= 0) return std::nullopt;
        return std::uint64_t(total);
    }

    // Decodes a second copy of the file to count its frames exactly.
    std::optional<std::uint64_t> decodeAll() {
        // The copy goes through openDemux() and not open(), which would compute a length again and
        // could end up here without end. The main decoder keeps its position.
        FfmpegDecoder copy(path_, rule_);
        ErrorCode error = ErrorCode::Ok;
        if (!copy.openDemux(copy.demux_, kind_, error)) return std::nullopt;
        const AVStream* st = copy.demux_.format->streams[copy.demux_.stream];
        // appendFrame() compares incoming frames with format_, so rate and channels must be set
        // before the first decodeMore().
        copy.format_.rate = std::uint32_t(copy.demux_.codec->sample_rate);
        copy.format_.channels = std::uint32_t(copy.demux_.codec->ch_layout.nb_channels);
        (void)st;
        copy.originSet_ = true;
        std::uint64_t frames = 0;
        while (copy.decodeMore()) {
            frames += copy.bufferedFrames();
            // Emptying the buffer after counting keeps memory small and stops frames from being
            // counted twice.
            copy.resetBuffer();
        }
        return frames;
    }

    std::string path_;
    const FfmpegRule* rule_; // set by the first open
    DecoderKind kind_ = DecoderKind::Core;
    Demux demux_;
    SourceFormat format_;
    std::optional<std::uint64_t> length_;
    std::vector<float> buffer_; // decoded, interleaved
    std::size_t bufferOffset_ = 0;
    std::uint64_t position_ = 0; // frame index of buffer_[bufferOffset_]
    // Timestamp of the source's frame 0, converted to frames.
    std::int64_t originFrames_ = 0;
    bool originSet_ = false;
    bool timestampsUsable_ = false;
    // Set by seek() and cleared by the first frame appended after it.
    bool resync_ = false;
    // The end comes in stages: inputEnded_ when the demuxer has no more packets, flushed_ when the
    // codec gives no more frames, ended_ when read() has nothing left to decode.
    bool inputEnded_ = false;
    bool flushed_ = false;
    bool ended_ = false;
    int swrFormat_ = -1;
};

} // namespace

std::unique_ptr<Source> openFfmpeg(DecoderKind kind, const std::string& path, ErrorCode& error) {
    quietLogs();
    // A quick look at the demuxer the file probes as; the codec inside
    // decides the rule once the streams are read.
    AVFormatContext* probe = nullptr;
    if (avformat_open_input(&probe, path.c_str(), nullptr, nullptr) < 0) {
        FILE* f = std::fopen(path.c_str(), "rb");
        error = f ? ErrorCode::FileForm : ErrorCode::FileOpen;
        if (f) std::fclose(f);
        return nullptr;
    }
    const std::string_view name = probe->iformat->name;
    const bool taken = ffmpegTakesDemuxer(kind, name.substr(0, name.find(',')));
    // The name is reached through the probe, so the check comes before the close; decoding opens
    // the file anew.
    avformat_close_input(&probe);
    if (!taken) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    auto decoder = std::make_unique<FfmpegDecoder>(path);
    if (!decoder->open(kind, error)) return nullptr;
    return decoder;
}

} // namespace audio
