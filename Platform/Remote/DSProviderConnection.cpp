#include "Platform/Remote/DSProviderConnection.h"
#include "Platform/Remote/SQLConnection.h"
#include <QJsonArray>

TDSProviderConnection::TDSProviderConnection(QObject *Owner) : QObject(Owner) {}

TSQLConnection *TDSProviderConnection::Conn() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("The provider connection has no server connection"));
    return FConnection;
}

static TFieldType WireType(const QString &T)
{
    static const QHash<QString, TFieldType> Map = {
        {QStringLiteral("string"), ftString},     {QStringLiteral("widestring"), ftWideString},
        {QStringLiteral("smallint"), ftSmallint}, {QStringLiteral("integer"), ftInteger},
        {QStringLiteral("largeint"), ftLargeint}, {QStringLiteral("autoinc"), ftAutoInc},
        {QStringLiteral("boolean"), ftBoolean},   {QStringLiteral("float"), ftFloat},
        {QStringLiteral("bcd"), ftBCD},           {QStringLiteral("date"), ftDate},
        {QStringLiteral("time"), ftTime},         {QStringLiteral("datetime"), ftDateTime},
        {QStringLiteral("memo"), ftWideMemo},     {QStringLiteral("blob"), ftBlob}};
    return Map.value(T, ftWideString);
}

static QVariant NativeValue(const QJsonValue &V, TFieldType T)
{
    if (V.isNull() || V.isUndefined())
        return QVariant();
    switch (T) {
    case ftSmallint: case ftInteger: case ftAutoInc: case ftWord:
        return V.isDouble() ? QVariant(int(V.toDouble())) : QVariant(V.toString().toInt());
    case ftLargeint:
        return V.isDouble() ? QVariant(qlonglong(V.toDouble())) : QVariant(V.toString().toLongLong());
    case ftBoolean:
        return V.isBool() ? V.toBool() : QVariant(V.toDouble() != 0);
    case ftFloat: case ftCurrency: case ftBCD:
        return V.isDouble() ? V.toDouble() : QVariant(V.toString().toDouble());
    case ftDate: {
        if (V.isDouble())
            return V.toDouble();
        const QString S = V.toString();
        QDate D = QDate::fromString(S.left(10), Qt::ISODate);
        return D.isValid() ? QVariant(D) : QVariant();
    }
    case ftTime: {
        if (V.isDouble())
            return V.toDouble();
        const QString S = V.toString();
        QTime Tm = QTime::fromString(S.contains(u'T') ? S.mid(S.indexOf(u'T') + 1) : S, Qt::ISODateWithMs);
        return Tm.isValid() ? QVariant(Tm) : QVariant();
    }
    case ftDateTime: {
        if (V.isDouble())
            return V.toDouble();
        QString S = V.toString();
        if (S.size() > 10 && S[10] == u' ')
            S[10] = u'T';
        QDateTime Dt = QDateTime::fromString(S, Qt::ISODateWithMs);
        if (!Dt.isValid())
            Dt = QDateTime(QDate::fromString(S.left(10), Qt::ISODate), QTime(0, 0));
        return Dt.isValid() ? QVariant(Dt) : QVariant();
    }
    case ftBlob: case ftGraphic:
        return QByteArray::fromBase64(V.toString().toLatin1());
    default:
        return V.isString() ? V.toString() : V.toVariant().toString();
    }
}

TDataPacket PacketFromJson(const QJsonObject &Packet)
{
    TDataPacket P;
    const QJsonArray Fields = Packet.value(QLatin1String("fields")).toArray();
    for (const QJsonValue &FV : Fields) {
        const QJsonObject F = FV.toObject();
        TFieldDef D;
        D.Name = F.value(QLatin1String("name")).toString();
        D.DataType = WireType(F.value(QLatin1String("type")).toString());
        D.Size = F.value(QLatin1String("size")).toInt();
        if (IsStringType(D.DataType) && D.Size <= 0)
            D.Size = 255;
        D.Required = F.value(QLatin1String("required")).toBool();
        D.InKey = F.value(QLatin1String("key")).toBool();
        P.Fields.append(D);
    }
    const QJsonArray Rows = Packet.value(QLatin1String("rows")).toArray();
    P.Rows.reserve(size_t(Rows.size()));
    const int N = int(P.Fields.size());
    for (const QJsonValue &RV : Rows) {
        const QJsonArray R = RV.toArray();
        QVariantList Row;
        Row.reserve(N);
        for (int I = 0; I < N; ++I)
            Row.append(NativeValue(R.at(I), P.Fields[I].DataType));
        P.Rows.push_back(std::move(Row));
    }
    return P;
}

QJsonValue WireValue(const QVariant &V)
{
    if (!V.isValid() || V.isNull())
        return QJsonValue::Null;
    switch (V.typeId()) {
    case QMetaType::Bool: return V.toBool();
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return V.toDouble();
    case QMetaType::QDate: return V.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return V.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return V.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromLatin1(V.toByteArray().toBase64());
    default: return V.toString();
    }
}

TDataPacket TDSProviderConnection::GetRecords(const QString &ProviderName, const QVariantMap &Params)
{
    QJsonObject P;
    for (auto It = Params.begin(); It != Params.end(); ++It)
        P.insert(It.key(), WireValue(It.value()));
    TServerReply R;
    try {
        R = Conn()->Call(QStringLiteral("Provider.GetRecords"), QJsonArray{ProviderName, P});
    } catch (const EDBXError &E) {
        throw EDatabaseError(E.Message());
    }
    return PacketFromJson(R.Result.toObject());
}

TApplyResult TDSProviderConnection::ApplyUpdates(const QString &ProviderName, const QList<TDeltaItem> &Delta, int MaxErrors)
{
    Q_UNUSED(MaxErrors);
    TApplyResult Result;
    if (Delta.isEmpty())
        return Result;
    QJsonArray Rows;
    for (const TDeltaItem &D : Delta) {
        QJsonObject Old, New;
        for (auto It = D.OldValues.begin(); It != D.OldValues.end(); ++It)
            Old.insert(It.key(), WireValue(It.value()));
        for (auto It = D.NewValues.begin(); It != D.NewValues.end(); ++It)
            New.insert(It.key(), WireValue(It.value()));
        const QString Op = D.Kind == ukInsert ? QStringLiteral("insert") : D.Kind == ukDelete ? QStringLiteral("delete")
                                                                                              : QStringLiteral("modify");
        Rows.append(QJsonObject{{QStringLiteral("op"), Op}, {QStringLiteral("old"), Old}, {QStringLiteral("new"), New}});
    }
    try {
        Conn()->Call(QStringLiteral("Provider.ApplyUpdates"), QJsonArray{ProviderName, QJsonObject{{QStringLiteral("rows"), Rows}}});
    } catch (const EDBXError &E) {
        throw EDatabaseError(E.Message());
    }
    return Result;
}
