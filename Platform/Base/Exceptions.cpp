#include "Platform/Base/Exceptions.h"

Exception::Exception(const QString &Message) : FMessage(Message), FUtf8(Message.toUtf8()) {}

Exception::~Exception() = default;

void Abort() { throw EAbort(); }

QString ExceptionText(const std::exception &E)
{
    if (auto *Own = dynamic_cast<const Exception *>(&E))
        return Own->Message();
    return QString::fromUtf8(E.what());
}
