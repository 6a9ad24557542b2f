/*
 * Constructs the tabs' common base and gives it its object name.
 */
#include "options/ui/OptionsPage.h"

namespace velmora::options {

OptionsPage::OptionsPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
}

} // namespace velmora::options
