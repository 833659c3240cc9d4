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

#include <charconv>
#include <cctype>
#include <cstring>

#include <quazip.h>
#include <quazipfile.h>

using namespace WorkbookCells;

namespace {

// What one part and the whole package may inflate to: a few hundred
// kilobytes of zip can otherwise unpack to gigabytes.
constexpr qint64 MaxPartBytes = 256ll * 1024 * 1024;
constexpr qint64 MaxPackageBytes = 1024ll * 1024 * 1024;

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

// A pull scanner for the large parts of a workbook (sheets, shared texts),
// several times faster than QXmlStreamReader on them. It reads UTF-8 XML a
// chunk at a time and checks what makes XML well formed for these parts:
// tags that match, quoted attributes, known entities, one root element; a
// document type declaration is refused. A fault does not throw: it ends the
// scan and is kept in Error, so the part's bounds and checksum are judged
// first, as with the other parts.
class TXmlScanner
{
public:
    enum TKind { Start, End, Text, Eof };

    explicit TXmlScanner(QIODevice &device) : FDevice(device) {}

    TKind Next()
    {
        if (!Error.isEmpty())
            return Eof;
        if (FPendingEnd) {
            FPendingEnd = false;
            Pop();
            return End;
        }
        for (;;) {
            if (!Ensure(1)) {
                if (FStackStarts.isEmpty() && FSeenRoot)
                    return Eof;
                return Fail("premature end of document");
            }
            if (FBuf.at(FPos) != '<') {
                if (!ReadText())
                    return Eof;
                if (FStackStarts.isEmpty()) {
                    for (char c : std::as_const(FText))
                        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                            return Fail("text outside the root element");
                    continue;
                }
                if (!FText.isEmpty())
                    return Text;
                continue;
            }
            if (!Ensure(2))
                return Fail("premature end of document");
            const char second = FBuf.at(FPos + 1);
            if (second == '?') {
                if (!SkipPast("?>"))
                    return Fail("unterminated processing instruction");
                continue;
            }
            if (second == '!') {
                if (Ensure(4) && std::memcmp(FBuf.constData() + FPos, "<!--", 4) == 0) {
                    if (!SkipPast("-->"))
                        return Fail("unterminated comment");
                    continue;
                }
                if (Ensure(9) && std::memcmp(FBuf.constData() + FPos, "<![CDATA[", 9) == 0) {
                    if (FStackStarts.isEmpty())
                        return Fail("character data outside the root element");
                    FPos += 9;
                    const qsizetype end = Find("]]>");
                    if (end < 0)
                        return Fail("unterminated CDATA section");
                    FText = QByteArray(FBuf.constData() + FPos, end);
                    NormalizeBreaks(FText);
                    FPos += end + 3;
                    return Text;
                }
                return Fail("document type declarations are not allowed");
            }
            const qsizetype close = TagEnd();
            if (close < 0)
                return Fail("unterminated tag");
            // The tag's bytes stay where they are in the buffer until the
            // next call: names and attributes are views into them.
            QByteArrayView tag(FBuf.constData() + FPos + 1, close - 1);
            FPos += close + 1;
            if (second == '/') {
                const QByteArrayView name = tag.sliced(1).trimmed();
                if (FStackStarts.isEmpty() || QByteArrayView(FStackBytes).sliced(FStackStarts.last()) != name)
                    return Fail("the end tag </" + name.toByteArray() + "> does not match its start tag");
                Pop();
                return End;
            }
            const bool empty = tag.endsWith('/');
            if (empty)
                tag.chop(1);
            if (!ParseTag(tag))
                return Eof;
            if (FStackStarts.isEmpty() && FSeenRoot)
                return Fail("extra content at the end of the document");
            FSeenRoot = true;
            FStackStarts.append(FStackBytes.size());
            FStackBytes.append(FName.data(), FName.size());
            FPendingEnd = empty;
            return Start;
        }
    }

    // The element's local name (after any prefix) for Start and End.
    QByteArrayView Name() const
    {
        const qsizetype colon = FName.indexOf(':');
        return FName.sliced(colon + 1);
    }
    // An attribute's value by its local name, as it stands in the tag when
    // it needs no decoding, else decoded into scratch; null when absent.
    QByteArrayView AttributeView(QByteArrayView local, QByteArray &scratch)
    {
        for (const TAttribute &a : std::as_const(FAttributes)) {
            const qsizetype colon = a.Name.indexOf(':');
            if (a.Name.sliced(colon + 1) != local)
                continue;
            bool plain = true;
            for (char c : a.Value)
                plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
            if (plain)
                return a.Value.isNull() ? QByteArrayView("", 0) : a.Value;
            scratch = Attribute(local);
            return scratch;
        }
        return QByteArrayView();
    }
    // An attribute's value by its local name; null when absent.
    QByteArray Attribute(QByteArrayView local)
    {
        for (const TAttribute &a : std::as_const(FAttributes)) {
            const qsizetype colon = a.Name.indexOf(':');
            if (a.Name.sliced(colon + 1) != local)
                continue;
            QByteArray value;
            if (!Decode(a.Value.data(), a.Value.size(), value, true))
                return QByteArray();
            for (char &c : value)
                if (c == '\t' || c == '\n' || c == '\r')
                    c = ' ';
            return value;
        }
        return QByteArray();
    }
    const QByteArray &TextValue() const { return FText; }
    // The text of the element just started, up to its end (as
    // QXmlStreamReader::readElementText: a child element is a fault).
    QByteArray ElementText()
    {
        QByteArray out;
        AppendElementText(out);
        return out;
    }
    void AppendElementText(QByteArray &out)
    {
        for (TKind k = Next(); k != Eof; k = Next()) {
            if (k == Text)
                out += FText;
            else if (k == End)
                return;
            else {
                Fail("expected character data");
                return;
            }
        }
    }
    // Skips the element just started with everything in it.
    void SkipElement()
    {
        int depth = 1;
        for (TKind k = Next(); k != Eof && depth > 0; k = depth > 0 ? Next() : Eof) {
            if (k == Start)
                ++depth;
            else if (k == End)
                --depth;
        }
    }

    QString Error;

private:
    TKind Fail(const QByteArray &what)
    {
        if (Error.isEmpty())
            Error = QString::fromUtf8(what);
        return Eof;
    }

    // At least n bytes from FPos, reading more as needed.
    bool Ensure(qsizetype n)
    {
        while (FBuf.size() - FPos < n) {
            if (FPos > 0 && FPos >= FBuf.size() / 2) {
                FBuf.remove(0, FPos);
                FPos = 0;
            }
            char chunk[65536];
            const qint64 got = FDevice.read(chunk, sizeof chunk);
            if (got <= 0)
                return false;
            qint64 skip = 0;
            if (!FStarted) {
                FStarted = true;
                if (got >= 2 && ((uchar(chunk[0]) == 0xFE && uchar(chunk[1]) == 0xFF) || (uchar(chunk[0]) == 0xFF && uchar(chunk[1]) == 0xFE))) {
                    Fail("the part is not in UTF-8");
                    return false;
                }
                if (got >= 3 && uchar(chunk[0]) == 0xEF && uchar(chunk[1]) == 0xBB && uchar(chunk[2]) == 0xBF)
                    skip = 3; // the UTF-8 byte order mark
            }
            FBuf.append(chunk + skip, got - skip);
        }
        return true;
    }
    // Offset from FPos of pattern, reading more as needed; -1 when absent.
    qsizetype Find(const char *pattern)
    {
        const qsizetype len = qsizetype(std::strlen(pattern));
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = FBuf.indexOf(pattern, FPos + from);
            if (at >= 0)
                return at - FPos;
            from = qMax<qsizetype>(0, FBuf.size() - FPos - len + 1);
            if (!Ensure(FBuf.size() - FPos + 1))
                return -1;
        }
    }
    bool SkipPast(const char *pattern)
    {
        const qsizetype at = Find(pattern);
        if (at < 0)
            return false;
        FPos += at + qsizetype(std::strlen(pattern));
        return true;
    }
    // Offset from FPos of the '>' that ends the tag, outside quotes.
    qsizetype TagEnd()
    {
        char quote = 0;
        qsizetype i = 1;
        for (;;) {
            const char *p = FBuf.constData() + FPos;
            const qsizetype avail = FBuf.size() - FPos;
            for (; i < avail; ++i) {
                const char c = p[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    return i;
                } else if (c == '<') {
                    return -1;
                }
            }
            if (!Ensure(avail + 1))
                return -1;
        }
    }

    // Text up to the next '<' (or the end of the part), entities decoded and
    // line breaks normalised.
    bool ReadText()
    {
        FText.resize(0); // keeps its room for the next text
        qsizetype from = 0;
        for (;;) {
            const char *begin = FBuf.constData() + FPos;
            const char *lt = static_cast<const char *>(std::memchr(begin + from, '<', size_t(FBuf.size() - FPos - from)));
            const qsizetype scanned = FBuf.size() - FPos;
            if (lt || !Ensure(scanned + 1)) {
                begin = FBuf.constData() + FPos;
                const qsizetype n = lt ? lt - begin : FBuf.size() - FPos;
                if (!Decode(begin, n, FText, false))
                    return false;
                FPos += n;
                return true;
            }
            from = scanned;
        }
    }

    // Appends raw (with entities) decoded to out. A "&" whose entity is cut
    // by the end of the buffer is read on once more bytes are there.
    bool Decode(const char *p, qsizetype n, QByteArray &out, bool attribute)
    {
        qsizetype i = 0;
        while (i < n) {
            const char *amp = static_cast<const char *>(std::memchr(p + i, '&', size_t(n - i)));
            const qsizetype plain = amp ? amp - (p + i) : n - i;
            out.append(p + i, plain);
            i += plain;
            if (i >= n)
                break;
            const char *semi = static_cast<const char *>(std::memchr(p + i, ';', size_t(qMin<qsizetype>(n - i, 12))));
            if (!semi) {
                Fail("an entity reference is not closed");
                return false;
            }
            const QByteArrayView name(p + i + 1, semi - (p + i + 1));
            if (name == "lt")
                out.append('<');
            else if (name == "gt")
                out.append('>');
            else if (name == "amp")
                out.append('&');
            else if (name == "quot")
                out.append('"');
            else if (name == "apos")
                out.append('\'');
            else if (name.startsWith('#')) {
                bool ok = false;
                const uint code = name.startsWith("#x") ? name.sliced(2).toByteArray().toUInt(&ok, 16)
                                                        : name.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    Fail("a character reference names no character");
                    return false;
                }
                const char32_t c = code;
                out.append(QString::fromUcs4(&c, 1).toUtf8());
                i = semi - p + 1;
                continue;
            } else {
                Fail("unknown entity &" + QByteArray(name.data(), name.size()) + ";");
                return false;
            }
            i = semi - p + 1;
        }
        if (!attribute)
            NormalizeBreaks(out);
        return true;
    }
    static void NormalizeBreaks(QByteArray &s)
    {
        if (!s.contains('\r'))
            return;
        s.replace("\r\n", "\n");
        s.replace('\r', '\n');
    }

    void Pop()
    {
        const qsizetype start = FStackStarts.takeLast();
        // Copied into a buffer that keeps its room: no allocation per tag.
        FEndName.resize(FStackBytes.size() - start);
        std::memcpy(FEndName.data(), FStackBytes.constData() + start, size_t(FEndName.size()));
        FStackBytes.truncate(start);
        FName = FEndName;
    }

    // Name and attributes of a start tag (without its "<", ">" and a final "/").
    bool ParseTag(QByteArrayView tag)
    {
        FAttributes.clear();
        const char *p = tag.data();
        const qsizetype n = tag.size();
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        qsizetype i = 0;
        while (i < n && !space(p[i]))
            ++i;
        if (i == 0) {
            Fail("a tag without a name");
            return false;
        }
        FName = QByteArrayView(p, i);
        while (i < n) {
            while (i < n && space(p[i]))
                ++i;
            if (i >= n)
                break;
            const qsizetype nameStart = i;
            while (i < n && p[i] != '=' && !space(p[i]))
                ++i;
            const QByteArrayView name(p + nameStart, i - nameStart);
            while (i < n && space(p[i]))
                ++i;
            if (i >= n || p[i] != '=' || name.isEmpty()) {
                Fail("an attribute without a value in <" + FName.toByteArray() + ">");
                return false;
            }
            ++i;
            while (i < n && space(p[i]))
                ++i;
            if (i >= n || (p[i] != '"' && p[i] != '\'')) {
                Fail("an attribute value without quotes in <" + FName.toByteArray() + ">");
                return false;
            }
            const char quote = p[i++];
            const qsizetype valueStart = i;
            while (i < n && p[i] != quote)
                ++i;
            if (i >= n) {
                Fail("an attribute value is not closed in <" + FName.toByteArray() + ">");
                return false;
            }
            const QByteArrayView value(p + valueStart, i - valueStart);
            ++i;
            for (const TAttribute &a : std::as_const(FAttributes))
                if (a.Name == name) {
                    Fail("the attribute " + name.toByteArray() + " comes twice in <" + FName.toByteArray() + ">");
                    return false;
                }
            if (value.contains('<')) {
                Fail("a \"<\" in an attribute value in <" + FName.toByteArray() + ">");
                return false;
            }
            FAttributes.append({name, value});
        }
        return true;
    }

    QIODevice &FDevice;
    QByteArray FBuf;
    qsizetype FPos = 0;
    struct TAttribute {
        QByteArrayView Name, Value;
    };
    QByteArray FText, FEndName;
    QByteArrayView FName;
    QList<TAttribute> FAttributes;
    // The names of the open elements, one after the other.
    QByteArray FStackBytes;
    QList<qsizetype> FStackStarts;
    bool FPendingEnd = false, FSeenRoot = false, FStarted = false;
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

    // Runs parse over the part's XML (QXmlStreamReader), then checks the
    // bounds, the stored checksum and the XML itself, in that order: damage
    // is named as such rather than as the XML error it causes. A parse that
    // returns false stopped early on purpose: the rest of the part is
    // neither read nor checked.
    template<typename TParse>
    void Parse(const QString &name, TParse parse)
    {
        Read(name, [&](TPartDevice &device) {
            QXmlStreamReader x(&device);
            bool whole = true;
            if constexpr (std::is_same_v<decltype(parse(x)), bool>)
                whole = parse(x);
            else
                parse(x);
            return std::make_pair(whole, x.hasError() ? x.errorString() : QString());
        });
    }

    // The same with the faster scanner, for the large parts.
    template<typename TParse>
    void Scan(const QString &name, TParse parse)
    {
        Read(name, [&](TPartDevice &device) {
            TXmlScanner x(device);
            const bool whole = parse(x);
            return std::make_pair(whole, x.Error);
        });
    }

private:
    template<typename TRead>
    void Read(const QString &name, TRead read)
    {
        if (!FZip.setCurrentFile(name, QuaZip::csInsensitive))
            throw Exception(QStringLiteral("Workbook part missing: %1").arg(name));
        QuaZipFile f(&FZip);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read workbook part %1").arg(name));
        TPartDevice device(f, FInflated);
        const auto [whole, xmlError] = read(device);
        auto checkXml = [&, xmlError = xmlError] {
            if (!xmlError.isEmpty())
                throw Exception(QStringLiteral("Malformed workbook part %1: %2").arg(name, xmlError));
        };
        if (!whole) {
            if (device.TooLarge || device.PackageTooLarge)
                throw Exception(QStringLiteral("Workbook part too large: %1").arg(name));
            checkXml();
            return;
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
        checkXml();
    }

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
int ColumnOf(QByteArrayView ref)
{
    int col = 0;
    qsizetype i = 0;
    // Past the sheet's last column the count stops growing, so a long run of
    // letters is refused as too many columns instead of wrapping round.
    for (; i < ref.size() && std::isalpha(uchar(ref.at(i))); ++i)
        if (col <= MaxColumns)
            col = col * 26 + (std::toupper(uchar(ref.at(i))) - 'A' + 1);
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
            zip.Scan(part, [&](TXmlScanner &x) {
                QByteArray current;
                bool inSi = false;
                for (TXmlScanner::TKind k = x.Next(); k != TXmlScanner::Eof; k = x.Next()) {
                    if (k == TXmlScanner::Start) {
                        if (x.Name() == "si") {
                            inSi = true;
                            current.clear();
                        } else if (x.Name() == "rPh") {
                            x.SkipElement(); // phonetic hints are not part of the text
                        } else if (x.Name() == "t" && inSi) {
                            current += x.ElementText();
                        }
                    } else if (k == TXmlScanner::End && x.Name() == "si") {
                        if (shared.size() >= MaxCells)
                            throw Exception(
                                QStringLiteral("Workbook part %1 holds more texts than a workbook may hold").arg(part));
                        shared.append(DecodeEscapes(QString::fromUtf8(current)));
                        inSi = false;
                    }
                }
                return true;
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
    FZip.Scan(FSheets.at(index).second, [&](TXmlScanner &x) -> bool {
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
        QByteArray v; // a cell's value, its room kept from cell to cell
        for (TXmlScanner::TKind k = x.Next(); k != TXmlScanner::Eof; k = x.Next()) {
            if (k != TXmlScanner::Start)
                continue;
            const QByteArrayView tag = x.Name();
            if (tag == "row") {
                if (!flush())
                    return false;
                bool ok = false;
                const int r = x.Attribute("r").trimmed().toInt(&ok) - 1;
                rowIndex = ok && r > rowIndex ? r : rowIndex + 1;
                colIndex = -1;
                if (rowIndex >= MaxRows)
                    throw Exception(QStringLiteral("Sheet %1 has too many rows").arg(name));
                continue;
            }
            if (tag == "dimension" && rowsHint) {
                // "A1:J1001": the rows the sheet spans.
                const QList<QByteArray> ends = x.Attribute("ref").split(':');
                auto rowOf = [](const QByteArray &ref) {
                    qsizetype i = 0;
                    while (i < ref.size() && std::isalpha(uchar(ref.at(i))))
                        ++i;
                    return ref.mid(i).toLongLong();
                };
                if (ends.size() == 2 && rowOf(ends.at(1)) >= rowOf(ends.at(0)) && rowOf(ends.at(0)) > 0)
                    *rowsHint = rowOf(ends.at(1)) - rowOf(ends.at(0)) + 1;
                continue;
            }
            if (tag != "c")
                continue;
            if (rowIndex < 0)
                rowIndex = 0;
            QByteArray scratch;
            int col = ColumnOf(x.AttributeView("r", scratch));
            if (col < 0)
                col = colIndex + 1;
            if (col >= MaxColumns)
                throw Exception(QStringLiteral("Sheet %1 has too many columns").arg(name));
            colIndex = col;
            const QByteArray type = x.AttributeView("t", scratch).toByteArray();
            int style = 0;
            {
                const QByteArrayView sv = x.AttributeView("s", scratch).trimmed();
                std::from_chars(sv.data(), sv.data() + sv.size(), style);
            }
            v.resize(0);
            bool hasValue = false;
            for (TXmlScanner::TKind t = x.Next(); t != TXmlScanner::Eof; t = x.Next()) {
                if (t == TXmlScanner::Start) {
                    if (x.Name() == "v" || x.Name() == "t") {
                        x.AppendElementText(v);
                        hasValue = true;
                    } else if (x.Name() == "rPh" || x.Name() == "f") {
                        x.SkipElement();
                    }
                } else if (t == TXmlScanner::End && x.Name() == "c") {
                    break;
                }
            }
            if (!hasValue)
                continue;
            const TFormatKind kind =
                style >= 0 && style < FStyleKinds.size() ? FStyleKinds.at(style) : TFormatKind::Number;
            QVariant value;
            if (type == "s") {
                const QByteArrayView t = QByteArrayView(v).trimmed();
                int i = -1;
                const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), i);
                if (error == std::errc() && end == t.data() + t.size() && i >= 0 && i < FShared.size())
                    value = FShared.at(i);
            } else if (type == "str" || type == "inlineStr") {
                value = DecodeEscapes(QString::fromUtf8(v));
            } else if (type == "e") {
                value = QString::fromUtf8(v);
            } else if (type == "b") {
                value = IsTrue(QString::fromUtf8(v).trimmed());
            } else if (type == "d") {
                value = IsoValue(QString::fromUtf8(v), kind);
            } else if (!v.isEmpty()) {
                // Numbers as the writer stored them; the general parser only
                // for what the fast one does not take.
                const QByteArrayView t = QByteArrayView(v).trimmed();
                double d = 0;
                const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), d);
                bool ok = error == std::errc() && end == t.data() + t.size() && !t.isEmpty();
                if (!ok)
                    d = QString::fromUtf8(v).toDouble(&ok);
                value = ok ? SerialToValue(d, kind, FDate1904) : QVariant(QString::fromUtf8(v));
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
