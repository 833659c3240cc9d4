// Excel 97-2003 workbooks: a BIFF8 record stream inside a compound document.
// Both layers come from files we did not write, so every count, size, offset
// and sector chain is checked before it is followed.
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/Workbook.h"
#include "Platform/Sources/WorkbookCells.h"

#include <QBitArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QtEndian>
#include <cstring>

using namespace WorkbookCells;

namespace {

// The cap is applied to the file before it is read whole into memory, and again to stream sizes
// stated in the directory, which are 64-bit values that would otherwise go straight into a signed
// size and a reserve call.
constexpr qint64 MaxFileBytes = 1024ll * 1024 * 1024;

// Reads two bytes in file order at whatever alignment p has. Nothing is checked here, so the
// caller must already know that the bytes exist.
quint16 U16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 U32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// ------------------------------------------------------------ compound document

class TCompoundFile
{
public:
    // Builds the lookup tables in dependency order: header, list of FAT sectors, the FAT itself,
    // then the directory, which can only be followed through the FAT. Stream contents are left
    // until asked for. After construction FData no longer changes, so the pointers SectorData
    // gives out stay valid.
    TCompoundFile(QByteArray data, const QString &fileName) : FData(std::move(data)), FName(fileName)
    {
        // The 512 bytes cover the header fields read below, including the sector shift, which is
        // needed before the real sector size is known.
        if (FData.size() < 512 || !FData.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
            Damaged();
        const int shift = U16(FData.constData() + 30);
        if (shift != 9 && shift != 12)
            Damaged();
        // A shift of 9 gives 512-byte sectors and 12 gives 4096. The header takes up one whole
        // sector in either case, which is why the sector count further down leaves one out.
        FSector = 1 << shift;
        // A last sector cut short by a writer that trims the file reads as
        // zeros. (Padding moves the data: take pointers into it only after.)
        if (FData.size() % FSector)
            FData.append(QByteArray(FSector - FData.size() % FSector, '\0'));
        const char *h = FData.constData();
        const int miniShift = U16(h + 32);
        if (miniShift != 6)
            Damaged();
        FSectorCount = quint32((FData.size() - FSector) / FSector);

        // The FAT's own sectors: 109 in the header, the rest in a DIFAT chain.
        const quint32 fatSectors = U32(h + 44);
        // A FAT cannot have more sectors than the file does. Checking this first also bounds the
        // list of ids and the reserve for FFat.
        if (fatSectors > FSectorCount)
            Damaged();
        QList<quint32> fatIds;
        for (int i = 0; i < 109 && quint32(fatIds.size()) < fatSectors; ++i)
            fatIds.append(U32(h + 76 + i * 4));
        quint32 difat = U32(h + 68);
        // Marks the DIFAT sectors already visited, so a chain that points back to itself ends in
        // an error instead of going round until the list is full of repeats.
        QBitArray seenDifat(FSectorCount);
        while (quint32(fatIds.size()) < fatSectors) {
            if (difat >= FSectorCount || seenDifat.testBit(difat))
                Damaged();
            seenDifat.setBit(difat);
            const char *s = SectorData(difat);
            // The last four bytes of a DIFAT sector hold the number of the next one: with 512-byte
            // sectors that is 127 FAT ids, then the link at offset 508.
            const int perSector = FSector / 4 - 1;
            for (int i = 0; i < perSector && quint32(fatIds.size()) < fatSectors; ++i)
                fatIds.append(U32(s + i * 4));
            difat = U32(s + perSector * 4);
        }
        // FFat becomes one flat table in which entry n names the sector that follows sector n. The
        // FAT sectors must therefore be appended in the order of their ids' listing, not in the
        // order they lie in the file.
        FFat.reserve(qsizetype(fatIds.size()) * (FSector / 4));
        for (quint32 id : fatIds) {
            if (id >= FSectorCount)
                Damaged();
            const char *s = SectorData(id);
            for (int i = 0; i < FSector / 4; ++i)
                FFat.append(U32(s + i * 4));
        }

        // The header gives no directory size that is used here, so the chain is read to its end
        // marker and cut into 128-byte entries.
        const QByteArray dir = Chain(FFat, U32(h + 48), FSector, -1, [this](quint32 id) { return SectorData(id); });
        for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
            const char *e = dir.constData() + at;
            // The stored length is in bytes and counts the closing zero: "Workbook" is stored as
            // 18, which gives 18 / 2 - 1 = 8 characters. The cap at 64 keeps the name within its
            // field, and qMax turns a length of 0 into an empty name.
            const int nameBytes = qMin<int>(U16(e + 64), 64);
            TEntry entry;
            entry.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(e), qMax(0, nameBytes / 2 - 1));
            entry.Type = quint8(e[66]);
            entry.Start = U32(e + 116);
            entry.Size = qFromLittleEndian<quint64>(e + 120);
            if (U16(h + 26) == 3)
                entry.Size &= 0xFFFFFFFFu; // version 3 files may leave garbage in the high half
            FEntries.append(entry);
        }
        // The root storage must come first, because Stream later takes the start and size of the
        // mini stream from that entry.
        if (FEntries.isEmpty() || FEntries.first().Type != 5)
            Damaged();
        FMiniCutoff = U32(h + 56);
        FMiniFatStart = U32(h + 60);
    }

    bool HasStream(const QString &name) const { return Find(name) != nullptr; }

    // Returns the named stream's bytes. A missing stream and one of size zero both come back
    // empty; use HasStream to tell them apart.
    QByteArray Stream(const QString &name)
    {
        const TEntry *e = Find(name);
        if (!e)
            return {};
        if (e->Size > quint64(MaxFileBytes))
            Damaged();
        const qint64 size = qint64(e->Size);
        // The size alone decides which table the start number belongs to. At or above the cutoff
        // it is a sector of the file, below it a sector of the mini stream, so taking the wrong
        // branch would read unrelated bytes.
        if (e->Size >= FMiniCutoff)
            return Chain(FFat, e->Start, FSector, size, [this](quint32 id) { return SectorData(id); });
        // Small streams live in 64-byte sectors of the mini stream.
        if (!FMiniLoaded) {
            // Loaded on the first small stream and kept for later ones. The mini FAT and the mini
            // stream are themselves stored in ordinary sectors, so both go through the main FAT.
            const QByteArray miniFat =
                Chain(FFat, FMiniFatStart, FSector, -1, [this](quint32 id) { return SectorData(id); });
            for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
                FMiniFat.append(U32(miniFat.constData() + i));
            const TEntry &root = FEntries.first();
            if (root.Size > quint64(MaxFileBytes))
                Damaged();
            FMini = Chain(FFat, root.Start, FSector, qint64(root.Size), [this](quint32 id) { return SectorData(id); });
            FMiniLoaded = true;
        }
        return Chain(FMiniFat, e->Start, 64, size, [this](quint32 id) {
            // The mini FAT may list more sectors than the mini stream holds, so the end of the
            // sector is checked, not just its start: id 3 needs 256 bytes in FMini.
            if (qint64(id + 1) * 64 > FMini.size())
                Damaged();
            return FMini.constData() + qint64(id) * 64;
        });
    }

    [[noreturn]] void Damaged() const
    {
        throw Exception(QStringLiteral("The workbook %1 is damaged: its file structure cannot be followed").arg(FName));
    }

private:
    struct TEntry
    {
        QString Name;
        quint8 Type = 0;
        quint32 Start = 0;
        quint64 Size = 0;
    };

    // Matches streams only (type 2), so a storage of the same name is passed over. Case is
    // ignored, and the first match wins.
    const TEntry *Find(const QString &name) const
    {
        for (const TEntry &e : FEntries)
            if (e.Type == 2 && e.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }

    const char *SectorData(quint32 id) const
    {
        if (id >= FSectorCount)
            Damaged();
        // Sector 0 starts right after the header's sector, hence the + 1: with 512-byte sectors,
        // id 2 lies at byte 1536. The multiplication is done in 64 bits because large files exceed
        // the range of an int.
        return FData.constData() + (qint64(id) + 1) * FSector;
    }

    // Follows a chain of sectors; a loop, a foreign marker or a chain that ends
    // before size bytes is damage. size < 0 reads the chain to its end.
    template<typename TSectorOf>
    QByteArray Chain(const QList<quint32> &fat, quint32 start, int sectorSize, qint64 size, TSectorOf sectorOf) const
    {
        constexpr quint32 EndOfChain = 0xFFFFFFFE;
        QByteArray out;
        // An empty stream needs no valid start sector, so its start is not looked at.
        if (size == 0)
            return out;
        if (size > 0)
            out.reserve(size);
        // Since no sector may come twice, the loop runs at most once per table entry, even when
        // the chain is read without a known size.
        QBitArray seen(fat.size()); // a bit a sector: large files stay cheap to check
        quint32 id = start;
        while (id != EndOfChain) {
            if (id >= quint32(fat.size()) || seen.testBit(id))
                Damaged();
            seen.setBit(id);
            out.append(sectorOf(id), sectorSize);
            // Stops as soon as enough bytes are there, so whatever the table says after the last
            // needed sector is not judged. With size 1000 and 512-byte sectors, two sectors are
            // read and the 1024 bytes are cut to 1000.
            if (size > 0 && out.size() >= size)
                break;
            id = fat[id];
        }
        if (size > 0) {
            if (out.size() < size)
                Damaged();
            out.truncate(size);
        }
        return out;
    }

    QByteArray FData;
    QString FName;
    int FSector = 512;
    quint32 FSectorCount = 0;
    QList<quint32> FFat;
    QList<TEntry> FEntries;
    quint32 FMiniCutoff = 4096;
    quint32 FMiniFatStart = 0;
    bool FMiniLoaded = false;
    QList<quint32> FMiniFat;
    QByteArray FMini;
};

// ------------------------------------------------------------ BIFF8 records

// A record that does not hold what its type promises.
class EBadRecord : public Exception
{
public:
    using Exception::Exception;
};

// One logical record. Joining the pieces loses the places where they met, and Boundaries keeps
// those, because text has an extra options byte there.
struct TRecord
{
    quint16 Type = 0;
    QByteArray Data;             // the record and the CONTINUE records after it
    QList<qsizetype> Boundaries; // where each CONTINUE's data starts in Data
};

// Walks the stream record by record: two bytes of type, two of length, then the data. It keeps a
// reference to the stream, which must outlive it.
class TRecordReader
{
public:
    TRecordReader(const QByteArray &stream, qsizetype at) : FStream(stream), FAt(at) {}
    qsizetype Position() const { return FAt; }

    // Fills rec with the next record and moves past it, including the CONTINUE records it took in.
    // Returns false when fewer than the four header bytes are left. CONTINUE records after other
    // types come out as records of their own, which the callers' switches ignore.
    bool Next(TRecord &rec)
    {
        if (FAt + 4 > FStream.size())
            return false;
        rec.Type = U16(FStream.constData() + FAt);
        rec.Data = Body();
        rec.Boundaries.clear();
        // Only records whose text may run on take their CONTINUE records.
        if (rec.Type == 0x00FC || rec.Type == 0x0207 || rec.Type == 0x0204 || rec.Type == 0x041E)
            while (FAt + 4 <= FStream.size() && U16(FStream.constData() + FAt) == 0x003C) {
                // The size before appending is the offset at which the new piece will start, so
                // this must come before the data is added.
                rec.Boundaries.append(rec.Data.size());
                rec.Data += Body();
            }
        return true;
    }

private:
    // Expects the four header bytes at FAt to exist; both callers check that. FAt is moved to the
    // end of the data, clamped to the stream.
    QByteArray Body()
    {
        const qsizetype len = U16(FStream.constData() + FAt + 2);
        const qsizetype from = FAt + 4;
        FAt = qMin(from + len, FStream.size());
        return FStream.mid(from, FAt - from); // a short last record reads what is there
    }

    const QByteArray &FStream;
    qsizetype FAt;
};

// Reads a record's bytes across its CONTINUE boundaries: text characters that
// cross one start again with a fresh options byte saying how wide they are.
class TRecordCursor
{
public:
    // Keeps a reference to the record, so it is good only until the reader fills that record
    // again. The callers make a new cursor for each record.
    explicit TRecordCursor(const TRecord &rec, qsizetype at = 0) : FRec(rec), FAt(at) {}

    bool Has(qsizetype n) const { return FAt + n <= FRec.Data.size(); }
    quint8 U8()
    {
        Need(1);
        return quint8(FRec.Data.at(FAt++));
    }
    quint16 Word()
    {
        Need(2);
        FAt += 2;
        return U16(FRec.Data.constData() + FAt - 2);
    }
    quint32 DWord()
    {
        Need(4);
        FAt += 4;
        return U32(FRec.Data.constData() + FAt - 4);
    }
    // Also serves as a length check: once it returns, the skipped bytes are known to exist and may
    // be read directly from the record.
    void Skip(qint64 n)
    {
        if (n < 0 || !Has(n))
            throw Short();
        FAt += n;
    }

    // A full unicode string: count (1 or 2 bytes), options, then the
    // characters, rich-text runs and phonetic data.
    QString Text(bool countIsByte)
    {
        // The optional counts of runs and phonetic bytes stand before the characters, while their
        // data follows them. They are read now and skipped at the end, so that the cursor stops at
        // the start of the next string.
        const int count = countIsByte ? U8() : Word();
        const quint8 flags = U8();
        int runs = 0;
        qint64 ext = 0;
        if (flags & 0x08)
            runs = Word();
        if (flags & 0x04)
            ext = DWord();
        QString s;
        // The count comes from the file, so the room reserved is capped by the bytes the record
        // really has.
        s.reserve(qMin<qsizetype>(count, FRec.Data.size()));
        bool wide = flags & 0x01;
        while (s.size() < count) {
            if (AtBoundary()) {
                // Ten narrow characters broken after the fourth show the path: four are taken at
                // one byte each, this byte is read, and if its low bit is set the other six are
                // taken as twelve bytes.
                wide = U8() & 0x01; // the characters carry on in a CONTINUE with options of their own
                continue;
            }
            const qsizetype end = NextBoundary();
            const qsizetype width = wide ? 2 : 1;
            const qsizetype take = qMin<qsizetype>(count - s.size(), (end - FAt) / width);
            // Nothing fits before the end of this piece: the data has run out, or a single byte is
            // left where a two-byte character is due. Without the throw the loop would not
            // advance.
            if (take == 0)
                throw Short();
            const char *p = FRec.Data.constData() + FAt;
            if (wide)
                s += QStringView(reinterpret_cast<const char16_t *>(p), take).toString();
            else
                s += QString::fromLatin1(p, take);
            FAt += take * width;
        }
        Skip(qint64(runs) * 4);
        Skip(ext);
        return s;
    }

    // Thrown as EBadRecord so that the record loops can catch it and add which global record or
    // sheet was being read.
    static EBadRecord Short() { return EBadRecord(QStringLiteral("record ends early")); }

private:
    void Need(qsizetype n) const
    {
        if (!Has(n))
            throw Short();
    }
    // The cursor only moves forward, so the boundaries are walked once.
    void SkipPassedBoundaries()
    {
        while (FNext < FRec.Boundaries.size() && FRec.Boundaries.at(FNext) < FAt)
            ++FNext;
    }
    bool AtBoundary()
    {
        SkipPassedBoundaries();
        return FNext < FRec.Boundaries.size() && FRec.Boundaries.at(FNext) == FAt;
    }
    // The end of the piece the cursor is in: the first boundary beyond FAt, or the end of the data
    // when none is left.
    qsizetype NextBoundary()
    {
        SkipPassedBoundaries();
        qsizetype i = FNext;
        while (i < FRec.Boundaries.size() && FRec.Boundaries.at(i) <= FAt)
            ++i;
        return i < FRec.Boundaries.size() ? FRec.Boundaries.at(i) : FRec.Data.size();
    }

    const TRecord &FRec;
    qsizetype FAt;
    qsizetype FNext = 0;
};

// Unpacks a number stored in 32 bits. Bit 1 marks a signed 30-bit integer, otherwise the upper 30
// bits are the top of a double whose other bits are zero; bit 0 asks for a division by 100. So
// 49383 has both bits set, shifts down to 12345 and gives 123.45.
double Rk(quint32 rk)
{
    double d;
    if (rk & 0x02) {
        d = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    return rk & 0x01 ? d / 100.0 : d;
}

// Reads eight bytes in file order and copies the bits into a double, which avoids reading through
// a misaligned pointer. The caller must have checked the length.
double Double(const char *p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A sheet's name and the position of its first record in the workbook stream. The position is
// checked only when the sheet is read.
struct TBoundSheet
{
    QString Name;
    quint32 Offset = 0;
};

} // namespace

namespace {

// The constructor reads the globals once and keeps the whole workbook stream; ReadSheet then jumps
// to a sheet's offset and turns its records into rows using the shared texts and style kinds.
// FBound and the sheet names have the same order, so one index serves both.
class TXlsSource : public TWorkbookSource
{
public:
    TXlsSource(QFile &f, const QString &fileName);
    void ReadSheet(int index, const TWorkbookRowSink &sink, qint64 *rowsHint) override;

private:
    Exception Damaged(const QString &where) const
    {
        return Exception(QStringLiteral("The workbook %1 is damaged: %2").arg(FFileName, where));
    }
    QString FFileName;
    QByteArray FStream;
    QList<TBoundSheet> FBound;
    QStringList FSst;
    QList<TFormatKind> FXfKinds;
    bool FDate1904 = false;
    // Sheets that overlap would have the same records read again and again.
    QMap<qsizetype, QPair<qsizetype, int>> FReadRanges; // start -> end, sheet
};

} // namespace

// Chooses the reader by the first bytes, not the extension. The .xlsx opener sends compound
// documents back here, but since each side hands over only on the other's signature, the two
// cannot call each other endlessly.
std::unique_ptr<TWorkbookSource> OpenXlsWorkbook(const QString &fileName)
{
    QFile f(fileName);
    if (!QFileInfo::exists(fileName))
        throw Exception(QStringLiteral("Workbook file not found: %1").arg(fileName));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the workbook %1").arg(fileName));
    if (f.size() > MaxFileBytes)
        throw Exception(QStringLiteral("The workbook %1 is too large").arg(fileName));
    // Peeking leaves the read position at the start, so the constructor's readAll still gets the
    // signature.
    const QByteArray head = f.peek(8);
    if (head.startsWith("PK\x03\x04")) {
        f.close();
        return OpenXlsxWorkbook(fileName); // a newer workbook under the old extension
    }
    if (head != QByteArray::fromHex("D0CF11E0A1B11AE1"))
        throw Exception(QStringLiteral("Not a readable Excel 97-2003 workbook: %1").arg(fileName));

    return std::make_unique<TXlsSource>(f, fileName);
}

TXlsSource::TXlsSource(QFile &f, const QString &fileName) : FFileName(fileName)
{
    TCompoundFile cf(f.readAll(), fileName);
    f.close();
    // Tested before the Workbook stream is looked for, so that an encrypted package is reported as
    // protected and not as an unreadable workbook.
    if (cf.HasStream(QStringLiteral("EncryptedPackage")))
        throw Exception(QStringLiteral("The workbook %1 is protected by a password; save it without one to import it")
                            .arg(fileName));
    FStream = cf.Stream(QStringLiteral("Workbook"));
    const QByteArray &stream = FStream;
    if (stream.isEmpty()) {
        if (cf.HasStream(QStringLiteral("Book")))
            throw Exception(QStringLiteral("The workbook %1 was saved in the Excel 5.0/95 format; save it as "
                                           "Excel 97-2003 or later to import it")
                                .arg(fileName));
        throw Exception(QStringLiteral("Not a readable Excel 97-2003 workbook: %1").arg(fileName));
    }
    auto damaged = [this](const QString &where) { return Damaged(where); };

    // The global records: sheets, strings, number formats, styles, date system.
    QList<TBoundSheet> &bound = FBound;
    QStringList &sst = FSst;
    QHash<int, TFormatKind> formats;
    QList<int> xfFormats;
    bool &date1904 = FDate1904;
    {
        TRecordReader reader(stream, 0);
        TRecord rec;
        // The stream must open with a BOF record, whose first word is the version. Record layouts
        // below are those of version 0x0600, so other versions are turned away before anything
        // else is read.
        if (!reader.Next(rec) || rec.Type != 0x0809 || rec.Data.size() < 4)
            throw Exception(QStringLiteral("Not a readable Excel 97-2003 workbook: %1").arg(fileName));
        if (U16(rec.Data.constData()) != 0x0600)
            throw Exception(QStringLiteral("The workbook %1 was saved in an Excel format older than 97; save it as "
                                           "Excel 97-2003 or later to import it")
                                .arg(fileName));
        // The globals end at the first EOF record (0x000A); the sheets' own records come later and
        // are reached by offset.
        while (reader.Next(rec) && rec.Type != 0x000A) {
            try {
                TRecordCursor c(rec);
                switch (rec.Type) {
                case 0x002F:
                    // This is a plain Exception, so the EBadRecord handler below lets it through
                    // and the user sees the password message, not one about damage.
                    throw Exception(QStringLiteral("The workbook %1 is protected by a password; save it without "
                                                   "one to import it")
                                        .arg(fileName));
                case 0x0022: date1904 = c.Word() == 1; break;
                case 0x041E: {
                    const int id = c.Word();
                    formats.insert(id, ClassifyFormat(c.Text(false)));
                    break;
                }
                case 0x00E0:
                    c.Skip(2);
                    // The position in this list is the style number that cells refer to, so a
                    // format id is appended for every XF record, in order.
                    xfFormats.append(c.Word());
                    break;
                case 0x0085: {
                    TBoundSheet s;
                    s.Offset = c.DWord();
                    c.Skip(1);
                    const quint8 kind = c.U8();
                    s.Name = c.Text(true);
                    if (kind == 0) // worksheets; charts and macro sheets hold no table
                        bound.append(s);
                    break;
                }
                case 0x00FC: {
                    c.Skip(4);
                    const quint32 unique = c.DWord();
                    // Each string takes three bytes at least: the count cannot promise more.
                    sst.reserve(qMin<qsizetype>(unique, rec.Data.size() / 3));
                    // Stops early without an error when the record has no bytes left. A cell that
                    // refers to a text beyond those read is reported when its sheet is read.
                    for (quint32 i = 0; i < unique && c.Has(1); ++i) {
                        if (sst.size() >= MaxCells)
                            throw EBadRecord(QStringLiteral("more texts than a workbook may hold"));
                        sst.append(c.Text(false));
                    }
                    break;
                }
                default: break;
                }
            } catch (const EBadRecord &e) {
                throw damaged(
                    QStringLiteral("global record %1: %2").arg(rec.Type, 4, 16, QLatin1Char('0')).arg(e.Message()));
            }
        }
    }
    // Format ids are resolved after the loop, so it does not matter whether a FORMAT record comes
    // before or after the XF that uses it. A format defined in the file takes precedence over the
    // built-in one with the same id.
    for (const TBoundSheet &s : FBound)
        FSheetNames << s.Name;
    FXfKinds.reserve(xfFormats.size());
    for (int id : xfFormats)
        FXfKinds.append(formats.contains(id) ? formats.value(id) : BuiltInFormatKind(id));
}

namespace {

// The rows of a sheet as its records fill them. Cells come in blocks of rows
// that end with a DBCELL record; a block is handed out whole when it ends, so
// only one block of rows is held.
class TRowCollector
{
public:
    TRowCollector(const TWorkbookRowSink &sink, const QString &sheet, const QString &fileName)
        : FSink(sink), FSheet(sheet), FFileName(fileName)
    {
    }
    // Stores one value in its row, widening the row to reach the column. Columns may come in any
    // order within the held rows, and a second value for the same cell replaces the first.
    void Set(int row, int col, QVariant value)
    {
        if (!value.isValid())
            return; // empty values must not widen the table
        CheckPlace(FSheet, row, col);
        // Rows go to the sink in rising order and cannot be called back, so a cell for a row at or
        // before the last one given has nowhere to go.
        if (row <= FLastGiven)
            throw Exception(QStringLiteral("The workbook %1 has the cells of sheet %2 out of row order; save it again to import it")
                                .arg(FFileName, FSheet));
        QVariantList &r = FPending[row];
        if (r.size() <= col) {
            // A writer that ends no block holds every row here: bound them as
            // a workbook's cells are bounded.
            FHeld += col + 1 - r.size();
            if (FHeld > MaxCells)
                TooManyCells(FSheet);
            r.resize(col + 1);
        }
        r[col] = std::move(value);
    }
    // Hands out the rows held; false when the sink wants no more.
    bool Flush()
    {
        for (auto it = FPending.begin(); it != FPending.end(); it = FPending.erase(it)) {
            FLastGiven = it.key();
            if (!FSink(it.key(), it.value()))
                return false;
        }
        FHeld = 0;
        return true;
    }

private:
    const TWorkbookRowSink &FSink;
    QString FSheet, FFileName;
    QMap<int, QVariantList> FPending;
    int FLastGiven = -1;
    qint64 FHeld = 0; // cells of the rows in FPending
};

} // namespace

// Streams one sheet's rows to the sink. Blocks already handed out stay with the sink if a later
// record turns out to be damaged, so an exception here can follow rows that were delivered.
void TXlsSource::ReadSheet(int index, const TWorkbookRowSink &sink, qint64 *rowsHint)
{
    const QByteArray &stream = FStream;
    const QList<TFormatKind> &xfKinds = FXfKinds;
    const QStringList &sst = FSst;
    const bool date1904 = FDate1904;
    auto damaged = [this](const QString &where) { return Damaged(where); };
    // Minus one means the row count is unknown, and it stays so unless a usable DIMENSIONS record
    // turns up.
    if (rowsHint)
        *rowsHint = -1;
    {
        const TBoundSheet &bs = FBound.at(index);
        TRowCollector cells(sink, bs.Name, FFileName);
        if (bs.Offset >= quint32(stream.size()))
            throw damaged(QStringLiteral("sheet %1 lies outside the file").arg(bs.Name));
        TRecordReader reader(stream, bs.Offset);
        TRecord rec;
        // The sheet's own BOF is consumed here, so depth 0 in the loop below means inside the
        // sheet itself.
        if (!reader.Next(rec) || rec.Type != 0x0809)
            throw damaged(QStringLiteral("sheet %1 does not start where the book says").arg(bs.Name));
        auto numberAt = [&](int xf, double d) {
            // A style number beyond the table leaves the value a plain number instead of failing
            // the sheet.
            return SerialToValue(d, xf < xfKinds.size() ? xfKinds.at(xf) : TFormatKind::Number, date1904);
        };
        int depth = 0;       // charts embedded in the sheet bring their own BOF ... EOF
        int pendingRow = -1; // a formula whose text result is in the next STRING record
        int pendingCol = -1;
        while (reader.Next(rec)) {
            if (rec.Type == 0x0809) {
                ++depth;
                continue;
            }
            if (rec.Type == 0x000A) {
                // At depth 0 this EOF closes the sheet. Otherwise it closes an embedded part, and
                // the decrement brings the depth back towards the sheet's level.
                if (depth-- == 0)
                    break;
                continue;
            }
            if (depth > 0)
                continue;
            try {
                TRecordCursor c(rec);
                switch (rec.Type) {
                case 0x0200: // DIMENSIONS: first row, last row + 1
                    // The bounds give the hint by subtraction: first row 0 and end 1001 make 1001
                    // rows. It is only a hint, and the cells read later are not held to it.
                    if (rowsHint && rec.Data.size() >= 8 && U32(rec.Data.constData() + 4) >= U32(rec.Data.constData()))
                        *rowsHint = U32(rec.Data.constData() + 4) - U32(rec.Data.constData());
                    break;
                case 0x00D7: // DBCELL: the rows of a block are complete
                    // When the sink wants no more, reading ends at once, without the overlap check
                    // at the end of the method.
                    if (!cells.Flush())
                        return;
                    break;
                case 0x0203: { // NUMBER
                    // The declarators are evaluated from left to right, so the three words are
                    // read in file order.
                    const int r = c.Word(), col = c.Word(), xf = c.Word();
                    // Proves that the eight bytes of the number at offset 6 exist before they are
                    // read directly.
                    c.Skip(8);
                    cells.Set(r, col, numberAt(xf, Double(rec.Data.constData() + 6)));
                    break;
                }
                case 0x027E: { // RK
                    const int r = c.Word(), col = c.Word(), xf = c.Word();
                    cells.Set(r, col, numberAt(xf, Rk(c.DWord())));
                    break;
                }
                case 0x00BD: { // MULRK: one row, a run of columns
                    const int r = c.Word(), first = c.Word();
                    // Four bytes of row and first column, six per cell, two of last column: 18
                    // bytes give (18 - 6) / 6 = 2 cells. The count comes from the length, so the
                    // stored last column is not needed.
                    const qsizetype n = (rec.Data.size() - 6) / 6;
                    for (qsizetype i = 0; i < n; ++i) {
                        const int xf = c.Word();
                        cells.Set(r, int(first + i), numberAt(xf, Rk(c.DWord())));
                    }
                    break;
                }
                case 0x00FD: { // LABELSST
                    const int r = c.Word(), col = c.Word();
                    c.Skip(2);
                    const quint32 i = c.DWord();
                    if (i >= quint32(sst.size()))
                        throw EBadRecord(QStringLiteral("string %1 of %2 is missing").arg(i).arg(sst.size()));
                    cells.Set(r, col, sst.at(i));
                    break;
                }
                case 0x0204: { // LABEL
                    const int r = c.Word(), col = c.Word();
                    c.Skip(2);
                    cells.Set(r, col, c.Text(false));
                    break;
                }
                case 0x0205: { // BOOLERR
                    const int r = c.Word(), col = c.Word();
                    c.Skip(2);
                    const quint8 v = c.U8();
                    // The second byte tells whether the first is an error code or a truth value: 1
                    // followed by 0 is stored as true.
                    if (c.U8())
                        cells.Set(r, col, ErrorText(v));
                    else
                        cells.Set(r, col, v != 0);
                    break;
                }
                case 0x0006: { // FORMULA: the result saved with it
                    const int r = c.Word(), col = c.Word(), xf = c.Word();
                    c.Skip(8);
                    const char *v = rec.Data.constData() + 6;
                    pendingRow = -1;
                    // A top word of 0xFFFF marks a result that is not a number; byte 0 then gives
                    // its kind, and byte 2 the value of a boolean or an error.
                    if (U16(v + 6) != 0xFFFF) {
                        cells.Set(r, col, numberAt(xf, Double(v)));
                        break;
                    }
                    switch (quint8(v[0])) {
                    // Only the place is remembered, since the text follows in a later record.
                    // Clearing pendingRow above keeps a later STRING record from landing in an
                    // earlier formula's cell.
                    case 0: pendingRow = r, pendingCol = col; break;
                    case 1: cells.Set(r, col, quint8(v[2]) != 0); break;
                    case 2: cells.Set(r, col, ErrorText(quint8(v[2]))); break;
                    // An empty QString still makes a valid QVariant, so this cell is kept, unlike
                    // one without a value.
                    case 3: cells.Set(r, col, QString()); break;
                    default: break;
                    }
                    break;
                }
                case 0x0207: // STRING: the text result of the formula before it
                    if (pendingRow >= 0)
                        cells.Set(pendingRow, pendingCol, c.Text(false));
                    pendingRow = -1;
                    break;
                default: break;
                }
            } catch (const EBadRecord &e) {
                throw damaged(QStringLiteral("sheet %1: %2").arg(bs.Name, e.Message()));
            }
        }
        // The range is known only after reading, as nothing in the sheet's entry gives its length.
        // If one sheet covered 2000 to 5000, another starting at 4000 is refused, because the
        // range before it ends past its start.
        const qsizetype start = bs.Offset, end = reader.Position();
        const auto same = FReadRanges.constFind(start);
        if (same == FReadRanges.constEnd() || same->second != index) { // a sheet read again is no overlap
            auto next = FReadRanges.lowerBound(start);
            if ((next != FReadRanges.end() && next.key() < end)
                || (next != FReadRanges.begin() && std::prev(next)->first > start))
                throw damaged(QStringLiteral("sheet %1 overlaps another").arg(bs.Name));
            FReadRanges.insert(start, {end, index});
        }
        // Hands out the rows after the last DBCELL record, or all of them when the sheet has none.
        // Nothing follows, so the sink's answer no longer matters.
        cells.Flush();
    }
}
