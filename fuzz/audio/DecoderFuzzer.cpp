// Feeds each decoder of the chain a file made of the input and decodes a
// little of whatever opens. The first byte picks the chain step, so every
// step's open path gets its share. Seeds: corpus/fuzz_audio_decoder/, a
// short file of each format behind its step's byte (make-seeds.py).

#include "audio/DecoderKind.h"
#include "audio/Engine.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static audio::Engine* engine = [] {
        auto* e = new audio::Engine;
        e->init(0, 44100);
        return e;
    }();
    const audio::DecoderKind kind = audio::kDecoderChain[data[0] % audio::kDecoderChain.size()];
    char path[] = "/tmp/velmora-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    const ssize_t written = write(fd, data + 1, size - 1);
    close(fd);
    if (written == ssize_t(size - 1)) {
        const audio::Handle h =
            kind == audio::DecoderKind::Module
                ? engine->musicLoad(
                      path, 0, 0,
                      audio::ChannelFlags::StreamDecode | audio::ChannelFlags::MusicPrescan, 0)
                : engine->createWith(kind, path, 0, 0, audio::ChannelFlags::StreamDecode);
        if (h) {
            std::vector<char> buffer(16384);
            for (int i = 0; i < 64; ++i)
                if (engine->channelGetData(h, buffer.data(), std::uint32_t(buffer.size())) ==
                    audio::kBadData)
                    break;
            engine->channelSetPosition(h, 4);
            engine->channelGetData(h, buffer.data(), 4096);
            engine->streamFree(h);
            engine->musicFree(h);
        }
    }
    std::remove(path);
    return 0;
}
