#include "ui/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <cstdio>

namespace velmora::ui {
namespace {
MessagePresenter& presenter() {
    static MessagePresenter p;
    return p;
}
bool ended = false;

// A splash is always on top: a box under it could not be seen or answered.
void closeSplashScreens() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::SplashScreen && w->isVisible()) w->close();
}
} // namespace

void showMessage(QMessageBox::Icon icon, const QString& text, QWidget* parent,
                 const QString& caption) {
    if (ended) {
        std::fprintf(stderr, "velmora: %s\n", text.toLocal8Bit().constData());
        return;
    }
    closeSplashScreens();
    if (presenter()) {
        presenter()(icon, text);
        return;
    }
    QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationName() : caption, text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void setMessagePresenter(MessagePresenter p) {
    presenter() = std::move(p);
}

void endInteraction() {
    ended = true;
    // Closing one dialog may end another's loop and delete widgets: keep
    // weak pointers and close each that is still open.
    QList<QPointer<QDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            open.append(dialog);
    for (const QPointer<QDialog>& dialog : open)
        if (dialog && dialog->isVisible()) dialog->reject();
}

bool interactionEnded() {
    return ended;
}

void resumeInteraction() {
    ended = false;
}

} // namespace velmora::ui
