#include "Platform/Report/ReportDesignerFormat.h"

#include <QRegularExpression>

namespace {

// windows-1252 at 0x80..0x9F; the rest of its upper half is Latin-1. Bytes
// the code page leaves undefined map to the same code point, as Windows does.
const char16_t KCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the valid UTF-8 sequence at P (0 when there is none).
int Utf8SequenceAt(const uchar *P, qsizetype Left)
{
    const uchar B = P[0];
    if (B < 0x80)
        return 1;
    int N;
    char32_t Min, C;
    if ((B & 0xE0) == 0xC0) {
        N = 2, Min = 0x80, C = B & 0x1F;
    } else if ((B & 0xF0) == 0xE0) {
        N = 3, Min = 0x800, C = B & 0x0F;
    } else if ((B & 0xF8) == 0xF0) {
        N = 4, Min = 0x10000, C = B & 0x07;
    } else {
        return 0;
    }
    if (Left < N)
        return 0;
    for (int I = 1; I < N; ++I) {
        if ((P[I] & 0xC0) != 0x80)
            return 0;
        C = (C << 6) | (P[I] & 0x3F);
    }
    if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
        return 0;
    return N;
}

void AppendUtf8(QByteArray &Out, char16_t C)
{
    if (C < 0x80) {
        Out += char(C);
    } else if (C < 0x800) {
        Out += char(0xC0 | (C >> 6));
        Out += char(0x80 | (C & 0x3F));
    } else {
        Out += char(0xE0 | (C >> 12));
        Out += char(0x80 | ((C >> 6) & 0x3F));
        Out += char(0x80 | (C & 0x3F));
    }
}

// True when the data may be taken as UTF-8: no byte-order mark of another
// form and no declared encoding other than UTF-8.
bool MeantAsUtf8(const QByteArray &Data)
{
    if (Data.startsWith("\xFE\xFF") || Data.startsWith("\xFF\xFE") || Data.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return false;
    const qsizetype Start = Data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (Data.mid(Start, 5) != "<?xml")
        return true;
    const qsizetype End = Data.indexOf("?>", Start);
    if (End < 0)
        return true;
    static const QRegularExpression Enc(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto M = Enc.match(QString::fromLatin1(Data.mid(Start, End - Start)));
    if (!M.hasMatch())
        return true;
    const QString Name = M.captured(1).trimmed().toLower();
    return Name == QLatin1String("utf-8") || Name == QLatin1String("utf8");
}

quint32 Le32(const QByteArray &D, qsizetype At)
{
    const auto *P = reinterpret_cast<const uchar *>(D.constData() + At);
    return quint32(P[0]) | quint32(P[1]) << 8 | quint32(P[2]) << 16 | quint32(P[3]) << 24;
}

// The graphic after a class name ("\x07TBitmap..."): with its 32-bit size
// first when the size fits, and as it stands.
void AddAfterClassName(const QByteArray &S, QList<QByteArray> &Out)
{
    if (S.size() < 3)
        return;
    const int N = uchar(S[0]);
    if (N < 2 || N > 63 || S.size() <= N + 1 || S[1] != 'T')
        return;
    for (int I = 1; I <= N; ++I) {
        const char C = S[I];
        if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_'))
            return;
    }
    const QByteArray Graphic = S.mid(N + 1);
    if (Graphic.size() > 4) {
        const quint32 Size = Le32(Graphic, 0);
        if (Size > 0 && Size <= quint32(Graphic.size() - 4))
            Out << Graphic.mid(4, qsizetype(Size));
    }
    Out << Graphic;
}

}  // namespace

QByteArray DesignerTextAsUtf8(const QByteArray &Data, int *Replaced)
{
    *Replaced = 0;
    const auto *P = reinterpret_cast<const uchar *>(Data.constData());
    const qsizetype Size = Data.size();
    qsizetype I = 0;
    // Most files are clean UTF-8: find the first bad byte before copying.
    while (I < Size) {
        const int N = Utf8SequenceAt(P + I, Size - I);
        if (!N)
            break;
        I += N;
    }
    if (I == Size || !MeantAsUtf8(Data))
        return Data;
    QByteArray Out;
    Out.reserve(Size + Size / 8);
    Out.append(Data.constData(), I);
    while (I < Size) {
        const int N = Utf8SequenceAt(P + I, Size - I);
        if (N) {
            Out.append(Data.constData() + I, N);
            I += N;
            continue;
        }
        const uchar B = P[I++];
        AppendUtf8(Out, B >= 0x80 && B < 0xA0 ? KCp1252High[B - 0x80] : char16_t(B));
        ++*Replaced;
    }
    return Out;
}

QList<QByteArray> DesignerPictureCandidates(const QByteArray &Data)
{
    QList<QByteArray> Out;
    if (Data.startsWith("\x04" "Data")) {
        const QByteArray Rest = Data.mid(5);
        // The binary value's type byte (0x0A) and length, as streamed...
        if (Rest.size() > 5 && Rest[0] == '\x0A') {
            const quint32 Len = Le32(Rest, 1);
            if (Len > 0 && Len <= quint32(Rest.size() - 5))
                AddAfterClassName(Rest.mid(5, qsizetype(Len)), Out);
        }
        // ...or the length alone.
        if (Rest.size() > 4) {
            const quint32 Len = Le32(Rest, 0);
            if (Len > 0 && Len <= quint32(Rest.size() - 4))
                AddAfterClassName(Rest.mid(4, qsizetype(Len)), Out);
        }
    }
    AddAfterClassName(Data, Out);
    Out << Data;
    return Out;
}
