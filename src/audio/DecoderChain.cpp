/*
 * Tries the decoders in kDecoderChain order and returns the first nonzero handle with the kind
 * that gave it, so the table's order decides who gets a file several decoders accept.
 */
#include "audio/DecoderChain.h"

namespace audio {

ChainResult openWithChain(Engine& engine, const std::string& path, const ChainOptions& options) {
    const ChannelFlags flags = ChannelFlags::StreamDecode | options.sampleFlags;
    for (DecoderKind kind : kDecoderChain) {
        Handle h = 0;
        switch (kind) {
        case DecoderKind::Module:
            h = engine.musicLoad(path, 0, 0,
                                 flags | options.moduleFlags | ChannelFlags::MusicPrescan,
                                 options.outputFreq);
            break;
        case DecoderKind::Wma:
            // Leaves out `flags`: StreamDecode is set here only when wmaFlags carries it.
            h = engine.createWith(kind, path, 0, 0, options.wmaFlags | options.sampleFlags);
            break;
        case DecoderKind::Cd:
            // Continues the for loop, moving on to the next decoder.
            if (options.skipCdWhenDoorOpen && engine.cdDoorIsOpen(0)) continue;
            h = engine.cdStreamCreateFile(path, flags);
            break;
        default:
            h = engine.createWith(kind, path, 0, 0, flags, options.outputFreq);
            break;
        }
        if (h != 0) return {h, kind};
    }
    return {};
}

} // namespace audio
