/*
 * Builds a fixed-size frameless window filled by one centred label and places it in the middle of
 * the primary screen.
 */
#include "app/SplashScreen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("SplashScreen");
    setWindowTitle("Velmora 1.2");
    setFixedSize(kWidth, kHeight);
    auto* panel = new QLabel("Velmora 1.2", this);
    panel->setObjectName("splashPanel");
    panel->setGeometry(0, 0, kWidth, kHeight);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QFont font = panel->font();
    font.setPixelSize(33);
    panel->setFont(font);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // The screen's own origin is added because it need not be 0,0; 1920 x 1080 at 0,0 gives
        // 824,481.
        move(s.x() + (s.width() - kWidth) / 2, s.y() + (s.height() - kHeight) / 2);
    }
}
