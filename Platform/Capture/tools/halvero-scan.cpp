// The scanner's own process. Every call into SANE the program makes runs
// here, so a backend that hangs (in a read, or while being unloaded) or
// crashes takes only this process with it, and the program can end it.
//
//   halvero-scan [--arabic] list
//   halvero-scan [--arabic] scan INDEX FOLDER [NAME=VALUE ...]
//
// Answers go to standard output, one line each, fields split by tabs:
//   list:  "source", name, vendor, model, type — one per scanner; then "ok",
//          or "fail" when SANE could not be started or listed.
//   scan:  "data" — at most once a second while a page comes in; "page",
//          file — a page written as BMP into FOLDER; then "done", or "error"
//          and the reason.
// SIGTERM stops a scan at the scanner's next read.
#include "Platform/Capture/SaneScanner.h"
#include "Platform/Capture/SaneSources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic_bool Stop{false};

void OnTerm(int) { Stop = true; }

QByteArray Field(QString S)
{
    S.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return S.toUtf8();
}

void Say(const QByteArray &Line)
{
    std::fwrite(Line.constData(), 1, size_t(Line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Ends without unloading SANE's backends: the devices are closed already,
// and unloading is where a backend can hang.
[[noreturn]] void End(int Code)
{
    std::fflush(stdout);
    _exit(Code);
}

int List()
{
    bool Ok = false;
    const QList<TScannerSource> Sources = ScannerSources(&Ok);
    for (const TScannerSource &S : Sources)
        Say("source\t" + Field(S.Name) + '\t' + Field(S.Vendor) + '\t' + Field(S.Model) + '\t' + Field(S.Type));
    Say(Ok ? "ok" : "fail");
    return 0;
}

int Scan(int Index, const QString &Folder, const TScanOptionList &Options)
{
    int N = 0;
    QString Failure;
    QElapsedTimer Told;
    ScanPages(
        Index, Options,
        [&](const QImage &Page) {
            if (!Failure.isEmpty())
                return;
            const QString Name = QDir(Folder).filePath(QStringLiteral("page%1.bmp").arg(N++));
            if (!Page.save(Name, "BMP")) {
                Failure = (QGuiApplication::layoutDirection() == Qt::RightToLeft
                               ? QStringLiteral("تعذرت كتابة الصفحة الممسوحة فى %1")
                               : QStringLiteral("The scanned page could not be written to %1"))
                              .arg(Name);
                Stop = true;
                return;
            }
            Say("page\t" + Field(Name));
        },
        &Stop,
        // Said before the device is closed: closing stops the backend's
        // reader thread, which can take a lock of the process with it.
        [&](const QString &Error) {
            const QString Reason = Failure.isEmpty() ? Error : Failure;
            Say(Reason.isEmpty() ? QByteArray("done") : "error\t" + Field(Reason));
        },
        // A slow page is no silent scanner: its parts are told, once a second.
        [&Told] {
            if (!Told.isValid() || Told.elapsed() >= 1000) {
                Told.start();
                Say("data");
            }
        });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGTERM, OnTerm);
    std::signal(SIGPIPE, SIG_IGN);
    QStringList Args = [&] {
        QStringList L;
        for (int I = 1; I < argc; ++I)
            L << QString::fromLocal8Bit(argv[I]);
        return L;
    }();
    // The reasons are said in the language of the program that asks.
    if (Args.value(0) == QLatin1String("--arabic")) {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        Args.removeFirst();
    }
    const bool Arabic = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    // Held for the whole run, so SANE is started once and never unloaded.
    TSaneSession Session;
    if (Args.value(0) == QLatin1String("list"))
        End(List());
    if (Args.value(0) == QLatin1String("scan") && Args.size() >= 3) {
        bool Ok = false;
        const int Index = Args[1].toInt(&Ok);
        TScanOptionList Options;
        for (qsizetype I = 3; I < Args.size(); ++I) {
            const qsizetype Eq = Args[I].indexOf(u'=');
            if (Eq > 0)
                Options.append({Args[I].left(Eq), Args[I].mid(Eq + 1)});
        }
        if (!QFileInfo(Args[2]).isDir()) {
            Say("error\t" + Field((Arabic ? QStringLiteral("المجلد %1 غير موجود") : QStringLiteral("The folder %1 does not exist")).arg(Args[2])));
            End(0);
        }
        if (!Ok) {
            Say("error\t" + Field((Arabic ? QStringLiteral("لا يوجد ماسح ضوئى رقم %1") : QStringLiteral("There is no scanner number %1")).arg(Args[1])));
            End(0);
        }
        End(Scan(Index, Args[2], Options));
    }
    std::fputs("usage: halvero-scan list | scan INDEX FOLDER [NAME=VALUE ...]\n", stderr);
    End(2);
}
