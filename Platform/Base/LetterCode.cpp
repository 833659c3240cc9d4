#include "Platform/Base/LetterCode.h"

QString EncodeLetters(const QString &Text)
{
    // A unit above 255 gets a second "letter" beyond P (the high part does not
    // fit a nibble); DecodeLetterPair still gives the unit back. Callers
    // convert user texts to the ANSI code page first, so they stay below 256.
    QString Result;
    Result.reserve(Text.size() * 2);
    for (QChar C : Text) {
        const ushort U = C.unicode();
        Result += QChar(u'A' + (U % 16));
        Result += QChar(u'A' + (U / 16));
    }
    return Result;
}

QChar DecodeLetterPair(QChar L1, QChar L2)
{
    const int Code = (int(L1.unicode()) - 'A') + 16 * (int(L2.unicode()) - 'A');
    return QChar(ushort(Code));
}

QString DecodeLetters(const QString &Text)
{
    QString Result;
    Result.reserve(Text.size() / 2);
    for (qsizetype I = 0; I + 1 < Text.size(); I += 2)
        Result += DecodeLetterPair(Text[I], Text[I + 1]);
    return Result;
}
