/*
 * Adapts one plug-in of a Host to the effect-chain interface, keeping only a host reference and a
 * handle, so the plug-in is looked up again on every call.
 */
#include "audio/ladspa/LadspaEffect.h"

namespace audio::ladspa {

namespace {

class ChannelDsp final : public effects::Effect {
public:
    ChannelDsp(Host& host, std::uint32_t plugin) : host_(host), plugin_(plugin) {}
    effects::EffectType type() const override { return effects::EffectType::LadspaPlugin; }
    void process(float* samples, std::size_t frames, std::uint32_t channels,
                 std::uint32_t rate) override {
        // The result is dropped on purpose of the chain's contract: false means the samples were
        // left as they came.
        host_.process(plugin_, samples, frames, channels, rate);
    }
    void reset() override {}
    // Its settings are the plug-in's control ports (Host::setControl).
    bool setParameters(const effects::Parameters&) override { return false; }
    bool getParameters(effects::Parameters&) const override { return false; }

private:
    Host& host_;
    std::uint32_t plugin_;
};

} // namespace

std::unique_ptr<effects::Effect> makeChannelDsp(Host& host, std::uint32_t plugin) {
    return std::make_unique<ChannelDsp>(host, plugin);
}

} // namespace audio::ladspa
