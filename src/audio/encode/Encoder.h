#pragma once
// What an encoder on a channel offers the engine: data in, an "active"
// state, stop. The engine writes the channel's data as it produces it (the
// capture thread for a recording, the reading caller for a decoding
// channel) under the channel's mutex; write() may block while a child
// encoder catches up, so it is never called from the device thread.

#include "audio/encode/WaveFormat.h"

#include <cstddef>
#include <string>

namespace audio::encode {

class Encoder {
public:
    virtual ~Encoder() = default;
    // Converts and writes `bytes` bytes of the channel's data. False when the
    // encoder has ended (the child quit, the disk is full); it stays inactive.
    virtual bool write(const void* data, std::size_t bytes) = 0;
    virtual bool isActive() const = 0;
    // Finishes the output (WAV sizes fixed, child's input closed and waited
    // for). Safe to call twice.
    virtual void stop() = 0;
    // The format written.
    virtual const WaveFormat& format() const = 0;
    // Why the output is not whole, in words without the file's name ("No
    // space left on device", "lame ended with exit status 1"): empty while
    // all goes well and, after stop(), when the output was finished
    // completely.
    virtual std::string failure() const = 0;
};

} // namespace audio::encode
