#pragma once
// Exceptions never cross Qt's event loop. TkApplication::notify catches the
// silent abort without a word and shows any other error in the error box;
// GuardSlot does the same around code a slot or lambda runs, so the error is
// caught in our own frames before it reaches Qt's.
#include <QApplication>
#include <exception>
#include <utility>

class TkApplication : public QApplication {
public:
    TkApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// Handles the exception being caught (call from a catch (...) block):
// EAbort silently, anything else through ShowError.
void HandleCurrentException();

template <class F>
void GuardSlot(F &&Body) noexcept
{
    try {
        std::forward<F>(Body)();
    } catch (...) {
        HandleCurrentException();
    }
}

// Wraps a callable for connect(): Guarded([this]{ ... }).
template <class F>
auto Guarded(F Body)
{
    return [Body](auto &&...Args) mutable { GuardSlot([&] { Body(std::forward<decltype(Args)>(Args)...); }); };
}
