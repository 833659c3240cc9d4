// Excel 2007 and later workbooks: a zip package of XML parts, found through the
// package's relations as a spreadsheet writer lays them out.
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/Workbook.h"
#include "Platform/Sources/WorkbookCells.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

using namespace WorkbookCells;

namespace {

// What one part and the whole package may inflate to: a few hundred
// kilobytes of zip can otherwise unpack to gigabytes.
constexpr qint64 MaxPartBytes = 256ll * 1024 * 1024;
constexpr qint64 MaxPackageBytes = 1024ll * 1024 * 1024;

void CheckXml(const QXmlStreamReader &x, const QString &part)
{
    if (x.hasError())
        throw Exception(QStringLiteral("Malformed workbook part %1: %2").arg(part, x.errorString()));
}

// A part as the XML reader pulls it, a chunk at a time, so a sheet is never
// held whole in memory; reading stops at the bounds.
class TPartDevice : public QIODevice
{
public:
    TPartDevice(QuaZipFile &file, qint64 &inflated) : FFile(file), FInflated(inflated)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool TooLarge = false, PackageTooLarge = false, Failed = false;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (TooLarge || PackageTooLarge || Failed)
            return -1;
        const qint64 n = FFile.read(data, max);
        if (n < 0) {
            Failed = true;
            return -1;
        }
        FRead += n;
        FInflated += n;
        TooLarge = FRead > MaxPartBytes;
        PackageTooLarge = FInflated > MaxPackageBytes;
        return TooLarge || PackageTooLarge ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QuaZipFile &FFile;
    qint64 &FInflated;
    qint64 FRead = 0;
};

class TPackage
{
public:
    explicit TPackage(const QString &fileName) : FZip(fileName)
    {
        if (!FZip.open(QuaZip::mdUnzip))
            throw Exception(QStringLiteral("Not a readable Excel workbook: %1").arg(fileName));
    }

    bool Has(const QString &name) { return FZip.setCurrentFile(name, QuaZip::csInsensitive); }

    // Runs parse over the part's XML, then checks the bounds, the stored
    // checksum and the XML itself, in that order: damage is named as such
    // rather than as the XML error it causes.
    // A parse that returns false stopped early on purpose: the rest of the
    // part is neither read nor checked.
    template<typename TParse>
    void Parse(const QString &name, TParse parse)
    {
        if (!FZip.setCurrentFile(name, QuaZip::csInsensitive))
            throw Exception(QStringLiteral("Workbook part missing: %1").arg(name));
        QuaZipFile f(&FZip);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read workbook part %1").arg(name));
        TPartDevice device(f, FInflated);
        QXmlStreamReader x(&device);
        if constexpr (std::is_same_v<decltype(parse(x)), bool>) {
            if (!parse(x)) {
                if (device.TooLarge || device.PackageTooLarge)
                    throw Exception(QStringLiteral("Workbook part too large: %1").arg(name));
                CheckXml(x, name);
                return;
            }
        } else {
            parse(x);
        }
        char buf[65536];
        while (device.read(buf, sizeof buf) > 0) {
            // what follows the document still counts for the checksum
        }
        if (device.TooLarge)
            throw Exception(QStringLiteral("Workbook part too large: %1").arg(name));
        if (device.PackageTooLarge)
            throw Exception(QStringLiteral("Workbook unpacks to too much data at part %1").arg(name));
        if (device.Failed)
            throw Exception(QStringLiteral("Cannot read workbook part %1").arg(name));
        f.close(); // checks the stored CRC once every byte is read
        if (f.getZipError() != UNZ_OK)
            throw Exception(QStringLiteral("Workbook part %1 is damaged (checksum mismatch)").arg(name));
        CheckXml(x, name);
    }

private:
    QuaZip FZip;
    qint64 FInflated = 0;
};

// "_x000D_" stands for a character XML cannot carry; "_x005F_" escapes the
// underscore of a text that only looks like one.
QString DecodeEscapes(QString s)
{
    qsizetype at = s.indexOf(QLatin1String("_x"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    for (; at >= 0; at = s.indexOf(QLatin1String("_x"), at, Qt::CaseInsensitive)) {
        bool ok = false;
        const ushort code = at + 7 <= s.size() && s.at(at + 6) == QLatin1Char('_')
                                ? QStringView(s).mid(at + 2, 4).toUShort(&ok, 16)
                                : 0;
        if (!ok) {
            at += 2;
            continue;
        }
        out += QStringView(s).mid(from, at - from);
        out += QChar(code);
        at += 7;
        from = at;
    }
    out += QStringView(s).mid(from);
    return out;
}

// Part names in relations are relative to the part that holds them.
QString ResolveTarget(const QString &sourcePart, const QString &target)
{
    QString path = target.startsWith(QLatin1Char('/'))
                       ? target
                       : QLatin1Char('/') + QFileInfo(sourcePart).path() + QLatin1Char('/') + target;
    path = QDir::cleanPath(path);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

QString RelsPartOf(const QString &part)
{
    const QFileInfo fi(part);
    const QString dir = fi.path() == QLatin1String(".") ? QString() : fi.path() + QLatin1Char('/');
    return dir + QStringLiteral("_rels/") + fi.fileName() + QStringLiteral(".rels");
}

struct TRelation
{
    QString Id, Type, Target;
};

QList<TRelation> ReadRelations(TPackage &zip, const QString &relsPart, const QString &sourcePart)
{
    QList<TRelation> rels;
    zip.Parse(relsPart, [&](QXmlStreamReader &x) {
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                const QXmlStreamAttributes a = x.attributes();
                if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                    continue;
                rels.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                             ResolveTarget(sourcePart, a.value(QLatin1String("Target")).toString())});
            }
        }
    });
    return rels;
}

QString TargetOfType(const QList<TRelation> &rels, QLatin1String typeEnd)
{
    for (const TRelation &r : rels)
        if (r.Type.endsWith(typeEnd))
            return r.Target;
    return {};
}

bool IsTrue(QStringView v)
{
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Column letters of a cell reference ("BC12") as a 0-based index.
int ColumnOf(QStringView ref)
{
    int col = 0;
    qsizetype i = 0;
    // Past the sheet's last column the count stops growing, so a long run of
    // letters is refused as too many columns instead of wrapping round.
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        if (col <= MaxColumns)
            col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : col - 1;
}

// A "d" cell holds an ISO 8601 text; its style still says date, time or both.
QVariant IsoValue(QString v, TFormatKind kind)
{
    v = v.trimmed();
    if (v.endsWith(QLatin1Char('Z')))
        v.chop(1);
    if (!v.contains(QLatin1Char('-'))) {
        const QTime t = QTime::fromString(v, Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant(v);
    }
    if (!v.contains(QLatin1Char('T'))) {
        const QDate d = QDate::fromString(v, Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(v);
    }
    const QDateTime local = QDateTime::fromString(v, Qt::ISODateWithMs);
    if (!local.isValid())
        return v;
    const QDateTime dt(local.date(), local.time(), Qt::UTC);
    if (kind == TFormatKind::Time || kind == TFormatKind::Elapsed)
        return dt.time();
    if ((kind == TFormatKind::Date || kind == TFormatKind::Number) && dt.time() == QTime(0, 0))
        return dt.date();
    return dt;
}

} // namespace

namespace {

class TXlsxSource : public TWorkbookSource
{
public:
    explicit TXlsxSource(const QString &fileName) : FZip(fileName) { ReadGlobals(fileName); }

    void ReadSheet(int index, const TWorkbookRowSink &sink, qint64 *rowsHint) override;

private:
    void ReadGlobals(const QString &fileName);

    TPackage FZip;
    QList<QPair<QString, QString>> FSheets; // name, part
    QStringList FShared;
    QList<TFormatKind> FStyleKinds;
    bool FDate1904 = false;
};

void TXlsxSource::ReadGlobals(const QString &fileName)
{
    TPackage &zip = FZip;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (zip.Has(QStringLiteral("_rels/.rels"))) {
        const QString t = TargetOfType(ReadRelations(zip, QStringLiteral("_rels/.rels"), QString()),
                                       QLatin1String("/officeDocument"));
        if (!t.isEmpty())
            workbookPart = t;
    }

    QList<QPair<QString, QString>> sheets; // name, relation id
    bool date1904 = false;
    {
        if (workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
            throw Exception(
                QStringLiteral("The workbook %1 is in the binary format (.xlsb); save it as .xlsx to import it")
                    .arg(fileName));
        zip.Parse(workbookPart, [&](QXmlStreamReader &x) {
            while (!x.atEnd()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                if (x.name() == QLatin1String("sheet")) {
                    const QXmlStreamAttributes a = x.attributes();
                    QString rid;
                    for (const QXmlStreamAttribute &at : a)
                        if (at.name() == QLatin1String("id"))
                            rid = at.value().toString();
                    sheets.append({a.value(QLatin1String("name")).toString(), rid});
                } else if (x.name() == QLatin1String("workbookPr")) {
                    date1904 = IsTrue(x.attributes().value(QLatin1String("date1904")));
                }
            }
        });
    }
    FDate1904 = date1904;

    const QString relsPart = RelsPartOf(workbookPart);
    const QList<TRelation> rels = ReadRelations(zip, relsPart, workbookPart);
    QHash<QString, QString> targets;
    for (const TRelation &r : rels)
        targets.insert(r.Id, r.Target);
    // Writers that leave out the relation still put the parts where they belong.
    auto partOf = [&](QLatin1String type, const QString &fallback) {
        const QString t = TargetOfType(rels, type);
        return t.isEmpty() ? ResolveTarget(workbookPart, fallback) : t;
    };

    QStringList &shared = FShared;
    {
        const QString part = partOf(QLatin1String("/sharedStrings"), QStringLiteral("sharedStrings.xml"));
        if (zip.Has(part)) {
            zip.Parse(part, [&](QXmlStreamReader &x) {
                QString current;
                bool inSi = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement()) {
                        if (x.name() == QLatin1String("si")) {
                            inSi = true;
                            current.clear();
                        } else if (x.name() == QLatin1String("rPh")) {
                            x.skipCurrentElement(); // phonetic hints are not part of the text
                        } else if (x.name() == QLatin1String("t") && inSi) {
                            current += x.readElementText();
                        }
                    } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                        if (shared.size() >= MaxCells)
                            throw Exception(
                                QStringLiteral("Workbook part %1 holds more texts than a workbook may hold").arg(part));
                        shared.append(DecodeEscapes(current));
                        inSi = false;
                    }
                }
            });
        }
    }

    // Each style's number format is classified here, once.
    {
        const QString part = partOf(QLatin1String("/styles"), QStringLiteral("styles.xml"));
        if (zip.Has(part)) {
            QHash<int, TFormatKind> custom;
            QList<int> xfFormats;
            zip.Parse(part, [&](QXmlStreamReader &x) {
                bool inXfs = false;
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
                        const QXmlStreamAttributes a = x.attributes();
                        custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                      ClassifyFormat(a.value(QLatin1String("formatCode")).toString()));
                    } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
                        inXfs = true;
                    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                        inXfs = false;
                    } else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
                        xfFormats.append(x.attributes().value(QLatin1String("numFmtId")).toInt());
                    }
                }
            });
            for (int id : xfFormats)
                FStyleKinds.append(custom.contains(id) ? custom.value(id) : BuiltInFormatKind(id));
        }
    }

    QHash<QString, QString> partUsers; // part -> sheet that reads it
    for (const auto &[name, rid] : sheets) {
        const QString part = targets.value(rid);
        if (part.isEmpty())
            throw Exception(QStringLiteral("Workbook sheet %1 has no part").arg(name));
        // A part read once per sheet that names it would multiply a small file.
        const auto used = partUsers.constFind(part.toLower());
        if (used != partUsers.constEnd())
            throw Exception(
                QStringLiteral("Workbook sheets %1 and %2 point at the same part %3").arg(used.value(), name, part));
        partUsers.insert(part.toLower(), name);
        FSheets.append({name, part});
        FSheetNames << name;
    }
}

void TXlsxSource::ReadSheet(int index, const TWorkbookRowSink &sink, qint64 *rowsHint)
{
    if (rowsHint)
        *rowsHint = -1;
    const QString name = FSheets.at(index).first;
    FZip.Parse(FSheets.at(index).second, [&](QXmlStreamReader &x) -> bool {
        int rowIndex = -1;
        int colIndex = -1;
        // The row being read: handed out when the next one starts.
        QVariantList cells;
        int cellsRow = -1;
        auto flush = [&]() -> bool {
            if (cellsRow < 0)
                return true;
            const bool more = sink(cellsRow, cells);
            cells.clear();
            cellsRow = -1;
            return more;
        };
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QStringView tag = x.name();
            if (tag == QLatin1String("row")) {
                if (!flush())
                    return false;
                bool ok = false;
                const int r = x.attributes().value(QLatin1String("r")).toInt(&ok) - 1;
                rowIndex = ok && r > rowIndex ? r : rowIndex + 1;
                colIndex = -1;
                if (rowIndex >= MaxRows)
                    throw Exception(QStringLiteral("Sheet %1 has too many rows").arg(name));
                continue;
            }
            if (tag == QLatin1String("dimension") && rowsHint) {
                // "A1:J1001": the rows the sheet spans.
                const QStringList ends = x.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
                auto rowOf = [](const QString &ref) {
                    qsizetype i = 0;
                    while (i < ref.size() && ref.at(i).isLetter())
                        ++i;
                    return ref.mid(i).toLongLong();
                };
                if (ends.size() == 2 && rowOf(ends.at(1)) >= rowOf(ends.at(0)) && rowOf(ends.at(0)) > 0)
                    *rowsHint = rowOf(ends.at(1)) - rowOf(ends.at(0)) + 1;
                continue;
            }
            if (tag != QLatin1String("c"))
                continue;
            if (rowIndex < 0)
                rowIndex = 0;
            const QXmlStreamAttributes a = x.attributes();
            int col = ColumnOf(a.value(QLatin1String("r")));
            if (col < 0)
                col = colIndex + 1;
            if (col >= MaxColumns)
                throw Exception(QStringLiteral("Sheet %1 has too many columns").arg(name));
            colIndex = col;
            const QStringView type = a.value(QLatin1String("t"));
            const int style = a.value(QLatin1String("s")).toInt();
            QString v;
            bool hasValue = false;
            while (!x.atEnd()) {
                const QXmlStreamReader::TokenType t = x.readNext();
                if (t == QXmlStreamReader::StartElement) {
                    if (x.name() == QLatin1String("v") || x.name() == QLatin1String("t")) {
                        v += x.readElementText();
                        hasValue = true;
                    } else if (x.name() == QLatin1String("rPh") || x.name() == QLatin1String("f")) {
                        x.skipCurrentElement();
                    }
                } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("c")) {
                    break;
                }
            }
            if (!hasValue)
                continue;
            const TFormatKind kind =
                style >= 0 && style < FStyleKinds.size() ? FStyleKinds.at(style) : TFormatKind::Number;
            QVariant value;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                if (ok && i >= 0 && i < FShared.size())
                    value = FShared.at(i);
            } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
                value = DecodeEscapes(v);
            } else if (type == QLatin1String("e")) {
                value = v;
            } else if (type == QLatin1String("b")) {
                value = IsTrue(QStringView(v).trimmed());
            } else if (type == QLatin1String("d")) {
                value = IsoValue(v, kind);
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                value = ok ? SerialToValue(d, kind, FDate1904) : QVariant(v);
            }
            // Empty values are skipped: a formatted empty cell at the edge
            // must not widen the table.
            if (!value.isValid())
                continue;
            if (cellsRow != rowIndex) {
                if (!flush())
                    return false;
                cellsRow = rowIndex;
            }
            if (cells.size() <= col)
                cells.resize(col + 1);
            cells[col] = std::move(value);
        }
        return flush();
    });
}

} // namespace

std::unique_ptr<TWorkbookSource> OpenXlsxWorkbook(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Workbook file not found: %1").arg(fileName));
    {
        // A password-protected workbook is a compound document holding the
        // encrypted package; the .xls reader says so.
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1"))
            return OpenXlsWorkbook(fileName);
    }
    return std::make_unique<TXlsxSource>(fileName);
}
