#pragma once
// Shoutcast/Icecast ("ICY") metadata: the blocks a server interleaves with
// the sound every icy-metaint bytes, and the fields inside them. Everything
// here is a pure function of its input: it is fed straight from the network.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace audio::net {

// The fields of one metadata block, `Key='value';` each, in order. A value
// ends at the first "';" that is followed by the end of the block or by the
// next "Key=" (so quotes and ";" inside a title survive); padding zeros at
// the end are dropped. Text that does not fit the pattern ends the parse.
std::vector<std::pair<std::string, std::string>> parseIcyMetadata(std::string_view block);

// StreamTitle as the radio tab shows it: the text after the opening quote
// that follows "StreamTitle=", up to the first "';" (so a title with its own
// ";", such as "AC;DC - Song", stays whole, and a further field is left
// out), or up to the last quote when no "';" follows. nullopt when there is
// no "StreamTitle="; empty when nothing is left between the two.
std::optional<std::string> streamTitleOf(std::string_view meta);

// Splits a byte stream with inline metadata into sound and metadata blocks:
// after every `metaint` sound bytes comes one length byte (x 16) and that
// many bytes of metadata. Feed it the stream in any pieces.
class IcyDemuxer {
public:
    using SoundSink = std::function<void(const char* data, std::size_t size)>;
    using MetaSink = std::function<void(std::string_view block)>;

    IcyDemuxer(std::size_t metaint, SoundSink sound, MetaSink meta)
        : metaint_(metaint), sound_(std::move(sound)), meta_(std::move(meta)), left_(metaint) {}

    void feed(const char* data, std::size_t size);

private:
    enum class State { Sound, Length, Meta };
    std::size_t metaint_;
    SoundSink sound_;
    MetaSink meta_;
    State state_ = State::Sound;
    std::size_t left_;
    std::string block_;
};

} // namespace audio::net
