// velmora-tool config FILE [--screen WxH]: every key of config.ini as the
// program would read it, defaults filled in, grouped by section in the order
// the program writes them.

#include "common/ConfigTable.h"
#include "tool/Commands.h"
#include "tool/Json.h"
#include "tool/Screen.h"

#include <cstdio>
#include <map>

namespace velmora::tool {
namespace {

int configCommand(const Args& args) {
    std::string file;
    ScreenSize screen{};
    bool haveScreen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--screen" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &screen.width, &screen.height) != 2) {
                std::fprintf(stderr, "velmora-tool config: --screen wants WIDTHxHEIGHT\n");
                return 2;
            }
            haveScreen = true;
        } else if (file.empty()) {
            file = args[i];
        } else {
            std::fprintf(stderr, "velmora-tool config: unexpected argument %s\n", args[i].c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: velmora-tool config FILE [--screen WxH]\n");
        return 2;
    }
    if (!haveScreen) screen = primaryScreenSize();

    // A missing file is the first start (every default); one that is there but
    // cannot be read is an error here, where the player would start with defaults.
    std::string error;
    const ConfigReader reader = ConfigReader::open(file, screen, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "velmora-tool config: %s\n", error.c_str());
        return 1;
    }
    // Sections in table order, keys in table order within each.
    std::vector<std::string_view> order;
    std::map<std::string_view, JsonObject> sections;
    for (const ConfigRow& row : configTable()) {
        if (!sections.count(row.section)) order.push_back(row.section);
        JsonObject& section = sections[row.section];
        switch (row.type) {
        case ConfigType::Boolean:
            section.add(row.name, reader.boolean(row.key));
            break;
        case ConfigType::Text:
            section.add(row.name, reader.text(row.key));
            break;
        case ConfigType::Integer:
        case ConfigType::Colour:
            section.add(row.name, std::int64_t(reader.integer(row.key)));
            break;
        }
    }
    JsonObject out;
    for (std::string_view name : order)
        out.add(name, sections[name]);
    std::printf("%s\n", out.str().c_str());
    return 0;
}

} // namespace

VELMORA_TOOL_COMMAND(config,
                     "config FILE [--screen WxH]   every config.ini key as the player reads it",
                     configCommand);

} // namespace velmora::tool
