#pragma once
// The text treatments of the wire (plain, letter-encoded, URL-and-letter over
// windows-1256), decoded on the server.
#include <QString>
#include <QByteArray>

// URL-and-letter form back to text: letters -> URL text -> code-page bytes -> text.
QString DecodeUrlLetters(const QString &Wire);
// The client's URL step, kept here so tests and tools can build wire texts.
QByteArray UrlEncodeAnsi(const QString &Text);
QString EncodeUrlLetters(const QString &Text);
// True when the text could be a letter-encoded one (even length, letters only).
bool LooksLetterEncoded(const QString &Text);
