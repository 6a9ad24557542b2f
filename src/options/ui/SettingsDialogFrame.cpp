/*
 * Wraps a finished form in a scroll area above a Close button that rejects the dialog, then sizes
 * the dialog from the form's size hint.
 */
#include "options/ui/SettingsDialogFrame.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QScrollArea>
#include <algorithm>

namespace velmora::options {

void frameSettingsForm(QDialog& dialog, QVBoxLayout& outer, QWidget* inner, int minimumWidth) {
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer.addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    outer.addWidget(buttons);
    // A 300 by 600 form with a minimumWidth of 400 opens at 400 by 480 and scrolls.
    const QSize wanted = inner->sizeHint() + QSize(40, buttons->sizeHint().height() + 40);
    dialog.resize(std::max(wanted.width(), minimumWidth), std::min(wanted.height(), 480));
}

} // namespace velmora::options
