/*
 * Corrects page sizes inside a finished PDF, and separately manages the temporary file a PDF is
 * written to. SetExactPdfPageSizes reads the whole file, collects replacements as pairs of byte
 * position and new digits, and opens the file for writing only after the scan. TPdfPart keeps its
 * state in FName: the constructor fills it, Commit renames that file over the target and empties
 * it, and the destructor removes whatever it still names.
 */
#include "Platform/Report/PdfPageSize.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <utility>

namespace {

// Value written in exactly Length bytes (leading zeros, fewer decimals);
// empty when it cannot be.
QByteArray SameLengthNumber(double Value, qsizetype Length)
{
    // Most decimals first, so the field keeps all the precision it has room for. For 242.645669 a
    // field of 10 bytes gives "242.645669", one of 4 gives "0243" and one of 2 gives nothing.
    for (int Decimals = 6; Decimals >= 0; --Decimals) {
        QByteArray S = QByteArray::number(Value, 'f', Decimals);
        if (S.size() <= Length)
            return QByteArray(Length - S.size(), '0') + S;
    }
    return QByteArray();
}

// The number at Pos (digits and one point); its end in End.
bool NumberAt(const QByteArray &Data, qsizetype Pos, qsizetype &End, double &Value)
{
    End = Pos;
    while (End < Data.size() && (std::isdigit(static_cast<unsigned char>(Data[End])) || Data[End] == '.'))
        ++End;
    bool Ok = false;
    Value = Data.mid(Pos, End - Pos).toDouble(&Ok);
    return Ok && End > Pos;
}

} // namespace

// Boxes are matched to sizes in the order they stand in the bytes. From moves past each box found,
// even one left alone, so a skipped box still uses up its size.
bool SetExactPdfPageSizes(const QString &FileName, const QList<QSizeF> &PageSizesMM)
{
    QFile In(FileName);
    if (!In.open(QIODevice::ReadOnly))
        return false;
    QByteArray Data = In.readAll();
    In.close();
    const QByteArray Key("/MediaBox [0 0 ");
    QList<std::pair<qsizetype, QByteArray>> Changes;
    qsizetype From = 0;
    for (const QSizeF &MM : PageSizesMM) {
        const qsizetype At = Data.indexOf(Key, From);
        if (At < 0)
            break;
        qsizetype WEnd = 0, HEnd = 0;
        double W = 0, H = 0;
        const qsizetype WPos = At + Key.size();
        From = WPos;
        if (!NumberAt(Data, WPos, WEnd, W) || WEnd >= Data.size() || Data[WEnd] != ' ' ||
            !NumberAt(Data, WEnd + 1, HEnd, H))
            continue;
        const double ExactW = MM.width() / 25.4 * 72, ExactH = MM.height() / 25.4 * 72;
        if (std::abs(W - ExactW) > 1 || std::abs(H - ExactH) > 1)
            continue;  // not this page's size rounded: leave it
        // WEnd is the space between the numbers, so the height starts at WEnd + 1 and is HEnd -
        // WEnd - 1 bytes long.
        const QByteArray NewW = SameLengthNumber(ExactW, WEnd - WPos), NewH = SameLengthNumber(ExactH, HEnd - WEnd - 1);
        // Both numbers or neither, so no box ends up half exact.
        if (NewW.isEmpty() || NewH.isEmpty())
            continue;
        Changes.append({WPos, NewW});
        Changes.append({WEnd + 1, NewH});
    }
    if (Changes.isEmpty())
        return true;
    // Rewritten in place: the file keeps its length, name and permissions.
    QFile Out(FileName);
    // ReadWrite keeps the existing content; WriteOnly alone would truncate the file.
    if (!Out.open(QIODevice::ReadWrite))
        return false;
    for (const auto &[Pos, Bytes] : Changes)
        if (!Out.seek(Pos) || Out.write(Bytes) != Bytes.size())
            return false;
    return Out.flush();
}

TPdfPart::TPdfPart(const QString &Target) : FTarget(Target)
{
    const QFileInfo T(Target);
    // The same folder keeps the rename in Commit within one file system.
    QTemporaryFile F(T.absolutePath() + QStringLiteral("/.") + T.fileName() + QStringLiteral(".XXXXXX"));
    // F is destroyed when the constructor ends, but the file must outlive it; the destructor of
    // TPdfPart removes it instead.
    F.setAutoRemove(false);
    if (!T.fileName().isEmpty() && F.open())
        FName = F.fileName();
}

TPdfPart::~TPdfPart()
{
    if (!FName.isEmpty())
        QFile::remove(FName);
}

bool TPdfPart::Commit()
{
    // The permissions a file written there in place would have had.
    QFile::setPermissions(FName, QFile::exists(FTarget) ? QFile::permissions(FTarget)
                                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (QFileInfo(FTarget).isDir() ||
        ::rename(QFile::encodeName(FName).constData(), QFile::encodeName(FTarget).constData()) != 0)
        return false;
    // From here the destructor has nothing to remove. After a failed rename FName stays set and
    // the fresh file is still cleaned up.
    FName.clear();
    return true;
}
