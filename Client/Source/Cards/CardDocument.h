#pragma once
// The card report document: a data page, the front page and, when the back
// side holds objects or has a colour, the back page; each card page has a custom paper size
// and one master band over the data set "dbTable" holding the card's
// objects. What a view shows is named by its Description (a picture column,
// "logo", "Footer_Page1", "Footer_Page2", "Background1", "Background2", or
// the columns of a QR code or barcode joined by "|"), the QR and barcode
// separator by its Hint.
#include "Client/Source/Cards/Object_Data.h"

#include <QList>
#include <QSizeF>
#include <QStringList>

#include <memory>

class TfrxReport;
class TfrxView;

// The design row's sizes and paper settings (Table_Reports).
struct TCardSides {
    int FrontWidth = 324, FrontHeight = 205;  // screen pixels
    int BackWidth = 324, BackHeight = 205;
    int PaperType = 0, PaperType2 = 0;        // 1 portrait, 0 landscape
    int DuplexType = 0;                       // 0 none, 1 vertical, 2 horizontal, 3 simplex
    QString Separator = QStringLiteral(";");  // QR_Separator
    TColor FrontColor = clNone, BackColor = clNone;  // clNone: the page keeps no colour
};

// The duplex modes a design can ask of the printer, in the order of
// Duplex_type (0 none, 1 vertical, 2 horizontal, 3 simplex), named in the
// interface's language; lists store the position, never the text.
QStringList DuplexModeNames();

// Screen pixels per millimetre of a card side, as the designer shows its
// sizes: a card prints the size the designer tells the user, the ID-1 card
// at its exact size (CardSidePaperMM). Designs are stored in pixels.
constexpr double CardPixelsPerMM = 3.77953;
constexpr double CardMMPerPixel = 1.0 / CardPixelsPerMM;
// Millimetres per pixel of the card pages the older writer made; documents
// from it are read back to pixels with this.
constexpr double OldCardMMPerPixel = 0.284;

// The ID-1 card (ISO/IEC 7810), in millimetres, landscape.
constexpr double CardID1LongMM = 85.60, CardID1ShortMM = 53.98;
// The paper size of a card side of Width x Height screen pixels. Whole
// pixels (0.26 mm) cannot say 85.60 x 53.98 mm: a side within a pixel of
// the ID-1 card in both directions (324 x 205, 324 x 204, 323 x 204, and
// upright) is that card and prints at its exact size; any other side prints
// at the size the designer shows (CardPixelsPerMM).
QSizeF CardSidePaperMM(double Width, double Height);

// Card documents saved by the older writer have pages OldCardMMPerPixel
// per pixel of their side, and earlier designs ID-1 sides a pixel's
// rounding off the card; their pages are set to the side's size
// (CardSidePaperMM) here, before they print or preview. Other pages stay as
// they are.
void FitOldCardPages(TfrxReport &Report);

// The report view the card document holds for one object, at the object's
// bounds (a memo still bound to its column, a code still without its value).
std::unique_ptr<TfrxView> CardObjectView(const TObject_Data &D, const QString &Separator, bool Back);

// Replaces Report's content with the card document of Objects. Each side's
// objects print in the order given (the first at the bottom), except that
// backgrounds go below everything else.
void BuildCardReport(TfrxReport &Report, const TCardSides &Sides, const QList<TObject_Data> &Objects);
