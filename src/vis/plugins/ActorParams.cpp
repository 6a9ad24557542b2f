/*
 * Converts actor parameters between typed values and text, and moves them between a parameter list
 * and a settings file with one section per actor. Loaded values are raw text: loadActorSettings
 * does not judge them, and applySettings passes each one through normalise before it lands in a
 * parameter. The way back is settingsOf followed by saveActorSettings. Without choices, normalise
 * parses numbers and colours with the parsing functions and writes them again with the formatting
 * ones, so equal values end up with the same text. The functions share no state.
 */
#include "vis/plugins/ActorParams.h"

#include "common/ProfileFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace velmora::vis::plugins {

namespace {

using Type = ActorParam::Type;

bool isReal(Type type) {
    return type == Type::Float || type == Type::Double;
}

// A name the settings file can hold as a key: one line, no "=", and not
// read back as a section or a comment.
bool storableName(std::string_view name) {
    if (name.empty() || name.front() == '[' || name.front() == ';') return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    return name.find_first_of("=\r\n") == std::string_view::npos;
}

} // namespace

// An integer becomes a check box only when it has choices as well as the check flag. Choices on a
// string or colour do not change its editor.
ParamEditor editorFor(const ActorParam& param) {
    switch (param.type) {
    case Type::String:
        return ParamEditor::Text;
    case Type::Colour:
        return ParamEditor::Colour;
    case Type::Integer:
        if (!param.choices.empty()) return param.check ? ParamEditor::Check : ParamEditor::Choice;
        return ParamEditor::Number;
    case Type::Float:
    case Type::Double:
        return param.choices.empty() ? ParamEditor::Real : ParamEditor::Choice;
    }
    // Each enumerator returns above, so this is reached only when type holds a number outside the
    // enum.
    return ParamEditor::Text;
}

std::string integerText(std::int32_t value) {
    return std::to_string(value);
}

std::string realText(double value, Type type) {
    // The shortest text that reads back as the same value of its type.
    char text[40];
    // Nine digits always identify a float, so the loop ends with a matching text. 0.1f widened to
    // double is 0.10000000149..., but "0.1" already reads back as the same float, so the first
    // pass with 6 digits is kept.
    if (type == Type::Float) {
        for (int digits = 6; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (std::strtof(text, nullptr) == float(value)) break;
        }
    } else {
        // Seventeen digits always identify a double. 0.1 stops at 15 digits as "0.1", while 0.1 +
        // 0.2 needs all 17 and gives "0.30000000000000004".
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (std::strtod(text, nullptr) == value) break;
        }
    }
    return text;
}

std::string colourText(std::uint32_t rgb) {
    char text[8];
    // The mask keeps the number to six digits, so the "#", the digits and the closing zero fill
    // the 8 bytes exactly: 0xFF102030 gives "#102030".
    std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xFFFFFFu));
    return text;
}

std::optional<std::int32_t> integerOf(std::string_view text) {
    std::int32_t value = 0;
    if (!parseProfileInteger(text, value)) return std::nullopt;
    return value;
}

std::optional<double> realOf(std::string_view text) {
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // strtod skips leading blanks by itself, so they have to be refused before it runs.
    if (copy.empty() || copy.find_first_of(" \t") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success, so an old ERANGE would refuse
    // a good number.
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // The end check refuses trailing text such as "1.5x", and isfinite refuses "inf" and "nan",
    // which strtod accepts.
    if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> colourOf(std::string_view text) {
    if (text.size() != 7 || text.front() != '#') return std::nullopt;
    std::uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
    // The end check catches a bad digit further on: "#12g456" parses as 0x12 and stops at the "g".
    // Six hex digits cannot overflow 32 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return rgb;
}

// Choices take precedence over the type's own rules, so the range is not applied to them. The
// result is the choice's own spelling, which lets callers compare it with the list as text.
std::optional<std::string> normalise(const ActorParam& param, std::string_view text) {
    if (!param.choices.empty()) {
        // One of the actor's choices, compared as values of the type.
        for (const ActorParam::Choice& choice : param.choices) {
            // A string or colour can match only here, letter case included.
            if (choice.value == text) return choice.value;
            if (param.type == Type::Integer) {
                const auto a = integerOf(text), b = integerOf(choice.value);
                if (a && b && *a == *b) return choice.value;
            } else if (isReal(param.type)) {
                // With a choice "0.5", the text "0.50" is accepted and comes back as "0.5".
                const auto a = realOf(text), b = realOf(choice.value);
                if (a && b && *a == *b) return choice.value;
            }
        }
        return std::nullopt;
    }
    switch (param.type) {
    case Type::Integer: {
        const auto value = integerOf(text);
        if (!value) return std::nullopt;
        // The bounds are doubles and are rounded inward: a range of 0.5 to 3.7 lets 1 to 3
        // through, so 9 becomes 3.
        std::int32_t v = *value;
        if (param.ranged && param.minimum <= param.maximum)
            v = std::clamp(v, std::int32_t(std::ceil(param.minimum)),
                           std::int32_t(std::floor(param.maximum)));
        return integerText(v);
    }
    case Type::Float:
    case Type::Double: {
        const auto value = realOf(text);
        if (!value) return std::nullopt;
        double v = *value;
        if (param.type == Type::Float) {
            // Refused before the cast, because a double beyond the range of float has no float
            // value to become.
            if (std::fabs(v) > 3.4e38) return std::nullopt;
            v = double(float(v));
        }
        // std::clamp requires its low bound not to exceed its high one, so a reversed range is
        // ignored.
        if (param.ranged && param.minimum <= param.maximum)
            v = std::clamp(v, param.minimum, param.maximum);
        return realText(v, param.type);
    }
    case Type::Colour: {
        const auto rgb = colourOf(text);
        if (!rgb) return std::nullopt;
        // Writing the parsed number again settles the letter case: "#FFAA00" becomes "#ffaa00".
        return colourText(*rgb);
    }
    case Type::String:
        // One line: the settings file keeps a value on its line.
        if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        return std::string(text);
    }
    return std::nullopt;
}

ParamSettings settingsOf(const std::vector<ActorParam>& params) {
    ParamSettings settings;
    settings.reserve(params.size());
    for (const ActorParam& param : params)
        settings.push_back({param.name, param.value});
    return settings;
}

// Settings are applied in order, so the last accepted value wins when a name is repeated. Each
// setting goes to the first parameter of its name only.
void applySettings(std::vector<ActorParam>& params, const ParamSettings& settings) {
    for (const ParamSetting& setting : settings)
        for (ActorParam& param : params)
            if (param.name == setting.name) {
                // A refused value leaves the parameter with the value it had.
                if (auto value = normalise(param, setting.value)) param.value = std::move(*value);
                break;
            }
}

ParamSettings loadActorSettings(const std::filesystem::path& file, std::string_view actor) {
    ParamSettings settings;
    if (file.empty()) return settings;
    const ProfileFile ini = ProfileFile::load(file);
    for (const std::string& key : ini.keys(actor))
        if (auto value = ini.value(actor, key)) settings.push_back({key, std::move(*value)});
    return settings;
}

// The file is read again before each save and only the given keys are written into it. Keys of
// this actor that are missing from settings are not removed here.
bool saveActorSettings(const std::filesystem::path& file, std::string_view actor,
                       const ParamSettings& settings, std::string* error) {
    if (!storableName(actor)) {
        if (error) *error = "the actor's name cannot name a section";
        return false;
    }
    std::string why;
    ProfileFile ini = ProfileFile::load(file, &why);
    if (!why.empty()) {
        // A file that is there but cannot be read is not replaced by one
        // that would lose the other actors' settings.
        if (error) *error = why;
        return false;
    }
    for (const ParamSetting& setting : settings) {
        // An entry that cannot be kept on one line is skipped without setting error, and the rest
        // are still saved.
        if (!storableName(setting.name) || setting.value.find_first_of("\r\n") != std::string::npos)
            continue;
        // Quoted, so a value's own spaces and quotes read back as they are.
        ini.writeString(actor, setting.name, "\"" + setting.value + "\"");
    }
    // The overload with an error code does not throw for a file system error. The code is not
    // examined, so the result of the call comes from the save alone.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return ini.save(file, error);
}

} // namespace velmora::vis::plugins
