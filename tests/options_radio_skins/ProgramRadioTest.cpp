// The radio tab inside the whole program: a close by the user or a
// termination signal while the tab connects to a server that trickles its
// answer a byte a second ends the program's windows within a second (the
// engine's open would otherwise wait for its limit).

#include "../audio_net/LoopbackServer.h"
#include "app/AppInstances.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/TerminationSignals.h"
#include "options/ui/OptionsWindow.h"
#include "options/ui/RadioPage.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

using namespace velmora;
using nettest::LoopbackServer;

namespace {

// Its status line, a byte a second.
void trickle(const std::string&, int fd, LoopbackServer& server) {
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
    for (std::size_t at = 0; at < answer.size() && !server.stopping(); ++at) {
        if (!LoopbackServer::send(fd, answer.substr(at, 1))) break;
        server.idle(1000);
    }
}

} // namespace

TEST(ProgramRadio, ACloseOrATerminationDuringAConnectEndsWithinASecond) {
    LoopbackServer server(&trickle);
    ui::setMessagePresenter([](QMessageBox::Icon, const QString&) {});
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "closed by the user");
        test::TempDir folder("velmora-program-radio");
        auto windows =
            std::make_unique<app::ProgramWindows>(std::vector<std::string>{}, folder.path());
        ASSERT_TRUE(windows->created());
        MainWindow& main = windows->mainWindow();
        main.show();
        bool closed = false;
        QObject::connect(&main, &MainWindow::closeAccepted, [&] { closed = true; });
        // What the program does on a termination signal.
        const app::TerminationSignals onSignal([&main] {
            ui::endInteraction();
            QMetaObject::invokeMethod(
                &main, [&main] { main.close(); }, Qt::QueuedConnection);
        });

        options::RadioPage* radio = windows->instances().options->radioPage();
        const std::size_t asked = server.requests().size();
        radio->ChoixOnlinePl->setEditText(QString::fromStdString(server.url("/station")));
        radio->ServerChoiceClick();
        ASSERT_TRUE(velmora::test::qtWaitFor([&] { return server.requests().size() > asked; }));
        velmora::test::qtWaitFor([] { return false; }, std::chrono::milliseconds(1500));
        ASSERT_TRUE(radio->connecting()) << "the connect still waits for the answer";

        QElapsedTimer clock;
        clock.start();
        if (bySignal)
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        else
            main.close();
        EXPECT_TRUE(velmora::test::qtWaitFor([&] { return closed; }, std::chrono::seconds(20)));
        windows.reset(); // the program's windows, the radio worker and the player go
        EXPECT_LT(clock.elapsed(), 1000);
        ui::resumeInteraction();
    }
    ui::setMessagePresenter({});
}
