// Musepack SV7 and SV8 through libmpcdec: exact lengths from the stream
// header, sample-accurate seeking.

#include "audio/EngineTypes.h"
#include "audio/decoders/Decoders.h"

#include <mpc/mpcdec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace audio {
namespace {

// Decodes one Musepack frame at a time into pending_, and read hands it out in whatever portions
// are asked for. offset_ is the part already handed out; once it reaches pendingFrames_, a new
// frame is needed.
class MpcDecoder : public Source {
public:
    MpcDecoder() = default;
    ~MpcDecoder() override {
        // The demuxer reads through reader_, so it must be closed first. Both checks let a
        // half-finished open be cleaned up here.
        if (demux_) mpc_demux_exit(demux_);
        if (readerOpen_) mpc_reader_exit_stdio(&reader_);
    }

    bool open(const std::string& path, ErrorCode& error) {
        // A separate look at the first bytes tells a file that cannot be opened from one that is
        // not Musepack.
        std::FILE* probe = std::fopen(path.c_str(), "rb");
        if (!probe) {
            error = ErrorCode::FileOpen;
            return false;
        }
        char magic[4] = {};
        const bool isMpc =
            std::fread(magic, 1, 4, probe) == 4 &&
            (std::memcmp(magic, "MPCK", 4) == 0 || std::memcmp(magic, "MP+", 3) == 0);
        std::fclose(probe);
        if (!isMpc) {
            error = ErrorCode::FileForm;
            return false;
        }
        if (mpc_reader_init_stdio(&reader_, path.c_str()) != MPC_STATUS_OK) {
            error = ErrorCode::FileOpen;
            return false;
        }
        // Set at once, so the destructor closes the file if a later step fails.
        readerOpen_ = true;
        demux_ = mpc_demux_init(&reader_);
        if (!demux_) {
            error = ErrorCode::FileForm;
            return false;
        }
        mpc_streaminfo info{};
        mpc_demux_get_info(demux_, &info);
        // More than two channels are refused because decodeFrame limits a frame to half the
        // buffer's length, which leaves room for two.
        if (info.sample_freq == 0 || info.channels == 0 || info.channels > 2) {
            error = ErrorCode::Format;
            return false;
        }
        format_ = {info.sample_freq, info.channels, 16};
        const mpc_int64_t samples = mpc_streaminfo_get_length_samples(&info);
        length_ = samples > 0 ? std::uint64_t(samples) : 0;
        return true;
    }

    SourceFormat format() const override { return format_; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames && position_ < length_) {
            if (offset_ >= pendingFrames_) {
                if (ended_ || !decodeFrame()) break;
                // Goes round again instead of copying at once, so the new frame passes the same
                // checks.
                continue;
            }
            std::size_t take = std::min(frames - done, pendingFrames_ - offset_);
            // Cuts off what the decoder yields beyond the stated length: at position 99500 of
            // 100000, a frame of 1152 gives 500.
            take = std::size_t(std::min<std::uint64_t>(take, length_ - position_));
            std::memcpy(out + done * format_.channels, pending_.data() + offset_ * format_.channels,
                        take * format_.channels * sizeof(float));
            offset_ += take;
            done += take;
            position_ += take;
        }
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return length_; }
    std::uint64_t positionFrames() const override { return position_; }

    bool seek(std::uint64_t frame) override {
        if (frame > length_) return false;
        // Done before any field changes, so a failed seek leaves position_ and the pending samples
        // as they were.
        if (mpc_demux_seek_sample(demux_, frame) != MPC_STATUS_OK) return false;
        position_ = frame;
        // The pending samples belong to the old position and would be heard after the jump.
        pendingFrames_ = offset_ = 0;
        // Without this, a seek back after the end would read nothing.
        ended_ = false;
        return true;
    }

private:
    // Fills pending_ with the next frame that has samples. Up to 64 empty frames in a row are
    // passed over, after which the stream counts as ended, so damaged data cannot hold the loop
    // forever.
    bool decodeFrame() {
        for (int guard = 0; guard < 64; ++guard) {
            mpc_frame_info frame{};
            frame.buffer = buffer_;
            // libmpcdec reports the end of the stream as bits of -1 with an OK status, so both
            // must be tested.
            if (mpc_demux_decode(demux_, &frame) != MPC_STATUS_OK || frame.bits == -1) {
                ended_ = true;
                return false;
            }
            if (frame.samples == 0) continue;
            // Keeps the copy below inside buffer_, even for two channels.
            pendingFrames_ = std::min<std::size_t>(frame.samples, MPC_DECODER_BUFFER_LENGTH / 2);
            pending_.assign(buffer_, buffer_ + pendingFrames_ * format_.channels);
            offset_ = 0;
            return true;
        }
        ended_ = true;
        return false;
    }

    mpc_reader reader_{};
    bool readerOpen_ = false;
    mpc_demux* demux_ = nullptr;
    SourceFormat format_;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
    MPC_SAMPLE_FORMAT buffer_[MPC_DECODER_BUFFER_LENGTH] = {};
    std::vector<float> pending_;
    std::size_t pendingFrames_ = 0;
    std::size_t offset_ = 0;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<Source> openMpc(const std::string& path, ErrorCode& error) {
    auto decoder = std::make_unique<MpcDecoder>();
    // On failure the unique_ptr destroys the decoder, which closes what open had managed to set
    // up; error is already filled in.
    if (!decoder->open(path, error)) return nullptr;
    return decoder;
}

} // namespace audio
