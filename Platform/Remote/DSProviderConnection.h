#pragma once
// The provider connection (the component the data module calls TMethodAdmin):
// a client data set whose remote server this is fetches its rows from a named
// provider of the server and sends its change log back there.
#include "Platform/Data/Provider.h"
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class TSQLConnection;

class TDSProviderConnection : public QObject, public TDataProvider {
    Q_OBJECT
public:
    explicit TDSProviderConnection(QObject *Owner = nullptr);

    TSQLConnection *SQLConnection() const { return FConnection; }
    void SetSQLConnection(TSQLConnection *C) { FConnection = C; }
    QString ServerClassName = QStringLiteral("TMethodAdmin");

    TDataPacket GetRecords(const QString &ProviderName, const QVariantMap &Params) override;
    // The server applies the whole change log in one transaction: either
    // every row is applied, or none and EDatabaseError carries its reason.
    TApplyResult ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta, int MaxErrors) override;

private:
    TSQLConnection *Conn() const;
    QPointer<TSQLConnection> FConnection;
};

// The packet of a GetRecords reply, and a value as the wire carries it.
TDataPacket PacketFromJson(const QJsonObject &Packet);
QJsonValue WireValue(const QVariant &V);
// A wire value as the native value of a field of type T.
QVariant NativeValueOf(const QJsonValue &V, TFieldType T);
