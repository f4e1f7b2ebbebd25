#include "widgets/memory_release.h"

#include "widgets/ui_thread.h"

#include <QCoreApplication>
#include <QTimer>
#include <malloc.h>

namespace pelizo {
namespace {

constexpr int kQuietMs = 100;

} // namespace

void releaseFreedMemorySoon()
{
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        // Walking the heap's arenas takes milliseconds: not on this thread.
        QObject::connect(timer, &QTimer::timeout, [] { startWorker([] { malloc_trim(0); }); });
    }
    timer->start(kQuietMs);
}

} // namespace pelizo
