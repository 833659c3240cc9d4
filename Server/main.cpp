// halvero-server --data DIR [--tcp PORT] [--http PORT] [--listen ADDRESS]
//                [--admin-password TEXT] [--upload-passphrase TEXT] [limits, see --help]
//                [--hash-iterations N] [--statement-timeout SECONDS] [--busy-timeout SECONDS] [--max-reply BYTES] [--max-upload BYTES]
#include "Server/HalveroServer.h"
#include "Server/Passwords.h"
#include "Server/Dispatcher.h"
#include "Server/ServeLimits.h"
#include "Server/Transport.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <type_traits>

// Every connection holds a descriptor, and the database and archive a few
// more: the soft limit is raised towards the hard one, and the connection
// cap lowered to what is left when even that is too small.
static void RaiseDescriptorLimit(TServeLimits &Limits)
{
    // The spare descriptors are added to the connection cap when the wanted limit is worked out
    // and taken off again when the cap is derived from a limit that is too small, so both
    // directions must use the same figure.
    constexpr rlim_t Spare = 256;
    rlimit R{};
    // When the limit can't be read there is nothing to compare with, so the configured connection
    // cap stands.
    if (getrlimit(RLIMIT_NOFILE, &R) != 0)
        return;
    const rlim_t Want = rlim_t(Limits.MaxConnections) + Spare;
    // The soft limit is only ever raised; one that is already high enough is left alone. An
    // unlimited hard limit is handled apart, otherwise the request is cut to the hard limit, which
    // a process may not exceed without privileges.
    if (R.rlim_cur < Want) {
        R.rlim_cur = R.rlim_max == RLIM_INFINITY ? Want : std::min(Want, R.rlim_max);
        setrlimit(RLIMIT_NOFILE, &R);
        // Read back rather than assumed: whether the raise worked, was cut or was refused, the
        // check below sees the limit really in force.
        getrlimit(RLIMIT_NOFILE, &R);
    }
    // Example: with a cap of 4000 the wanted limit is 4256; if the hard limit is 1024, the soft
    // one ends there and the cap becomes 1024 - 256 = 768.
    if (R.rlim_cur != RLIM_INFINITY && R.rlim_cur < Want) {
        Limits.MaxConnections = int(std::max<rlim_t>(R.rlim_cur, 2 * Spare) - Spare);
        std::fprintf(stderr, "halvero-server: only %d connections fit the descriptor limit\n", Limits.MaxConnections);
    }
}

// Statement calls one account runs at once unless told: half the workers
// that run them, so the others always find some.
static int AccountCalls(int Workers)
{
    // Zero workers stands for one per processor but at least 4, the rule the help of the workers
    // option gives; the two must stay in step, or the share is computed from the wrong number of
    // threads.
    const int W = Workers > 0 ? Workers : std::max(4, QThread::idealThreadCount());
    // 16 workers give 8 calls and 5 give 2. The floor of 2 also applies to a single worker, where
    // half would round down to 0.
    return std::max(2, W / 2);
}

// Runs in a fixed order: options are parsed and limits checked, the listening addresses resolved,
// the data folder made, the database opened, and only then are the ports taken, so no client can
// connect before the server can answer. Returns 2 for a command line it refuses, 1 when resolving,
// opening or listening fails, otherwise the result of the event loop.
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
    P.addOption({QStringLiteral("listen"), QStringLiteral("Address or host name to listen on (localhost: loopback only)."), QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")});
    P.addOption({QStringLiteral("admin-password"), QStringLiteral("Password of the first \"admin\" user."), QStringLiteral("TEXT")});
    P.addOption({QStringLiteral("upload-passphrase"), QStringLiteral("Pass phrase application-picture uploads must carry."),
                 QStringLiteral("TEXT")});
    // Both structures start with their built-in defaults, which the option table reads for its
    // help text, so they must exist before it and outlive its setters, which hold references to
    // them.
    TServeLimits Limits;
    TServerLimits Own; // what one account may hold (the rest of it is set below)
    // name, help, current value (the default); each takes a positive whole number
    struct TLimitOption {
        const char *Name, *Help;
        // Factor from the unit the user types to the unit stored; Default is in the stored unit
        // and is divided by it for the help.
        qint64 Scale;
        std::function<void(qint64)> Set;
        qint64 Default;
    };
    // The setters that store an int cap the value before converting it, because the general check
    // lets through numbers far beyond the range of an int. The account-calls default is computed
    // before the workers option is read, so here it serves only the help text; the value in force
    // is computed after parsing.
    const TLimitOption LimitOptions[] = {
        {"max-request", "Longest request line or HTTP body, in bytes.", 1, [&](qint64 V) { Limits.MaxRequestBytes = V; },
         Limits.MaxRequestBytes},
        {"max-pending", "Bytes of unfinished requests all connections may hold together.", 1,
         [&](qint64 V) { Limits.PendingBudget = V; }, Limits.PendingBudget},
        {"max-reply-queue", "Unsent reply bytes after which a client that does not read is dropped.", 1,
         [&](qint64 V) { Limits.MaxQueuedReply = V; }, Limits.MaxQueuedReply},
        {"max-header", "Longest HTTP request head (request line and headers), in bytes.", 1,
         [&](qint64 V) { Limits.MaxHeaderBytes = int(qMin<qint64>(V, 1 << 30)); }, Limits.MaxHeaderBytes},
        {"max-connections", "Connections served at once.", 1, [&](qint64 V) { Limits.MaxConnections = int(qMin<qint64>(V, 1 << 20)); },
         Limits.MaxConnections},
        {"max-per-address", "Connections served at once from one client address.", 1,
         [&](qint64 V) { Limits.MaxPerAddress = int(qMin<qint64>(V, 1 << 20)); }, Limits.MaxPerAddress},
        {"idle-timeout", "Seconds after which a connection without a call in progress is closed.", 1000,
         [&](qint64 V) { Limits.IdleTimeoutMs = int(qMin<qint64>(V, 1 << 30)); }, Limits.IdleTimeoutMs},
        {"workers", "Threads that run calls with statements (0: one per processor, at least 4).", 1,
         [&](qint64 V) { Limits.Workers = int(qMin<qint64>(V, 256)); }, Limits.Workers},
        {"quick-workers", "Threads that run only the cheap calls (version, login, provider settings), so these never wait"
                          " behind statements (0: one per processor, at least 4).", 1,
         [&](qint64 V) { Limits.QuickWorkers = int(qMin<qint64>(V, 256)); }, Limits.QuickWorkers},
        {"max-statement", "Longest client statement or condition, in characters.", 1,
         [&](qint64 V) { Own.MaxStatementChars = int(qMin<qint64>(V, 1 << 30)); }, Own.MaxStatementChars},
        {"max-providers", "Providers one session keeps.", 1, [&](qint64 V) { Own.MaxProviders = int(qMin<qint64>(V, 1 << 20)); },
         Own.MaxProviders},
        {"max-sessions-per-account", "Sessions one account has open at once.", 1,
         [&](qint64 V) { Own.MaxSessionsPerAccount = int(qMin<qint64>(V, 1 << 20)); }, Own.MaxSessionsPerAccount},
        {"max-account-memory", "Bytes the sessions of one account keep on the server (statements of providers, file lists).", 1,
         [&](qint64 V) { Own.MaxAccountBytes = V; }, Own.MaxAccountBytes},
        {"max-account-calls", "Calls of one account that run statements at once; unless given, half the statement workers (at least 2).", 1,
         [&](qint64 V) { Own.MaxAccountStatements = int(qMin<qint64>(V, 1 << 20)); }, AccountCalls(Limits.Workers)},
        {"max-imports-per-account", "Unfinished imports of one account.", 1,
         [&](qint64 V) { Own.MaxImportsPerAccount = int(qMin<qint64>(V, 64)); }, Own.MaxImportsPerAccount},
        {"max-import-rows", "Rows one import call brings.", 1, [&](qint64 V) { Own.MaxImportRows = V; }, Own.MaxImportRows},
    };
    for (const TLimitOption &O : LimitOptions)
        P.addOption({QString::fromLatin1(O.Name),
                     QStringLiteral("%1 Default %2.").arg(QString::fromLatin1(O.Help)).arg(O.Default / O.Scale),
                     QStringLiteral("N")});
    // This and the next three options register no default value. Their defaults are whatever the
    // server's limits already hold, and stay in force unless the option is given.
    P.addOption({QStringLiteral("statement-timeout"), QStringLiteral("Time limit of a client's statement (default 30)."),
                 QStringLiteral("SECONDS")});
    P.addOption({QStringLiteral("busy-timeout"), QStringLiteral("How long a change waits for another (default 10)."),
                 QStringLiteral("SECONDS")});
    P.addOption({QStringLiteral("max-reply"), QStringLiteral("Largest provider reply in bytes (default 256 MiB)."), QStringLiteral("BYTES")});
    P.addOption({QStringLiteral("max-upload"), QStringLiteral("Largest stored document or picture value in bytes (default 64 MiB)."), QStringLiteral("BYTES")});
    P.addOption({QStringLiteral("hash-iterations"),
                 QStringLiteral("PBKDF2-SHA256 iterations of new password hashes (at least %1; weaker stored hashes are"
                                " replaced at the next correct password). Default %2.")
                     .arg(MinHashIterations)
                     .arg(DefaultHashIterations),
                 QStringLiteral("N")});
    // Parses the arguments and ends the process itself for --help, --version or an unknown option,
    // so every option has to be added before this call.
    P.process(App);
    if (P.isSet(QStringLiteral("hash-iterations"))) {
        bool Ok = false;
        const qint64 V = P.value(QStringLiteral("hash-iterations")).toLongLong(&Ok);
        // The upper bound also keeps the conversion to int below from losing digits.
        if (!Ok || V < MinHashIterations || V > 10000000) {
            std::fprintf(stderr, "halvero-server: --hash-iterations takes a whole number from %d to 10000000\n", MinHashIterations);
            return 2;
        }
        SetHashIterations(int(V));
    }
    for (const TLimitOption &O : LimitOptions) {
        // An option not given leaves its field untouched instead of storing the default again.
        if (!P.isSet(QString::fromLatin1(O.Name)))
            continue;
        bool Ok = false;
        const qint64 V = P.value(QString::fromLatin1(O.Name)).toLongLong(&Ok);
        // Only the two options ending in "workers" accept 0, which means automatic there. The
        // upper bound is divided by the scale so that the multiplication below never passes 2^40:
        // --idle-timeout 90 is stored as 90000 milliseconds, and its largest accepted value is
        // 1099511627 seconds, which the setter then cuts to 2^30 milliseconds.
        if (!Ok || V < (QByteArray(O.Name).endsWith("workers") ? 0 : 1) || V > (qint64(1) << 40) / O.Scale) {
            std::fprintf(stderr, "halvero-server: --%s takes a positive whole number\n", O.Name);
            return 2;
        }
        O.Set(V * O.Scale);
    }
    if (!P.isSet(QStringLiteral("data"))) {
        std::fprintf(stderr, "halvero-server: --data DIR is required\n");
        return 2;
    }
    // Where to listen is settled before anything is created on disk.
    QString ListenError;
    const QList<QHostAddress> Addresses = ListenAddresses(P.value(QStringLiteral("listen")), &ListenError);
    if (Addresses.isEmpty()) {
        std::fprintf(stderr, "halvero-server: --listen: %s\n", qPrintable(ListenError));
        return 1;
    }
    const QString Dir = QDir(P.value(QStringLiteral("data"))).absolutePath();
    // Everything the server writes is its user's alone (database, -wal/-shm, archive).
    ::umask(077);
    // Has to follow the umask call, since folders created here take their permissions from it; a
    // folder that already exists keeps its own.
    QDir().mkpath(Dir);
    // Asked before the server is opened, because afterwards the file's presence would no longer
    // tell a first start from a later one.
    const bool Fresh = !QFileInfo::exists(Dir + QStringLiteral("/halvero.db"));
    // The command line wins over the environment variable, and an empty value counts as not given.
    QString AdminPass = P.value(QStringLiteral("admin-password"));
    if (AdminPass.isEmpty())
        AdminPass = qEnvironmentVariable("HALVERO_ADMIN_PASSWORD");
    bool Generated = false;
    // A password is made up only for a first start without one. With an existing database the
    // password may stay empty and is passed on like that.
    if (Fresh && AdminPass.isEmpty()) {
        AdminPass = GeneratePassword();
        Generated = true;
    }
    // Computed again now that the workers option has been read: --workers 32 gives 16 calls,
    // whatever the help text showed.
    if (!P.isSet(QStringLiteral("max-account-calls")))
        Own.MaxAccountStatements = AccountCalls(Limits.Workers);
    THalveroServer Server(Dir);
    TServerLimits &Lim = Server.Limits();
    // Replaces the whole set of limits, so the four options applied below must come after it or
    // they would be overwritten.
    Lim = Own;
    auto Positive = [&P](const char *Name, double Scale, auto &Into) {
        // Text that is no number reads as 0 and, like zero or a negative number, leaves the limit
        // as it was. Fractions count: a statement timeout of 0.5 is stored as 500 milliseconds.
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
    // Reached only once the database has opened, so a failed start leaves no password file behind.
    if (Generated) {
        const QString File = Dir + QStringLiteral("/initial-admin-password");
        QFile F(File);
        if (F.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // Permissions are narrowed before the password is written, which matters when the file
            // already existed: truncating keeps its old mode, and the umask affects new files
            // only.
            F.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            F.write(AdminPass.toUtf8() + '\n');
            F.close();
        }
        std::printf("Initial password of the user \"admin\" written to %s\n", qPrintable(File));
    }
    // Must come before the dispatcher is built from these limits, since it may lower the
    // connection cap.
    RaiseDescriptorLimit(Limits);
    // Declared after the server and before the transports, so on return the transports are
    // destroyed first, then the dispatcher, then the server they all rely on.
    TDispatcher Hub(&Server, Limits);
    TTransport Tcp(TTransport::Tcp, &Hub);
    TTransport Http(TTransport::Http, &Hub);
    // Fails only when none of the addresses could be used; a single failing address is reported by
    // the transport and the start goes on.
    if (!Tcp.Listen(Addresses, quint16(P.value(QStringLiteral("tcp")).toUInt()))) {
        std::fprintf(stderr, "halvero-server: TCP: %s\n", qPrintable(Tcp.ErrorString()));
        return 1;
    }
    if (!Http.Listen(Addresses, quint16(P.value(QStringLiteral("http")).toUInt()))) {
        std::fprintf(stderr, "halvero-server: HTTP: %s\n", qPrintable(Http.ErrorString()));
        return 1;
    }
    // Prints the ports really taken, which is how a caller that asked for port 0 learns them.
    std::printf("halvero-server %s listening tcp=%u http=%u data=%s\n", qPrintable(THalveroServer::Version()), Tcp.Port(),
                Http.Port(), qPrintable(Dir));
    // Output to a pipe or file is held in a buffer, and the event loop below may run for days, so
    // without the flush a program waiting for this line might not see it.
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    return App.exec();
}
