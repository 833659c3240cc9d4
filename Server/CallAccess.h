#pragma once
// One call as the method implementations see it (private to Server/).
#include "Server/HalveroServer.h"
#include <QJsonDocument>
#include <stdexcept>

// A fault of the request itself: always an error reply, never a soft failure.
class TProtocolError : public std::runtime_error {
public:
    explicit TProtocolError(const QString &T) : std::runtime_error(T.toStdString()), Text(T) {}
    QString Text;
};

// One call: typed access to the parameters, out values, progress callbacks.
class TCall {
public:
    TCall(const QJsonValue &Id, const QJsonArray &Params, TSession *Session,
          const std::function<void(const QByteArray &)> &Emit)
        : FId(Id), FParams(Params), Session(Session), FEmit(Emit) {}

    QString Str(int I) const { return FParams[I].toString(); }
    int Int(int I) const { return int(FParams[I].toDouble()); }
    double Dbl(int I) const { return FParams[I].toDouble(); }
    bool Bool(int I) const { return FParams[I].toBool(); }
    QJsonObject Obj(int I) const { return FParams[I].toObject(); }
    bool HasStream(int I) const { return FParams[I].isObject(); }
    QByteArray Stream(int I) const
    {
        if (!FParams[I].isObject())
            return QByteArray();
        return QByteArray::fromBase64(FParams[I].toObject().value(QLatin1String("base64")).toString().toLatin1());
    }
    // Sends a progress value to the callback parameter I, when one was given.
    void Progress(int I, const QJsonValue &Value)
    {
        if (!FParams[I].isObject() || !FEmit)
            return;
        QJsonObject M{{QStringLiteral("id"), FId},
                      {QStringLiteral("callback"), FParams[I].toObject().value(QLatin1String("callback"))},
                      {QStringLiteral("value"), Value}};
        FEmit(QJsonDocument(M).toJson(QJsonDocument::Compact));
    }
    TSession &S() const { return *Session; }

    QJsonValue Id() const { return FId; }
    QJsonValue Result;
    QByteArray RawResult;   // already-encoded JSON, for large packets
    QJsonArray Out;
    QString NewSession;

private:
    QJsonValue FId;
    QJsonArray FParams;

public:
    TSession *Session;

private:
    std::function<void(const QByteArray &)> FEmit;
};

