#pragma once
// A block of rows on their way from a migration source into a new server
// table (AppendImportRows). The block is binary so neither side turns every
// value into text and back:
//   "HVB1", column count (u32 LE), row count (u32 LE), then each row's values
//   in column order, each a tag byte and its bytes:
//   'n' null | 'i' int64 LE | 'd' IEEE double LE | 's' u32 LE length + UTF-8 |
//   'b' u32 LE length + raw bytes.
// Dates, times and date-times travel as ISO text ("yyyy-MM-dd",
// "HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"); Booleans as 0 and 1.
#include <QByteArray>
#include <QString>
#include <QVariant>

class TImportBlockWriter {
public:
    explicit TImportBlockWriter(int Columns);
    // Appends one row; Values holds one value per column.
    void AddRow(const QVariantList &Values);
    void AddValue(const QVariant &V);
    int Rows() const { return FRows; }
    qsizetype Size() const { return FData.size(); }
    // The block so far (the header carries the row count); the writer starts
    // a new, empty block.
    QByteArray Take();

private:
    void Header();
    int FColumns;
    int FRows = 0;
    int FInRow = 0;
    QByteArray FData;
};

// One value of a block as the reader hands it out; Text and Bytes point into
// the block and live as long as it does.
struct TImportValue {
    char Tag = 'n';
    qint64 Int = 0;
    double Real = 0;
    const char *Data = nullptr; // 's' and 'b'
    qsizetype Length = 0;
    QString Text() const { return QString::fromUtf8(Data, Length); }
    QByteArray Bytes() const { return QByteArray(Data, Length); }
};

// Reads a block the other side sent. Every count and length is checked
// before it is followed; a fault raises std::runtime_error with a message
// that says what was wrong.
class TImportBlockReader {
public:
    explicit TImportBlockReader(const QByteArray &Block);
    int Columns() const { return FColumns; }
    int Rows() const { return FRows; }
    // The next value; raises when the block ends too early.
    TImportValue Next();
    // True once every row was read and nothing follows them.
    bool AtEnd() const { return FPos == FBlock.size(); }

private:
    const QByteArray FBlock; // shared, not copied: a temporary block stays alive
    qsizetype FPos = 0;
    int FColumns = 0;
    int FRows = 0;
};
