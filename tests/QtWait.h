// Waiting in a test for what arrives through the Qt event loop (serial
// bytes, timers): events are processed until the condition holds or the
// time is up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace dvt::testing_wait {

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
