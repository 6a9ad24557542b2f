// main() for GoogleTest programs whose windows must reach a real X server:
// it starts a private Xvfb (numbered by Xvfb itself), runs the tests on Qt's
// xcb platform against it and ends it. Listing the tests starts nothing.

#include "support/Process.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    int fds[2];
    if (::pipe(fds) != 0) return 1;
    const pid_t xvfb =
        velmora::test::startProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "640x480x24", "-nolisten", "tcp"},
                                    {.in = -1, .out = -1, .log = "/dev/null"});
    ::close(fds[1]);
    std::string display;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (xvfb <= 0 || display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        velmora::test::stopProgram(xvfb);
        return 1;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Velmora");
        result = RUN_ALL_TESTS();
    }
    velmora::test::stopProgram(xvfb);
    return result;
}
