#pragma once
// What the security tests share: a real halvero-server, the client's
// connection to it, logging in as a user (the client's CurrentUserInfo
// follows) and making groups and users straight through a provider.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ProviderData.h"
#include "Library/K11/K11.h"
#include "Platform/Base/LetterCode.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

struct TSecurityServer {
    std::unique_ptr<THalveroServerProcess> Server;
    QTemporaryDir Tmp;

    // When set, the client connects to the port Via gives for the server's
    // TCP port (a counting go-between) instead of the server itself.
    std::function<quint16(quint16)> Via;

    // DataDir: the server's data folder (a fresh one when empty); ExtraArgs
    // go to the server's command line.
    bool Start(const QString &DataDir = QString(), const QStringList &ExtraArgs = {})
    {
        SetProgramFileName(Tmp.filePath(QStringLiteral("halvero")));
        Server = std::make_unique<THalveroServerProcess>(DataDir, ExtraArgs);
        if (!Server->Started())
            return false;
        DM = new TDM();
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("TCP"), Via ? Via(Server->TcpPort()) : Server->TcpPort());
        WriteIniValue(QStringLiteral("Connection"), QStringLiteral("Type"), 0);
        return DM->ServerConnect() && LoginAs(QStringLiteral("admin"), Server->AdminPassword());
    }
    void Stop()
    {
        FreeServerProxies();
        delete DM;
        DM = nullptr;
    }
    // Logs the connection in as Name; CurrentUserInfo then holds its rights.
    static bool LoginAs(const QString &Name, const QString &Password)
    {
        if (!UserSecurityClient->Login_User(UrlAndLetterEncode(Name), UrlAndLetterEncode(Password)))
            return false;
        CurrentUserInfo = ParseAccountInfo(UserSecurityClient->GetAccountInfo(Name));
        return CurrentUserInfo.UserId > 0;
    }
    bool LoginAdmin() { return LoginAs(QStringLiteral("admin"), Server->AdminPassword()); }

    // A secUsers row written as the logged-in user; the new User_ID, or 0
    // when the server refused it.
    static int AddRow(int ParentId, const QString &Name, const QString &Password, int Features, int OpTable)
    {
        TClientDataSet D;
        OpenProviderDataSet(&D, QStringLiteral("TestUsers"), QStringLiteral("Select * From secUsers Where User_ID=0"),
                            QString(), true);
        const int Id = MethodAdminClient->Get_Next_ID(QStringLiteral("secUsers"), QStringLiteral("User_ID"), QString());
        D.Insert();
        D.FieldByName(QStringLiteral("User_ID"))->SetAsInteger(Id);
        D.FieldByName(QStringLiteral("Parent_id"))->SetAsInteger(ParentId);
        D.FieldByName(QStringLiteral("User_name"))->SetAsString(Name);
        D.FieldByName(QStringLiteral("User_pass"))->SetAsString(Password.isEmpty() ? QString() : EncodeLetters(Password));
        D.FieldByName(QStringLiteral("Features"))->SetAsInteger(Features);
        D.FieldByName(QStringLiteral("Op_Table"))->SetAsInteger(OpTable);
        D.Post();
        return ApplyProviderUpdates(&D, QStringLiteral("TestUsers"), false) ? Id : 0;
    }
    static QString Column(int UserId, const QString &Field)
    {
        return MethodAdminClient->DLookup(QStringLiteral("secUsers"), Field, QStringLiteral("User_ID=%1").arg(UserId));
    }
    static int IdOf(const QString &Name)
    {
        return MethodAdminClient->DLookup(QStringLiteral("secUsers"), QStringLiteral("User_ID"),
                                          QStringLiteral("User_name='%1'").arg(Name)).toInt();
    }
};
