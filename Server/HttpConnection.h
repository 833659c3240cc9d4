#pragma once
// HTTP/1.1 carrier: POST <path>/datasnap/call with request lines as the body
// (plain or chunked); the reply streams the answer lines as chunks. Requests
// are parsed by llhttp.
#include "Server/Connection.h"
#include <llhttp.h>

class THttpConnection : public TConnection {
    Q_OBJECT
public:
    THttpConnection(TDispatcher *Hub, int Fd, const QHostAddress &Peer, QObject *Parent);
    ~THttpConnection() override;
    // A whole reply of the server's own (an error or a refusal).
    static QByteArray Reply(int Code, const QByteArray &Body, bool Close);

protected:
    void Consume(const QByteArray &Bytes) override;
    QByteArray Serve(const QByteArray &Request, bool CloseAfter, const TSink &Out) const override;
    void DropInput() override;

private:
    static const llhttp_settings_t &Settings();
    static THttpConnection *Of(llhttp_t *P) { return static_cast<THttpConnection *>(P->data); }
    // Counts bytes of the request head; false once it is too long.
    bool HeadFits(size_t Length);
    void Fail(int Code);

    llhttp_t FParser;
    QByteArray FUrl, FField, FValue, FBody;
    qint64 FHeadBytes = 0;
    bool FExpectContinue = false;
    int FFailCode = 0;     // set by a callback that stops the parser
    bool FDone = false;    // nothing more is parsed on this connection
};
