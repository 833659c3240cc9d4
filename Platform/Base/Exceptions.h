#pragma once
// Error classes shared by every layer. Handlers show the message text; a few
// dialogs show the class name too, so each class reports its own.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString &Message = QString());
    ~Exception() override;
    const QString &Message() const { return FMessage; }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: stops the current operation; the event loop swallows it
// without a message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    QString ClassName() const override { return QStringLiteral("EAbort"); }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EConvertError"); }
};

class EInOutError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInOutError"); }
};

class EFOpenError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EFOpenError"); }
};

class EReadError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EReadError"); }
};

// Raises the silent abort.
[[noreturn]] void Abort();

// The text a handler shows for any caught exception.
QString ExceptionText(const std::exception &E);
