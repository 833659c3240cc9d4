/*
 * Turns a caught error into display text: the installed hook answers first, then an Exception's
 * own message, then what() read as UTF-8.
 */
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ExceptionTextHook.h"

// FUtf8 keeps alive the bytes that what() points into.
Exception::Exception(const QString &Message) : FMessage(Message), FUtf8(Message.toUtf8()) {}

Exception::~Exception() = default;

void Abort() { throw EAbort(); }

static TExceptionTextHook GTextHook = nullptr;

void SetExceptionTextHook(TExceptionTextHook Hook) { GTextHook = Hook; }

QString ExceptionText(const std::exception &E)
{
    if (GTextHook)
        if (QString Text = GTextHook(E); !Text.isEmpty())
            return Text;
    if (auto *Own = dynamic_cast<const Exception *>(&E))
        return Own->Message();
    return QString::fromUtf8(E.what());
}
