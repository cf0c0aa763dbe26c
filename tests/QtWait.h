// Waiting in a test for what arrives through the Qt event loop (serial
// bytes, timers): events are processed until the condition holds or the
// time is up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace dvt::testing_wait {

// The bound of a wait for what must happen (units found, a run ended, an
// answer arrived). A passing wait returns as soon as its condition holds, so
// the bound only decides how long a failure takes to show; it leaves room for
// a machine that is busy with other work.
inline constexpr int kPatienceMs = 30000;

template <class Cond>
bool WaitFor(Cond cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void Settle(int ms) { WaitFor([] { return false; }, ms); }

}  // namespace dvt::testing_wait
