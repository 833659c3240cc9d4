#pragma once
// TfrxDesignDocument: the report designer's hold on one document. Every
// change goes through a step: the document's bytes before the step are kept,
// so Undo puts back exactly what was there (pictures and unknown attributes
// included) and a step that changed nothing leaves no undo entry.
//
// Objects are named by their path (child indexes from the report down),
// because an undo reloads the document and every object pointer with it.
#include "Platform/Report/ReportObjects.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <functional>

class TfrxReport;
class TfrxReportPage;
class TfrxMemoView;
class TfrxPictureView;
class TfrxView;

using TfrxObjectPath = QList<int>;

class TfrxDesignDocument {
public:
    explicit TfrxDesignDocument(TfrxReport &Report);

    TfrxReport &Report() const { return FReport; }
    std::vector<TfrxReportPage *> Pages() const;

    TfrxObjectPath PathOf(const TfrxComponent *Object) const;
    TfrxComponent *ObjectAt(const TfrxObjectPath &Path) const;
    // The report page an object lies on (the page itself for a page).
    static TfrxReportPage *PageOf(const TfrxComponent *Object);
    // The object's rectangle on its page, in report units from the paper's
    // top-left corner: bands sit in the printable area, objects in their band.
    static QRectF PageRect(const TfrxComponent *Object);
    // Where a band of a page shows: bands stand in the order they print
    // (title, headers, data, footers, summary, page footer), each at its own
    // Top unless that would overlap the band before it. Documents written
    // elsewhere often leave every band at Top 0.
    static double BandTop(const TfrxBand *Band);
    // Whether the object may be moved, resized, deleted (pages never are).
    static bool CanMove(const TfrxComponent *Object);
    static bool CanSize(const TfrxComponent *Object);
    static bool CanDelete(const TfrxComponent *Object);

    // Runs Change as one step; true when it changed the document.
    bool Step(const std::function<void()> &Change);
    // The same in two halves, for changes made over several events (a drag).
    void BeginStep();
    bool EndStep();

    // The steps the designer offers; each is one undo entry.
    bool SetBounds(TfrxComponent *Object, const QRectF &Bounds);
    bool SetMemoText(TfrxMemoView *Memo, const QString &Text);
    bool SetMemoFont(TfrxMemoView *Memo, const TfrxFont &Font);
    // False (document unchanged) when the file is no picture.
    bool LoadPicture(TfrxPictureView *View, const QString &FileName);
    bool ClearPicture(TfrxPictureView *View);
    bool SetDataField(TfrxView *View, const QString &Field);
    bool SetDescription(TfrxComponent *Object, const QString &Text);
    // The text a barcode or QR code shows (its data when no field is bound).
    bool SetCodeText(TfrxView *View, const QString &Text);
    bool Delete(TfrxComponent *Object);

    // Called after every change: Reloaded when the whole document was read
    // again (undo, revert), so every object pointer is new.
    std::function<void(bool Reloaded)> OnChanged;

    bool CanUndo() const { return !FUndo.isEmpty(); }
    // Puts the document back as it was before the last step.
    bool Undo();
    // Whether the document differs from what was last loaded or saved.
    bool Modified() const;
    // Puts the document back as it was last loaded or saved.
    void Revert();
    // Writes the document to FileName (the report's file when empty).
    bool Save(const QString &FileName = QString());

private:
    TfrxReport &FReport;
    QList<QByteArray> FUndo;
    QByteArray FSaved;
    QByteArray FPending;
    bool FInStep = false;
};
