/*
 * Turns a stored kind number into a Kind, and a Kind into the host object that lists its plug-ins
 * and makes their renderers. Nothing is kept between calls but one fixed table of names.
 */
#include "vis/plugins/PluginHost.h"

#include "vis/plugins/LibvisualHost.h"
#include "vis/plugins/ProjectMHost.h"

namespace velmora::vis::plugins {

Kind kindFromNumber(int number) {
    switch (number) {
    case 1:
        return Kind::ProjectM;
    case 2:
        return Kind::Libvisual;
    default:
        return Kind::None;
    }
}

const std::vector<std::string>& kindNames() {
    static const std::vector<std::string> names{"None", "projectM", "libvisual"};
    return names;
}

std::unique_ptr<PluginKind> makeKind(Kind kind,
                                     const std::vector<std::filesystem::path>& extraFolders) {
    switch (kind) {
    case Kind::ProjectM: {
        // The system folder goes in first because findPlugins() keeps the folder order: its
        // presets are listed ahead of those from extraFolders.
        std::vector<std::filesystem::path> folders{ProjectMKind::systemPresetFolder()};
        folders.insert(folders.end(), extraFolders.begin(), extraFolders.end());
        return std::make_unique<ProjectMKind>(std::move(folders));
    }
    case Kind::Libvisual:
        return std::make_unique<LibvisualKind>();
    case Kind::None:
        break;
    }
    return nullptr;
}

} // namespace velmora::vis::plugins
