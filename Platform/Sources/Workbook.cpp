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

namespace {

// Sheets already in memory, handed out as a workbook file's are.
class TMemoryWorkbook : public TWorkbookSource
{
public:
    explicit TMemoryWorkbook(const TWorkbookData &book) : FBook(book)
    {
        for (const TSheetData &s : book)
            FSheetNames << s.Name;
    }
    void ReadSheet(int index, const TWorkbookRowSink &sink, qint64 *rowsHint) override
    {
        const TSheetData &sheet = FBook.at(index);
        if (rowsHint)
            *rowsHint = sheet.Rows.size();
        for (int r = 0; r < sheet.Rows.size(); ++r) {
            QVariantList cells = sheet.Rows.at(r);
            if (!cells.isEmpty() && !sink(r, cells))
                return;
        }
    }

private:
    const TWorkbookData &FBook;
};

} // namespace

void LoadWorkbookIntoDatabase(QSqlDatabase &db, const TWorkbookData &book, bool firstRowHasNames)
{
    TMemoryWorkbook source(book);
    LoadWorkbookIntoDatabase(db, source, firstRowHasNames);
}

void LoadWorkbookIntoDatabase(QSqlDatabase &db, TWorkbookSource &book, bool firstRowHasNames)
{
    const QStringList sheets = book.SheetNames();
    qint64 used = 0; // cells of the sheets before, against the bound of the whole book
    for (int s = 0; s < sheets.size(); ++s) {
        const QString &sheet = sheets.at(s);
        auto fail = [&](const QString &why) {
            return Exception(QStringLiteral("Cannot load sheet %1: %2").arg(sheet, why));
        };
        const QString table = QuoteIdentifier(sheet + QLatin1Char('$'));
        // The table is as wide as its widest row in every row: columns are
        // added as wider rows come, and the rows before them read null there.
        QVariantList header;
        QStringList cols;
        QSqlQuery insert(db);
        auto widen = [&](int width) {
            const QStringList names = SheetColumnNames(header, width);
            QSqlQuery q(db);
            for (int c = int(cols.size()); c < width; ++c) {
                cols.append(QuoteIdentifier(names.at(c)));
                const QString sql = c == 0 ? QStringLiteral("CREATE TABLE %1 (%2)").arg(table, cols.last())
                                           : QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, cols.last());
                if (!q.exec(sql))
                    throw fail(q.lastError().text());
            }
            QStringList marks;
            for (int c = 0; c < cols.size(); ++c)
                marks.append(QStringLiteral("?"));
            if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                throw fail(insert.lastError().text());
        };
        auto add = [&](const QVariantList &row) {
            for (int c = 0; c < cols.size(); ++c) {
                const QVariant v = c < row.size() ? row.at(c) : QVariant();
                // A date-time is a wall clock with no zone: stored as its ISO
                // text without one, it reads back the same in every zone.
                if (v.typeId() == QMetaType::QDateTime)
                    insert.bindValue(c, v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                else
                    insert.bindValue(c, v);
            }
            if (!insert.exec())
                throw fail(insert.lastError().text());
        };
        db.transaction();
        try {
            int next = firstRowHasNames ? 1 : 0; // the next row to store
            book.ReadSheet(s, [&](int row, QVariantList &cells) {
                const int width = int(qMax(qMax(cols.size(), header.size()), cells.size()));
                if (used + qint64(qMax(width, 1)) * (row + 1) > WorkbookCells::MaxCells)
                    throw fail(QStringLiteral("%1 rows of %2 columns are more cells than a workbook may hold (%3)")
                                   .arg(row + 1)
                                   .arg(width)
                                   .arg(WorkbookCells::MaxCells));
                if (firstRowHasNames && row == 0) {
                    header = cells;
                    return true;
                }
                if (width > cols.size())
                    widen(width);
                for (; next < row; ++next)
                    add({}); // a row with no value between rows that have some
                add(cells);
                next = row + 1;
                return true;
            });
            if (cols.isEmpty())
                widen(qMax(1, int(header.size())));
            used += qint64(cols.size()) * qMax(next, 1);
        } catch (...) {
            insert.finish();
            db.rollback();
            throw;
        }
        insert.finish();
        db.commit();
    }
}
