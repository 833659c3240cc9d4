#pragma once
// Letter encoding of texts sent to the server: every UTF-16 code unit becomes
// two letters "A".."P", low nibble first ("abc" -> "BGCGDG").
#include <QString>

QString EncodeLetters(const QString &Text);
// The character a pair stands for: (L1 - 'A') + 16 * (L2 - 'A'). Letters
// outside A..P are not rejected.
QChar DecodeLetterPair(QChar L1, QChar L2);
// Decodes consecutive pairs; a trailing odd letter is dropped.
QString DecodeLetters(const QString &Text);
