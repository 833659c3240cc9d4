#pragma once
// TObject_Data: one object of a card layout as the designer, its field
// dialog and the document generator and loader hand it to each other. A plain
// value; its stored form is the card report document (CardDocument.h).
#include "Platform/Report/ReportTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QFont;

struct TObject_Data {
    QString DataFields;   // column names joined by "|", or a fixed name ("logo", "Footer_Page1", ...)
    QString Caption;
    QString Kind;         // "Text", "image", "Logo", "Footer", "Background", "QRBarcode", "Barcode" (any case)
    QString ImageFile;
    QString Description;  // filled by the loader only
    QString Separator;    // filled by the loader only
    bool FrontSide = false;
    bool BackSide = false;
    int32_t Left = 10, Top = 10, Width = 100, Height = 20;  // work-panel pixels
    uint8_t FrameStyle = 5;  // 0 solid .. 4 dash-dot-dot, 5 no frame
    TColor FrameColor = clBlack;
    bool Transparent = false;
    bool Stretch = true;
    bool Center = true;
    bool KeepRatio = true;
    bool AutoSize = false;
    QString FontName = QStringLiteral("Tahoma");
    int32_t FontSize = 11;
    TColor FontColor = clNavy;
    uint8_t FontStyle = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    TColor BackColor = clWhite;
    bool IsQR = false, IsBarcode = false, IsText = false, IsImage = false, IsLogo = false, IsFooter = false,
         IsTextOnly = false;
    uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    uint8_t Align = 0;      // 0 none, 2 bottom, 3 left, 4 right, 5 fill the side
    QString BarcodeType;
    bool RTLReading = false;
    bool WordWrap = false;
    bool Wysiwyg = false;
    bool StretchText = false;
    int32_t Rotation = 0;
    bool IsBackground = false;
    bool HideZero = false;
    bool AutoWidth = false;

    // Kind compared without regard to case.
    bool KindIs(const char *Word) const { return Kind.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0; }
    bool IsPictureKind() const;  // background, logo, footer, image
};

// What a panel on the designer's work panels stands for, kept on the panel as
// a value (never taken apart from a display text, so column names holding any
// character are safe).
struct TCardObjectIdentity {
    QString Kind;         // as TObject_Data::Kind
    QString DataFields;   // columns joined by "|", or a fixed name
    QString BarcodeType;
    QString Caption;      // the fixed text of a text panel; empty for a data text
    bool operator==(const TCardObjectIdentity &) const = default;
};

// Writes every default into Data; Height is 100 for a picture object and 20
// otherwise; Alignment is right (1) when the application reads right to left.
void SetObjectDefaults(TObject_Data &Data, bool IsPicture);

// The pen that draws a frame of FrameStyle on screen (5: no frame), and the
// FrameStyle of a pen (a panel without its frame drawn: 5).
Qt::PenStyle CardFramePen(int FrameStyle);
uint8_t CardFrameStyle(bool Framed, Qt::PenStyle Pen);

// The on-screen alignment of an Alignment value (0 left, 1 right, 2 centre),
// and the Alignment value of an on-screen alignment (anything else: left).
Qt::Alignment CardTextAlignment(int Alignment);
uint8_t CardAlignmentOf(Qt::Alignment A);

// FontStyle bits (see TObject_Data::FontStyle) set on a font, and read back.
void SetCardFontStyle(QFont &F, int FontStyle);
uint8_t CardFontStyleOf(const QFont &F);

// The 23 barcode type names the field dialog offers, in its order.
const QStringList &CardBarcodeTypeNames();
// Index of a barcode type name in that list, ignoring case; 0 for an unknown
// or empty name.
int CardBarcodeTypeIndex(const QString &Name);
