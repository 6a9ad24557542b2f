#pragma once
// A libvisual actor's parameters: read from its plug-in's parameter
// container with the hints of the settings panel the plug-in describes
// (labels, ranges, named choices, check boxes), and set from text values.
// Used by LibvisualHost only. Every call here is made under the host's
// libvisual lock, on the thread that owns the actor.

#include "vis/plugins/ActorParams.h"

#include <optional>
#include <string>
#include <vector>

// libvisual names its integer types by macros (uint32_t is u_int32_t).
#include <libvisual/libvisual.h>

namespace velmora::vis::plugins::libvisual {

// The parameters of a realized actor with their current values, in the
// container's order. Palette and object parameters have no editor and are
// left out.
std::vector<ActorParam> describeActor(VisActor* actor);

// Sets each setting the actor has, each value normalised against its
// description first (a value it refuses is left out). The actor sees the
// changes at its next run, as libvisual queues them as events for it.
void applyToActor(VisActor* actor, const std::vector<ActorParam>& description,
                  const ParamSettings& settings);

// The descriptions of actors that ran in this process, by registry name:
// a running actor's description is read by its own render thread, so the
// Config dialog never has to make a second instance of it.
void rememberDescription(const std::string& actor, std::vector<ActorParam> description);
std::optional<std::vector<ActorParam>> rememberedDescription(const std::string& actor);

} // namespace velmora::vis::plugins::libvisual
