// halvero-server --data DIR [--tcp PORT] [--http PORT] [--listen ADDRESS]
//                [--admin-password TEXT] [--upload-passphrase TEXT] [--max-request BYTES]
//                [--statement-timeout SECONDS] [--busy-timeout SECONDS] [--max-reply BYTES] [--max-upload BYTES]
#include "Server/HalveroServer.h"
#include "Server/Passwords.h"
#include "Server/Transport.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <csignal>
#include <sys/stat.h>
#include <type_traits>

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvero-server"));
    QCoreApplication::setApplicationVersion(THalveroServer::Version());
    QCommandLineParser P;
    P.setApplicationDescription(QStringLiteral("Halvero application server"));
    P.addHelpOption();
    P.addVersionOption();
    P.addOption({QStringLiteral("data"), QStringLiteral("Data folder (database and document archive)."), QStringLiteral("DIR")});
    P.addOption({QStringLiteral("tcp"), QStringLiteral("TCP port (0 picks a free one)."), QStringLiteral("PORT"), QStringLiteral("2010")});
    P.addOption({QStringLiteral("http"), QStringLiteral("HTTP port (0 picks a free one)."), QStringLiteral("PORT"), QStringLiteral("8080")});
    P.addOption({QStringLiteral("listen"), QStringLiteral("Address to listen on."), QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")});
    P.addOption({QStringLiteral("admin-password"), QStringLiteral("Password of the first \"admin\" user."), QStringLiteral("TEXT")});
    P.addOption({QStringLiteral("upload-passphrase"), QStringLiteral("Pass phrase application-picture uploads must carry."),
                 QStringLiteral("TEXT")});
    P.addOption({QStringLiteral("max-request"), QStringLiteral("Longest request line in bytes."), QStringLiteral("BYTES")});
    P.addOption({QStringLiteral("statement-timeout"), QStringLiteral("Time limit of a client's statement (default 30)."),
                 QStringLiteral("SECONDS")});
    P.addOption({QStringLiteral("busy-timeout"), QStringLiteral("How long a change waits for another (default 10)."),
                 QStringLiteral("SECONDS")});
    P.addOption({QStringLiteral("max-reply"), QStringLiteral("Largest provider reply in bytes (default 256 MiB)."), QStringLiteral("BYTES")});
    P.addOption({QStringLiteral("max-upload"), QStringLiteral("Largest stored document in bytes (default 32 MiB)."), QStringLiteral("BYTES")});
    P.process(App);
    if (P.isSet(QStringLiteral("max-request")) && P.value(QStringLiteral("max-request")).toLongLong() > 0)
        MaxRequestBytes = P.value(QStringLiteral("max-request")).toLongLong();
    if (!P.isSet(QStringLiteral("data"))) {
        std::fprintf(stderr, "halvero-server: --data DIR is required\n");
        return 2;
    }
    const QString Dir = QDir(P.value(QStringLiteral("data"))).absolutePath();
    // Everything the server writes is its user's alone (database, -wal/-shm, archive).
    ::umask(077);
    QDir().mkpath(Dir);
    const bool Fresh = !QFileInfo::exists(Dir + QStringLiteral("/halvero.db"));
    QString AdminPass = P.value(QStringLiteral("admin-password"));
    if (AdminPass.isEmpty())
        AdminPass = qEnvironmentVariable("HALVERO_ADMIN_PASSWORD");
    bool Generated = false;
    if (Fresh && AdminPass.isEmpty()) {
        AdminPass = GeneratePassword();
        Generated = true;
    }
    THalveroServer Server(Dir);
    TServerLimits &Lim = Server.Limits();
    auto Positive = [&P](const char *Name, double Scale, auto &Into) {
        const double V = P.value(QString::fromLatin1(Name)).toDouble();
        if (P.isSet(QString::fromLatin1(Name)) && V > 0)
            Into = static_cast<std::remove_reference_t<decltype(Into)>>(V * Scale);
    };
    Positive("statement-timeout", 1000, Lim.StatementMs);
    Positive("busy-timeout", 1000, Lim.BusyMs);
    Positive("max-reply", 1, Lim.MaxReplyBytes);
    Positive("max-upload", 1, Lim.MaxUploadBytes);
    QString Passphrase = P.value(QStringLiteral("upload-passphrase"));
    if (Passphrase.isEmpty())
        Passphrase = qEnvironmentVariable("HALVERO_UPLOAD_PASSPHRASE");
    Server.SetUploadPassPhrase(Passphrase);
    try {
        Server.Open(AdminPass);
    } catch (const std::exception &E) {
        std::fprintf(stderr, "halvero-server: cannot open the database: %s\n", E.what());
        return 1;
    }
    if (Generated) {
        const QString File = Dir + QStringLiteral("/initial-admin-password");
        QFile F(File);
        if (F.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            F.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            F.write(AdminPass.toUtf8() + '\n');
            F.close();
        }
        std::printf("Initial password of the user \"admin\" written to %s\n", qPrintable(File));
    }
    const QHostAddress Address(P.value(QStringLiteral("listen")));
    TTcpTransport Tcp(&Server);
    THttpTransport Http(&Server);
    if (!Tcp.Listen(Address, quint16(P.value(QStringLiteral("tcp")).toUInt()))) {
        std::fprintf(stderr, "halvero-server: TCP: %s\n", qPrintable(Tcp.ErrorString()));
        return 1;
    }
    if (!Http.Listen(Address, quint16(P.value(QStringLiteral("http")).toUInt()))) {
        std::fprintf(stderr, "halvero-server: HTTP: %s\n", qPrintable(Http.ErrorString()));
        return 1;
    }
    std::printf("halvero-server %s listening tcp=%u http=%u data=%s\n", qPrintable(THalveroServer::Version()), Tcp.Port(),
                Http.Port(), qPrintable(Dir));
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return App.exec();
}
