#include "Platform/Remote/WireEncoding.h"
#include "Platform/Base/LetterCode.h"
#include <QStringEncoder>

QByteArray AnsiUrlEncode(const QString &Text)
{
    QStringEncoder Enc("windows-1256");
    const QByteArray Bytes = Enc.encode(Text);
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray Out;
    Out.reserve(Bytes.size() * 3);
    for (char Ch : Bytes) {
        const unsigned char C = static_cast<unsigned char>(Ch);
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '*' || C == '@' ||
            C == '.' || C == '_' || C == '-' || C == '$' || C == '!' || C == '\'' || C == '(' || C == ')') {
            Out += char(C);
        } else if (C == ' ') {
            Out += '+';
        } else {
            Out += '%';
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    return Out;
}

QString UrlAndLetterEncode(const QString &Text) { return EncodeLetters(QString::fromLatin1(AnsiUrlEncode(Text))); }

QString LetterEncode(const QString &Text) { return EncodeLetters(Text); }
