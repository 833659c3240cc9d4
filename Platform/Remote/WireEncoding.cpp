/*
 * Encodes text through windows-1256 bytes and URL escapes into letters, and decodes by walking the
 * same steps backwards. The functions share no state, so they can be called in any order.
 */
#include "Platform/Remote/WireEncoding.h"
#include "Platform/Base/LetterCode.h"
#include <QStringDecoder>
#include <QStringEncoder>

QByteArray AnsiUrlEncode(const QString &Text)
{
    QStringEncoder Enc("windows-1256");
    const QByteArray Bytes = Enc.encode(Text);
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray Out;
    Out.reserve(Bytes.size() * 3);
    for (char Ch : Bytes) {
        // Plain char may be signed. Unsigned keeps C >> 4 within 0 to 15 for bytes above 127, so
        // it can index Hex.
        const unsigned char C = static_cast<unsigned char>(Ch);
        if ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '*' || C == '@' ||
            C == '.' || C == '_' || C == '-' || C == '$' || C == '!' || C == '\'' || C == '(' || C == ')') {
            Out += char(C);
        } else if (C == ' ') {
            Out += '+';
        } else {
            // Byte 0xC7 gives "%C7": 0xC7 >> 4 is 12, 'C', and 0xC7 & 15 is 7. A literal "+"
            // becomes "%2B", which keeps it apart from a blank.
            Out += '%';
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        }
    }
    return Out;
}

QString UrlAndLetterEncode(const QString &Text) { return EncodeLetters(QString::fromLatin1(AnsiUrlEncode(Text))); }

QString LetterEncode(const QString &Text) { return EncodeLetters(Text); }

static int HexValue(QChar C)
{
    // Returns -1 for a non-digit, since 0 is a valid value.
    const ushort U = C.unicode();
    if (U >= '0' && U <= '9') return U - '0';
    if (U >= 'A' && U <= 'F') return U - 'A' + 10;
    if (U >= 'a' && U <= 'f') return U - 'a' + 10;
    return -1;
}

QString UrlAndLetterDecode(const QString &Wire)
{
    const QString Url = DecodeLetters(Wire);
    QByteArray Bytes;
    Bytes.reserve(Url.size());
    for (qsizetype I = 0; I < Url.size(); ++I) {
        const QChar C = Url[I];
        if (C == u'+') {
            Bytes += ' ';
        } else if (C == u'%' && I + 2 < Url.size() && HexValue(Url[I + 1]) >= 0 && HexValue(Url[I + 2]) >= 0) {
            // "%C7" gives 12 * 16 + 7 = 199. A "%" without two hex digits after it falls through
            // and stays a plain character.
            Bytes += char(HexValue(Url[I + 1]) * 16 + HexValue(Url[I + 2]));
            I += 2;
        } else if (C.unicode() < 256) {
            Bytes += char(C.unicode());
        } else {
            // Not something the URL step makes; keep it as UTF-8.
            Bytes += QString(C).toUtf8();
        }
    }
    QStringDecoder Dec("windows-1256");
    return Dec.decode(Bytes);
}

bool LooksLetterEncoded(const QString &Text)
{
    // This tests the form only: an ordinary word such as "BALL" passes too.
    if (Text.isEmpty() || Text.size() % 2)
        return false;
    for (QChar C : Text)
        if (C < u'A' || C > u'P')
            return false;
    return true;
}
