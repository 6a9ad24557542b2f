#pragma once
// The file converter: one playable file decoded through the engine's decoder
// chain (a decoding channel of its own, apart from what plays) into a WAV
// file written by our WAV writer, or into MP3 or Ogg Vorbis through lame or
// oggenc fed WAV on a pipe.
//
// The output is written under a temporary name beside the destination and
// renamed when complete (the WAV writer's Replace mode; EncodedFileWriter
// for MP3 and Ogg, which also checks the encoder's exit status and that its
// file is whole): a cancelled, failed, full or interrupted conversion leaves
// no half-written file, and an existing destination stays as it was.
//
// Threads: convertFile() blocks until the end and is meant for a worker
// thread; `progress` is called on that thread, `cancel` may be set from any
// thread and ends the conversion after the block being read.

#include "audio/DecoderChain.h"
#include "audio/Engine.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace velmora::options {

enum class OutputKind { Wav, Mp3, Ogg };

struct ConvertRequest {
    std::filesystem::path source;
    std::filesystem::path destination; // after outputName()
    OutputKind kind = OutputKind::Wav;
    int bits = 16; // 8, 16, 24 or 32: the WAV's sample width, and what the encoders are fed
    // Module flags and the module/MIDI rate of the player's settings; the
    // samples are read as floats for every width but 16, so each is exact.
    audio::ChainOptions chain{};
};

enum class ConvertStage { Opening, Converting, Closing };

struct ConvertProgress {
    ConvertStage stage = ConvertStage::Opening;
    int percent = 0;    // of the source's length; -1 when it reports none
    double seconds = 0; // of the source converted so far
};

enum class ConvertOutcome {
    Done,
    Cancelled,    // nothing is left under the destination's name
    SameAsSource, // the destination is the source file: refused
    BadRequest,   // no source, no destination or an unknown width
    CannotDecode, // no decoder opens the source
    CannotEncode, // the encoder could not be started (lame or oggenc missing)
    WriteFailed,  // the output could not be written or finished
};

struct ConvertResult {
    ConvertOutcome outcome = ConvertOutcome::BadRequest;
    std::string detail; // what failed, for the log
    double seconds = 0; // of the source converted
};

// The destination of a name chosen in the save dialog: its file name with
// every space turned into "_", in the chosen folder.
std::filesystem::path outputName(const std::filesystem::path& chosen);
// The output kind of a destination's extension (".wav", ".mp3", ".ogg"
// in any letter case); WAV for anything else.
OutputKind outputKindFor(const std::filesystem::path& destination);

// The percentage of a byte position in a length, rounded, at most 100; -1
// when the source reports no length (or a length of 0).
int progressPercent(std::uint64_t position, std::uint64_t length);

ConvertResult convertFile(audio::Engine& engine, const ConvertRequest& request,
                          const std::function<void(const ConvertProgress&)>& progress,
                          const std::atomic<bool>& cancel);

} // namespace velmora::options
