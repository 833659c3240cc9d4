#pragma once
// Long work that must not freeze a window: it runs on a thread of its own
// while the calling thread keeps handling paint and timer events (user input
// waits until it is done). An exception of the work is raised again here.
#include <QEventLoop>
#include <QThread>

#include <exception>

template <class TWork>
void RunOffThread(TWork &&Work)
{
    std::exception_ptr Failure;
    QEventLoop Loop;
    QThread *T = QThread::create([&] {
        try {
            Work();
        } catch (...) {
            Failure = std::current_exception();
        }
    });
    // Queued to the loop, so an end that comes before exec() still ends it.
    QObject::connect(T, &QThread::finished, &Loop, &QEventLoop::quit, Qt::QueuedConnection);
    T->start();
    Loop.exec(QEventLoop::ExcludeUserInputEvents);
    T->wait();
    delete T;
    if (Failure)
        std::rethrow_exception(Failure);
}
