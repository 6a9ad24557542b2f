/*
 * Takes a freshly trimmed resident size plus a margin as the baseline, then checks it on each
 * timer tick, trimming again when needed and, if asked, showing the heap counts.
 */
#include "app/MemoryWatchdog.h"

#include "platform/Memory.h"

#include <QCoreApplication>

namespace velmora::app {

MemoryWatchdog::MemoryWatchdog(QLabel* debugLabel, bool showHeap, QObject* parent)
    : QObject(parent), debugLabel_(debugLabel), showHeap_(showHeap) {
    ramOpimizationTimer_.setInterval(1000);
    connect(&ramOpimizationTimer_, &QTimer::timeout, this,
            &MemoryWatchdog::RamOpimizationTimerTimer);
}

void MemoryWatchdog::start() {
    platform::trimMemory();
    // Measured after the trim, so pages freed during start-up do not raise the threshold.
    memBaseline_ = platform::residentSetSize() + platform::kMemoryBaselineMargin;
    ramOpimizationTimer_.start();
}

QString MemoryWatchdog::heapStatusText(const QString& title, std::int64_t blocks,
                                       std::int64_t bytes) {
    return QString("%1 (Blocks=%2 Bytes=%3)").arg(title).arg(blocks).arg(bytes);
}

void MemoryWatchdog::RamOpimizationTimerTimer() {
    const std::int64_t resident = platform::residentSetSize();
    if (platform::shouldTrim(resident, memBaseline_)) platform::trimMemory();
    if (!showHeap_) return;
    const platform::HeapStatus heap = platform::heapStatus();
    if (!heap.ok) {
        debugLabel_->setText("(**Invalid Heap** - code unknown)");
        // Trimming ends along with the display, since both hang on this one timer.
        ramOpimizationTimer_.stop();
        return;
    }
    debugLabel_->setText(
        heapStatusText(QCoreApplication::applicationName(), heap.blocks, heap.bytes));
}

} // namespace velmora::app
