#pragma once
// Command-line switches: a word introduced by "-" or "/" ("-hm", "/HM"),
// letter case ignored. Every other argument is a file, folder or playlist.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

bool isCommandSwitch(std::string_view arg, std::string_view name);
bool hasCommandSwitch(const std::vector<std::string>& args, std::string_view name);
// The arguments that are not one of the known switches.
std::vector<std::string> fileArguments(const std::vector<std::string>& args);

} // namespace velmora
