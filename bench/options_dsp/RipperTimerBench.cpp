// options_ripper_timer_bench IN OUT: the "Music Ripper" tab converts IN to
// OUT while a 33 ms timer runs on the UI thread, as the main window's motion
// timer does; prints the conversion's wall time and the timer's gaps
// (longest, mean, count). The goal: the longest gap stays under 50 ms.

#include "options/ui/RipperPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: options_ripper_timer_bench IN OUT.wav|.mp3|.ogg\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString in = QString::fromLocal8Bit(argv[1]), out = QString::fromLocal8Bit(argv[2]);
    const velmora::ConfigReader config(velmora::ProfileFile::parse(""), {1280, 1024});
    velmora::options::RipperPage page(
        velmora::options::OptionsContext{config, nullptr, nullptr, "."});
    page.setOpenChooser([&]() -> std::optional<QString> { return in; });
    const int filter = out.endsWith(".mp3") ? 2 : out.endsWith(".ogg") ? 3 : 1;
    page.setSaveChooser([&]() -> std::optional<velmora::options::RipperPage::Destination> {
        return velmora::options::RipperPage::Destination{out, filter};
    });
    page.show();
    page.openClick();

    QElapsedTimer clock, wall;
    qint64 last = 0, longest = 0, total = 0, gaps = 0;
    QTimer motion;
    motion.setTimerType(Qt::PreciseTimer);
    motion.setInterval(33);
    QObject::connect(&motion, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        total += now - last;
        ++gaps;
        last = now;
    });
    int code = 0;
    QObject::connect(&page, &velmora::options::RipperPage::conversionFinished,
                     [&](velmora::options::ConvertOutcome outcome) {
                         code = outcome == velmora::options::ConvertOutcome::Done ? 0 : 1;
                         app.quit();
                     });
    QTimer::singleShot(0, [&] {
        clock.start();
        wall.start();
        motion.start();
        page.ripClick();
    });
    app.exec();
    std::printf("conversion %.3f s; 33 ms timer: longest gap %lld ms, mean %.1f ms over %lld\n",
                double(wall.elapsed()) / 1000.0, longest, gaps ? double(total) / double(gaps) : 0.0,
                gaps);
    return code;
}
