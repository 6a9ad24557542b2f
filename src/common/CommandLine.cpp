/*
 * Tells switches from file arguments: one matcher compares an argument with a switch name, and the
 * two list functions build on it.
 */
#include "common/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace velmora {
namespace {
constexpr std::string_view kKnownSwitches[] = {"hm"};
}

bool isCommandSwitch(std::string_view arg, std::string_view name) {
    // Just one prefix character is allowed: "--hm" has 4 characters where "hm" needs 3, so it
    // fails.
    if (arg.size() != name.size() + 1 || (arg[0] != '-' && arg[0] != '/')) return false;
    return std::equal(name.begin(), name.end(), arg.begin() + 1, [](char a, char b) {
        // Passing a negative char to tolower is undefined, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool hasCommandSwitch(const std::vector<std::string>& args, std::string_view name) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& a) { return isCommandSwitch(a, name); });
}

std::vector<std::string> fileArguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        const bool isSwitch =
            std::any_of(std::begin(kKnownSwitches), std::end(kKnownSwitches),
                        [&](std::string_view s) { return isCommandSwitch(a, s); });
        // An unknown word such as "-x" stays in the list.
        if (!isSwitch) out.push_back(a);
    }
    return out;
}

} // namespace velmora
