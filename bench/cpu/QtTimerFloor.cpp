// The least a Qt program costs on this machine while something on its window
// moves 30 times a second: a shown window and a 33 ms timer whose handler
// does nothing. The CPU benchmark runs it beside the player, so the player's
// idle figure with a moving title can be read against what no Qt program with
// such a timer goes below.

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Qt timer floor");
    window.resize(400, 170);
    window.show();
    QTimer timer;
    timer.setInterval(33);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    return app.exec();
}
