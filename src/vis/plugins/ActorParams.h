#pragma once
// The settings of a visualisation actor as its plug-in declares them (a
// libvisual actor's parameters with the hints of its own settings panel:
// ranges, named choices, check boxes), the editor each one gets in the
// Config dialog, and the file that keeps the values a user chose, one
// section per actor.
//
// Values travel as text in the form the settings file stores: an integer in
// decimal, a float or double with as many digits as it needs, a colour as
// "#rrggbb", a string as it is. normalise() is the one check every value
// passes before it reaches an actor: a value of the wrong form is refused,
// a number outside the actor's range is clamped into it, and a choice not
// among the actor's choices is refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::vis::plugins {

struct ActorParam {
    enum class Type { Integer, Float, Double, String, Colour };
    struct Choice {
        std::string label; // what the list shows ("Zoom ripple")
        std::string value; // the value it stands for, as text
    };

    std::string name; // the actor's name for it: the key it is kept under
    Type type = Type::Integer;
    std::string label; // what the dialog shows beside the editor (the name when the actor has none)
    std::string hint;  // the actor's tooltip, may be empty
    // Hints of the actor's panel: a range for numbers (with the step and the
    // decimals it shows), a check box for an integer 0/1, named choices.
    bool ranged = false;
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    int decimals = 0;
    bool check = false;
    std::vector<Choice> choices;
    std::string value; // the current value, as text
};

// The editor the Config dialog gives a parameter.
enum class ParamEditor {
    Check,  // an integer shown as a check box (0 off, 1 on)
    Choice, // a list of the actor's named choices
    Number, // an integer spin box
    Real,   // a float or double spin box
    Text,   // a line of text
    Colour, // a colour swatch that opens a colour chooser
};
ParamEditor editorFor(const ActorParam& param);

// One stored or requested value: a parameter's name and its value as text.
struct ParamSetting {
    std::string name;
    std::string value;
    bool operator==(const ParamSetting&) const = default;
};
using ParamSettings = std::vector<ParamSetting>;

// The value `text` as `param` takes it (see above), or nothing when it is
// not a value of the parameter's type.
std::optional<std::string> normalise(const ActorParam& param, std::string_view text);

// The text forms of typed values, and back (nothing for a wrong form).
std::string integerText(std::int32_t value);
std::string realText(double value, ActorParam::Type type);
// rgb is 0xRRGGBB.
std::string colourText(std::uint32_t rgb);
std::optional<std::int32_t> integerOf(std::string_view text);
std::optional<double> realOf(std::string_view text);
std::optional<std::uint32_t> colourOf(std::string_view text);

// Every parameter's current value, in the parameters' order.
ParamSettings settingsOf(const std::vector<ActorParam>& params);
// Puts the settings into the parameters they name, each normalised; names
// the actor does not have and values it refuses are left out.
void applySettings(std::vector<ActorParam>& params, const ParamSettings& settings);

// The settings file (VisPlugins/libvisual.ini): a section per actor, named
// by the actor's registry name, a key per parameter. A missing file or
// section gives none; saving replaces the file atomically and keeps the
// other actors' sections and any line it does not know.
ParamSettings loadActorSettings(const std::filesystem::path& file, std::string_view actor);
bool saveActorSettings(const std::filesystem::path& file, std::string_view actor,
                       const ParamSettings& settings, std::string* error);

} // namespace velmora::vis::plugins
