#pragma once
// The splash shown while the windows are created: borderless, 271 x 118,
// centred on the screen, always on top, caption "Velmora 1.2".

#include <QWidget>

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 271;
    static constexpr int kHeight = 118;

    explicit SplashScreen(QWidget* parent = nullptr);
};
