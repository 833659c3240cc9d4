/*
 * Holds the state of a report document: its variables, object names, bound data sets, preparation
 * errors and link to a preview. Names of variables, data sets and objects are compared without
 * regard to case. Data sets and the preview are only pointed at, not owned. Clear empties the
 * document and its prepared pages but leaves those links in place.
 */
#include "Platform/Report/Report.h"

#include "Platform/Report/ReportPreview.h"

#include <QSet>

// ---------------------------------------------------------------- variables

int TfrxVariables::IndexOf(const QString &Name) const
{
    for (size_t I = 0; I < FItems.size(); ++I)
        if (FItems[I].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(I);
    return -1;
}

// A replaced variable keeps its position and first spelling: setting "total" after "Total" changes
// only the value.
void TfrxVariables::SetValue(const QString &Name, const QString &Value)
{
    const int I = IndexOf(Name);
    if (I >= 0)
        FItems[size_t(I)].Value = Value;
    else
        FItems.push_back({Name, Value});
}

// An unknown name also gives an empty string; Contains tells the two cases apart.
QString TfrxVariables::Value(const QString &Name) const
{
    const int I = IndexOf(Name);
    return I >= 0 ? FItems[size_t(I)].Value : QString();
}

void TfrxVariables::Remove(const QString &Name)
{
    const int I = IndexOf(Name);
    if (I >= 0)
        FItems.erase(FItems.begin() + I);
}

// ---------------------------------------------------------------- report

TfrxReport::TfrxReport() = default;
TfrxReport::~TfrxReport()
{
    // FPreview is a QPointer and turns null when the widget goes first, so either may be destroyed
    // before the other.
    if (FPreview)
        FPreview->DetachReport(this);
}

std::unique_ptr<TfrxComponent> TfrxReport::Clone() const
{
    // A report is copied through its document.
    auto Copy = std::make_unique<TfrxReport>();
    // The copy holds what SaveToBytes writes and LoadFromBytes reads back; members are not copied
    // one by one.
    Copy->LoadFromBytes(SaveToBytes());
    return Copy;
}

void TfrxReport::VisitProps(TfrxPropVisitor &V)
{
    V.Str("ReportOptions.Name", ReportName);
    V.Str("ReportOptions.Description.Text", Description);
    V.Str("PrintOptions.Printer", PrintOptions.Printer);
    V.Int("PrintOptions.Copies", PrintOptions.Copies, 1);
    V.Bool("PrintOptions.Collate", PrintOptions.Collate);
    V.Bool("PrintOptions.ShowDialog", PrintOptions.ShowDialog, true);
    V.Str("PrintOptions.PageNumbers", PrintOptions.PageNumbers);
    V.Str("ScriptText.Text", ScriptText);
}

void TfrxReport::Clear()
{
    ClearObjects();
    DataSetNames.clear();
    Variables.Clear();
    ScriptText.clear();
    ReportName.clear();
    Description.clear();
    ExtraAttributes.clear();
    PrintOptions = TfrxPrintOptions();
    FPrepared.clear();
    PrepareErrors.clear();
    // Must be emptied together with PrepareErrors, or a fault seen before would be left out of the
    // new list.
    FErrorsSeen.clear();
    LoadWarnings.clear();
}

void TfrxReport::AddPrepareError(const QString &Error)
{
    // A fault in a band repeats on every record: once is enough, and a
    // hostile document must not grow the list without end.
    constexpr int KMaxErrors = 500;
    // With 500 entries one more distinct error still passes and is replaced by the closing notice;
    // at 501 everything is turned away. The set is filled only after this check, so it is bounded
    // too.
    if (FErrorsSeen.contains(Error) || PrepareErrors.size() > KMaxErrors)
        return;
    FErrorsSeen.insert(Error);
    PrepareErrors << (PrepareErrors.size() == KMaxErrors ? QStringLiteral("More errors were not listed") : Error);
}

TfrxPage *TfrxReport::Page(int I) const
{
    return dynamic_cast<TfrxPage *>(Object(I));
}

// The pointers stay owned by the report and are valid only while its objects live.
std::vector<TfrxReportPage *> TfrxReport::ReportPages() const
{
    std::vector<TfrxReportPage *> Out;
    for (const auto &C : Objects())
        if (auto *P = dynamic_cast<TfrxReportPage *>(C.get()))
            Out.push_back(P);
    return Out;
}

void TfrxReport::CreateUniqueName(TfrxComponent *Object) const
{
    // TfrxMemoView becomes "Memo", TfrxReportPage becomes "Page" and TfrxQRcode becomes "QRcode".
    QString Base = Object->ClassName();
    if (Base.startsWith(QLatin1String("Tfrx")))
        Base = Base.mid(4);
    if (Base == QLatin1String("ReportPage"))
        Base = QStringLiteral("Page");
    else if (Base.endsWith(QLatin1String("View")))
        Base.chop(4);
    std::vector<TfrxComponent *> All;
    AllObjects(All);
    // The object's own name is left out, so it may be given the same name again.
    QSet<QString> Used;
    for (TfrxComponent *C : All)
        if (C != Object)
            Used.insert(C->Name.toUpper());
    // Takes the first gap: with Memo1 and memo3 in use the result is Memo2. The loop ends because
    // the set of used names is finite.
    for (int N = 1;; ++N) {
        const QString Candidate = Base + QString::number(N);
        if (!Used.contains(Candidate.toUpper())) {
            Object->Name = Candidate;
            return;
        }
    }
}

// Null and repeated pointers are ignored, which lets FindDataSet use each entry unchecked. The
// caller must remove a data set before destroying it.
void TfrxReport::AddDataSet(TfrxDataSet *DataSet)
{
    if (DataSet && std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end())
        FDataSets.push_back(DataSet);
}

void TfrxReport::RemoveDataSet(TfrxDataSet *DataSet)
{
    FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

void TfrxReport::ClearDataSets()
{
    FDataSets.clear();
}

TfrxDataSet *TfrxReport::FindDataSet(const QString &AName) const
{
    // When two user names differ only in case, the one added first is found.
    for (TfrxDataSet *D : FDataSets)
        if (D->UserName.compare(AName, Qt::CaseInsensitive) == 0)
            return D;
    return nullptr;
}

void TfrxReport::SetPreview(TfrxPreview *Preview)
{
    FPreview = Preview;
}

TfrxPreview *TfrxReport::Preview() const
{
    // Null when no preview was set or when its widget has been destroyed since.
    return FPreview.data();
}
