// velmora-tool: the command-line companion of the player, on the same core
// libraries, for scripts and for tests that look at the program from outside.

#include "tool/Commands.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace velmora::tool {

// A static inside a function is constructed at its first use. A CommandRegistration that runs
// during static initialisation in another source file therefore finds a working list, whatever
// order the files are initialised in.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}
const std::vector<Command>& commands() {
    return registry();
}
// Appends without looking for duplicates; main runs the first command whose name matches.
CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run) {
    registry().push_back({name, usage, run});
}

} // namespace velmora::tool

namespace {

using velmora::tool::Args;
using velmora::tool::commands;

void printHelp(std::FILE* out) {
    std::fprintf(out, "usage: velmora-tool COMMAND [ARGS...]\n\n"
                      "Output is JSON on standard output; errors go to standard error with a\n"
                      "non-zero exit code.\n\ncommands:\n");
    for (const auto& c : commands())
        std::fprintf(out, "  %s\n", c.usage);
    std::fprintf(out, "\n  --help      this text\n  --version   the version\n");
}

} // namespace

int main(int argc, char** argv) {
    // Without a command the help is an error, on standard error with code 2; when asked for, it
    // goes to standard output with code 0.
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h") {
        printHelp(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("velmora-tool %s\n", VELMORA_VERSION);
        return 0;
    }
    for (const auto& c : commands()) {
        // The command gets just the words after its own name: for "tags a.mp3" that is "a.mp3",
        // and for "tags" alone an empty list.
        if (first == c.name) return c.run(Args(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "velmora-tool: unknown command \"%s\" (see --help)\n", argv[1]);
    return 2;
}
