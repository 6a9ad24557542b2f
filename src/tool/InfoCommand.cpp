// velmora-tool info FILE: which step of the decoder chain opens the file (or
// the system's player as the last resort), its rate, channels, length in
// bytes and seconds, and a module's texts.

#include "audio/DecoderChain.h"
#include "audio/Engine.h"
#include "audio/lastresort/LastResortPlayer.h"
#include "common/AtomicFile.h"
#include "tool/Commands.h"
#include "tool/Json.h"

#include <cstdio>
#include <filesystem>

namespace velmora::tool {
namespace {

// Collects the texts from base onward into one JSON array. An empty text keeps its place, a
// missing one ends the list, and the cap stops the loop at 256 even if the engine keeps answering.
std::string texts(audio::Engine& engine, audio::Handle h, audio::TagType base) {
    std::vector<std::string> items;
    for (std::uint32_t n = 0; n < 256; ++n) {
        auto text = engine.channelGetTags(h, base + n);
        if (!text) break;
        items.push_back(jsonString(*text));
    }
    return jsonArray(items);
}

// Returns 0 even when nothing can open the file: decoder, rate, channels, bytes and seconds are
// then written as null, so a consumer finds these keys in each successful run.
int infoCommand(const Args& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: velmora-tool info FILE\n");
        return 2;
    }
    const std::string& path = args[0];
    std::error_code ec;
    // The error_code form gives false for a path that does not exist instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "velmora-tool info: %s is not a file\n", path.c_str());
        return 1;
    }
    if (std::string error; !checkReadable(path, &error)) {
        std::fprintf(stderr, "velmora-tool info: %s\n", error.c_str());
        return 1;
    }
    audio::Engine engine;
    if (!engine.init(0, 44100)) {
        std::fprintf(stderr, "velmora-tool info: the audio engine did not start\n");
        return 1;
    }
    JsonObject out;
    out.add("file", path);
    const audio::ChainResult r = audio::openWithChain(engine, path, {});
    if (r.handle != 0) {
        audio::ChannelInfo info;
        engine.channelGetInfo(r.handle, info);
        out.add("decoder", audio::decoderName(r.kind));
        out.add("rate", std::int64_t(info.freq));
        out.add("channels", std::int64_t(info.chans));
        const std::uint64_t bytes = engine.channelGetLength(r.handle);
        // The marker for an unknown length has to be caught before the conversion below, or it
        // would be printed as a byte count.
        if (bytes == audio::kBadPosition) {
            out.addNull("bytes").addNull("seconds");
        } else {
            out.add("bytes", std::int64_t(bytes));
            out.add("seconds", engine.channelBytes2Seconds(r.handle, bytes));
        }
        if (r.kind == audio::DecoderKind::Module) {
            JsonObject module;
            module.add("name",
                       engine.channelGetTags(r.handle, audio::TagType::MusicName).value_or(""));
            module.add("message",
                       engine.channelGetTags(r.handle, audio::TagType::MusicMessage).value_or(""));
            // addRaw is needed because texts returns finished JSON; add would quote the whole
            // array as one string.
            module.addRaw("instruments", texts(engine, r.handle, audio::TagType::MusicInstrument));
            module.addRaw("samples", texts(engine, r.handle, audio::TagType::MusicSample));
            out.add("module", module);
        }
    } else {
        // Reached only when no step of the chain opened the file. fakesink is the GStreamer sink
        // that discards its data, so the file is run through without sound.
        audio::LastResortPlayer player("fakesink");
        if (player.renderFile(path)) {
            out.add("decoder", "system");
            out.addNull("rate").addNull("channels").addNull("bytes");
            // The duration is asked for after the file has been rendered; 3500 ms is written as
            // 3.5.
            out.add("seconds", double(player.durationMs()) / 1000.0);
        } else {
            out.addNull("decoder")
                .addNull("rate")
                .addNull("channels")
                .addNull("bytes")
                .addNull("seconds");
        }
    }
    std::printf("%s\n", out.str().c_str());
    return 0;
}

} // namespace

// Defines a static object whose constructor registers the command at program start, so no central
// list has to name infoCommand.
VELMORA_TOOL_COMMAND(info,
                     "info FILE                      decoder, rate, channels, length, module texts",
                     infoCommand);

} // namespace velmora::tool
