/*
 * Turns the raw content of workbook cells into values and gathers them into sheets under fixed
 * limits. A number format, given by id or by code, is first reduced to a kind, and that kind
 * decides whether a serial becomes a date, a time, an elapsed text or a plain number. Finished
 * values go through TSheetBuilder::Set, which grows the sheet as needed and adds each growth to a
 * running count of cells before any memory is taken.
 */
#include "Platform/Sources/WorkbookCells.h"
#include "Platform/Base/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace WorkbookCells {

// Ids not listed fall through to Number, so SerialToValue leaves their serials as plain numbers.
TFormatKind BuiltInFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
        return TFormatKind::Date;
    if (id == 22)
        return TFormatKind::DateTime;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47 || id == 55 || id == 56)
        return TFormatKind::Time;
    if (id == 46)
        return TFormatKind::Elapsed;
    return TFormatKind::Number;
}

// Collects the date and time letters of the first section, then decides from the whole set, as "m"
// is ambiguous alone: "yyyy-mm" gives Date, "mm:ss" Time, "[h]:mm" Elapsed.
TFormatKind ClassifyFormat(const QString &code)
{
    bool y = false, d = false, m = false, h = false, s = false, elapsed = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break; // the first section says what the value is
        if (c == QLatin1Char('"')) {
            // With no closing quote i becomes -1, so the loop must end here or it would start
            // again at the first character.
            i = code.indexOf(QLatin1Char('"'), i + 1);
            if (i < 0)
                break;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // an escaped, padding or fill character
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            if (end < 0)
                break;
            // [h], [mm], [ss]: elapsed time; colours, conditions and locales say nothing.
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            // Without the empty test "[]" would count as elapsed, since zero matches equal a size
            // of zero.
            if (!inner.isEmpty()
                && (inner.count(QLatin1Char('h')) == inner.size() || inner.count(QLatin1Char('m')) == inner.size()
                    || inner.count(QLatin1Char('s')) == inner.size()))
                elapsed = true;
            i = end;
        } else {
            switch (c.toLower().unicode()) {
            case 'y': y = true; break;
            case 'd': d = true; break;
            case 'm': m = true; break;
            case 'h': h = true; break;
            case 's': s = true; break;
            default: break;
            }
        }
    }
    // "m" is a month beside days and years, a minute beside hours and seconds.
    const bool date = y || d || (m && !h && !s && !elapsed);
    const bool time = h || s || elapsed;
    if (date && time)
        return TFormatKind::DateTime;
    if (date)
        return TFormatKind::Date;
    if (elapsed)
        return TFormatKind::Elapsed;
    return time ? TFormatKind::Time : TFormatKind::Number;
}

QVariant SerialToValue(double serial, TFormatKind kind, bool date1904)
{
    // Counted from 30 December 1899, -693593 is 1 January of year 1 and 2958465 is 31 December
    // 9999. NaN and infinities must leave before llround, which has no defined result for them.
    if (kind == TFormatKind::Number || !std::isfinite(serial) || serial < -693593.0 || serial > 2958466.0)
        return NumberValue(serial);
    constexpr qint64 DayMs = 86'400'000;
    // Rounding comes before the split so that a fraction just short of midnight carries into the
    // next day.
    const qint64 ms = std::llround(serial * double(DayMs));
    qint64 days = ms / DayMs;
    qint64 msOfDay = ms % DayMs;
    // Division truncates towards zero, so -0.25 first gives day 0 and -6 hours; this makes it day
    // -1 at 18:00.
    if (msOfDay < 0) {
        msOfDay += DayMs;
        --days;
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msOfDay));
    // QTime cannot reach 24 hours, so longer spans become text: 1.5 gives "36:00:00". Negative
    // ones use ms, not the adjusted days, so -0.25 gives "-6:00:00".
    if (kind == TFormatKind::Elapsed && days != 0) {
        const qint64 totalSeconds = (ms < 0 ? -ms : ms) / 1000;
        return QStringLiteral("%1%2:%3:%4")
            .arg(ms < 0 ? QStringLiteral("-") : QString())
            .arg(totalSeconds / 3600)
            .arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    }
    // Whole days are dropped for Time: 1.75 reads 18:00.
    if (kind == TFormatKind::Time || kind == TFormatKind::Elapsed)
        return time;
    // In the 1900 count serial 59 is 28 February and 61 is 1 March, hence the two base dates.
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61 || days < 0)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        date = QDate(1900, 2, 28); // the 29 February 1900 the format counts does not exist
    else
        date = QDate(1899, 12, 31).addDays(days); // before the missing day serials start a day later
    // A date format over a serial with a time part still yields a date-time, so the time is kept.
    if (kind == TFormatKind::Date && msOfDay == 0)
        return date;
    return QDateTime(date, time, Qt::UTC);
}

QString ErrorText(int code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    default: return QStringLiteral("#ERROR!");
    }
}

QVariant NumberValue(double d)
{
    // Below 9.0e15 a double holds whole numbers exactly, so 3.0 can become the integer 3 without
    // loss.
    if (d == std::floor(d) && std::fabs(d) < 9.0e15)
        return qint64(d);
    return d;
}

void CheckPlace(const QString &sheet, int row, int col)
{
    if (row < 0 || row >= MaxRows)
        throw Exception(QStringLiteral("Sheet %1 has too many rows").arg(sheet));
    if (col < 0 || col >= MaxColumns)
        throw Exception(QStringLiteral("Sheet %1 has too many columns").arg(sheet));
}

void TooManyCells(const QString &sheet)
{
    throw Exception(QStringLiteral("Sheet %1 has too many cells: a workbook may hold at most %2").arg(sheet).arg(MaxCells));
}

// Storing a null does nothing, so trailing empty cells never widen a row. Rows keep their own
// widths, and a second value for the same place replaces the first at no cost.
void TSheetBuilder::Set(int row, int col, QVariant value)
{
    if (!value.isValid())
        return;
    CheckPlace(FSheet.Name, row, col);
    // Each new row costs one besides its cells: with 2 rows present, row 4, column 2 adds 3 + 3 =
    // 6.
    qint64 added = 0;
    if (FSheet.Rows.size() <= row)
        added += row + 1 - FSheet.Rows.size();
    const qsizetype width = row < FSheet.Rows.size() ? FSheet.Rows.at(row).size() : 0;
    if (width <= col)
        added += col + 1 - width;
    // Checked before resizing, so a refused cell leaves both the sheet and the count as they were.
    if (FCellsUsed + added > MaxCells)
        TooManyCells(FSheet.Name);
    FCellsUsed += added;
    if (FSheet.Rows.size() <= row)
        FSheet.Rows.resize(row + 1);
    QVariantList &r = FSheet.Rows[row];
    if (r.size() <= col)
        r.resize(col + 1);
    r[col] = std::move(value);
}

} // namespace WorkbookCells
