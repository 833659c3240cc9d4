// The data-entry form's cards: printing the selected records through the
// design list, and the side card that follows the current record.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Cards/ReportList.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"
#include "Platform/Report/ReportPreview.h"

#include <QFile>
#include <QFrame>
#include <QScopeGuard>

namespace {

// Writes a count the server already stored into the form's record: the
// record's checks and its apply to the server are left out, and the change
// becomes the record's original data.
void StoreCountedPrint(TGeneralTableForm &F, double AutoNo, int Count)
{
    TClientDataSet &T = *F.dbTable;
    TField *A = T.FindField(QStringLiteral("AutoNo"));
    TField *C = T.FindField(QStringLiteral("Print_count"));
    if (!A || !C || A->AsFloat() != AutoNo || T.State() != dsBrowse)
        return;
    const bool Clean = T.ChangeCount() == 0;
    const TDataSetNotifyEvent Before = T.BeforePost, After = T.AfterPost;
    const bool Was = F.InternalEdit;
    auto Restore = qScopeGuard([&] {
        T.BeforePost = Before;
        T.AfterPost = After;
        F.InternalEdit = Was;
    });
    T.BeforePost = nullptr;
    T.AfterPost = nullptr;
    F.InternalEdit = true;
    T.Edit();
    C->SetAsInteger(Count);
    T.Post();
    if (Clean)
        T.MergeChangeLog();
}

} // namespace

QByteArray TGeneralTableForm::CardArchivedPicture(const QString &Field)
{
    // Through the form's picture cache: each archived picture is fetched from
    // the server once per record and reference.
    QFile File(PictureFileOf(Field));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void TGeneralTableForm::btnPrintClick()
{
    if (!dbTable->Active())
        return;
    if (!OpenCardDesigns(*dbReports, TableId) || !ShowReportList(*dbReports, this) || dbTable->IsEmpty())
        return;
    TCardPrintOptions O;
    O.TableId = TableId;
    O.TableName = TableName;
    O.PrinterName = ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CPrinter"), QString()).toString().trimmed();
    O.PrinterIndex = StrToIntOrZero(ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CPrinterIndex"), -1).toString());
    O.Preview = cbPreview->Checked();
    O.ColorFields = ColorFields;
    O.FetchArchived = [this](const QString &Field, const QString &) { return CardArchivedPicture(Field); };
    O.OnCounted = [this](double AutoNo, int Count) { StoreCountedPrint(*this, AutoNo, Count); };
    // The run's scrolls refresh nothing by themselves; the record being
    // printed (or asked about) still shows with its own pictures.
    O.OnRecord = [this] { LoadImages(); };
    // The run walks the records: nothing follows its scrolls.
    const TBookmark Current = dbTable->GetBookmark();
    const bool Scroll = ScrollRefreshOn, Preview = PreviewRefreshOn;
    ScrollRefreshOn = PreviewRefreshOn = false;
    auto Restore = qScopeGuard([&] {
        if (dbTable->Active() && dbTable->BookmarkValid(Current))
            dbTable->GotoBookmark(Current);
        ScrollRefreshOn = Scroll;
        PreviewRefreshOn = Preview;
        dbTableAfterScroll();
    });
    RunCardPrint(*dbReports, *dbTable, dbgrd1->SelectedRows(), O);
}

void TGeneralTableForm::RefreshCardPreview()
{
    if (!PreviewRefreshOn)
        return;
    const bool Scroll = ScrollRefreshOn;
    ScrollRefreshOn = false;
    auto Restore = qScopeGuard([&] { ScrollRefreshOn = Scroll; });
    // The old card goes before anything it refers to.
    frxPreview1->SetReport(nullptr);
    FCardRep.reset();
    FCardFiller.reset();
    FCardDS.reset();
    // Shown by the first refresh and kept, card or none, so the form's
    // layout does not jump when a search finds nothing.
    pnl3->show();
    // Designs changed in a card designer since they were read (the one
    // opened from the menu too) are read again, their pictures with them.
    if (FCardDesignsSeen != CardDesignsGeneration()) {
        FCardDesignsSeen = CardDesignsGeneration();
        dbReports->Close();
        FCardDesignPictures.clear();
    }
    if (!dbTable->Active() || dbTable->IsEmpty() || !OpenCardDesigns(*dbReports, TableId))
        return;
    QString Error;
    const QString File = GetReportFile(*dbReports, true, &Error);
    if (File.isEmpty()) {
        // No design, or one that cannot be used: no card.
        if (!Error.isEmpty())
            AppendLogLine(QStringLiteral("Card preview: ") + Error);
        return;
    }
    auto Rep = std::make_shared<TfrxReport>();
    if (!Rep->LoadFromFile(File, &Error)) {
        AppendLogLine(QStringLiteral("Card preview: ") + Error);
        return;
    }
    FitOldCardPages(*Rep);
    FCardDS = std::make_shared<TfrxDBDataset>(QStringLiteral("dbTable"), dbTable);
    FCardDS->RangeBegin = TfrxDataSet::rbCurrent;
    FCardDS->RangeEnd = TfrxDataSet::reCurrent;
    Rep->AddDataSet(FCardDS.get());
    // The design's own pictures are decoded once for the form's life.
    const int RepId = dbReports->FieldByName(QStringLiteral("Rep_ID"))->AsInteger();
    auto Pictures = FCardDesignPictures.find(RepId);
    if (Pictures == FCardDesignPictures.end())
        Pictures = FCardDesignPictures.insert(RepId, DecodeCardDesignPictures(*dbReports));
    FCardFiller = std::make_shared<TCardFiller>(*dbReports, *dbTable, TableName, &Pictures.value());
    FCardFiller->ColorFields = ColorFields;
    FCardFiller->FetchArchived = [this](const QString &Field, const QString &) { return CardArchivedPicture(Field); };
    FCardFiller->Attach(*Rep);
    FCardRep = Rep;
    Rep->SetPreview(frxPreview1);
    Rep->ExportName = TableName;
    if (Rep->PrepareReport())
        Rep->ShowPreparedReport();
}
