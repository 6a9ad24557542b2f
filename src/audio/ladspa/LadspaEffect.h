#pragma once
// A started plug-in as one entry of a channel's effect chain: what the
// engine adds for ChannelSetDSP. It runs the plug-in through its host on the
// update thread; once the plug-in is freed the sound passes unchanged.

#include "audio/effects/Effect.h"
#include "audio/ladspa/LadspaHost.h"

#include <cstdint>
#include <memory>

namespace audio::ladspa {

// The chain entry's type (not one of the effect types a caller can add).
inline constexpr std::uint32_t FX_LADSPA_DSP = 0x7F000001u;

// `host` must outlive the chain entry (the program keeps one host from start
// to exit).
std::unique_ptr<effects::Effect> makeChannelDsp(Host& host, std::uint32_t plugin);

} // namespace audio::ladspa
