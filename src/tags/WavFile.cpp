/*
 * Reads the fixed header fields of a WAVE file, walks the chunks behind the format chunk to find
 * the sample data, and works out the playing time. Load can return true with Valid still false,
 * when the file was readable but its signatures or channel count do not fit. Duration depends on
 * the fields Load sets.
 */
#include "tags/WavFile.h"

#include "tags/TagFileIo.h"

#include <algorithm>

namespace velmora {

using tagio::le16;
using tagio::le32;

bool WavFile::Load(const std::filesystem::path& path) {
    Reset();
    tagio::ReadFile file(path);
    std::string h;
    if (!file.isOpen() || !file.readExact(0, 40, h)) return false;
    const std::uint32_t fmtSize = le32(h, 16);

    // The chunks after the format chunk: a "fact" chunk gives the sample
    // count, the "data" chunk's header ends the header. Chunks such as LIST
    // may come between them.
    std::int32_t sampleCount = 0;
    std::uint64_t headerEnd = 0;
    // The format chunk's body starts at 20, and chunks of odd size are followed by a pad byte:
    // size 16 leads to 36, size 17 to 38.
    std::uint64_t pos = 20 + std::uint64_t(fmtSize) + (fmtSize & 1);
    std::string chunk;
    // At most 64 chunks are visited, which bounds the walk through a damaged file.
    for (int guard = 0; guard < 64 && pos + 8 <= file.size(); ++guard) {
        if (!file.readExact(pos, 8, chunk)) return false;
        const std::uint32_t size = le32(chunk, 4);
        if (chunk.compare(0, 4, "data") == 0) {
            headerEnd = pos + 8;
            break;
        }
        if (chunk.compare(0, 4, "fact") == 0 && size >= 4) {
            std::string count;
            if (!file.readExact(pos + 8, 4, count)) return false;
            sampleCount = std::int32_t(le32(count, 0));
        }
        pos += 8 + std::uint64_t(size) + (size & 1);
    }

    const std::uint16_t channels = le16(h, 22);
    if (h.compare(0, 4, "RIFF") != 0 || h.compare(8, 4, "WAVE") != 0 ||
        h.compare(12, 4, "fmt ") != 0 || channels < 1 || channels > 2)
        return true;
    Valid = true;
    FormatId = le16(h, 20);
    Channels = std::uint8_t(channels);
    SampleRate = le32(h, 24);
    BytesPerSecond = le32(h, 28);
    BlockAlign = le16(h, 32);
    BitsPerSample = std::uint8_t(le16(h, 34));
    SampleCount = sampleCount;
    FileSize = std::uint32_t(std::uint64_t(le32(h, 4)) + 8);
    // Without a data chunk the header is taken as what a fact chunk would make it.
    const std::uint64_t header = headerEnd != 0 ? headerEnd : std::uint64_t(fmtSize) + 40;
    // Without a data chunk, 40 covers the 20 bytes before the format body, a 12-byte fact chunk
    // and the 8-byte data header, so format size 16 gives 56. The result is capped to fit the
    // 16-bit field.
    HeaderSize = std::uint16_t(
        std::min<std::uint64_t>({header, std::uint64_t(FileSize), std::uint64_t(0xFFFF)}));
    return true;
}

std::string WavFile::FormatName() const {
    switch (FormatId) {
    case 1:
        return "Windows PCM";
    case 2:
        return "Microsoft ADPCM";
    case 6:
        return "A-LAW";
    case 7:
        return "MU-LAW";
    case 17:
        return "DVI/IMA ADPCM";
    case 85:
        return "MPEG Layer III";
    default:
        return "";
    }
}

std::string WavFile::ChannelModeName() const {
    switch (Channels) {
    case 0:
        return "Unknown";
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    default:
        return "";
    }
}

double WavFile::Duration() const {
    if (!Valid) return 0.0;
    // With no sample count, the time comes from the byte rate: 1764044 bytes less a 44-byte
    // header, at 176400 bytes per second, is 10 seconds.
    if (SampleCount == 0 && BytesPerSecond > 0)
        return FileSize > HeaderSize ? double(FileSize - HeaderSize) / BytesPerSecond : 0.0;
    if (SampleCount > 0 && SampleRate > 0) return double(SampleCount) / SampleRate;
    return 0.0;
}

} // namespace velmora
