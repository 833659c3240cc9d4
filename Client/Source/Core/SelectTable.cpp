/*
 * Lets the user pick one row of Table_List and hands its fields to the caller. SelectTable runs
 * the dialog modally; opening it fills db from the server through one provider, and each change in
 * the search box fills it again. Unless AllowMissing is set, rows whose table the server does not
 * have are dropped from the local list, and OkClick asks once more before it accepts. The chosen
 * row stays current in db, so SelectTable copies its fields out before it destroys the dialog,
 * whose destructor closes the data set and the provider.
 */
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/DataSetRoutines.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataSource.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

// RefreshTableList opens the provider under this name and the destructor closes it by the same
// name, so both must use this constant.
const QString ProviderName = QStringLiteral("Table_Search");

// An Exception can give its class name, which goes before the message; another std::exception has
// none to give and gets a fixed prefix.
void ShowClassError(const std::exception &E)
{
    if (auto *X = dynamic_cast<const Exception *>(&E))
        ShowError(X->ClassName() + QStringLiteral(": ") + X->Message());
    else
        ShowError(QStringLiteral("Exception: ") + QString::fromUtf8(E.what()));
}

} // namespace

TTableSearch::TTableSearch(bool AllowMissing, QWidget *Owner) : QDialog(Owner), AllowMissing(AllowMissing)
{
    setObjectName(QStringLiteral("TableSearch"));
    // No title bar, like the security forms.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(420, 440);
    setMinimumSize(300, 260);

    db = new TClientDataSet(this);
    db->setObjectName(QStringLiteral("db"));
    dsdb = new TDataSource(this);
    dsdb->setObjectName(QStringLiteral("dsdb"));
    dsdb->SetDataSet(db);

    pnlCaption = NewTitlePanel(this, "pnlCaption", 420, 32, QStringLiteral("اختيار جدول"), QStringLiteral("Select table"));
    txttable = new Tk11Edit(this);
    txttable->setObjectName(QStringLiteral("txttable"));
    txttable->Set_FixedSize(0);
    txttable->setGeometry(10, 42, 400, 22);
    GValueList = new TsDBGridMod(this);
    GValueList->setObjectName(QStringLiteral("GValueList"));
    GValueList->setGeometry(10, 72, 400, 314);
    GValueList->SetReadOnly(true);
    GValueList->SetDataSource(dsdb);
    TacDBColumnmod *C1 = GValueList->Columns().Add();
    C1->SetFieldName(QStringLiteral("Table_id"));
    C1->Title()->SetCaption_a(QStringLiteral("الرقم"));
    C1->Title()->SetCaption_e(QStringLiteral("No."));
    C1->SetWidth(70);
    TacDBColumnmod *C2 = GValueList->Columns().Add();
    C2->SetFieldName(QStringLiteral("Table_Name"));
    C2->Title()->SetCaption_a(QStringLiteral("اسم الجدول"));
    C2->Title()->SetCaption_e(QStringLiteral("Table name"));
    C2->SetWidth(290);
    btnOk = NewDialogButton(this, "btnOk", QRect(200, 398, 100, 30), QStringLiteral("موافق"), QStringLiteral("Ok"),
                            QKeySequence(Qt::Key_Return));
    btnCancel = NewDialogButton(this, "btnCancel", QRect(310, 398, 100, 30), QStringLiteral("إهمال"),
                                QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));
    // Each edit runs the query again: typing "abc" lists the tables three times, with the filters
    // a, ab and abc.
    connect(txttable, &QLineEdit::textChanged, this, Guarded([this](const QString &) { RefreshTableList(); }));
    connect(GValueList, &QAbstractItemView::doubleClicked, this, Guarded([this](const QModelIndex &) { OkClick(); }));
    GValueList->OnTitleClick = [this](TacDBColumnmod *Column) {
        GuardSlot([&] { GValueListTitleClick(Column->FieldName()); });
    };
    GValueList->OnAfterScroll = [](TsDBGridMod *G, unsigned) { G->viewport()->update(); };

    // Fx is set up last, because its resize handler touches the title panel, the search box, both
    // grid columns and the buttons; they must exist before it can run.
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoSaveSize | FoAutoFree);
    Fx->Set_Caption_a(QStringLiteral("اختيار جدول"));
    Fx->Set_Caption_e(QStringLiteral("Select table"));
    // The offsets repeat the constructor's layout: at 420 x 440 the grid is 440 - 126 = 314 high
    // and the buttons stand at x 200 and 310, y 398. A change to one set of numbers needs the same
    // change in the other.
    Fx->OnFormResize = [this] {
        pnlCaption->setGeometry(0, 0, width(), 32);
        txttable->setGeometry(10, 42, width() - 20, 22);
        GValueList->setGeometry(10, 72, width() - 20, height() - 126);
        FitColumns();
        btnOk->move(width() - 220, height() - 42);
        btnCancel->move(width() - 110, height() - 42);
    };
    // An error while listing is shown here and goes no further, and EAbort ends the listing
    // without a message. The bool argument is left as it came, so this handler does not keep the
    // dialog from opening.
    Fx->BeforeOpen = [this](QObject *, bool &) {
        try {
            FxBeforeOpen();
        } catch (const EAbort &) {
        } catch (const std::exception &E) {
            ShowClassError(E);
        }
    };
    Fx->Loaded();
}

TTableSearch::~TTableSearch()
{
    // Closing the picker queued its own deletion; the server call below waits
    // in an event loop, which must not run that deletion a second time.
    QCoreApplication::removePostedEvents(this, QEvent::DeferredDelete);
    // An exception that left a destructor would end the program, so a failed server call has to
    // stop in the catch below.
    try {
        db->Close();
        if (MethodAdminClient)
            MethodAdminClient->CloseProvider(ProviderName);
    } catch (...) {
        // The picker is going anyway; the server drops the provider with the session.
    }
}

void TTableSearch::FxBeforeOpen()
{
    StyleForm(this, false);
    RefreshTableList();
}

// Runs at opening and after each edit of the search box. The same data set and provider name serve
// every statement, so db is closed before the next one; the row the user stood on is not kept.
void TTableSearch::RefreshTableList()
{
    db->Close();
    QString Sql = QStringLiteral("SELECT * FROM Table_List");
    const QString Filter = txttable->text();
    if (!Filter.isEmpty()) {
        // A quote in the filter is doubled so that it stays inside the SQL text: O'Neil gives LIKE
        // '%O''Neil%'.
        QString Quoted = Filter;
        Quoted.replace(u'\'', QStringLiteral("''"));
        Sql += QStringLiteral(" WHERE Table_Name LIKE '%") + Quoted + QStringLiteral("%'");
    }
    Sql += QStringLiteral(" ORDER BY Table_id");
    OpenProviderDataSet(db, ProviderName, Sql, QString(), true);
    if (!db->Active())
        return;
    // An error during the checks is shown and leaves the remaining rows in the list unchecked;
    // OkClick still tests the one that is chosen. EAbort passes on to the caller.
    try {
        if (!AllowMissing) {
            // Names first, then the server's answers: the rows go only from
            // this copy of the list, never from the server's table.
            QStringList Names;
            for (db->First(); !db->Eof(); db->Next())
                Names << db->FieldByName(QStringLiteral("Table_Name"))->AsString();
            // Delete moves the cursor, so each missing name is located afresh. With A, B and C
            // listed and B unknown to the server, only B's row goes. Every name costs one server
            // call.
            for (const QString &Name : Names)
                if (!MethodAdminClient->CheckIfTableExist(Name) &&
                    db->Locate(QStringLiteral("Table_Name"), Name))
                    db->Delete();
            db->First();
        }
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        ShowClassError(E);
    }
    GValueList->hide();
    GValueList->show();
    // Fitted once the rows are in, since a vertical scroll bar narrows the viewport.
    FitColumns();
}

void TTableSearch::FitColumns()
{
    // Columns are taken by position, in the order the constructor added them. A viewport of 398
    // and a number column of 70 leave 326 for the name; a viewport of 180 would leave 108, so the
    // name keeps its minimum of 120.
    TacDBColumnmod *Number = GValueList->Columns().GetColumn(0);
    TacDBColumnmod *Name = GValueList->Columns().GetColumn(1);
    const int Free = GValueList->viewport()->width() - Number->GetWidth() - 2;
    Name->SetWidth(qMax(120, Free));
}

void TTableSearch::OkClick()
{
    if (!db->Active() || db->IsEmpty())
        ShowErrorAbort(BiText(QStringLiteral("يجب اختيار جدول "), QStringLiteral("You must select table ")));
    Table_id = db->FieldByName(QStringLiteral("Table_id"))->AsInteger();
    Table_Name = db->FieldByName(QStringLiteral("Table_Name"))->AsString();
    // The server is asked again because the table may have gone since the list was filled, or the
    // checks there may have broken off. Both members are already set by now, but SelectTable reads
    // them only after Accepted.
    if (AllowMissing || MethodAdminClient->CheckIfTableExist(Table_Name)) {
        done(QDialog::Accepted);
        return;
    }
    ShowErrorAbort(BiText(QStringLiteral("هذا الجدول غير موجود"), QStringLiteral("This table does not exist")));
}

void TTableSearch::CancelClick() { done(QDialog::Rejected); }

void TTableSearch::GValueListTitleClick(const QString &FieldName)
{
    try {
        if (ToggleSortIndex(db, FieldName))
            db->First();
    } catch (...) {
    }
}

// True only when a table was accepted; after Cancel the caller's variables keep their values. An
// exception is passed on once the picker is destroyed, and some of the outputs may be set by then.
bool SelectTable(int &TableId, QString &TableName, QString &CustomSQL, QString &SchemaFile, QString &Lists,
                 QString &ParentField, bool AllowMissing)
{
    QPointer<TTableSearch> F = new TTableSearch(AllowMissing, QApplication::activeWindow());
    bool Result = false;
    try {
        Result = F->exec() == QDialog::Accepted;
        if (Result && F) {
            TClientDataSet *D = F->db;
            TableId = F->Table_id;
            TableName = F->Table_Name;
            CustomSQL = D->FieldByName(QStringLiteral("CustomSQL"))->AsString();
            TField *L = D->FieldByName(QStringLiteral("Lists"));
            Lists = L->IsNull() ? QString() : L->AsString();
            TField *P = D->FieldByName(QStringLiteral("ParentField"));
            ParentField = P->IsNull() ? QString() : P->AsString();
            TField *S = D->FieldByName(QStringLiteral("TableSchema"));
            // Without a stored field list SchemaFile keeps what the caller passed in. Otherwise
            // the bytes go to a temporary file that stays on disk for the caller, and a short
            // write counts as a failure just like a failed open.
            if (!S->IsNull()) {
                QDir().mkpath(TempPath());
                const QString Name = NewTempFileName(QStringLiteral(".Xml"), true);
                QFile Out(Name);
                if (!Out.open(QIODevice::WriteOnly) || Out.write(S->AsBytes()) != S->AsBytes().size())
                    throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(Name, Out.errorString()));
                SchemaFile = Name;
            }
        }
    } catch (...) {
        delete F.data();
        throw;
    }
    // F is null if the picker was already destroyed, and deleting null does nothing.
    delete F.data();
    return Result;
}
