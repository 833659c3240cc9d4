#include "Platform/Sources/Workbook.h"
#include "Platform/Base/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QXmlStreamReader>

#include <freexl.h>
#include <quazip.h>
#include <quazipfile.h>

// ---------------------------------------------------------------- .xls

TWorkbookData ReadXlsWorkbook(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Workbook file not found: %1").arg(fileName));
    const void *h = nullptr;
    const QByteArray path = QFile::encodeName(fileName);
    int rc = freexl_open(path.constData(), &h);
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        throw Exception(QStringLiteral("Not a readable Excel 97-2003 workbook: %1 (code %2)")
                            .arg(fileName)
                            .arg(rc));
    }
    struct Closer
    {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{h};

    unsigned int sheets = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        throw Exception(QStringLiteral("Cannot read the sheets of %1").arg(fileName));
    TWorkbookData book;
    for (unsigned short s = 0; s < sheets; ++s) {
        TSheetData sheet;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, s, &name) == FREEXL_OK && name)
            sheet.Name = QString::fromUtf8(name);
        else
            sheet.Name = QStringLiteral("Sheet%1").arg(s + 1);
        if (freexl_select_active_worksheet(h, s) != FREEXL_OK)
            throw Exception(QStringLiteral("Cannot select sheet %1 of %2").arg(sheet.Name, fileName));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
            throw Exception(QStringLiteral("Cannot size sheet %1 of %2").arg(sheet.Name, fileName));
        for (unsigned int r = 0; r < rows; ++r) {
            QVariantList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                    row.append(QVariant());
                    continue;
                }
                switch (v.type) {
                case FREEXL_CELL_INT: row.append(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: row.append(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: row.append(QString::fromUtf8(v.value.text_value)); break;
                case FREEXL_CELL_DATE:
                    row.append(QDate::fromString(QString::fromUtf8(v.value.text_value), Qt::ISODate));
                    break;
                case FREEXL_CELL_DATETIME:
                    row.append(QDateTime::fromString(QString::fromUtf8(v.value.text_value),
                                                     QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                    break;
                case FREEXL_CELL_TIME:
                    row.append(QTime::fromString(QString::fromUtf8(v.value.text_value), Qt::ISODate));
                    break;
                default: row.append(QVariant()); break;
                }
            }
            sheet.Rows.append(row);
        }
        book.append(sheet);
    }
    return book;
}

// ---------------------------------------------------------------- .xlsx

namespace {

QByteArray ReadZipEntry(QuaZip &zip, const QString &name, bool required)
{
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive)) {
        if (required)
            throw Exception(QStringLiteral("Workbook part missing: %1").arg(name));
        return {};
    }
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read workbook part %1").arg(name));
    // Guard against absurd expansion of a hostile archive.
    constexpr qint64 kMaxPart = 512ll * 1024 * 1024;
    QByteArray data;
    char buf[65536];
    qint64 n;
    while ((n = f.read(buf, sizeof buf)) > 0) {
        data.append(buf, n);
        if (data.size() > kMaxPart)
            throw Exception(QStringLiteral("Workbook part too large: %1").arg(name));
    }
    return data;
}

void CheckXml(const QXmlStreamReader &x, const QString &part)
{
    if (x.hasError())
        throw Exception(QStringLiteral("Malformed workbook part %1: %2").arg(part, x.errorString()));
}

// Column letters of a cell reference ("BC12") as a 0-based index.
int ColumnOf(const QString &ref)
{
    int col = 0;
    int i = 0;
    // Past the sheet's last column the count stops growing, so a long run of
    // letters is refused as too many columns instead of wrapping round.
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        if (col <= 16384)
            col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : col - 1;
}

bool IsDateFormat(int id, const QHash<int, QString> &custom)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    auto it = custom.find(id);
    if (it == custom.end())
        return false;
    QString f = it.value();
    f.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
    return f.contains(QRegularExpression(QStringLiteral("[dDyY]|[hH].*[sS]")));
}

QVariant SerialToDate(double serial)
{
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    const qint64 ms = qint64(serial * 86400000.0 + 0.5);
    QDateTime dt = base.addMSecs(ms);
    if (dt.time() == QTime(0, 0))
        return dt.date();
    return dt;
}

} // namespace

TWorkbookData ReadXlsxWorkbook(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Workbook file not found: %1").arg(fileName));
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdUnzip))
        throw Exception(QStringLiteral("Not a readable Excel workbook: %1").arg(fileName));

    // Sheet names and their parts.
    QList<QPair<QString, QString>> sheets; // name, relation id
    {
        QXmlStreamReader x(ReadZipEntry(zip, QStringLiteral("xl/workbook.xml"), true));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                sheets.append({x.attributes().value(QLatin1String("name")).toString(), rid});
            }
        }
        CheckXml(x, QStringLiteral("xl/workbook.xml"));
    }
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(ReadZipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                QString t = x.attributes().value(QLatin1String("Target")).toString();
                if (t.startsWith(QLatin1Char('/')))
                    t = t.mid(1);
                else
                    t = QStringLiteral("xl/") + t;
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), t);
            }
        }
        CheckXml(x, QStringLiteral("xl/_rels/workbook.xml.rels"));
    }
    QStringList shared;
    {
        // Optional part: a workbook without it (no text cells, no styles) is fine.
        const QByteArray data = ReadZipEntry(zip, QStringLiteral("xl/sharedStrings.xml"), false);
        QXmlStreamReader x(data);
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("rPh")) {
                x.skipCurrentElement(); // phonetic hints are not part of the text
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared.append(current);
                inSi = false;
            }
        }
        if (!data.isEmpty())
            CheckXml(x, QStringLiteral("xl/sharedStrings.xml"));
    }
    QList<int> xfFormats;
    QHash<int, QString> customFormats;
    {
        // Optional part: a workbook without it (no text cells, no styles) is fine.
        const QByteArray data = ReadZipEntry(zip, QStringLiteral("xl/styles.xml"), false);
        QXmlStreamReader x(data);
        bool inXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                customFormats.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                                     x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inXfs = false;
            else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
                xfFormats.append(x.attributes().value(QLatin1String("numFmtId")).toInt());
        }
        if (!data.isEmpty())
            CheckXml(x, QStringLiteral("xl/styles.xml"));
    }

    TWorkbookData book;
    for (const auto &[name, rid] : sheets) {
        const QString part = targets.value(rid);
        if (part.isEmpty())
            throw Exception(QStringLiteral("Workbook sheet %1 has no part").arg(name));
        TSheetData sheet;
        sheet.Name = name;
        QXmlStreamReader x(ReadZipEntry(zip, part, true));
        int rowIndex = -1;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("row")) {
                bool ok = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&ok) - 1;
                rowIndex = ok && r > rowIndex ? r : rowIndex + 1;
                if (rowIndex > 1048575)
                    throw Exception(QStringLiteral("Sheet %1 has too many rows").arg(name));
                while (sheet.Rows.size() <= rowIndex)
                    sheet.Rows.append(QVariantList());
            } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
                if (rowIndex < 0) {
                    rowIndex = 0;
                    sheet.Rows.append(QVariantList());
                }
                QVariantList &row = sheet.Rows[rowIndex];
                int col = ColumnOf(x.attributes().value(QLatin1String("r")).toString());
                if (col < 0)
                    col = int(row.size());
                if (col > 16383)
                    throw Exception(QStringLiteral("Sheet %1 has too many columns").arg(name));
                const QString type = x.attributes().value(QLatin1String("t")).toString();
                const int style = x.attributes().value(QLatin1String("s")).toInt();
                QString v;
                bool hasValue = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("v")) {
                        v = x.readElementText();
                        hasValue = true;
                    } else if (x.isStartElement() && x.name() == QLatin1String("t")) {
                        v += x.readElementText();
                        hasValue = true;
                    } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                        break;
                    }
                }
                QVariant value;
                if (hasValue) {
                    if (type == QLatin1String("s")) {
                        const int i = v.toInt();
                        value = i >= 0 && i < shared.size() ? shared.at(i) : QString();
                    } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")
                               || type == QLatin1String("e")) {
                        value = v;
                    } else if (type == QLatin1String("b")) {
                        value = v.trimmed() == QLatin1String("1");
                    } else {
                        bool ok = false;
                        const double d = v.toDouble(&ok);
                        if (!ok)
                            value = v;
                        else if (style >= 0 && style < xfFormats.size()
                                 && IsDateFormat(xfFormats.at(style), customFormats))
                            value = SerialToDate(d);
                        else if (d == double(qint64(d)) && qAbs(d) < 9.0e15)
                            value = qint64(d);
                        else
                            value = d;
                    }
                }
                while (row.size() <= col)
                    row.append(QVariant());
                row[col] = value;
            }
        }
        CheckXml(x, part);
        book.append(sheet);
    }
    return book;
}

TWorkbookData ReadWorkbook(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xls"))
        return ReadXlsWorkbook(fileName);
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm"))
        return ReadXlsxWorkbook(fileName);
    throw Exception(QStringLiteral("Unknown workbook kind: %1").arg(fileName));
}

// ---------------------------------------------------------------- into SQL

void LoadWorkbookIntoDatabase(QSqlDatabase &db, const TWorkbookData &book, bool firstRowHasNames)
{
    QSqlDriver *drv = db.driver();
    for (const TSheetData &sheet : book) {
        int width = 0;
        for (const QVariantList &r : sheet.Rows)
            width = qMax(width, int(r.size()));
        if (width == 0)
            width = 1;
        QStringList names;
        QSet<QString> seen;
        for (int c = 0; c < width; ++c) {
            QString n;
            if (firstRowHasNames && !sheet.Rows.isEmpty() && c < sheet.Rows.first().size())
                n = sheet.Rows.first().at(c).toString().trimmed();
            if (n.isEmpty())
                n = QStringLiteral("F%1").arg(c + 1);
            QString unique = n;
            for (int k = 1; seen.contains(unique.toLower()); ++k)
                unique = n + QString::number(k);
            seen.insert(unique.toLower());
            names.append(unique);
        }
        const QString table = drv->escapeIdentifier(sheet.Name + QLatin1Char('$'),
                                                    QSqlDriver::TableName);
        QStringList cols, marks;
        for (const QString &n : names) {
            cols.append(drv->escapeIdentifier(n, QSqlDriver::FieldName));
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QLatin1Char(',')))))
            throw Exception(QStringLiteral("Cannot load sheet %1: %2")
                                .arg(sheet.Name, q.lastError().text()));
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            throw Exception(q.lastError().text());
        db.transaction();
        for (int r = firstRowHasNames ? 1 : 0; r < sheet.Rows.size(); ++r) {
            const QVariantList &row = sheet.Rows.at(r);
            for (int c = 0; c < width; ++c)
                q.bindValue(c, c < row.size() ? row.at(c) : QVariant());
            if (!q.exec()) {
                db.rollback();
                throw Exception(QStringLiteral("Cannot load sheet %1: %2")
                                    .arg(sheet.Name, q.lastError().text()));
            }
        }
        db.commit();
    }
}
