#pragma once
// Qt's PDF writer gives every page a size in whole points (1/72 inch), which
// is up to 0.18 mm off a card's size. This sets each page's MediaBox to the
// exact size afterwards, in place: the numbers are rewritten to the same
// number of bytes, so the file's cross-reference table stays valid.
#include <QList>
#include <QSizeF>
#include <QString>

// Sizes in millimetres, one per page in page order (width x height as the
// page shows). Pages past the list, and boxes that are not the whole-point
// rounding of their size, are left as they are. False when the file cannot
// be read or written.
bool SetExactPdfPageSizes(const QString &FileName, const QList<QSizeF> &PageSizesMM);
