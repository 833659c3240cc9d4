/*
 * Edits a report in place and makes the changes undoable by keeping whole serialized copies of it.
 * A step stores the report's bytes, runs the change and, if the bytes then differ, adds the old
 * copy to the undo list and calls OnChanged. Undo and Revert load a stored copy back, which
 * replaces the objects, so callers hold paths rather than pointers across them. The static helpers
 * work out where objects lie on the paper and which edits their restrictions allow.
 */
#include "Platform/Report/Designer/DesignDocument.h"

#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <algorithm>

namespace {

// Undo keeps this many steps; a card document is a few kilobytes, a list
// with pictures a few hundred.
constexpr int MaxUndo = 100;

} // namespace

TfrxDesignDocument::TfrxDesignDocument(TfrxReport &Report) : FReport(Report), FSaved(Report.SaveToBytes()) {}

std::vector<TfrxReportPage *> TfrxDesignDocument::Pages() const { return FReport.ReportPages(); }

// Climbs from Object to the report, prepending each child index: the second object in the third
// band of the report's first child gives {0, 2, 1}. Null, the report itself and an object outside
// this report all give an empty path, which ObjectAt turns into null.
TfrxObjectPath TfrxDesignDocument::PathOf(const TfrxComponent *Object) const
{
    TfrxObjectPath Path;
    for (const TfrxComponent *O = Object; O && O != &FReport; O = O->Parent()) {
        const TfrxComponent *P = O->Parent();
        if (!P)
            return {};
        int Index = -1;
        for (int I = 0; I < P->ObjectCount(); ++I)
            if (P->Object(I) == O)
                Index = I;
        Path.prepend(Index);
    }
    return Path;
}

TfrxComponent *TfrxDesignDocument::ObjectAt(const TfrxObjectPath &Path) const
{
    if (Path.isEmpty())
        return nullptr;
    TfrxComponent *O = &FReport;
    for (int I : Path) {
        // A path kept from before a change may point past what is left, so each index is checked
        // against the current children.
        if (I < 0 || I >= O->ObjectCount())
            return nullptr;
        O = O->Object(I);
    }
    return O;
}

TfrxReportPage *TfrxDesignDocument::PageOf(const TfrxComponent *Object)
{
    for (const TfrxComponent *O = Object; O; O = O->Parent())
        if (auto *P = dynamic_cast<const TfrxReportPage *>(O))
            return const_cast<TfrxReportPage *>(P);
    return nullptr;
}

namespace {

int BandRank(const TfrxBand *B)
{
    if (dynamic_cast<const TfrxReportTitle *>(B))
        return 0;
    if (dynamic_cast<const TfrxPageHeader *>(B))
        return 1;
    if (dynamic_cast<const TfrxHeader *>(B))
        return 2;
    if (dynamic_cast<const TfrxGroupHeader *>(B))
        return 3;
    if (dynamic_cast<const TfrxGroupFooter *>(B))
        return 5;
    if (dynamic_cast<const TfrxFooter *>(B))
        return 6;
    if (dynamic_cast<const TfrxReportSummary *>(B))
        return 7;
    if (dynamic_cast<const TfrxPageFooter *>(B))
        return 8;
    return 4;  // data and child bands
}

} // namespace

// Lays the bands out from the top until it reaches Band. Three bands with Top 0 and heights 20, 30
// and 10 show at 0, 24 and 58; a band whose own Top lies further down keeps it.
double TfrxDesignDocument::BandTop(const TfrxBand *Band)
{
    auto *Page = dynamic_cast<const TfrxReportPage *>(Band->Parent());
    if (!Page)
        return Band->Top;
    std::vector<TfrxBand *> Bands = Page->Bands();
    // Sorts a copy, so the page's own order stays; the stable sort leaves bands of equal rank in
    // document order.
    std::stable_sort(Bands.begin(), Bands.end(),
                     [](const TfrxBand *A, const TfrxBand *B) { return BandRank(A) < BandRank(B); });
    constexpr double Gap = 4;
    double Bottom = -Gap;
    for (const TfrxBand *B : Bands) {
        const double Top = std::max(B->Top, Bottom + Gap);
        if (B == Band)
            return Top;
        Bottom = Top + B->Height;
    }
    return Band->Top;
}

QRectF TfrxDesignDocument::PageRect(const TfrxComponent *Object)
{
    const TfrxReportPage *Page = PageOf(Object);
    if (!Page)
        return {};
    if (Object == Page)
        return QRectF(0, 0, Page->PageWidthUnits(), Page->PageHeightUnits());
    QPointF At = Page->PrintableRect().topLeft();
    QList<const TfrxComponent *> Chain;
    for (const TfrxComponent *O = Object; O && O != Page; O = O->Parent())
        Chain.prepend(O);
    // Sums the offsets from the page inward. With the printable corner at (10, 10), a band at Left
    // 0 shown at 24 and a memo at Left 5, Top 3, the memo lands at (15, 37).
    for (const TfrxComponent *O : Chain) {
        auto *B = dynamic_cast<const TfrxBand *>(O);
        At += QPointF(O->Left, B && O->Parent() == Page ? BandTop(B) : O->Top);
    }
    // A band without a width spans the printable area.
    double W = Object->Width;
    if (auto *B = dynamic_cast<const TfrxBand *>(Object); B && W <= 0)
        W = B->EffectiveWidth();
    return QRectF(At, QSizeF(W, Object->Height));
}

bool TfrxDesignDocument::CanMove(const TfrxComponent *Object)
{
    return Object && !dynamic_cast<const TfrxPage *>(Object) && !(Object->Restrictions & (rfDontMove | rfDontModify));
}

bool TfrxDesignDocument::CanSize(const TfrxComponent *Object)
{
    return Object && !dynamic_cast<const TfrxPage *>(Object) && !(Object->Restrictions & (rfDontSize | rfDontModify));
}

bool TfrxDesignDocument::CanDelete(const TfrxComponent *Object)
{
    // Of the restriction flags only rfDontDelete counts here; rfDontModify alone does not stop a
    // deletion.
    return Object && !dynamic_cast<const TfrxPage *>(Object) && !(Object->Restrictions & rfDontDelete);
}

// There is one pending copy, so steps must not nest: a second BeginStep replaces the first one's
// starting point.
void TfrxDesignDocument::BeginStep()
{
    FPending = FReport.SaveToBytes();
    FInStep = true;
}

bool TfrxDesignDocument::EndStep()
{
    if (!FInStep)
        return false;
    FInStep = false;
    if (FReport.SaveToBytes() == FPending)
        return false;
    FUndo.append(FPending);
    while (FUndo.size() > MaxUndo)
        FUndo.removeFirst();
    FPending.clear();
    // Called last, so the listener already finds the new undo entry when it asks CanUndo.
    if (OnChanged)
        OnChanged(false);
    return true;
}

bool TfrxDesignDocument::Step(const std::function<void()> &Change)
{
    BeginStep();
    try {
        Change();
    } catch (...) {
        // A change that failed half-way is taken back whole.
        const QString File = FReport.FileName;
        FReport.LoadFromBytes(FPending);
        FReport.FileName = File;
        FInStep = false;
        throw;
    }
    return EndStep();
}

bool TfrxDesignDocument::SetBounds(TfrxComponent *Object, const QRectF &Bounds)
{
    if (!Object)
        return false;
    const bool Move = Bounds.topLeft() != QPointF(Object->Left, Object->Top);
    const bool Size = Bounds.size() != QSizeF(Object->Width, Object->Height);
    if ((Move && !CanMove(Object)) || (Size && !CanSize(Object)))
        return false;
    return Step([&] { Object->SetBounds(Bounds.left(), Bounds.top(), Bounds.width(), Bounds.height()); });
}

bool TfrxDesignDocument::SetMemoText(TfrxMemoView *Memo, const QString &Text)
{
    return Memo && Step([&] { Memo->Text = Text; });
}

bool TfrxDesignDocument::SetMemoFont(TfrxMemoView *Memo, const TfrxFont &Font)
{
    return Memo && Step([&] { Memo->Font = Font; });
}

bool TfrxDesignDocument::LoadPicture(TfrxPictureView *View, const QString &FileName)
{
    if (!View)
        return false;
    // Tries the file on a throwaway view, so an unreadable one fails before a step is opened and
    // the current picture stays.
    TfrxPictureView Probe;
    if (!Probe.LoadPictureFromFile(FileName))
        return false;
    return Step([&] { View->LoadPictureFromFile(FileName); });
}

bool TfrxDesignDocument::ClearPicture(TfrxPictureView *View)
{
    return View && Step([&] { View->ClearPicture(); });
}

bool TfrxDesignDocument::SetDataField(TfrxView *View, const QString &Field)
{
    return View && Step([&] { View->DataField = Field; });
}

bool TfrxDesignDocument::SetDescription(TfrxComponent *Object, const QString &Text)
{
    return Object && Step([&] { Object->Description = Text; });
}

bool TfrxDesignDocument::SetCodeText(TfrxView *View, const QString &Text)
{
    if (auto *Q = dynamic_cast<TfrxQRcode *>(View))
        return Step([&] { Q->Text = Text; });
    if (auto *B = dynamic_cast<TfrxBarCodeView *>(View))
        return Step([&] { B->Text = Text; });
    return false;
}

// Undo brings back a newly loaded object, so Object must not be used again once this has
// succeeded.
bool TfrxDesignDocument::Delete(TfrxComponent *Object)
{
    if (!CanDelete(Object) || !Object->Parent())
        return false;
    return Step([&] { Object->Parent()->RemoveChild(Object); });
}

bool TfrxDesignDocument::Undo()
{
    if (FUndo.isEmpty())
        return false;
    // The file name is held across the load, so Save keeps its target whatever the stored copy
    // brings.
    const QString File = FReport.FileName;
    FReport.LoadFromBytes(FUndo.takeLast());
    FReport.FileName = File;
    if (OnChanged)
        OnChanged(true);
    return true;
}

// Returns to the last saved copy and drops the undo list, so a revert cannot itself be undone.
void TfrxDesignDocument::Revert()
{
    if (!Modified())
        return;
    const QString File = FReport.FileName;
    FReport.LoadFromBytes(FSaved);
    FReport.FileName = File;
    FUndo.clear();
    if (OnChanged)
        OnChanged(true);
}

bool TfrxDesignDocument::Modified() const { return FReport.SaveToBytes() != FSaved; }

bool TfrxDesignDocument::Save(const QString &FileName)
{
    const QString Target = FileName.isEmpty() ? FReport.FileName : FileName;
    if (Target.isEmpty() || !FReport.SaveToFile(Target))
        return false;
    // Moved forward only after the file was written, so a failed save still counts as modified.
    // The undo list stays, and undoing past a save can make Modified true again.
    FSaved = FReport.SaveToBytes();
    return true;
}
