/*
 * Builds a push button at a fixed place; a parent, if given, owns and deletes it.
 */
#include "ui/Controls.h"

namespace velmora::ui {

QPushButton* makeButton(const QString& text, const QString& hint, QWidget* parent, QRect place) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(hint);
    b->setGeometry(place);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace velmora::ui
