#pragma once
// Keeps the resident memory small: once a second it compares the resident
// size with 1.1 x the start-up baseline (trimmed size + 768 KiB) and hands
// free heap pages back to the system when it is above. With the "hm" switch
// it also shows the heap's block and byte counts in a label.

#include <QLabel>
#include <QObject>
#include <QTimer>
#include <cstdint>

namespace velmora::app {

class MemoryWatchdog : public QObject {
    Q_OBJECT
public:
    // debugLabel receives the heap status when showHeap is set.
    MemoryWatchdog(QLabel* debugLabel, bool showHeap, QObject* parent = nullptr);

    // Trims, measures the baseline and starts the 1000 ms timer.
    void start();
    std::int64_t baseline() const { return memBaseline_; }
    QTimer& timer() { return ramOpimizationTimer_; }

    // One tick of the timer (public so tests can drive it).
    void RamOpimizationTimerTimer();

    // "Velmora (Blocks=12 Bytes=3456)"
    static QString heapStatusText(const QString& title, std::int64_t blocks, std::int64_t bytes);

private:
    QLabel* debugLabel_;
    bool showHeap_;
    std::int64_t memBaseline_ = 0;
    QTimer ramOpimizationTimer_;
};

} // namespace velmora::app
