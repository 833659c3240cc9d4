/*
 * Packs rows of variants into one binary block and reads such a block back value by value. The
 * writer appends tagged values to a growing buffer, counts a row when its last column has gone in,
 * and puts that count into the header when the block is taken. The reader checks the header once,
 * on construction, and then moves a single position forward, checking the bytes that are left
 * before it reads a value. Writer and reader depend on the same header size, tags and widths, so
 * these must change on both sides together.
 */
#include "Platform/Remote/ImportBlock.h"

#include <QDateTime>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

constexpr char Magic[4] = {'H', 'V', 'B', '1'};
// Magic, column count and row count take four bytes each, which puts the row count at offset 8,
// where Take fills it in.
constexpr qsizetype HeaderSize = 12;

void PutU32(QByteArray &B, quint32 V)
{
    char P[4];
    qToLittleEndian(V, P);
    B.append(P, 4);
}

// Serves both 'i' and 'd': the caller hands over the 64 bits as an unsigned number and the tag
// says how to read them.
void Put64(QByteArray &B, char Tag, quint64 V)
{
    char P[9];
    P[0] = Tag;
    qToLittleEndian(V, P + 1);
    B.append(P, 9);
}

void PutBytes(QByteArray &B, char Tag, const char *Data, qsizetype Length)
{
    // Checked before the tag goes in, so a refused value leaves the buffer as it was.
    if (Length > 0x7fffffff)
        throw std::runtime_error("A value is too large for a block of rows");
    B.append(Tag);
    PutU32(B, quint32(Length));
    B.append(Data, Length);
}

} // namespace

TImportBlockWriter::TImportBlockWriter(int Columns) : FColumns(Columns) { Header(); }

void TImportBlockWriter::Header()
{
    FData.clear();
    FData.append(Magic, 4);
    PutU32(FData, quint32(FColumns));
    // A placeholder, since the number of rows is not known until Take.
    PutU32(FData, 0);
}

void TImportBlockWriter::AddValue(const QVariant &V)
{
    if (V.isNull()) {
        FData.append('n');
    } else {
        switch (V.typeId()) {
        case QMetaType::Bool:
            Put64(FData, 'i', V.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
        case QMetaType::LongLong: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            // The value is widened with its sign first: -1 becomes eight bytes of 0xFF, which the
            // reader loads as -1 again.
            Put64(FData, 'i', quint64(V.toLongLong()));
            break;
        case QMetaType::ULong: case QMetaType::ULongLong:
            // 'i' is signed, so 9223372036854775808 and above travel as decimal text; as 'i' they
            // would come back negative.
            if (V.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                const QByteArray T = QByteArray::number(V.toULongLong());
                PutBytes(FData, 's', T.constData(), T.size());
            } else {
                Put64(FData, 'i', V.toULongLong());
            }
            break;
        case QMetaType::Double: case QMetaType::Float: {
            const double D = V.toDouble();
            quint64 Bits;
            // Copies the bit pattern without converting the number: 1.0 becomes
            // 0x3FF0000000000000.
            std::memcpy(&Bits, &D, 8);
            Put64(FData, 'd', Bits);
            break;
        }
        case QMetaType::QDate: {
            const QDate D = V.toDate();
            // The range keeps the year at four digits, so the text is exactly 10 characters and
            // fits the array with its end mark.
            if (D.year() >= 1 && D.year() <= 9999) {
                // Written by hand: dates come by the hundred thousand.
                char T[11];
                std::snprintf(T, sizeof T, "%04d-%02d-%02d", D.year(), D.month(), D.day());
                PutBytes(FData, 's', T, 10);
            } else {
                const QByteArray T = D.toString(Qt::ISODate).toLatin1();
                PutBytes(FData, 's', T.constData(), T.size());
            }
            break;
        }
        case QMetaType::QTime: {
            // Fractions of a second are dropped: 08:15:30.750 is written as 08:15:30.
            const QByteArray T = V.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
            PutBytes(FData, 's', T.constData(), T.size());
            break;
        }
        case QMetaType::QDateTime: {
            // The wall clock the source shows, with no zone.
            const QDateTime D = V.toDateTime();
            const QByteArray T = (D.date().toString(Qt::ISODate) + u'T' + D.time().toString(QStringLiteral("HH:mm:ss"))).toLatin1();
            PutBytes(FData, 's', T.constData(), T.size());
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray B = V.toByteArray();
            PutBytes(FData, 'b', B.constData(), B.size());
            break;
        }
        default: {
            const QByteArray T = V.toString().toUtf8();
            PutBytes(FData, 's', T.constData(), T.size());
        }
        }
    }
    // The end of a row is found by counting: with 3 columns, the third value sets FInRow back to 0
    // and adds a row.
    if (++FInRow == FColumns) {
        FInRow = 0;
        ++FRows;
    }
}

// A list shorter than the column count would be filled up with the first values of the next row,
// so the lengths must match.
void TImportBlockWriter::AddRow(const QVariantList &Values)
{
    for (const QVariant &V : Values)
        AddValue(V);
}

QByteArray TImportBlockWriter::Take()
{
    // Counts completed rows, so call this between rows, not in the middle of one.
    qToLittleEndian(quint32(FRows), FData.data() + 8);
    QByteArray Out = std::move(FData);
    FRows = 0;
    FInRow = 0;
    Header();
    return Out;
}

TImportBlockReader::TImportBlockReader(const QByteArray &Block) : FBlock(Block)
{
    // The size is tested first, so the comparison and the two counts below stay inside the block.
    if (Block.size() < HeaderSize || std::memcmp(Block.constData(), Magic, 4) != 0)
        throw std::runtime_error("The block of rows is not in the import format");
    // The product is taken in 64 bits and cannot wrap: 5 columns by 1000 rows need at least 5000
    // bytes after the header.
    const quint32 C = qFromLittleEndian<quint32>(Block.constData() + 4), R = qFromLittleEndian<quint32>(Block.constData() + 8);
    // Every value takes one byte at least: the counts cannot promise more.
    if (C > 100000 || (C == 0 && R > 0) || quint64(C) * R > quint64(Block.size() - HeaderSize))
        throw std::runtime_error("The block of rows promises more values than it holds");
    FColumns = int(C);
    FRows = int(R);
    FPos = HeaderSize;
}

// Does not watch the row count itself: the caller asks for Columns times Rows values and can then
// test AtEnd.
TImportValue TImportBlockReader::Next()
{
    auto Need = [this](qsizetype N) {
        if (FBlock.size() - FPos < N)
            throw std::runtime_error("The block of rows ends in the middle of a value");
    };
    Need(1);
    TImportValue V;
    V.Tag = FBlock.at(FPos++);
    switch (V.Tag) {
    case 'n':
        break;
    case 'i':
        Need(8);
        V.Int = qFromLittleEndian<qint64>(FBlock.constData() + FPos);
        FPos += 8;
        break;
    case 'd': {
        Need(8);
        const quint64 Bits = qFromLittleEndian<quint64>(FBlock.constData() + FPos);
        std::memcpy(&V.Real, &Bits, 8);
        FPos += 8;
        break;
    }
    case 's':
    case 'b': {
        Need(4);
        const quint32 L = qFromLittleEndian<quint32>(FBlock.constData() + FPos);
        FPos += 4;
        // Must pass before the pointer is handed out. A length of 0 passes too and gives an empty
        // value.
        Need(qsizetype(L));
        V.Data = FBlock.constData() + FPos;
        V.Length = L;
        FPos += L;
        break;
    }
    default:
        // The tag decides how many bytes follow, so without a known one the next value cannot be
        // found.
        throw std::runtime_error("The block of rows holds a value of an unknown kind");
    }
    return V;
}
