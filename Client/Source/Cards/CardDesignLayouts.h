#pragma once
// The card documents the parametric card designer generates from its
// settings: the vertical layout (one card page per side, each chosen column
// as a yellow caption beside its value, optionally a header with the logo
// and a QR code on top) and the horizontal layout (a list: a title with the
// header and the logo, a header band of captions and one data row per
// record, the columns sharing 700 units of width).
//
// Both documents keep the card conventions: one data set "dbTable", the
// variable "LogoPath", pictures named by their Description ("Logo",
// "Footer_Page1", "Footer_Page2" or a picture column) and QR codes listing
// their columns there with the separator in Hint.
#include "Platform/Report/ReportTypes.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

class TfrxReport;

// Report units per millimetre as the generated layouts count them.
constexpr double ParamUnitsPerMM = 3.7794;

struct TParamCardSettings {
    int WidthMM = 100, HeightMM = 50;
    bool Portrait = true;
    TfrxDuplexMode Duplex = dmNone;
    bool BackSide = false;                 // a back page too (vertical layout)
    QString Header = QStringLiteral("Design Header");
    bool PrintLogo = false;                // header and logo (front page; title of the list)
    QString LogoFile;                      // the program's logo picture, when one is set
    bool QRFront = true;                   // the QR code on the front, else on the back
    QStringList QRFields;                  // ticked QR columns, in list order
    QString QRSeparator = QStringLiteral(";");
    QStringList Entries;                   // the table's columns, then Footer_Page1, Footer_Page2
    QStringList Front, Back;               // the entries ticked for each side
    // Columns that hold pictures: BLOB columns and the archive's reference
    // columns (texts of 2048 or 254 characters).
    QStringList PictureColumns;
};

// Both replace Report's content with the generated document.
void BuildVerticalCardReport(TfrxReport &Report, const TParamCardSettings &S);
void BuildHorizontalCardReport(TfrxReport &Report, const TParamCardSettings &S,
                               const QDateTime &Generated = QDateTime::currentDateTime());
