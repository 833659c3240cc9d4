#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

#include <QThread>

namespace {
// Boxes belong to the main thread; an error caught elsewhere is only logged.
void Report(const QString &Text)
{
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning("%s", qPrintable(Text));
        return;
    }
    ShowError(Text);
}
} // namespace

TkApplication::TkApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TkApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleCurrentException();
        return false;
    }
}

void HandleCurrentException()
{
    try {
        throw;
    } catch (const EAbort &) {
        // The failure was shown already.
    } catch (const std::exception &E) {
        try {
            Report(ExceptionText(E));
        } catch (...) {
        }
    } catch (...) {
        try {
            Report(QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
}
