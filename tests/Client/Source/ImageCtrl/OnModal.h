#pragma once
// Works a modal window from a test: Act runs once a window of type T is the
// active modal one. Windows that load a picture before they open keep
// painting meanwhile, so a plain zero timer could fire too early.
#include <QApplication>
#include <QTimer>

#include <utility>

template <class T, class F>
void OnModal(F Act)
{
    QTimer::singleShot(5, [Act = std::move(Act)]() mutable {
        if (auto *W = qobject_cast<T *>(QApplication::activeModalWidget()))
            Act(W);
        else
            OnModal<T>(std::move(Act));
    });
}
