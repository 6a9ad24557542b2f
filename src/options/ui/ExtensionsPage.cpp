/*
 * Shows a check box per file extension and a bar that picks an icon, both backed by store_. Ticks
 * are only a draft: AssociateClick passes them, with the icon number, to the store. The page
 * watches its top-level window through an event filter and, at each Show, ticks what is associated
 * by then. The icon number comes from the configuration and goes back through writeConfig.
 */
#include "options/ui/ExtensionsPage.h"

#include "ui/Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora::options {
namespace {

// Needs an existing QCoreApplication. encodeName gives the path in the file system's encoding;
// IconsTrackChange goes the other way with decodeName.
std::filesystem::path programPath() {
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

// Turns mp3 into .Mp3. The extension must not be empty, as index 1 is the first letter after the
// dot.
QString captionOf(std::string_view ext) {
    QString text = "." + QString::fromLatin1(ext.data(), qsizetype(ext.size()));
    text[1] = text[1].toUpper();
    return text;
}

} // namespace

ExtensionsPage::ExtensionsPage(const OptionsContext& context, QWidget* parent)
    : OptionsPage("tabExtensions", parent),
      store_(platform::XdgRoots::fromEnvironment(), programPath(),
             platform::DesktopAssociations::findIconFolder(programPath())) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 2);
    outer->setSpacing(4);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* group = new QGroupBox("File Extensions", this);
    group->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 2, 2, 2);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    constexpr int kColumns = 5;
    // The index ties a box to its extension throughout the page. Object names count from 1 and
    // rows hold five: i = 6 is FileAss7 in row 1, column 1.
    for (std::size_t i = 0; i < FileAss.size(); ++i) {
        auto* box = new QCheckBox(captionOf(platform::kAssociationExtensions[i]), group);
        box->setObjectName(QString("FileAss%1").arg(i + 1));
        grid->addWidget(box, int(i) / kColumns, int(i) % kColumns);
        FileAss[i] = box;
    }
    left->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    const auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(text);
        buttons->addWidget(b);
        return b;
    };
    btnAssociate = button("btnAssociate", "Associate");
    btnSelectAll = button("btnSelectAll", "Select All");
    btnDeselect = button("btnDeselect", "Deselect");
    left->addLayout(buttons);
    outer->addLayout(left, 1);

    auto* icons = new QGroupBox("Icons", this);
    icons->setObjectName("GroupBox2");
    auto* iconsLayout = new QVBoxLayout(icons);
    iconsLayout->setContentsMargins(4, 2, 4, 4);
    iconsLayout->setSpacing(2);
    IconsImage = new QLabel(icons);
    IconsImage->setObjectName("IconsImage");
    IconsImage->setFixedSize(32, 32);
    lblIcons = new QLabel("Icons", icons);
    lblIcons->setObjectName("lblIcons");
    IconsTrack = new QSlider(Qt::Vertical, icons);
    IconsTrack->setObjectName("IconsTrack");
    IconsTrack->setTickPosition(QSlider::NoTicks);
    iconsLayout->addWidget(IconsImage, 0, Qt::AlignHCenter);
    iconsLayout->addWidget(lblIcons, 0, Qt::AlignHCenter);
    iconsLayout->addWidget(IconsTrack, 1, Qt::AlignHCenter);
    outer->addWidget(icons);

    // The bar chooses among the shipped icons: 0 to the last one's number.
    const int count = store_.iconCount();
    // Twelve icons give 0 to 11; none gives 0 to 0.
    IconsTrack->setRange(0, std::max(0, count - 1));
    IconsTrack->setEnabled(count > 1);
    // Kept apart because the bar clamps: with no icons a stored 4 shows as 0, yet writeConfig
    // still writes 4.
    storedIcon_ = context.config.integer(ConfigKey::OptionsIcon);
    IconsTrack->setValue(storedIcon_);
    // Called directly, as the bar is connected only below and setting an unchanged value signals
    // nothing.
    IconsTrackChange();

    connect(btnAssociate, &QPushButton::clicked, this, &ExtensionsPage::AssociateClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &ExtensionsPage::SelectAllClick);
    connect(btnDeselect, &QPushButton::clicked, this, &ExtensionsPage::DeselectClick);
    connect(IconsTrack, &QSlider::valueChanged, this, &ExtensionsPage::IconsTrackChange);
}

void ExtensionsPage::writeConfig(ConfigValues& values) const {
    values.setInteger(ConfigKey::OptionsIcon,
                      store_.iconCount() > 0 ? IconsTrack->value() : storedIcon_);
}

bool ExtensionsPage::event(QEvent* e) {
    // The boxes are brought up to date whenever the options window is shown.
    if (e->type() == QEvent::ParentChange && window() != watchedWindow_) {
        // The filter moves along to the new window, so that showing the old one no longer reaches
        // this page.
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    return OptionsPage::event(e);
}

// The Show event is only observed here; the base class's answer decides whether it goes on to the
// window.
bool ExtensionsPage::eventFilter(QObject* watched, QEvent* e) {
    if (watched == watchedWindow_ && e->type() == QEvent::Show) UpdateExts();
    return OptionsPage::eventFilter(watched, e);
}

// Ticks but does not untick, so a box the user ticked without pressing Associate stays ticked when
// the window is shown again.
void ExtensionsPage::UpdateExts() {
    const platform::ExtensionChoice now = store_.current();
    for (std::size_t i = 0; i < FileAss.size(); ++i)
        if (now[i]) FileAss[i]->setChecked(true);
}

// Passes the state of all boxes, so an unticked one reaches the store as false. After a failure
// the boxes are set both ways, unlike in UpdateExts.
void ExtensionsPage::AssociateClick() {
    platform::ExtensionChoice ticked{};
    for (std::size_t i = 0; i < FileAss.size(); ++i)
        ticked[i] = FileAss[i]->isChecked();
    std::string error;
    if (store_.apply(ticked, IconsTrack->value(), &error)) return;
    ui::showMessage(QMessageBox::Warning,
                    "Can not change the file associations: " + QString::fromStdString(error), this);
    // The boxes show what is associated now.
    const platform::ExtensionChoice now = store_.current();
    for (std::size_t i = 0; i < FileAss.size(); ++i)
        FileAss[i]->setChecked(now[i]);
}

void ExtensionsPage::SelectAllClick() {
    for (QCheckBox* box : FileAss)
        box->setChecked(true);
}

// Changes the boxes alone; the associations stay until AssociateClick passes the empty choice on.
void ExtensionsPage::DeselectClick() {
    for (QCheckBox* box : FileAss)
        box->setChecked(false);
}

// Reads the bar instead of taking the signal's value, so the constructor can call it too. A file
// that cannot be loaded gives a null pixmap and an empty picture.
void ExtensionsPage::IconsTrackChange() {
    const std::filesystem::path png = store_.iconPng(IconsTrack->value());
    IconsImage->setPixmap(QPixmap(QFile::decodeName(QByteArray::fromStdString(png.string()))));
}

} // namespace velmora::options
