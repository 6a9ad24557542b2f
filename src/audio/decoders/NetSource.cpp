/*
 * Turns a downloaded audio stream into interleaved float frames with FFmpeg. openNetSource()
 * probes the stream once, which may block up to a deadline; after that read() hands out frames
 * from buffer_, and decodeMore() refills it by moving packets from the demuxer to the decoder and
 * converting the frames that come out. Refilling gives up instead of waiting when too few bytes
 * are at hand: waiting_ then marks a pause of the network, finished_ the end. open() must succeed
 * before the first read(), which divides by the channel count found there.
 */
#include "audio/decoders/NetSource.h"

#include "audio/EngineTypes.h"
#include "audio/net/AvioReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace audio {
namespace {

// Each wait of FFmpeg's reads while probing, the same as the stall limit.
constexpr int kWaitMs = 5000;
// The count is local to one decodeMore() call and takes in receive and send errors alike: the 65th
// ends the sound, while a delivered frame lets the next call start from zero.
constexpr int kMaxErrorsInARow = 64;
// Read ahead by FFmpeg and not yet demuxed: enough for a frame of any of the
// stream codecs, so the next packet comes without waiting.
constexpr std::uint64_t kPending = 4096;

// Owns the whole chain from download to converter; the FFmpeg objects are raw pointers that stay
// null until probe() or append() makes them.
class FfmpegNetSource final : public NetSource {
public:
    FfmpegNetSource(std::unique_ptr<net::NetStream> stream, std::uint64_t prebuffer)
        : stream_(std::move(stream)), prebuffer_(prebuffer) {}

    // Tears down from the consumer towards the supplier: the format context still points at the
    // reader's I/O context, and the reader is built on the stream, so each goes before what it
    // uses. The null checks let this run after a probe that failed at any step.
    ~FfmpegNetSource() override {
        if (frame_) av_frame_free(&frame_);
        if (packet_) av_packet_free(&packet_);
        if (swr_) swr_free(&swr_);
        if (codec_) avcodec_free_context(&codec_);
        if (format_) avformat_close_input(&format_); // leaves the custom context
        reader_.reset();
        stream_.reset(); // stops and joins the download
    }

    bool open(ErrorCode& error, std::chrono::steady_clock::time_point deadline) {
        reader_ = std::make_unique<net::AvioReader>(*stream_, kWaitMs);
        reader_->setDeadline(deadline);
        if (!probe(error)) {
            // A read cut off by the deadline shows up in FFmpeg as a failed open or a missing
            // stream, so the reader's own flag overrides the error the probe chose.
            if (reader_->timedOut()) error = ErrorCode::Timeout;
            return false;
        }
        if (reader_->timedOut()) {
            error = ErrorCode::Timeout; // found, but too late
            return false;
        }
        // Playing reads never wait (see decodeMore), so no deadline is left.
        reader_->setDeadline(std::chrono::steady_clock::time_point::max());
        return true;
    }

    // Finds the format and opens its decoder (reading from the network).
    bool probe(ErrorCode& error) {
        // What is allocated from here on lives in members, so the early returns need no cleanup of
        // their own: the destructor does it.
        format_ = avformat_alloc_context();
        if (!format_ || !reader_->context()) {
            error = ErrorCode::Mem;
            return false;
        }
        format_->pb = reader_->context();
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A live stream joined mid-frame probes badly: the answer's type says
        // what to expect; keep probing short.
        format_->probesize = 64 * 1024;
        // AV_TIME_BASE is one second in FFmpeg's units, so this is half a second of sound.
        format_->max_analyze_duration = AV_TIME_BASE / 2;
        const char* hint = net::ffmpegFormatFor(stream_->contentType());
        // With no hint, or one FFmpeg does not know, input stays null and the format is detected
        // from the data alone.
        const AVInputFormat* input = hint ? av_find_input_format(hint) : nullptr;
        if (avformat_open_input(&format_, nullptr, input, nullptr) < 0) {
            format_ = nullptr; // freed by the failed open
            error = streamError(ErrorCode::FileForm);
            return false;
        }
        if (avformat_find_stream_info(format_, nullptr) < 0) {
            error = streamError(ErrorCode::FileForm);
            return false;
        }
        stream_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream_index_ < 0) {
            error = ErrorCode::FileForm;
            return false;
        }
        // The demuxer drops packets of the other streams; any that still come through are skipped
        // in decodeMore().
        for (unsigned i = 0; i < format_->nb_streams; ++i)
            if (int(i) != stream_index_) format_->streams[i]->discard = AVDISCARD_ALL;
        AVStream* st = format_->streams[stream_index_];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            error = ErrorCode::Codec;
            return false;
        }
        codec_ = avcodec_alloc_context3(codec);
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0) {
            error = ErrorCode::Mem;
            return false;
        }
        // Packet timestamps are in the stream's units, which the decoder cannot tell from the
        // codec parameters.
        codec_->pkt_timebase = st->time_base;
        if (avcodec_open2(codec_, codec, nullptr) < 0) {
            error = ErrorCode::Codec;
            return false;
        }
        // The channel count is a divisor in read() and scales the buffer sizes, so zero must not
        // get past here, nor a negative value that would turn huge in the unsigned casts below.
        if (codec_->ch_layout.nb_channels <= 0 || codec_->ch_layout.nb_channels > 32 ||
            codec_->sample_rate <= 0) {
            error = ErrorCode::Format;
            return false;
        }
        // Fixed from here on: append() drops frames of another rate or layout, so callers can rely
        // on one format.
        fmt_.rate = std::uint32_t(codec_->sample_rate);
        fmt_.channels = std::uint32_t(codec_->ch_layout.nb_channels);
        fmt_.bits = std::uint32_t(st->codecpar->bits_per_raw_sample);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!packet_ || !frame_) {
            error = ErrorCode::Mem;
            return false;
        }
        return true;
    }

    SourceFormat format() const override { return fmt_; }

    // May return fewer frames than asked, even none; waiting() then tells a pause from the end,
    // and is decided anew by each call. Asked for 1000 frames with 600 left, it copies those,
    // decodes say 1152 more, copies 400 of them and leaves offset_ at 400.
    std::size_t read(float* out, std::size_t frames) override {
        waiting_ = false;
        if (prebuffer_ > 0) {
            // A download that has ended cannot fill up further, so a stream shorter than the
            // prebuffer starts with what there is.
            if (!stream_->ended() && stream_->filePosition(FilePosition::Buffer) < prebuffer_) {
                waiting_ = true;
                return 0;
            }
            prebuffer_ = 0; // once: later shortfalls are stalls
        }
        std::size_t done = 0;
        while (done < frames) {
            // The buffer's size counts floats and offset_ counts frames: 2304 floats in stereo
            // with an offset_ of 400 leave 752 frames.
            const std::size_t buffered = buffer_.size() / fmt_.channels - offset_;
            if (buffered > 0) {
                const std::size_t take = std::min(frames - done, buffered);
                std::memcpy(out + done * fmt_.channels, buffer_.data() + offset_ * fmt_.channels,
                            take * fmt_.channels * sizeof(float));
                offset_ += take;
                done += take;
                position_ += take;
                continue;
            }
            if (finished_ || !decodeMore()) break;
        }
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return std::nullopt; }
    // There is no going back or skipping ahead in the stream, so a seek succeeds only when it asks
    // for the current position.
    bool seek(std::uint64_t frame) override { return frame == position_; }
    std::uint64_t positionFrames() const override { return position_; }
    bool waiting() const override { return waiting_; }

    std::optional<std::string> tag(TagType type) const override {
        switch (type) {
        case TagType::Http:
            return net::NetStream::tagList(stream_->httpHeaders());
        case TagType::Icy: {
            auto icy = stream_->icyHeaders();
            if (!icy) return std::nullopt;
            return net::NetStream::tagList(*icy);
        }
        case TagType::Meta:
            return stream_->meta();
        default:
            return std::nullopt;
        }
    }

    net::NetStream& stream() override { return *stream_; }

private:
    // Bytes that can be read without waiting: the download's buffer and what
    // FFmpeg's I/O context already holds (probing fills it).
    std::uint64_t available() const {
        std::uint64_t bytes = stream_->filePosition(FilePosition::Buffer);
        // The span from buf_ptr to buf_end has left the download's buffer but is still unread.
        // With 6000 bytes in the download and 3000 here the sum is 9000, above kLowWater, though
        // neither part reaches it alone.
        if (const AVIOContext* pb = format_ ? format_->pb : nullptr)
            if (pb->buf_end > pb->buf_ptr) bytes += std::uint64_t(pb->buf_end - pb->buf_ptr);
        return bytes;
    }

    // Bytes FFmpeg has taken from the download but not yet handed out as
    // packets (probing reads ahead and keeps what it read).
    std::uint64_t pending() const {
        const std::uint64_t taken = stream_->filePosition(FilePosition::Current);
        // Clamped at zero, as the unsigned difference would otherwise wrap to a huge count.
        return taken > demuxed_ ? taken - demuxed_ : 0;
    }

    // A failed download also makes FFmpeg report a bad format, so the stream's own error wins when
    // there is one. Its number is cast straight to ErrorCode, so the two sets of values must
    // agree.
    ErrorCode streamError(ErrorCode otherwise) const {
        const int e = stream_->error();
        return e != net::NET_OK ? ErrorCode(e) : otherwise;
    }

    // Decodes at least one frame into the buffer. False when nothing more
    // comes now: waiting_ says whether that is a pause of the network or
    // the end.
    bool decodeMore() {
        // read() calls this only when every buffered frame has been handed out, so clearing loses
        // nothing.
        if (offset_ > 0) {
            buffer_.clear();
            offset_ = 0;
        }
        int errors = 0;
        for (;;) {
            // Drain the decoder before feeding it: one packet can hold several frames, and a
            // decoder with output waiting may refuse more input.
            const int got = avcodec_receive_frame(codec_, frame_);
            if (got == 0) {
                append();
                av_frame_unref(frame_);
                // append() adds nothing for a frame it drops, so success is judged by the buffer
                // and the loop goes on otherwise.
                if (!buffer_.empty()) return true;
                continue;
            }
            // Comes only after the null packet below has been sent and the last held frames are
            // out.
            if (got == AVERROR_EOF) {
                finished_ = true;
                return false;
            }
            // EAGAIN merely asks for more input and is not counted as an error.
            if (got != AVERROR(EAGAIN) && ++errors > kMaxErrorsInARow) {
                finished_ = true;
                return false;
            }
            if (inputEnded_) {
                finished_ = true;
                return false;
            }
            // Read only what is already here, so the read never waits.
            if (!stream_->ended() && available() < kLowWater && pending() < kPending) {
                // Pausing takes all three: the download still runs, fewer than 8192 bytes are at
                // hand, and FFmpeg has read less than 4096 ahead. Once the download has ended the
                // rest is read without this check.
                waiting_ = true;
                return false;
            }
            // Any read failure counts as the end of input. The null packet switches the decoder to
            // draining, so the frames it still holds are played before finished_ is set.
            if (av_read_frame(format_, packet_) < 0) {
                inputEnded_ = true;
                avcodec_send_packet(codec_, nullptr);
                continue;
            }
            // Counted for packets of every stream, because pending() compares the sum with all
            // bytes taken from the download.
            demuxed_ += std::uint64_t(std::max(packet_->size, 0));
            if (packet_->stream_index == stream_index_) {
                const int sent = avcodec_send_packet(codec_, packet_);
                // A packet the decoder refuses is skipped and counted, so a damaged spot costs
                // some sound and not the whole stream.
                if (sent < 0 && sent != AVERROR(EAGAIN) && ++errors > kMaxErrorsInARow) {
                    av_packet_unref(packet_);
                    finished_ = true;
                    return false;
                }
            }
            av_packet_unref(packet_);
        }
    }

    // Converts frame_ to interleaved floats at the end of buffer_. Rate and layout are the same on
    // both sides, so only the sample format changes and room for nb_samples frames is enough.
    void append() {
        if (frame_->nb_samples <= 0) return;
        if (frame_->ch_layout.nb_channels != int(fmt_.channels) ||
            frame_->sample_rate != int(fmt_.rate))
            return; // a change of layout midway: those frames are dropped
        // A converter fits one input sample format, so it is made at the first frame and again
        // when that format changes.
        if (!swr_ || frame_->format != swrFormat_) {
            if (swr_) swr_free(&swr_);
            if (swr_alloc_set_opts2(&swr_, &frame_->ch_layout, AV_SAMPLE_FMT_FLT,
                                    frame_->sample_rate, &frame_->ch_layout,
                                    AVSampleFormat(frame_->format), frame_->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(swr_) < 0) {
                // Freeing also nulls swr_, so the next frame tries again instead of using a
                // half-made converter.
                if (swr_) swr_free(&swr_);
                return;
            }
            swrFormat_ = frame_->format;
        }
        const std::size_t old = buffer_.size();
        buffer_.resize(old + std::size_t(frame_->nb_samples) * fmt_.channels);
        auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data() + old);
        const int made = swr_convert(swr_, &out, frame_->nb_samples,
                                     const_cast<const std::uint8_t**>(frame_->extended_data),
                                     frame_->nb_samples);
        // Cut back to what was really made; an error gives a negative count and restores the old
        // size.
        buffer_.resize(old + std::size_t(std::max(made, 0)) * fmt_.channels);
    }

    std::unique_ptr<net::NetStream> stream_;
    std::uint64_t prebuffer_ = 0; // bytes to have before the first sound
    std::unique_ptr<net::AvioReader> reader_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_index_ = -1;
    // Sample format swr_ was built for.
    int swrFormat_ = -1;
    SourceFormat fmt_;
    std::vector<float> buffer_;
    // Frames of buffer_ already handed out.
    std::size_t offset_ = 0;
    std::uint64_t demuxed_ = 0; // bytes of the packets read
    // Frames handed out by read(), not those decoded ahead.
    std::uint64_t position_ = 0;
    bool waiting_ = false;
    // Nothing more can be demuxed, but the decoder may still hold frames; finished_ follows once
    // it is empty.
    bool inputEnded_ = false;
    bool finished_ = false;
};

} // namespace

// Owns the stream from the call on: when opening fails, destroying the source also stops the
// download.
std::unique_ptr<NetSource> openNetSource(std::unique_ptr<net::NetStream> stream,
                                         std::uint64_t prebufferBytes, ErrorCode& error,
                                         std::chrono::steady_clock::time_point deadline) {
    // FFmpeg's log level is global to the process, so it is set once, whichever thread opens the
    // first stream.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    if (!stream) {
        error = ErrorCode::FileOpen;
        return nullptr;
    }
    auto source = std::make_unique<FfmpegNetSource>(std::move(stream), prebufferBytes);
    if (!source->open(error, deadline)) return nullptr;
    return source;
}

} // namespace audio
