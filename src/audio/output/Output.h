#pragma once
// Where the engine's mix goes: a sound device (SdlOutput, the default) or an
// output of the caller's (NullOutput, which tests pull by hand).
//
// Contract (the same one SDL's device callback keeps):
//   - open() is called once by Engine::init/initWithOutput on the caller's
//     thread, under the engine's set-up lock. From then until close() the
//     output calls mixer.mix() for each block it needs, from one thread at a
//     time (its device thread, or whoever pulls), never while holding a lock
//     an engine thread may wait for. It must tell the mixer how many frames it
//     holds ahead of what is heard (Mixer::setDeviceLatency) and that it runs
//     (Mixer::setRunning(true)) before the first block.
//   - close() is called by Engine::free; when it returns, mix() is no longer
//     running and will not be called again, and setRunning(false) was called.
//   - setActive() says whether any channel is playing. An output may stop
//     asking for blocks while inactive (a paused device costs no CPU); it
//     must ask again as soon as it is made active, and returns false when it
//     cannot (then nothing will be heard). Called from the update thread and
//     from callers' threads; the engine serialises the calls.
//   - suspend() says that nothing has played for a while (the output is
//     inactive): an output may let its device go; setActive(true) takes it
//     again. Same threads as setActive().
//   - setRefill() hands over a function that fills every playing channel's
//     buffer at once. Outputs that run in real time ignore it (the engine's
//     update thread keeps the buffers full); an untimed output calls it before
//     each block so that nothing stalls however fast it pulls.

#include <cstdint>
#include <functional>
#include <string>

namespace audio {

class Mixer;

class Output {
public:
    virtual ~Output() = default;

    virtual bool open(Mixer& mixer, std::uint32_t rate, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool setActive(bool active) {
        (void)active;
        return true;
    }
    virtual void suspend() {}
    virtual void setRefill(std::function<void()> refill) { (void)refill; }
};

} // namespace audio
