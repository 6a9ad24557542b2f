#include "options/ui/SkinManager.h"

#include "options/skins/ColourShift.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <cstdio>

// The built-in skin is compiled into this static library.
static void initSkinResources() {
    Q_INIT_RESOURCE(skins);
}

namespace velmora::options {

using namespace skins;

namespace {

LoadedSkin builtInSkin() {
    LoadedSkin skin;
    QFile sheet(":/velmora/skins/builtin/skin.qss");
    if (sheet.open(QIODevice::ReadOnly)) skin.sheet = sheet.readAll().toStdString();
    QFile palette(":/velmora/skins/builtin/palette.ini");
    if (palette.open(QIODevice::ReadOnly))
        skin.palette = parsePalette(palette.readAll().toStdString());
    return skin;
}

// The picture's size from its header: QImageReader reads no pixels for it.
std::optional<std::pair<int, int>> pictureSize(const std::filesystem::path& path) {
    QImageReader reader(QString::fromStdString(path.string()));
    const QSize size = reader.size();
    if (!size.isValid()) return std::nullopt;
    return std::make_pair(size.width(), size.height());
}

} // namespace

SkinManager::SkinManager(std::vector<std::filesystem::path> skinFolders, QObject* parent)
    : QObject(parent), folders_(std::move(skinFolders)) {
    initSkinResources();
}

bool SkinManager::isCurrent(const std::string& name) const {
    return !name_.empty() && (name == name_ || (isBuiltIn(name) && isBuiltIn(name_)));
}

bool SkinManager::setSkinName(const std::string& name) {
    const auto files = findSkin(name, folders_);
    LoadedSkin skin;
    if (!files) {
        failure_ = Failure::NotFound;
        problem_ = "The skin \"" + name + "\" was not found.";
        std::fprintf(stderr, "velmora: the skin \"%s\" was not found; the current skin stays\n",
                     name.c_str());
        return false;
    }
    if (files->builtIn) {
        skin = builtInSkin();
    } else {
        std::string error;
        auto loaded = loadSkin(*files, error, &pictureSize);
        if (!loaded) {
            failure_ = Failure::Refused;
            problem_ = "The skin \"" + name + "\" cannot be used: " + error + ".";
            std::fprintf(stderr,
                         "velmora: the skin \"%s\" cannot be used (%s); the current "
                         "skin stays\n",
                         name.c_str(), error.c_str());
            return false;
        }
        skin = std::move(*loaded);
    }
    failure_ = Failure::None;
    problem_.clear();
    emit beforeSkinChange();
    name_ = files->builtIn ? std::string(kBuiltInStoredName) : name;
    loaded_ = std::move(skin);
    apply();
    emit skinChanged();
    return true;
}

void SkinManager::setHue(int hue) {
    hue = std::clamp(hue, 0, 360);
    if (hue == hue_) return;
    hue_ = hue;
    if (!name_.empty()) apply();
}

void SkinManager::setSaturation(int saturation) {
    saturation = std::clamp(saturation, 0, 256);
    if (saturation == saturation_) return;
    saturation_ = saturation;
    if (!name_.empty()) apply();
}

void SkinManager::apply() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QElapsedTimer clock;
    clock.start();
    QPalette palette = app->style()->standardPalette();
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    for (const auto& [role, hex] : loaded_.palette) {
        bool ok = false;
        const int value = roles.keyToValue(role.c_str(), &ok);
        Rgb c;
        if (!ok || !parseHex(hex, c)) continue;
        const Rgb shifted = shiftColour(c, hue_, saturation_);
        palette.setColor(QPalette::ColorRole(value), QColor(shifted.r, shifted.g, shifted.b));
    }
    // The palette change alone is cheap, and skipped when it is the same.
    if (palette != app->palette()) app->setPalette(palette);
    // Qt restyles a widget once for each of its ancestors when one sheet
    // replaces another (about six times each in these windows), but only
    // once when a sheet is set where there was none, and once when it is
    // taken away. So the old sheet goes first, and the new one is set on
    // the plain style: the same look in a third of the time. Nothing is
    // painted in between.
    if (!app->styleSheet().isEmpty()) app->setStyleSheet(QString());
    app->setStyleSheet(QString::fromStdString(shiftSheet(loaded_.sheet, hue_, saturation_)));
    lastApplyUs_ = clock.nsecsElapsed() / 1000;
}

} // namespace velmora::options
