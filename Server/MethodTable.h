#pragma once
// The server's method table. Each unit registers the methods of its concern.
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

class THalveroServer;
class TCall;

using TMethodFn = void (*)(THalveroServer &, TCall &);

struct TMethod {
    QString Sig;          // one letter per parameter (see HalveroServer.cpp)
    bool NeedsSession;
    bool FailSoft;        // failure is a False/empty result plus ErrorMessage
    QJsonValue FailValue;
    QJsonArray FailOut;
    TMethodFn Fn;
    bool Quick = false;   // a cheap call (THalveroServer::IsQuick)
};

using TMethodTable = QHash<QString, TMethod>;

inline void AddMethod(TMethodTable &T, const char *Name, const char *Sig, bool Session, bool Soft, const QJsonValue &Fail,
                      const QJsonArray &FailOut, TMethodFn Fn)
{
    T.insert(QString::fromLatin1(Name), TMethod{QString::fromLatin1(Sig), Session, Soft, Fail, FailOut, Fn});
}

void RegisterSessionMethods(TMethodTable &T);  // Sessions.cpp: login, account, version
void RegisterProviderMethods(TMethodTable &T); // Providers.cpp: providers, lookups, Exec
void RegisterDocumentMethods(TMethodTable &T); // Documents.cpp: archive, file lists
void RegisterSchemaMethods(TMethodTable &T);   // SchemaMethods.cpp: user tables, lists, repair
void RegisterImportMethods(TMethodTable &T);   // TableImport.cpp: migration into new tables
void RegisterSecurityMethods(TMethodTable &T); // SecurityTables.cpp: users, groups, log
void RegisterCardPrintMethods(TMethodTable &T); // CardPrinting.cpp: the print rules of record and employee cards
void RegisterCardDesignMethods(TMethodTable &T); // CardDesigns.cpp: card design properties, the default design
