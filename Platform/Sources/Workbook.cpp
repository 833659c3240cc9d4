#include "Platform/Sources/Workbook.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/WorkbookCells.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite's own quoting: double quotes, inner ones doubled. Names of sheets
// and headers are the user's: dots, brackets and quotes stay part of them.
QString QuoteIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

std::unique_ptr<TWorkbookSource> OpenWorkbook(const QString &fileName)
{
    // Files are renamed: what they hold decides, the extension only when neither kind is recognised.
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(8);
        if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
            return OpenXlsWorkbook(fileName);
        if (head.startsWith("PK\x03\x04"))
            return OpenXlsxWorkbook(fileName);
    }
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xls"))
        return OpenXlsWorkbook(fileName);
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm"))
        return OpenXlsxWorkbook(fileName);
    throw Exception(QStringLiteral("Unknown workbook kind: %1").arg(fileName));
}

namespace {

// Every sheet whole, under the workbook-wide bound on cells.
TWorkbookData ReadWhole(TWorkbookSource &source)
{
    TWorkbookData book;
    qint64 cellsUsed = 0;
    const QStringList names = source.SheetNames();
    for (int i = 0; i < names.size(); ++i) {
        TSheetData sheet;
        sheet.Name = names.at(i);
        WorkbookCells::TSheetBuilder cells(sheet, cellsUsed);
        source.ReadSheet(i, [&](int row, QVariantList &values) {
            for (int col = 0; col < values.size(); ++col)
                cells.Set(row, col, std::move(values[col]));
            return true;
        });
        book.append(std::move(sheet));
    }
    return book;
}

} // namespace

TWorkbookData ReadWorkbook(const QString &fileName) { return ReadWhole(*OpenWorkbook(fileName)); }
TWorkbookData ReadXlsWorkbook(const QString &fileName) { return ReadWhole(*OpenXlsWorkbook(fileName)); }
TWorkbookData ReadXlsxWorkbook(const QString &fileName) { return ReadWhole(*OpenXlsxWorkbook(fileName)); }

// ---------------------------------------------------------------- into SQL

QStringList SheetColumnNames(const QVariantList &header, int width)
{
    QStringList names;
    QSet<QString> seen;
    for (int c = 0; c < width; ++c) {
        QString n = c < header.size() ? header.at(c).toString().trimmed() : QString();
        if (n.isEmpty())
            n = QStringLiteral("F%1").arg(c + 1);
        QString unique = n;
        for (int k = 1; seen.contains(unique.toLower()); ++k)
            unique = n + QString::number(k);
        seen.insert(unique.toLower());
        names.append(unique);
    }
    return names;
}

void LoadWorkbookIntoDatabase(QSqlDatabase &db, const TWorkbookData &book, bool firstRowHasNames)
{
    for (const TSheetData &sheet : book) {
        int width = 0;
        for (const QVariantList &r : sheet.Rows)
            width = qMax(width, int(r.size()));
        if (width == 0)
            width = 1;
        // The table is as wide as its widest row in every row.
        if (qint64(width) * sheet.Rows.size() > WorkbookCells::MaxCells)
            throw Exception(QStringLiteral("Cannot load sheet %1: %2 rows of %3 columns are more cells than a "
                                           "workbook may hold (%4)")
                                .arg(sheet.Name)
                                .arg(sheet.Rows.size())
                                .arg(width)
                                .arg(WorkbookCells::MaxCells));
        const QStringList names =
            SheetColumnNames(firstRowHasNames && !sheet.Rows.isEmpty() ? sheet.Rows.first() : QVariantList(), width);
        const QString table = QuoteIdentifier(sheet.Name + QLatin1Char('$'));
        QStringList cols, marks;
        for (const QString &n : names) {
            cols.append(QuoteIdentifier(n));
            marks.append(QStringLiteral("?"));
        }
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.join(QLatin1Char(',')))))
            throw Exception(QStringLiteral("Cannot load sheet %1: %2")
                                .arg(sheet.Name, q.lastError().text()));
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            throw Exception(QStringLiteral("Cannot load sheet %1: %2").arg(sheet.Name, q.lastError().text()));
        db.transaction();
        for (int r = firstRowHasNames ? 1 : 0; r < sheet.Rows.size(); ++r) {
            const QVariantList &row = sheet.Rows.at(r);
            for (int c = 0; c < width; ++c) {
                const QVariant &v = c < row.size() ? row.at(c) : QVariant();
                // A date-time is a wall clock with no zone: stored as its ISO
                // text without one, it reads back the same in every zone.
                if (v.typeId() == QMetaType::QDateTime)
                    q.bindValue(c, v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                else
                    q.bindValue(c, v);
            }
            if (!q.exec()) {
                db.rollback();
                throw Exception(QStringLiteral("Cannot load sheet %1: %2")
                                    .arg(sheet.Name, q.lastError().text()));
            }
        }
        db.commit();
    }
}
