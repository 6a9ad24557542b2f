#pragma once
// A started plug-in as one entry of a channel's effect chain: what the
// engine adds for ChannelSetDSP. It runs the plug-in through its host on the
// update thread; once the plug-in is freed the sound passes unchanged.

#include "audio/effects/Effect.h"
#include "audio/ladspa/LadspaHost.h"

#include <cstdint>
#include <memory>

namespace audio::ladspa {

// `host` must outlive the chain entry (the program keeps one host from start
// to exit).
std::unique_ptr<effects::Effect> makeChannelDsp(Host& host, std::uint32_t plugin);

} // namespace audio::ladspa
