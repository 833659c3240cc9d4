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

// A PDF is written to a fresh file beside the one chosen (".<name>.XXXXXX")
// and takes the chosen file's place in one step only once it is whole and
// allowed to leave: a file that cannot be made, or a document thrown away,
// leaves the chosen file as it was. The fresh file goes with the object
// unless it took the chosen one's place.
class TPdfPart {
public:
    explicit TPdfPart(const QString &Target);
    ~TPdfPart();
    TPdfPart(const TPdfPart &) = delete;
    TPdfPart &operator=(const TPdfPart &) = delete;
    // The fresh file; empty when none could be made beside the chosen one.
    const QString &Name() const { return FName; }
    // Takes the chosen file's place, with the permissions a file written
    // there in place would have had; false when it cannot (a folder holds
    // the name).
    bool Commit();

private:
    QString FTarget, FName;
};
