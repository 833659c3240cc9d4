#include "Client/Source/Records/MigrationSource.h"
#include "Client/Source/Records/TableDesign.h"
#include "Library/K11/K11_AdoDB.h"
#include <QWidget> // the bilingual texts follow widgets
#include "Library/K11/K11_BiStrings.h"
#include "Platform/Base/Exceptions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>

namespace {

QString Bracket(const QString &Name)
{
    QString N = Name;
    N.replace(u'"', QStringLiteral("\"\""));
    return u'"' + N + u'"';
}

// What the values of one column have been so far.
struct TColumnKind {
    bool Any = false, Text = false, Int = false, Big = false, Real = false, Date = false, DateTime = false, Bool = false,
         Bytes = false;
    int Length = 0;

    void See(const QVariant &V)
    {
        if (V.isNull())
            return;
        Any = true;
        switch (V.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
            Int = true;
            break;
        case QMetaType::LongLong: case QMetaType::ULongLong: {
            const qlonglong N = V.toLongLong();
            (N > INT_MAX || N < INT_MIN ? Big : Int) = true;
            break;
        }
        case QMetaType::Double: case QMetaType::Float:
            Real = true;
            break;
        case QMetaType::Bool:
            Bool = true;
            break;
        case QMetaType::QDate:
            Date = true;
            break;
        case QMetaType::QDateTime:
            DateTime = true;
            break;
        case QMetaType::QByteArray:
            Bytes = true;
            break;
        default: {
            // Workbook dates arrive as ISO text.
            static const QRegularExpression IsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
            static const QRegularExpression IsoDateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
            const QString S = V.toString();
            if (IsoDate.match(S).hasMatch())
                Date = true;
            else if (IsoDateTime.match(S).hasMatch())
                DateTime = true;
            else
                Text = true;
            Length = qMax(Length, int(S.size()));
        }
        }
    }

    void Apply(TSourceColumn &C) const
    {
        // Kinds of value that may share a column: numbers of any size, dates with or without times.
        const int Groups = (Int || Big || Real) + (Date || DateTime) + Bool + Bytes + Text;
        C.Size = 0;
        if (Bytes && Groups == 1)
            C.TypeName = QStringLiteral("varbinary(max)");
        else if (Text || !Any || Groups > 1) {
            C.TypeName = QStringLiteral("VarWChar");
            C.Size = qMax(50, Length <= 200 ? Length : Length <= 253 ? 253 : 4000);
        } else if (Real)
            C.TypeName = QStringLiteral("Double");
        else if (Big)
            C.TypeName = QStringLiteral("BigInt");
        else if (Int)
            C.TypeName = QStringLiteral("Integer");
        else if (DateTime)
            C.TypeName = QStringLiteral("DateTime");
        else if (Date)
            C.TypeName = QStringLiteral("Date");
        else
            C.TypeName = QStringLiteral("Boolean");
    }
};

constexpr int TypingSampleRows = 2000;

// Sheets load as tables named after them with a "$".
QString SheetName(const QString &Table)
{
    return Table.endsWith(u'$') ? Table.chopped(1) : Table;
}

// The header cell of the column at Index: A1, B1, ..., AA1.
QString CellName(int Index)
{
    QString Letters;
    for (int N = Index + 1; N > 0; N = (N - 1) / 26)
        Letters.prepend(QChar(u'A' + (N - 1) % 26));
    return Letters + u'1';
}

void OpenSource(Tk11AdoConnection &Conn, const QString &File)
{
    if (IsServerSource(File)) {
        Conn.ConnectionString = File;
        Conn.Open();
        return;
    }
    if (!QFileInfo(File).isFile())
        throw Exception(QStringLiteral("Source file not found: %1").arg(File));
    if (QFileInfo(File).size() == 0)
        throw Exception(QStringLiteral("The file %1 is empty").arg(QFileInfo(File).fileName()));
    Conn.ConnectionString = File;
    Conn.Open();
}

} // namespace

bool IsWorkbookFile(const QString &File)
{
    const QString Ext = QFileInfo(File).suffix().toLower();
    return Ext == QLatin1String("xls") || Ext == QLatin1String("xlsx") || Ext == QLatin1String("xlsm");
}

QString DefaultTargetName(const QString &SourceName)
{
    QString N = SourceName.trimmed();
    static const QRegularExpression Blanks(QStringLiteral("[\\s#]+"));
    N.replace(Blanks, QStringLiteral("_"));
    return N;
}

QList<TSourceTable> ReadSourceTables(const QString &File)
{
    Tk11AdoConnection Conn;
    OpenSource(Conn, File);
    QList<TSourceTable> Out;
    QSqlDatabase Db = Conn.Database();
    const bool Workbook = IsWorkbookFile(File);
    QStringList Names = Db.tables();
    Names.removeIf([](const QString &N) { return N.startsWith(QLatin1String("sqlite_")); });
    for (const QString &Name : Names) {
        TSourceTable T;
        T.Name = Name;
        QSqlQuery Q(Db);
        Q.setForwardOnly(true);
        if (!Q.exec(QStringLiteral("SELECT * FROM %1").arg(Bracket(Name))))
            throw Exception(QStringLiteral("Cannot read the table %1: %2").arg(Name, Q.lastError().text()));
        // The result's columns: a sheet name with a "." is no schema prefix.
        const QSqlRecord Rec = Q.record();
        QList<TColumnKind> Kinds(Rec.count());
        // The kinds come from the first rows only, so listing a large table
        // costs no full pass through Qt's values; a later value of another
        // kind is refused by the server with its row and field named.
        for (int Row = 0; Row < TypingSampleRows && Q.next(); ++Row)
            for (int I = 0; I < Rec.count(); ++I)
                Kinds[I].See(Q.value(I));
        const bool Sampled = Q.next();
        Q.finish();
        QList<int> Longest(Rec.count(), -1);
        if (Sampled) {
            // Text widths over every row, counted by the source itself.
            QStringList Lengths;
            for (int I = 0; I < Rec.count(); ++I)
                Lengths << QStringLiteral("max(length(CAST(%1 AS TEXT)))").arg(Bracket(Rec.fieldName(I)));
            QSqlQuery L(Db);
            if (L.exec(QStringLiteral("SELECT %1 FROM %2").arg(Lengths.join(u','), Bracket(Name))) && L.next())
                for (int I = 0; I < Rec.count(); ++I)
                    Longest[I] = L.value(I).isNull() ? 0 : L.value(I).toInt();
        }
        // A sheet with no rows at all loads as one unnamed column and nothing in it.
        T.EmptySheet = Workbook && Rec.count() == 1 && Rec.fieldName(0) == QLatin1String("F1") && !Kinds.at(0).Any &&
                       !Sampled;
        for (int I = 0; I < Rec.count(); ++I) {
            TSourceColumn C;
            C.Name = Rec.fieldName(I);
            C.Where = Workbook ? BiText(QStringLiteral("الورقة %1، الخلية %2"), QStringLiteral("sheet %1, cell %2"))
                                     .arg(SheetName(Name), CellName(I))
                               : BiText(QStringLiteral("العمود %1"), QStringLiteral("column %1")).arg(C.Name);
            C.Target = DefaultTargetName(C.Name);
            Kinds[I].Length = qMax(Kinds[I].Length, Longest.at(I));
            Kinds[I].Apply(C);
            T.Columns << C;
        }
        Out << T;
    }
    return Out;
}

QString EmptySheetMessage(const TSourceTable &Table)
{
    if (!Table.EmptySheet)
        return QString();
    return BiText(QStringLiteral("الورقة %1 فارغة: لا يوجد بها صفوف"), QStringLiteral("The sheet %1 has no rows"))
        .arg(SheetName(Table.Name));
}

QString BuildCreateTableText(const QString &Table, const QList<TSourceColumn> &Columns, bool ServerIsAccess)
{
    if (Columns.isEmpty())
        throw Exception(BiText(QStringLiteral("من فضلك ادخل اسم الحقل"), QStringLiteral("Please Enter Field Name")));
    QStringList Lines = {QStringLiteral("[AutoNo] Integer "), QStringLiteral(",[Card_Date] Date "),
                         QStringLiteral(",[Print_Card_Before_Expire] Bit "), QStringLiteral(",[Exp_date] Date "),
                         QStringLiteral(",[Print_count] Integer "),
                         ServerIsAccess ? QStringLiteral(",[PImage] varchar(254)") : QStringLiteral(",[PImage] varchar(2048)"),
                         QStringLiteral(",[User_Id] Integer ")};
    QStringList Seen;
    for (const TSourceColumn &C : Columns) {
        const QString N = C.Target.trimmed();
        const QString Where = C.Where.isEmpty() ? BiText(QStringLiteral("العمود %1"), QStringLiteral("column %1")).arg(C.Name) : C.Where;
        bool Ok = !N.isEmpty() && N.size() <= 64;
        for (QChar Ch : N)
            Ok = Ok && (Ch.isLetterOrNumber() || Ch == u'_');
        if (!Ok)
            throw Exception(BiText(QStringLiteral("لا يصلح \"%1\" (%2) اسما لحقل: حروف وارقام و _ فقط"),
                                   QStringLiteral("\"%1\" (%2) cannot be a field name: use letters, digits and _ only"))
                                .arg(N, Where));
        if (TTableDesign::IsSystemName(N))
            throw Exception(BiText(QStringLiteral("%1: الاسم %2 محجوز لحقل اساسى"),
                                   QStringLiteral("%1: the name %2 belongs to a system field")).arg(Where, N));
        if (Seen.contains(N, Qt::CaseInsensitive))
            throw Exception(BiText(QStringLiteral("تم اختيار حقل بنفس الاسم مسبقا : "),
                                   QStringLiteral("Field with the same name already selected :")) + Table + u'.' + N);
        Seen << N;
        QString Type;
        const QString &T = C.TypeName;
        if (T == QLatin1String("VarWChar")) {
            if (C.Size < 254)
                Type = QStringLiteral(" varchar ") + (C.Size >= 1 ? QStringLiteral(" (%1)").arg(C.Size) : QString());
            else if (C.Size == 254 || C.Size == 2048)
                Type = ServerIsAccess ? QStringLiteral(" varchar(254)") : QStringLiteral(" varchar(2048)");
            else
                Type = QStringLiteral(" Text");
        } else if (T == QLatin1String("Boolean")) {
            Type = QStringLiteral(" Bit ");
        } else if (T.compare(QLatin1String("varbinary(max)"), Qt::CaseInsensitive) == 0) {
            Type = ServerIsAccess ? QStringLiteral(" OLEObject ") : QStringLiteral(" varbinary(max) ");
        } else {
            Type = u' ' + T + u' ';
        }
        Lines << QStringLiteral(",[") + N + u']' + Type;
    }
    return QStringLiteral("Create table  ") + Table + QStringLiteral("(\r\n") + Lines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n)\r\n");
}

qint64 WriteSourceRows(const QString &File, const QString &Table, const QList<TSourceColumn> &Columns, QIODevice &Out,
                       const std::function<void(qint64)> &Progress)
{
    Tk11AdoConnection Conn;
    OpenSource(Conn, File);
    QStringList Cols;
    for (const TSourceColumn &C : Columns)
        Cols << Bracket(C.Name);
    QSqlQuery Q(Conn.Database());
    Q.setForwardOnly(true);
    if (!Q.exec(QStringLiteral("SELECT %1 FROM %2").arg(Cols.join(u','), Bracket(Table))))
        throw Exception(QStringLiteral("Cannot read the table %1: %2").arg(Table, Q.lastError().text()));

    QXmlStreamWriter W(&Out);
    W.writeStartElement(QStringLiteral("xml"));
    W.writeNamespace(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), QStringLiteral("s"));
    W.writeNamespace(QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"), QStringLiteral("dt"));
    W.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:rowset"), QStringLiteral("rs"));
    W.writeNamespace(QStringLiteral("#RowsetSchema"), QStringLiteral("z"));
    const QString S = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"), Rs = QStringLiteral("urn:schemas-microsoft-com:rowset"),
                  Dt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"), Z = QStringLiteral("#RowsetSchema");
    W.writeStartElement(S, QStringLiteral("Schema"));
    W.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    W.writeStartElement(S, QStringLiteral("ElementType"));
    W.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    W.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    for (int I = 0; I < Columns.size(); ++I) {
        const TSourceColumn &C = Columns.at(I);
        W.writeStartElement(S, QStringLiteral("AttributeType"));
        W.writeAttribute(QStringLiteral("name"), QStringLiteral("c%1").arg(I));
        W.writeAttribute(Rs, QStringLiteral("name"), C.Target);
        W.writeAttribute(Rs, QStringLiteral("number"), QString::number(I + 1));
        W.writeAttribute(Rs, QStringLiteral("nullable"), QStringLiteral("true"));
        W.writeEmptyElement(S, QStringLiteral("datatype"));
        const QString &T = C.TypeName;
        W.writeAttribute(Dt, QStringLiteral("type"),
                         T == QLatin1String("Integer") ? QStringLiteral("int") : T == QLatin1String("BigInt") ? QStringLiteral("i8")
                         : T == QLatin1String("Double") ? QStringLiteral("float") : T == QLatin1String("Date") ? QStringLiteral("date")
                         : T == QLatin1String("DateTime") ? QStringLiteral("dateTime") : T == QLatin1String("Boolean") ? QStringLiteral("boolean")
                         : T.startsWith(QLatin1String("varbinary")) ? QStringLiteral("bin.hex") : QStringLiteral("string"));
        W.writeEndElement();
    }
    W.writeEndElement();
    W.writeEndElement();
    W.writeStartElement(Rs, QStringLiteral("data"));
    QStringList Attr;
    for (int I = 0; I < Columns.size(); ++I)
        Attr << QStringLiteral("c%1").arg(I);
    qint64 N = 0;
    while (Q.next()) {
        W.writeEmptyElement(Z, QStringLiteral("row"));
        for (int I = 0; I < Columns.size(); ++I) {
            const QVariant V = Q.value(I);
            if (V.isNull())
                continue;
            QString Text;
            switch (V.typeId()) {
            case QMetaType::QDate: Text = V.toDate().toString(Qt::ISODate); break;
            case QMetaType::QDateTime: {
                const QDateTime D = V.toDateTime();
                Text = D.date().toString(Qt::ISODate) + u'T' + D.time().toString(QStringLiteral("HH:mm:ss"));
                break;
            }
            case QMetaType::QTime: Text = V.toTime().toString(QStringLiteral("HH:mm:ss")); break;
            case QMetaType::QByteArray: Text = QString::fromLatin1(V.toByteArray().toBase64()); break;
            case QMetaType::Bool: Text = V.toBool() ? QStringLiteral("True") : QStringLiteral("False"); break;
            default: Text = V.toString();
            }
            W.writeAttribute(Attr.at(I), Text);
        }
        if (++N % 1000 == 0 && Progress)
            Progress(N);
    }
    W.writeEndElement();
    W.writeEndElement();
    if (Progress)
        Progress(N);
    return N;
}
