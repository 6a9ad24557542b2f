// Audio CD tracks through libcdio: 44100 Hz, stereo, 16-bit, exact lengths
// from the table of contents. A track is named by a path whose file name
// holds its number ("Track02.cda"), on drive 0.

#include "audio/EngineTypes.h"
#include "audio/decoders/CdDrive.h"
#include "audio/decoders/Decoders.h"

#include <cdio/cdio.h>
#include <cdio/mmc.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace audio {
namespace {

// Opens a CD track as a Source and offers small helpers for the drive's path and tray. openCd()
// takes the track number out of the path, then CdDecoder::open() turns the table of contents into
// a first sector and a length in frames. From there read() and seek() share one frame position,
// which read() maps back to a sector for each step. The tray helpers hold no state between calls.
// One sector is 2352 bytes, so 588 stereo frames, or 1/75 second.
constexpr std::uint32_t kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4; // 588

// Returns 1 to 99, or -1 when the extension or number does not fit. Only the first run of digits
// counts: "Track02.cda" gives 2, "CD1 Track02.cda" gives 1, and "Track100.cda" gives -1.
int trackNumber(const std::string& path) {
    const std::string name = std::filesystem::path(path).stem().string();
    std::string lower;
    for (char c : name)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (std::filesystem::path(path).extension() != ".cda" &&
        std::filesystem::path(path).extension() != ".CDA")
        return -1;
    std::size_t at = lower.find_first_of("0123456789");
    if (at == std::string::npos) return -1;
    // from_chars reports a number beyond int instead of overflowing as atoi does.
    int n = 0;
    const auto [end, ec] = std::from_chars(lower.data() + at, lower.data() + lower.size(), n);
    (void)end;
    return ec == std::errc() && n >= 1 && n <= 99 ? n : -1;
}

// Owns the libcdio handle. position_ never passes length_, which read() relies on when it
// subtracts them.
class CdDecoder : public Source {
public:
    ~CdDecoder() override {
        if (cd_) cdio_destroy(cd_);
    }

    // Must succeed before any read(). After a failure the handle may still be open; the destructor
    // closes it.
    bool open(const std::string& device, int track, ErrorCode& error) {
        cd_ = cdio_open(device.c_str(), DRIVER_UNKNOWN);
        if (!cd_) {
            error = ErrorCode::Device;
            return false;
        }
        const track_t first = cdio_get_first_track_num(cd_);
        const track_t count = cdio_get_num_tracks(cd_);
        // The range check comes before the casts to track_t, which is too narrow for any int. With
        // first 1 and count 12, tracks 1 to 12 pass.
        if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || track < first ||
            track >= first + count) {
            error = ErrorCode::FileOpen;
            return false;
        }
        if (cdio_get_track_format(cd_, track_t(track)) != TRACK_FORMAT_AUDIO) {
            error = ErrorCode::FileForm;
            return false;
        }
        firstSector_ = cdio_get_track_lsn(cd_, track_t(track));
        const lsn_t last = cdio_get_track_last_lsn(cd_, track_t(track));
        if (firstSector_ == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < firstSector_) {
            error = ErrorCode::FileForm;
            return false;
        }
        // The last sector belongs to the track, hence the + 1: sectors 0 to 74 give 75 * 588 =
        // 44100 frames.
        length_ = std::uint64_t(last - firstSector_ + 1) * kFramesPerSector;
        return true;
    }

    SourceFormat format() const override { return {44100, 2, 16}; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        std::vector<std::int16_t> sector(CDIO_CD_FRAMESIZE_RAW / 2);
        while (done < frames && position_ < length_) {
            const lsn_t lsn = firstSector_ + lsn_t(position_ / kFramesPerSector);
            if (cdio_read_audio_sectors(cd_, sector.data(), lsn, 1) != DRIVER_OP_SUCCESS) {
                // Shortening the length makes later reads return 0 and lengthFrames() report the
                // shorter track; earlier frames can still be reached by seek().
                length_ = position_; // unreadable: end here
                break;
            }
            // Position 1000 lies in the track's sector 1 at frame 412, so at most 176 frames come
            // from this pass.
            const std::size_t inSector = std::size_t(position_ % kFramesPerSector);
            std::size_t take = std::min<std::size_t>(frames - done, kFramesPerSector - inSector);
            // An untouched length is whole sectors, so this cap matters only after a failed read
            // has cut it inside one.
            take = std::size_t(std::min<std::uint64_t>(take, length_ - position_));
            for (std::size_t i = 0; i < take * 2; ++i)
                out[done * 2 + i] = float(sector[inSector * 2 + i]) / 32768.0f;
            done += take;
            position_ += take;
        }
        return done;
    }

    std::optional<std::uint64_t> lengthFrames() const override { return length_; }
    std::uint64_t positionFrames() const override { return position_; }
    bool seek(std::uint64_t frame) override {
        // Seeking exactly to the length is allowed; the next read() then returns 0.
        if (frame > length_) return false;
        position_ = frame;
        return true;
    }

private:
    CdIo_t* cd_ = nullptr;
    lsn_t firstSector_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t position_ = 0;
};

} // namespace

std::string defaultCdDrive() {
    char* drive = cdio_get_default_device(nullptr);
    std::string path = drive ? drive : "";
    // libcdio allocates this string with malloc and leaves freeing it to the caller.
    if (drive) std::free(drive);
    std::error_code ec;
    // With the error code, exists() does not throw; a path that cannot be checked counts as no
    // drive.
    if (!path.empty() && !std::filesystem::exists(path, ec)) path.clear();
    return path;
}

bool cdTrayIsOpen(const std::string& device) {
    if (device.empty()) return false;
    CdIo_t* cd = cdio_open(device.c_str(), DRIVER_UNKNOWN);
    if (!cd) return false;
    const int status = mmc_get_tray_status(cd);
    cdio_destroy(cd);
    // libcdio reports errors as negative values, so they also count as not open.
    return status == 1;
}

bool cdOpenTray(const std::string& device) {
    return !device.empty() && cdio_eject_media_drive(device.c_str()) == DRIVER_OP_SUCCESS;
}

bool cdCloseTray(const std::string& device) {
    if (device.empty()) return false;
    driver_id_t driver = DRIVER_DEVICE;
    return cdio_close_tray(device.c_str(), &driver) == DRIVER_OP_SUCCESS;
}

std::unique_ptr<Source> openCd(const std::string& path, const std::string& device,
                               ErrorCode& error) {
    // The name is checked before the device, so a path that is no CD track gives FileForm even
    // without a drive.
    const int track = trackNumber(path);
    if (track < 0) {
        error = ErrorCode::FileForm;
        return nullptr;
    }
    if (device.empty()) {
        error = ErrorCode::Device;
        return nullptr;
    }
    auto decoder = std::make_unique<CdDecoder>();
    if (!decoder->open(device, track, error)) return nullptr;
    return decoder;
}

} // namespace audio
