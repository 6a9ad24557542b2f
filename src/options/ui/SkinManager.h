#pragma once
// The program's skin: a Qt style sheet and a palette applied to the whole
// application, so every window takes it at once. The built-in skin is
// compiled in (resources/skins/builtin); others come from the Skins folders
// (options/skins/SkinList.h). Hue and saturation shift every colour of the
// sheet and the palette (options/skins/ColourShift.h); images stay as drawn.

#include "options/skins/SkinList.h"

#include <QObject>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::options {

class SkinManager : public QObject {
    Q_OBJECT
public:
    explicit SkinManager(std::vector<std::filesystem::path> skinFolders, QObject* parent = nullptr);

    // The current skin's name as config.ini stores it (the built-in skin is
    // "WMP11 (internal)").
    const std::string& skinName() const { return name_; }
    bool isCurrent(const std::string& name) const;
    // Loads and applies a skin: beforeSkinChange first (its handler resets
    // hue and saturation), then the new look. A skin that cannot be loaded
    // (not found, unreadable, or past the limits of options/skins/SkinList.h,
    // its pictures' sizes read from their headers) leaves the current one;
    // lastFailure() and lastProblem() say why, and the reason goes to
    // standard error too.
    bool setSkinName(const std::string& name);
    enum class Failure { None, NotFound, Refused };
    Failure lastFailure() const { return failure_; }
    // A sentence naming the skin and what is wrong with it; empty after a
    // skin was set.
    const std::string& lastProblem() const { return problem_; }
    int hue() const { return hue_; }
    int saturation() const { return saturation_; }
    void setHue(int hue);               // 0 .. 360
    void setSaturation(int saturation); // 0 .. 256
    std::vector<std::string> availableSkins() const { return skins::skinList(folders_); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }
    // The time the last re-skin of every window took.
    qint64 lastApplyMicroseconds() const { return lastApplyUs_; }

signals:
    void beforeSkinChange();
    void skinChanged();

private:
    void apply();

    std::vector<std::filesystem::path> folders_;
    std::string name_;
    skins::LoadedSkin loaded_;
    Failure failure_ = Failure::None;
    std::string problem_;
    int hue_ = 0, saturation_ = 0;
    qint64 lastApplyUs_ = 0;
};

} // namespace velmora::options
