#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/Exceptions.h"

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
            ShowError(ExceptionText(E));
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowError(QStringLiteral("Unknown error"));
        } catch (...) {
        }
    }
}
