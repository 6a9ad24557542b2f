#pragma once
// SIGTERM, SIGINT and SIGHUP (a session that logs out, Ctrl+C in a terminal)
// close the main window as a user would, so the close query still saves the
// playlist and the settings. The signal handler only writes a byte to a pipe;
// the window thread reads it and asks the window to close.

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace velmora::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the window thread for each signal that arrives.
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace velmora::app
