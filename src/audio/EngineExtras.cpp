// MIDI SoundFonts, the CD drive's door and the recording inputs.

#include "audio/Channel.h"
#include "audio/Engine.h"
#include "audio/decoders/CdDrive.h"
#include "audio/decoders/Decoders.h"
#include "audio/output/SdlOutput.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace audio {
namespace {

// A SoundFont 2 file starts with "RIFF", a size and "sfbk".
bool looksLikeSoundFont(const std::string& path) {
    // A path that cannot be opened and a file shorter than the 12 header bytes both fail the read,
    // so neither counts as a SoundFont.
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

} // namespace

// Checks only the header and remembers the path; the sound data is not loaded here. Returns 0 with
// the error code set when the file does not qualify.
Handle Engine::midiFontInit(const std::string& path, std::uint32_t /*flags*/) {
    if (!looksLikeSoundFont(path)) {
        // The check gives the same answer for a missing file and a wrong one, so a second open
        // tells them apart for the error code.
        std::ifstream probe(path, std::ios::binary);
        return fail(probe ? ErrorCode::FileForm : ErrorCode::FileOpen), 0;
    }
    std::lock_guard lock(tableMutex_);
    const Handle handle = newHandle();
    fonts_.emplace(handle, Font{path});
    error_.store(ErrorCode::Ok);
    return handle;
}

// Forgets the handle and its path. Path lists that midiStreamSetFonts has already passed to a
// source are copies and stay as they are.
bool Engine::midiFontFree(Handle font) {
    std::lock_guard lock(tableMutex_);
    if (fonts_.erase(font) == 0) {
        error_.store(ErrorCode::BadHandle);
        return false;
    }
    error_.store(ErrorCode::Ok);
    return true;
}

// Turns font handles into paths before changing anything, so a single unknown handle fails the
// call and leaves the earlier fonts in place. Handle 0 means the default set instead of a channel.
bool Engine::midiStreamSetFonts(Handle handle, const std::vector<MidiFont>& fonts) {
    std::vector<std::string> paths;
    {
        // This lock ends with the block, so the font table is not held while the code below waits
        // for a channel's mutex.
        std::lock_guard lock(tableMutex_);
        for (const MidiFont& f : fonts) {
            auto at = fonts_.find(f.font);
            if (at == fonts_.end()) {
                error_.store(ErrorCode::BadHandle);
                return false;
            }
            paths.push_back(at->second.path);
        }
        if (handle == 0) {
            // The default set keeps the handles, not the paths looked up above.
            defaultFonts_ = fonts;
            error_.store(ErrorCode::Ok);
            return true;
        }
    }
    std::shared_ptr<Channel> channel = find(handle);
    if (!channel) return false;
    // A tempo stream passes the call to its source.
    std::shared_ptr<Channel> target = channel->sourceChannel ? channel->sourceChannel : channel;
    std::lock_guard lock(target->mutex);
    auto* midi = dynamic_cast<MidiSource*>(target->source.get());
    if (!midi) return fail(ErrorCode::IllType);
    // A false result counts as an error only when fonts were asked for; clearing the list with an
    // empty one succeeds either way.
    if (!midi->setFonts(paths) && !paths.empty()) return fail(ErrorCode::FileForm);
    ok();
    return true;
}

// A configured device takes precedence. The default drive is looked up only after the table lock
// is released.
std::string Engine::cdDevice() const {
    {
        std::lock_guard lock(tableMutex_);
        if (!cdDevice_.empty()) return cdDevice_;
    }
    return defaultCdDrive();
}

// False can mean a closed tray or a failure; the error code tells them apart, being Ok when the
// tray was really queried.
bool Engine::cdDoorIsOpen(int drive) {
    if (drive != 0) return fail(ErrorCode::Device);
    const std::string device = cdDevice();
    if (device.empty()) return fail(ErrorCode::Device);
    ok();
    return cdTrayIsOpen(device);
}

// Action 1 opens the tray and 0 closes it. The drive is checked before the action, so a bad drive
// is reported first when both are wrong.
bool Engine::cdDoor(int drive, int action) {
    if (drive != 0) return fail(ErrorCode::Device);
    const std::string device = cdDevice();
    if (device.empty()) return fail(ErrorCode::Device);
    if (action != 0 && action != 1) return fail(ErrorCode::IllParam);
    if (!(action == 1 ? cdOpenTray(device) : cdCloseTray(device))) return fail(ErrorCode::NotAvail);
    ok();
    return true;
}

// Devices count from 1 here but from 0 in the other input calls; 0 or a negative number picks the
// first. With three inputs, device 3 selects index 2 and device 4 fails.
bool Engine::recordInit(int device) {
    std::lock_guard setup(setupMutex_);
    if (recordSubsystem_) return fail(ErrorCode::Already);
    auto subsystem = std::make_unique<SdlAudioSubsystem>();
    if (!subsystem->ok()) return fail(ErrorCode::Driver);
    std::vector<std::string> names = subsystem->deviceNames(true);
    if (names.empty()) return fail(ErrorCode::Device);
    if (device > 0 && std::size_t(device) > names.size()) return fail(ErrorCode::Device);
    // Members change only after every check has passed, so a failed call leaves recording
    // uninitialised and can be repeated.
    recordSubsystem_ = std::move(subsystem);
    inputs_ = std::move(names);
    inputVolumes_.assign(inputs_.size(), 1.0f);
    selectedInput_ = device > 0 ? device - 1 : 0;
    ok();
    return true;
}

bool Engine::recordFree() {
    std::lock_guard setup(setupMutex_);
    if (!recordSubsystem_) return fail(ErrorCode::Init);
    // Recordings leave the table under its lock but are released after it is dropped; these
    // references keep them alive in between.
    std::vector<std::shared_ptr<Channel>> recordings;
    {
        std::lock_guard lock(tableMutex_);
        for (auto it = channels_.begin(); it != channels_.end();) {
            if (it->second->recorder) {
                recordings.push_back(it->second);
                forgetEffects(it->second.get(), nullptr);
                it = channels_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& channel : recordings)
        release(channel);
    // The subsystem goes last, once the recordings made through it have been released.
    recordSubsystem_.reset();
    inputs_.clear();
    inputVolumes_.clear();
    ok();
    return true;
}

std::optional<std::string> Engine::recordGetInputName(int input) {
    std::lock_guard setup(setupMutex_);
    if (!recordSubsystem_) return fail(ErrorCode::Init), std::nullopt;
    if (input < 0 || std::size_t(input) >= inputs_.size())
        return fail(ErrorCode::IllParam), std::nullopt;
    ok();
    return inputs_[std::size_t(input)];
}

// Packs the volume in percent into the low bits and the Off flag above them. An unselected input
// at volume 0.5 gives 0x10000 | 50, which is 0x10032.
std::uint32_t Engine::recordGetInput(int input, float* volume) {
    std::lock_guard setup(setupMutex_);
    if (!recordSubsystem_) return fail(ErrorCode::Init), kBadData;
    if (input < 0 || std::size_t(input) >= inputs_.size())
        return fail(ErrorCode::IllParam), kBadData;
    const float v = inputVolumes_[std::size_t(input)];
    if (volume) *volume = v;
    ok();
    const std::uint32_t flags = input == selectedInput_ ? 0u : bits(InputFlags::Off);
    return flags | std::uint32_t(std::lrintf(v * 100.0f));
}

// A negative volume leaves the stored one alone, so a caller can switch an input without touching
// its level. Switching off the selected input leaves none selected (-1), and every input then
// reads as Off.
bool Engine::recordSetInput(int input, InputFlags flags, float volume) {
    std::lock_guard setup(setupMutex_);
    if (!recordSubsystem_) return fail(ErrorCode::Init);
    if (input < 0 || std::size_t(input) >= inputs_.size()) return fail(ErrorCode::IllParam);
    if (volume >= 0.0f) {
        inputVolumes_[std::size_t(input)] = std::min(volume, 1.0f);
        // Recordings of this input follow its volume at once.
        std::lock_guard lock(tableMutex_);
        for (auto& [handle, channel] : channels_)
            if (channel->recorder && channel->recordInput == input)
                channel->recordGain.store(inputVolumes_[std::size_t(input)]);
    }
    // Capture sources are exclusive: switching one on switches the others off.
    if (any(flags & InputFlags::On))
        selectedInput_ = input;
    else if (any(flags & InputFlags::Off) && selectedInput_ == input)
        selectedInput_ = -1;
    ok();
    return true;
}

} // namespace audio
