#include "options/ui/OptionsPage.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::options {

OptionsPage::OptionsPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
}

void OptionsPage::writeConfig(ConfigValues& values) const {
    for (ConfigKey key : keptKeys_)
        values.set(key, kept_.get(key));
}

void OptionsPage::keepSettings(const ConfigReader& config, std::initializer_list<ConfigKey> keys) {
    for (ConfigKey key : keys) {
        kept_.set(key, config.value(key));
        keptKeys_.push_back(key);
    }
}

void OptionsPage::showNotBuilt(const QString& what) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(what + " is not available in this version yet.", this);
    label->setObjectName("notBuiltLabel");
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

} // namespace velmora::options
