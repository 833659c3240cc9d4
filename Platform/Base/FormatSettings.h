#pragma once
// The program-wide format settings (the symbols and patterns used when dates,
// times and numbers are turned into text). The library's start-up sets the
// morning/evening symbols and time patterns; login sets the long time format.
#include <QString>

struct TFormatSettings {
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString ShortTimeFormat = QStringLiteral("h:nn");
    QString LongTimeFormat = QStringLiteral("h:nn:ss");
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
};

TFormatSettings &FormatSettings();
