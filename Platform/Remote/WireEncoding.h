#pragma once
// The three treatments of text parameters on the server protocol.
//  - plain: sent as it is;
//  - letter-encoded: EncodeLetters (Platform/Base) alone;
//  - URL-and-letter: the text in the ANSI code page (windows-1256), URL-encoded
//    and then letter-encoded.
// The client encodes; the server links this unit to decode the same forms.
#include <QByteArray>
#include <QString>

// The URL step over the code-page bytes: A-Z a-z 0-9 and * @ . _ - $ ! ' ( )
// stay, a blank becomes "+", every other byte "%XX" (upper-case hex).
QByteArray AnsiUrlEncode(const QString &Text);
// "a b" -> "BGLCCG".
QString UrlAndLetterEncode(const QString &Text);
QString LetterEncode(const QString &Text);

// URL-and-letter form back to text: letters -> URL text -> code-page bytes -> text.
QString UrlAndLetterDecode(const QString &Wire);
// True when the text could be a letter-encoded one (even length, letters A-P only).
bool LooksLetterEncoded(const QString &Text);
