#pragma once
// Opening functions of the narrow decoders. Each opens only its own formats
// and returns null with an error code (ErrorCode) otherwise:
// ErrorCode::FileOpen when the file cannot be read, ErrorCode::FileForm when it is not
// this decoder's format, ErrorCode::Codec when the format is right but its codec is
// not, ErrorCode::Format for a channel layout or rate that cannot be used.

#include "audio/DecoderKind.h"
#include "audio/Source.h"

#include <memory>
#include <string>
#include <vector>

namespace audio {

// FFmpeg-backed steps: Core, Wma, Wv, Spx, Flac, Ape, Aac, Alac, Ac3, Tta.
std::unique_ptr<Source> openFfmpeg(DecoderKind kind, const std::string& path, ErrorCode& error);

// Tracker modules through libopenmpt. flags: ChannelFlags::Music*; rate: mixing rate.
std::unique_ptr<Source> openModule(const std::string& path, ChannelFlags flags, std::uint32_t rate,
                                   ErrorCode& error);

// Musepack SV7 and SV8 through libmpcdec.
std::unique_ptr<Source> openMpc(const std::string& path, ErrorCode& error);

// Standard MIDI files rendered by FluidSynth with the given SoundFonts.
class MidiSource : public Source {
public:
    // Replaces the SoundFonts (later fonts take priority). Returns false when
    // none of them could be loaded.
    virtual bool setFonts(const std::vector<std::string>& paths) = 0;
};
std::unique_ptr<MidiSource> openMidi(const std::string& path, std::uint32_t rate,
                                     const std::vector<std::string>& fonts, ErrorCode& error);

// Audio CD tracks: a path whose name holds the track number ("Track02.cda")
// on the given device (a drive or a cue/bin/toc image); "" = no drive.
std::unique_ptr<Source> openCd(const std::string& path, const std::string& device,
                               ErrorCode& error);

} // namespace audio
