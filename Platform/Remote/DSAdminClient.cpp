/*
 * Carries out a server method call: the setters turn parameters into JSON by ordinal,
 * ExecuteUpdate sends them and keeps the reply, and ResultStream decodes that reply on demand.
 * TDSAdminClient keeps one command per wire name and owns them all.
 */
#include "Platform/Remote/DSAdminClient.h"
#include <QJsonObject>

void TDBXCommand::Set(int I, const QJsonValue &V)
{
    // Fills skipped ordinals with null, so setting parameter 2 first gives [null, null, V].
    while (FParams.size() <= I)
        FParams.append(QJsonValue::Null);
    FParams[I] = V;
}

void TDBXCommand::SetStream(int I, QIODevice *Stream)
{
    if (!Stream) {
        Set(I, QJsonValue::Null);
        return;
    }
    if (!Stream->isOpen())
        Stream->open(QIODevice::ReadOnly);
    Stream->seek(0);
    const QByteArray Data = Stream->readAll();
    // The command takes ownership: the caller must not touch the stream after this.
    delete Stream;
    SetBytes(I, Data);
}

void TDBXCommand::SetBytes(int I, const QByteArray &Data)
{
    Set(I, QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(Data.toBase64())}});
}

void TDBXCommand::SetCallback(int I, TDBXCallback *Callback)
{
    if (!Callback) {
        Set(I, QJsonValue::Null);
        return;
    }
    // JSON carries just a number, counted from 1, and the table links it to the object.
    const int N = int(FCallbacks.size()) + 1;
    FCallbacks.insert(N, Callback);
    Set(I, QJsonObject{{QStringLiteral("callback"), N}});
}

void TDBXCommand::ExecuteUpdate()
{
    FStream.reset();
    const QJsonArray Params = FParams;
    const QHash<int, TDBXCallback *> Callbacks = FCallbacks;
    // Cleared before the call, so one that throws leaves nothing behind for the next.
    FParams = QJsonArray();
    FCallbacks.clear();
    FReply = TServerReply();
    FReply = FConnection->Call(Text, Params, Callbacks);
}

QIODevice *TDBXCommand::ResultStream()
{
    if (!FStream) {
        if (!FReply.Result.isObject())
            return nullptr;
        FStream = std::make_unique<QBuffer>();
        FStream->setData(QByteArray::fromBase64(FReply.Result.toObject().value(QLatin1String("base64")).toString().toLatin1()));
        FStream->open(QIODevice::ReadOnly);
    }
    return FStream.get();
}

TDSAdminClient::~TDSAdminClient() { qDeleteAll(FCommands); }

TDBXCommand *TDSAdminClient::Command(const QString &WireName)
{
    TDBXCommand *&C = FCommands[WireName];
    if (!C) {
        C = new TDBXCommand(FDBXConnection);
        C->CommandType = QStringLiteral("DataSnap.ServerMethod");
        C->Text = WireName;
        C->Prepare();
    }
    return C;
}
