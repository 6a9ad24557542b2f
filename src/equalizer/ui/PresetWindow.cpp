#include "equalizer/ui/PresetWindow.h"

#include <QGuiApplication>
#include <QScreen>

PresetWindow::PresetWindow(QWidget* parent) : ToolWindow("Presets", QSize(239, 220), true, parent) {
    setObjectName("FormPreset");
    setStyleSheet("PresetWindow { background: black; }");
}

void PresetWindow::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + s.width() / 2 - width() / 2, s.y() + s.height() / 2 - height() / 2);
    }
    ToolWindow::showEvent(event);
}
