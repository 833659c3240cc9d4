#pragma once
// The server side of a journey: a fresh server, the administrator's raw
// connection to it for setting the journey up and checking what it left,
// and the program run against it in one language.
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>
#include <QtTest>
#include <functional>

// Rows of a statement on the server, each a map of column to value.
inline QList<QVariantMap> ServerRows(TRawClient &C, const QString &Sql)
{
    const QString P = QStringLiteral("JourneyCheck");
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"), {LetterEnc(P), UrlLetterEnc(Sql), QString()});
    const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {P, QJsonObject()});
    const QJsonObject Packet = R.value(QLatin1String("result")).toObject();
    QStringList Names;
    for (const QJsonValue &F : Packet.value(QLatin1String("fields")).toArray())
        Names << F.toObject().value(QLatin1String("name")).toString();
    QList<QVariantMap> Rows;
    for (const QJsonValue &Row : Packet.value(QLatin1String("rows")).toArray()) {
        QVariantMap M;
        const QJsonArray A = Row.toArray();
        for (int I = 0; I < A.size() && I < Names.size(); ++I)
            M.insert(Names[I], A[I].toVariant());
        Rows << M;
    }
    if (R.contains(QLatin1String("error")))
        qWarning() << Sql << R.value(QLatin1String("error")).toString();
    return Rows;
}

// A fresh server and the administrator's raw connection to it, for setting
// a journey up and checking what it left.
struct TJourneyServer {
    THalveroServerProcess Server;
    TRawClient Admin;
    bool Start()
    {
        return Server.Started() && Admin.Connect(Server.TcpPort()) &&
               Admin.Login(QStringLiteral("admin"), Server.AdminPassword());
    }
    // Runs Scenario in the program on this server, its interface in
    // Language ("ar" or "en"), after Setup has prepared the launcher; a run
    // that failed has its report lines written out whole.
    TProgramResult Run(const QString &Scenario, const QString &Language, int TimeoutMs,
                       const std::function<void(TProgramLauncher &)> &Setup = {})
    {
        TProgramLauncher L(Server);
        L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
        if (Setup)
            Setup(L);
        TProgramResult R = L.Run(Scenario, TimeoutMs);
        if (!R.Fails().isEmpty() || R.ExitCode != 0)
            qWarning().noquote() << R.Lines.join(u'\n');
        return R;
    }
};

// Adds Row to Table on the server; the server's error, empty when none.
inline QString InsertRow(TRawClient &C, const QString &Table, const QJsonObject &Row)
{
    const QString P = QStringLiteral("JourneyRows");
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(P), UrlLetterEnc(QStringLiteral("Select * from %1 where 1=2").arg(Table)), QString()});
    const QJsonObject R = C.Call(
        QStringLiteral("Provider.ApplyUpdates"),
        {P, QJsonObject{{QStringLiteral("rows"),
                         QJsonArray{QJsonObject{{QStringLiteral("op"), QStringLiteral("insert")}, {QStringLiteral("new"), Row}}}}}});
    return R.value(QLatin1String("error")).toString();
}

// The rows of a journey's data table: the column Language, English ("en")
// and Arabic ("ar").
inline void JourneyLanguages()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}
