/*
 * Builds the shared frame of the list windows: a master grid and a detail grid under one toolbar,
 * plus a small modal picker over one data set. The toolbar acts on a single served data set, which
 * changes when a grid gains focus or when a row of the other data set begins to be edited. Moving
 * through the master rows reloads the detail for the current key, and a post or an item deletion
 * is sent to the server at once through Apply. A derived form supplies the SQL, the key field and
 * the provider names, and OpenForm must run before there is data to show.
 */
#include "Client/Source/Records/ListForms.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"
#include "Platform/Data/Provider.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

Tk11BitBtn *NewBarButton(QWidget *Parent, const char *Name, const QString &CaptionA, const QString &CaptionE,
                         const QKeySequence &HotKey)
{
    auto *B = new Tk11BitBtn(Parent);
    B->setObjectName(QLatin1String(Name));
    B->Set_Caption_a(CaptionA);
    B->Set_Caption_e(CaptionE);
    if (!HotKey.isEmpty())
        B->Set_HotKey(HotKey);
    B->setFixedHeight(32);
    B->setMinimumWidth(80);
    return B;
}

void CloseProviders(const QStringList &Names)
{
    // The zero timer hangs on qApp and the lambda holds its own copy of the names, so the call
    // still runs after the closing window is gone.
    QTimer::singleShot(0, qApp, [Names] {
        try {
            // Tested when the timer fires rather than when the call is queued. The try block
            // encloses the whole loop, so a throw on one name skips the names after it.
            if (MethodAdminClient)
                for (const QString &N : Names)
                    MethodAdminClient->CloseProvider(N);
        } catch (...) {
            // The server drops the providers with the session.
        }
    });
}

void ShowAsChild(QWidget *Form)
{
    Form->setAttribute(Qt::WA_DeleteOnClose);
    // With a main MDI area the form is wrapped in a sub window, which needs its own
    // delete-on-close flag; without one the form becomes a top-level window.
    if (QMdiArea *Area = MainMdiArea()) {
        QMdiSubWindow *Sub = Area->addSubWindow(Form, Qt::SubWindow | Qt::FramelessWindowHint);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->showMaximized();
    } else {
        Form->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        Form->show();
    }
}

Tk11Panel *NewTitleStrip(QWidget *Parent, const QString &A, const QString &E)
{
    auto *P = new Tk11Panel(Parent);
    P->setObjectName(QStringLiteral("PFFormCap"));
    P->Set_Caption_a(A);
    P->Set_Caption_e(E);
    P->setFixedHeight(32);
    return P;
}

namespace {

TsDBGridMod *NewGrid(QWidget *Parent, const char *Name, TDataSource *Source)
{
    auto *G = new TsDBGridMod(Parent);
    G->setObjectName(QLatin1String(Name));
    G->CancelOnExit = true;
    G->SetDataSource(Source);
    return G;
}

} // namespace

void FollowLanguage(QWidget *Form)
{
    Form->setLayoutDirection(QApplication::layoutDirection());
    // The skinned grid has no language switch of its own: its columns take
    // the field, and its titles the caption, of the language now in force.
    for (TsDBGridMod *G : Form->findChildren<TsDBGridMod *>())
        for (int I = 0; I < G->Columns().Count(); ++I) {
            TacDBColumnmod *C = G->Columns()[I];
            // Writing each value back to itself looks idle, but the setters make the column choose
            // again by the current language. A column with a field for only one language is left
            // as it is, and titles follow the same rule.
            if (!C->FieldName_a().isEmpty() && !C->FieldName_e().isEmpty()) {
                C->SetFieldName_a(C->FieldName_a());
                C->SetFieldName_e(C->FieldName_e());
            }
            TacColumnTitleMod *T = C->Title();
            if (!T->Caption_a().isEmpty() && !T->Caption_e().isEmpty()) {
                T->SetCaption_a(T->Caption_a());
                T->SetCaption_e(T->Caption_e());
            }
        }
}

namespace {

// False for a closed data set and for one that is merely browsing.
bool Editing(TDataSet *D) { return D->Active() && (D->State() == dsEdit || D->State() == dsInsert); }

} // namespace

TMasterDetailForm::TMasterDetailForm(const char *Name, const QString &TitleA, const QString &TitleE) : QWidget(nullptr)
{
    setObjectName(QLatin1String(Name));
    dbMaster = new TClientDataSet(this);
    dbMaster->setObjectName(QStringLiteral("dbMaster"));
    dbDetail = new TClientDataSet(this);
    dbDetail->setObjectName(QStringLiteral("dbDetail"));
    dsMaster = new TDataSource(this);
    dsMaster->SetDataSet(dbMaster);
    dsDetail = new TDataSource(this);
    dsDetail->SetDataSet(dbDetail);

    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(2, 2, 2, 2);
    PFFormCap = NewTitleStrip(this, TitleA, TitleE);
    Main->addWidget(PFFormCap);
    auto *Bar = new QWidget(this);
    Bar->setObjectName(QStringLiteral("Toolbar"));
    auto *BL = new QHBoxLayout(Bar);
    BL->setContentsMargins(0, 0, 0, 0);
    btnAdd = NewBarButton(Bar, "btnAdd", QStringLiteral("إضافة"), QStringLiteral("Add"), QKeySequence());
    btnDelete = NewBarButton(Bar, "btnDelete", QStringLiteral("إلغاء"), QStringLiteral("Delete"), QKeySequence());
    btnSave = NewBarButton(Bar, "btnSave", QStringLiteral("تخزين"), QStringLiteral("Save"), QKeySequence());
    btnCancel = NewBarButton(Bar, "btnCancel", QStringLiteral("تراجع"), QStringLiteral("Cancel"), QKeySequence());
    btnExit = NewBarButton(Bar, "btnExit", QStringLiteral("خروج"), QStringLiteral("Exit"), QKeySequence(Qt::Key_Escape));
    for (Tk11BitBtn *B : {btnAdd, btnDelete, btnSave, btnCancel, btnExit})
        BL->addWidget(B);
    BL->addStretch(1);
    Main->addWidget(Bar);
    auto *Grids = new QHBoxLayout;
    GMaster = NewGrid(this, "GMaster", dsMaster);
    GDetail = NewGrid(this, "GDetail", dsDetail);
    Grids->addWidget(GMaster, 1);
    Grids->addWidget(GDetail, 1);
    Main->addLayout(Grids, 1);
    GMaster->installEventFilter(this);
    GDetail->installEventFilter(this);

    connect(btnAdd, &Tk11BitBtn::OnClick, this, Guarded([this] { btnAddClick(); }));
    connect(btnDelete, &Tk11BitBtn::OnClick, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnSave, &Tk11BitBtn::OnClick, this, Guarded([this] { btnSaveClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { btnCancelClick(); }));
    connect(btnExit, &Tk11BitBtn::OnClick, this, [this] { CloseChildWindow(this); });

    dbMaster->AfterScroll = [this](TDataSet *) { OpenDetail(); };
    // Typing straight into a grid starts an edit without the toolbar, so the toolbar is moved here
    // too, and a pending edit on the other side is posted first.
    dbMaster->BeforeInsert = dbMaster->BeforeEdit = [this](TDataSet *) { Serve(dbMaster); };
    dbDetail->BeforeInsert = dbDetail->BeforeEdit = [this](TDataSet *) { Serve(dbDetail); };
    // Apply comes first because the detail query is asked of the server by master key, and a new
    // list has to be stored there before its items are fetched.
    dbMaster->AfterPost = [this](TDataSet *) {
        Apply(dbMaster);
        OpenDetail(); // a new list starts with no items
    };
    dbDetail->AfterPost = dbDetail->AfterDelete = [this](TDataSet *) { Apply(dbDetail); };
    dsMaster->OnStateChange = dsDetail->OnStateChange = [this](TDataSource *) { UpdateButtons(); };

    Fx = new Tk11Form(this);
    Fx->Set_Caption_a(TitleA);
    Fx->Set_Caption_e(TitleE);
    // Set last: a state change raised earlier finds FServed null, which UpdateButtons reads as not
    // editing.
    FServed = dbMaster;
}

TMasterDetailForm::~TMasterDetailForm()
{
    // The data sets go before the grids and buttons: no event of theirs may
    // reach this half-destroyed form.
    dsMaster->OnStateChange = dsDetail->OnStateChange = nullptr;
    // Handlers are cleared before Close, since closing could otherwise call back into OpenDetail,
    // Serve or Apply.
    for (TClientDataSet *D : {dbMaster, dbDetail}) {
        D->AfterScroll = D->BeforeInsert = D->BeforeEdit = D->AfterPost = D->AfterDelete = D->BeforePost = D->OnNewRecord = nullptr;
        D->Close();
    }
    GMaster->removeEventFilter(this);
    GDetail->removeEventFilter(this);
}

void TMasterDetailForm::closeEvent(QCloseEvent *Event)
{
    CloseProviders({FMasterProvider, FDetailProvider});
    QWidget::closeEvent(Event);
}

bool TMasterDetailForm::OpenForm()
{
    try {
        FollowLanguage(this);
        StyleForm(this, false);
        OpenProviderDataSet(dbMaster, FMasterProvider, MasterSql(), QString(), true);
        if (!dbMaster->Active())
            return false;
        // Called outright so that the items are loaded even if opening the master raised no scroll
        // event.
        OpenDetail();
        Serve(dbMaster);
        return true;
    } catch (...) {
        ShowOpenError();
        return false;
    }
}

// Always closes the old items, then reopens only for a stored current row. With the master on key
// 7 it runs DetailSql(7); while a master row is being inserted or edited, or the list is empty,
// the detail stays closed and btnAddClick adds no item.
void TMasterDetailForm::OpenDetail()
{
    dbDetail->Close();
    if (dbMaster->Active() && !dbMaster->IsEmpty() && dbMaster->State() == dsBrowse)
        OpenProviderDataSet(dbDetail, FDetailProvider, DetailSql(dbMaster->FieldByName(MasterKey())->AsInteger()),
                            QString(), true);
    GDetail->viewport()->update();
}

void TMasterDetailForm::Serve(TClientDataSet *DataSet)
{
    TClientDataSet *Other = DataSet == dbMaster ? dbDetail : dbMaster;
    // Posting sends the other side's row to the server through AfterPost while FServed still
    // points there. If Post throws, the switch below does not happen and the toolbar stays with
    // the unfinished row.
    if (Editing(Other))
        Other->Post();
    FServed = DataSet;
    UpdateButtons();
}

void TMasterDetailForm::UpdateButtons()
{
    // The two button pairs are opposites: during an edit only Save and Cancel work, otherwise only
    // Add and Delete.
    const bool Edit = FServed && Editing(FServed);
    btnSave->setEnabled(Edit);
    btnCancel->setEnabled(Edit);
    btnAdd->setEnabled(!Edit);
    btnDelete->setEnabled(!Edit);
}

bool TMasterDetailForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Focus is only observed; the event is passed on so that the grid still handles it. GuardSlot
    // wraps the call because Serve may post, and so may throw.
    if (Event->type() == QEvent::FocusIn)
        GuardSlot([&] { Serve(Watched == GMaster ? dbMaster : dbDetail); });
    return QWidget::eventFilter(Watched, Event);
}

void TMasterDetailForm::btnAddClick()
{
    if (FServed == dbDetail && !dbDetail->Active())
        return; // no list to add to
    if (FServed->Active())
        FServed->Append();
}

void TMasterDetailForm::btnDeleteClick()
{
    if (FServed->Active() && !FServed->IsEmpty())
        DeleteServed();
}

// Here only items are deleted, and AfterDelete then applies the change. With the master served
// nothing happens, so a form that lets whole lists be deleted must override this.
void TMasterDetailForm::DeleteServed()
{
    if (FServed == dbDetail)
        dbDetail->Delete();
}

void TMasterDetailForm::btnSaveClick()
{
    // Post alone is enough to save, because the AfterPost handlers call Apply.
    if (Editing(FServed))
        FServed->Post();
}

void TMasterDetailForm::btnCancelClick()
{
    if (Editing(FServed))
        FServed->Cancel();
}

bool TMasterDetailForm::Apply(TClientDataSet *DataSet)
{
    const QString Provider = DataSet == dbMaster ? FMasterProvider : FDetailProvider;
    if (ApplyProviderUpdates(DataSet, Provider, true))
        return true;
    // A refused deletion puts the row back; a refused post keeps the typing.
    if (DataSet->State() == dsBrowse && DataSet->ChangeCount() > 0) {
        bool Deleted = false;
        // The delta tells the two refusals apart. One ukDelete entry is enough to cancel the
        // updates, which reverts every pending change of the data set; a delta with only inserts
        // or edits is left for another try.
        for (const TDeltaItem &D : DataSet->Delta())
            Deleted = Deleted || D.Kind == ukDelete;
        if (Deleted)
            DataSet->CancelUpdates();
    }
    return false;
}

// Builds the picker but does not open db; the caller supplies the data and runs the dialog. The
// answer is the row db stands on when the result is Accepted, and that result does not promise
// that db has any rows.
TPickDialog::TPickDialog(const char *Name, const QString &TitleA, const QString &TitleE) : QDialog(QApplication::activeWindow())
{
    setObjectName(QLatin1String(Name));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(420, 440);
    db = new TClientDataSet(this);
    db->setObjectName(QStringLiteral("db"));
    ds = new TDataSource(this);
    ds->SetDataSet(db);
    auto *Main = new QVBoxLayout(this);
    PFFormCap = NewTitleStrip(this, TitleA, TitleE);
    Main->addWidget(PFFormCap);
    G = NewGrid(this, "G", ds);
    G->SetReadOnly(true);
    G->SetRowSelect(true);
    Main->addWidget(G, 1);
    auto *BL = new QHBoxLayout;
    btnOk = NewBarButton(this, "btnOk", QStringLiteral("موافق"), QStringLiteral("Ok"), QKeySequence(Qt::Key_Return));
    btnCancel = NewBarButton(this, "btnCancel", QStringLiteral("إهمال"), QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    BL->addStretch(1);
    BL->addWidget(btnOk);
    BL->addWidget(btnCancel);
    BL->addStretch(1);
    Main->addLayout(BL);
    connect(btnOk, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(btnCancel, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Rejected); });
    // Double-clicking a row counts as Ok; Qt emits this signal only for a valid cell, so the empty
    // area below the rows does not close the dialog.
    connect(G, &QAbstractItemView::doubleClicked, this, [this] { done(QDialog::Accepted); });
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(TitleA);
    Fx->Set_Caption_e(TitleE);
}
