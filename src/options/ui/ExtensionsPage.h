#pragma once
// The options window's "Extensions" tab: the file types the desktop opens
// with Velmora, and the icon those files get. A box is ticked when the type
// is associated now (checked each time the options window is shown);
// "Associate" makes the ticked types ours and gives back the others that
// were ours, and says so when that could not be written.

#include "options/ui/OptionsPage.h"
#include "platform/DesktopAssociations.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <array>

namespace velmora::options {

class ExtensionsPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ExtensionsPage(const OptionsContext& context, QWidget* parent = nullptr);

    void writeConfig(ConfigValues& values) const override;

    // Ticks the box of every associated extension (boxes are never unticked here).
    void UpdateExts();
    void AssociateClick();
    void SelectAllClick();
    void DeselectClick();
    void IconsTrackChange();

    platform::DesktopAssociations& associations() { return store_; }

    std::array<QCheckBox*, platform::kAssociationExtensions.size()> FileAss{};
    QPushButton* btnAssociate;
    QPushButton* btnSelectAll;
    QPushButton* btnDeselect;
    QLabel* IconsImage;
    QLabel* lblIcons;
    QSlider* IconsTrack;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::DesktopAssociations store_;
    int storedIcon_ = 0; // kept when no icon is shipped
    QWidget* watchedWindow_ = nullptr;
};

} // namespace velmora::options
