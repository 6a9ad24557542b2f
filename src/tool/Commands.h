#pragma once
// velmora-tool subcommands. Each prints JSON on standard output, errors on
// standard error, and returns the process exit code. A command registers
// itself from its own source file:
//
//     VELMORA_TOOL_COMMAND(config, "config FILE [--screen WxH]   what it does", configCommand)

#include <string>
#include <vector>

namespace velmora::tool {

using Args = std::vector<std::string>; // the arguments after the subcommand name
using CommandFunction = int (*)(const Args&);

struct Command {
    const char* name;
    const char* usage;
    CommandFunction run;
};

const std::vector<Command>& commands();

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFunction run);
};

} // namespace velmora::tool

#define VELMORA_TOOL_COMMAND(name, usage, function)                                                \
    static const ::velmora::tool::CommandRegistration velmoraToolCommand_##name(#name, usage,      \
                                                                                function)
