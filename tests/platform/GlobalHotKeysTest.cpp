// The X11 key grabs on a private Xvfb (no window manager), pressed with
// xdotool through the XTest extension as a user's keyboard would.

#include "platform/GlobalHotKeys.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace velmora::platform;
using namespace std::chrono_literals;

namespace {

class XServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!velmora::test::haveProgram("Xvfb") || !velmora::test::haveProgram("xdotool")) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        // -noreset: the server must not restart when its last client leaves.
        xvfb_ =
            velmora::test::startProgram({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen",
                                         "0", "640x480x24", "-nolisten", "tcp", "-noreset"},
                                        {.in = -1, .out = -1, .log = "/dev/null"});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    static void TearDownTestSuite() { velmora::test::stopProgram(xvfb_); }
    void SetUp() override {
        if (display_.empty()) GTEST_SKIP() << "no Xvfb or xdotool";
    }

    static void press(const std::string& keys) {
        ASSERT_EQ(velmora::test::run({"xdotool", "key", keys}), 0) << keys;
    }
    // What the hot keys report within a second (they wait on their fd).
    static std::vector<HotKeyCode> pressesOf(GlobalHotKeys& keys, std::size_t expected) {
        std::vector<HotKeyCode> codes;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (codes.size() < expected && std::chrono::steady_clock::now() < end) {
            pollfd p{keys.fd(), POLLIN, 0};
            ::poll(&p, 1, 50);
            for (const GlobalHotKeys::Press& press : keys.pressed())
                codes.push_back(press.code);
        }
        // Anything more that arrives shortly after is a fault too.
        pollfd p{keys.fd(), POLLIN, 0};
        ::poll(&p, 1, 100);
        for (const GlobalHotKeys::Press& press : keys.pressed())
            codes.push_back(press.code);
        return codes;
    }

    static inline pid_t xvfb_ = -1;
    static inline std::string display_;
};

const HotKeyCode kCtrlAltA = textToHotKey("Ctrl+Alt+A");
const HotKeyCode kCtrlAltT = textToHotKey("Ctrl+Alt+T");

} // namespace

TEST_F(XServer, AGrabbedKeyArrivesWithAndWithoutTheLocks) {
    GlobalHotKeys keys(display_);
    ASSERT_TRUE(keys.connected());
    ASSERT_TRUE(keys.add(kCtrlAltA));
    press("ctrl+alt+a");
    EXPECT_EQ(pressesOf(keys, 1), (std::vector<HotKeyCode>{kCtrlAltA}));
    // Other combinations of the key are not ours.
    press("ctrl+a");
    press("ctrl+alt+shift+a");
    EXPECT_TRUE(pressesOf(keys, 1).empty());
    // NumLock latched, then CapsLock too: still arrives.
    press("Num_Lock");
    press("ctrl+alt+a");
    press("Caps_Lock");
    press("ctrl+alt+a");
    EXPECT_EQ(pressesOf(keys, 2), (std::vector<HotKeyCode>{kCtrlAltA, kCtrlAltA}));
    press("Caps_Lock");
    press("Num_Lock");
    // A keyboard mapping change (xdotool binds a spare key code to type a
    // key the layout lacks, and unbinds it after) keeps the grab working.
    press("EuroSign");
    press("ctrl+alt+a");
    EXPECT_EQ(pressesOf(keys, 1), (std::vector<HotKeyCode>{kCtrlAltA}));
}

TEST_F(XServer, AKeyHeldByAnotherClientIsLeftOutAndTheRestWork) {
    GlobalHotKeys other(display_);
    ASSERT_TRUE(other.add(kCtrlAltT));
    GlobalHotKeys keys(display_);
    std::vector<HotKeyCode> ours;
    for (const HotKeyRow& row : hotKeyTable()) {
        const HotKeyCode code = textToHotKey(row.registeredAs);
        if (keys.add(code)) ours.push_back(code);
    }
    EXPECT_EQ(ours.size(), 15u);
    EXPECT_EQ(std::count(ours.begin(), ours.end(), kCtrlAltT), 0);
    // The other client keeps its key; ours work.
    press("ctrl+alt+t");
    press("ctrl+alt+m");
    EXPECT_EQ(pressesOf(keys, 1), (std::vector<HotKeyCode>{textToHotKey("Ctrl+Alt+M")}));
    EXPECT_EQ(pressesOf(other, 1), (std::vector<HotKeyCode>{kCtrlAltT}));
}

TEST_F(XServer, ReleasedGrabsFreeTheKeysForOthers) {
    {
        GlobalHotKeys keys(display_);
        ASSERT_TRUE(keys.add(kCtrlAltA));
        GlobalHotKeys second(display_);
        EXPECT_FALSE(second.add(kCtrlAltA));
    }
    GlobalHotKeys after(display_);
    EXPECT_TRUE(after.add(kCtrlAltA));
}
