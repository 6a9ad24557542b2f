/*
 * Sets up a black tool window without controls and, at each show, centres it on the primary screen
 * before the base class handles the event.
 */
#include "equalizer/ui/TFormPreset.h"

#include <QGuiApplication>
#include <QScreen>

TFormPreset::TFormPreset(QWidget* parent) : ToolWindow("Presets", QSize(239, 220), true, parent) {
    setObjectName("FormPreset");
    setStyleSheet("TFormPreset { background: black; }");
}

void TFormPreset::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
    ToolWindow::showEvent(event);
}
