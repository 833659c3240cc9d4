/*
 * Turns the bytes of an HTTP connection into queued calls and streams their answers. Consume feeds
 * llhttp, whose callbacks gather URL, headers and body in the connection's fields; a finished POST
 * to the right path goes to EnqueueCall, and Serve runs its lines. Body bytes are reserved from
 * the hub as they arrive, and the reservation is either released or handed on with the call. A
 * callback that refuses input sets FFailCode before it stops the parser, and Consume answers with
 * that code. Once FDone is set, further input is ignored.
 */
#include "Server/HttpConnection.h"
#include "Server/Dispatcher.h"
#include "Server/HalveroServer.h"

namespace {

const char *ReasonOf(int Code)
{
    switch (Code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// The size is in hexadecimal and counts the added newline: "abc" becomes "4\r\nabc\n\r\n". It is
// therefore at least 1, so an empty line can't be taken for the zero chunk that ends the body.
QByteArray Chunk(const QByteArray &Line)
{
    return QByteArray::number(Line.size() + 1, 16) + "\r\n" + Line + "\n\r\n";
}

} // namespace

THttpConnection::THttpConnection(TDispatcher *Hub, int Fd, const QHostAddress &Peer, QObject *Parent)
    : TConnection(Hub, Fd, Peer, Parent)
{
    llhttp_init(&FParser, HTTP_REQUEST, &Settings());
    FParser.data = this;
}

THttpConnection::~THttpConnection() { DropInput(); }

QByteArray THttpConnection::Reply(int Code, const QByteArray &Body, bool Close)
{
    return "HTTP/1.1 " + QByteArray::number(Code) + ' ' + ReasonOf(Code) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(Body.size()) +
           (Close ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n") + Body;
}

// Relies on FBody holding exactly the bytes reserved for it. Emptying it makes a second call
// release nothing, so the destructor can run this after Fail already has.
void THttpConnection::DropInput()
{
    FHub->Release(FBody.size());
    FBody = QByteArray();
}

// The sum runs over the URL and all header names and values of one request, since llhttp may
// deliver each in pieces. A head of exactly MaxHeaderBytes still passes.
bool THttpConnection::HeadFits(size_t Length)
{
    FHeadBytes += qint64(Length);
    if (FHeadBytes <= FHub->Limits().MaxHeaderBytes)
        return true;
    FFailCode = 431;
    return false;
}

// The callbacks capture nothing, so one table serves every connection; each callback finds its own
// through the data pointer the constructor set.
const llhttp_settings_t &THttpConnection::Settings()
{
    static const llhttp_settings_t S = [] {
        llhttp_settings_t S;
        llhttp_settings_init(&S);
        // A kept-alive connection carries several requests, so whatever the previous one left is
        // cleared here.
        S.on_message_begin = [](llhttp_t *P) {
            THttpConnection *C = Of(P);
            C->FUrl.clear();
            C->FField.clear();
            C->FValue.clear();
            C->DropInput();
            C->FHeadBytes = 0;
            C->FExpectContinue = false;
            return 0;
        };
        S.on_url = [](llhttp_t *P, const char *At, size_t Len) {
            THttpConnection *C = Of(P);
            C->FUrl.append(At, qsizetype(Len));
            return C->HeadFits(Len) ? 0 : -1;
        };
        S.on_header_field = [](llhttp_t *P, const char *At, size_t Len) {
            THttpConnection *C = Of(P);
            C->FField.append(At, qsizetype(Len));
            return C->HeadFits(Len) ? 0 : -1;
        };
        S.on_header_value = [](llhttp_t *P, const char *At, size_t Len) {
            THttpConnection *C = Of(P);
            C->FValue.append(At, qsizetype(Len));
            return C->HeadFits(Len) ? 0 : -1;
        };
        // Only here are name and value whole. Both are cleared so that the next header's pieces
        // don't append to them.
        S.on_header_value_complete = [](llhttp_t *P) {
            THttpConnection *C = Of(P);
            if (C->FField.compare("expect", Qt::CaseInsensitive) == 0 &&
                C->FValue.trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
                C->FExpectContinue = true;
            C->FField.clear();
            C->FValue.clear();
            return 0;
        };
        S.on_headers_complete = [](llhttp_t *P) {
            THttpConnection *C = Of(P);
            // A declared length over the limit is refused before any body is read. A chunked body
            // declares none and is caught by the running sum in on_body.
            if ((P->flags & F_CONTENT_LENGTH) && P->content_length > quint64(C->FHub->Limits().MaxRequestBytes)) {
                C->FFailCode = 413;
                return -1;
            }
            // A client that waits before sending its body is told to go on
            // (it comes after the replies to its earlier requests).
            if (C->FExpectContinue && P->http_major == 1 && P->http_minor >= 1)
                C->EnqueueOutput("HTTP/1.1 100 Continue\r\n\r\n", false);
            return 0;
        };
        S.on_body = [](llhttp_t *P, const char *At, size_t Len) {
            THttpConnection *C = Of(P);
            if (C->FBody.size() + qint64(Len) > C->FHub->Limits().MaxRequestBytes) {
                C->FFailCode = 413;
                return -1;
            }
            // Reserving comes before appending, so a refused piece is never in FBody and DropInput
            // gives back only what was granted.
            if (!C->FHub->Reserve(qint64(Len))) {
                C->FFailCode = 503;
                return -1;
            }
            C->FBody.append(At, qsizetype(Len));
            return 0;
        };
        S.on_message_complete = [](llhttp_t *P) {
            THttpConnection *C = Of(P);
            const bool Close = !llhttp_should_keep_alive(P);
            // The query is cut off first: "/x/datasnap/call?a=1" is matched as "/x/datasnap/call".
            const QByteArray Path = C->FUrl.split('?').constFirst();
            // The size is taken before the move empties FBody. From here the reservation belongs
            // to this request: it is released on a refusal or passed to EnqueueCall, and the
            // emptied FBody keeps DropInput from releasing it again.
            const qint64 Reserved = C->FBody.size();
            QByteArray Body = std::move(C->FBody);
            C->FBody = QByteArray();
            if (llhttp_get_method(P) != HTTP_POST) {
                C->FHub->Release(Reserved);
                C->EnqueueOutput(Reply(405, "Only POST is served", Close), Close);
            } else if (!Path.endsWith("/datasnap/call")) {
                C->FHub->Release(Reserved);
                C->EnqueueOutput(Reply(404, "Not found", Close), Close);
            } else {
                C->EnqueueCall(std::move(Body), Reserved, Close);
            }
            if (!Close)
                return 0;
            // Pausing keeps bytes sent after the last request from being parsed, and FDone tells
            // Consume that this pause is no error.
            C->FDone = true;
            C->StopReading();
            return int(HPE_PAUSED);
        };
        return S;
    }();
    return S;
}

void THttpConnection::Fail(int Code)
{
    DropInput();
    FDone = true;
    StopReading();
    EnqueueOutput(Reply(Code, ReasonOf(Code), true), true);
}

void THttpConnection::Consume(const QByteArray &Bytes)
{
    if (FDone)
        return;
    const llhttp_errno_t E = llhttp_execute(&FParser, Bytes.constData(), size_t(Bytes.size()));
    if (E == HPE_OK || (E == HPE_PAUSED && FDone))
        return;
    if (E == HPE_PAUSED_UPGRADE) {
        // No protocol switch is offered: the request is served, then the
        // connection ends.
        FDone = true;
        StopReading();
        EnqueueOutput(QByteArray(), true);
        return;
    }
    // With no code set by a callback, the parser itself rejected the input as malformed.
    Fail(FFailCode ? FFailCode : 400);
}

QByteArray THttpConnection::Serve(const QByteArray &Request, bool CloseAfter, const TSink &Out) const
{
    // The reply goes out in chunks, one per line, so progress callbacks
    // reach the client while the call runs, as they do over TCP.
    QByteArray Pending = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n" +
                         QByteArray(CloseAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n");
    // Pending starts with the response head, so whichever output comes first carries it, and
    // clearing it keeps the head from going out twice.
    const auto Emit = [&](const QByteArray &Line) {
        Out(Pending + Chunk(Line));
        Pending.clear();
    };
    const QList<QByteArray> Lines = Request.split('\n');
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        const QByteArray Line = Lines[I].trimmed();
        if (Line.isEmpty())
            continue;
        Pending += Chunk(FHub->Call(Line, Emit, Origin()));
        // The last piece's answer is held back to leave together with the closing chunk. For
        // "a\nb", a's answer goes through Out and b's is returned; for "a\nb\n" the last piece is
        // empty, so both go through Out.
        if (I + 1 < Lines.size()) {
            Out(Pending);
            Pending.clear();
        }
    }
    return Pending + "0\r\n\r\n";
}
