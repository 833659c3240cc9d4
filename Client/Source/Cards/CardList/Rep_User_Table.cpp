/*
 * Runs the window that prints a list of one table's records. Picking a table reads its field list
 * and builds one cell per column: a filter control suited to the column type, plus an entry in a
 * checklist of columns to print. Printing gathers the header boxes, ticked columns and filters
 * into a request, has the server prepare a provider from it, opens the data set on that provider,
 * generates a layout file when needed and shows the report. The controls carry their column in
 * dynamic properties, which the date, key and request code read back. The openers at the end keep
 * one window per mode.
 */
#include "Client/Source/Cards/CardList/Rep_User_Table.h"
#include "Client/Source/Cards/CardList/ListLayout.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/SelectUser.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Records/FieldListReader.h"
#include "Client/Source/Records/ListForms.h"
#include "Client/Source/Records/TableControls.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_ListFit.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {

// The server prepares its card list under this name, the data set opens it and PrintClick closes
// it, so the three uses have to agree.
const QString ListProvider = QStringLiteral("Rep_User_Tabletable");
constexpr int LabelWidth = 100, ControlWidth = 100, CompanionWidth = 100;
// Three cells a row. A cell holds a field's label, its control and, for a
// date, the other calendar's date beside it; cells keep a gap between them,
// so nothing of one field lies on another's in either reading direction.
constexpr int CellWidth = LabelWidth + 5 + ControlWidth + 5 + CompanionWidth, CellGap = 20;
// The content of the scroll box is at least this wide, so the three cells
// fit and the box scrolls sideways when the window is narrower.
constexpr int GridWidth = 3 * CellWidth + 2 * CellGap + 10;

// Positions of one cell inside the scroll content, worked out by FilterCell. Start differs from
// Label only right to left, where the label is at the cell's right end; the check box, which fills
// a whole cell, is placed by Start.
struct TFilterCell {
    int Label, Control, Companion;  // left edges
    int Start;                      // the cell's left edge
};

// Left to right the label comes first; right to left the cells count from
// the right edge W and the label sits at the cell's right.
TFilterCell FilterCell(int Column, bool Rtl, int W)
{
    // A cell is 310 wide and the gap 20, so columns start 330 apart. Left to right, column 1 has
    // its label at 335, its control at 440 and its companion at 545; that ends at 645, and column
    // 2 starts at 665.
    const int Pitch = CellWidth + CellGap;
    if (!Rtl) {
        const int X = 5 + Column * Pitch;
        return {X, X + LabelWidth + 5, X + LabelWidth + ControlWidth + 10, X};
    }
    // End is the cell's right edge. With W = 980, column 0 ends at 975 and has its label at 875,
    // control at 770 and companion at 665. Column 2 ends at 315 and starts at 5, so the minimum
    // width just holds three cells with a margin of 5 on both sides.
    const int End = W - 5 - Column * Pitch;
    return {End - LabelWidth, End - LabelWidth - 5 - ControlWidth, End - CellWidth, End - CellWidth};
}

// Starts from the widget's own font, so family and style stay and just the point size changes.
QFont SizedFont(QWidget *W, int Size)
{
    QFont F = W->font();
    F.setPointSize(Size);
    return F;
}

// Goes by the type of the opened data set's field, not by the type number in the table's field
// list. GenerateListLayout hands the answer to the layout builder with the column's name.
bool IsBlobField(const TField *F) { return F->DataType() == ftBlob || F->DataType() == ftGraphic; }

} // namespace

// The controls are built first because the code below fills them. In own-cards mode the user box
// is filled and locked here, since PickUser does nothing in that mode and PrintClick refuses a
// blank user name.
TRepUserTable::TRepUserTable(bool OwnCardsOnly, QWidget *Owner) : QWidget(Owner), FOwnCardsOnly(OwnCardsOnly)
{
    setObjectName(QStringLiteral("RepUserTable"));
    // The filter controls scroll when the window is smaller than they are.
    setMinimumSize(760, 495);
    resize(760, 495);
    // Rep and DSRep get no parent and are deleted in the destructor; dbTable belongs to this
    // window and goes with its children.
    Rep = new TfrxReport();
    DSRep = new TfrxDBDataset(ListDataSetName);
    dbTable = new TClientDataSet(this);
    dbTable->setObjectName(QStringLiteral("dbTable"));
    BuildForm();

    // A child window: the form manager keeps its position and size.
    Fx = new Tk11Form(this);
    Fx->Set_Caption_a(QStringLiteral("طباعة الكروت"));
    Fx->Set_Caption_e(QStringLiteral("Card Print"));
    // The numbers are the keys for GetBiText: 1 for a blank user or table, 2 after the record
    // count, 3 for reversed dates, 4 before a refused column name and 5 for an empty result.
    // Changing one here means changing its call too.
    TkBiStrings &T = Fx->BiStrings();
    T.Add(1, QStringLiteral("اسم المجلد او اسم المستخدم فارغ"), QStringLiteral("User Name or Table Name Is empty"));
    T.Add(2, QStringLiteral("حقل"), QStringLiteral("Record Found "));
    T.Add(3, QStringLiteral("تاريخ «إلى» قبل تاريخ «من»"), QStringLiteral("The date \"To\" is before the date \"From\""));
    T.Add(4, QStringLiteral("لا يمكن عرض هذا العمود فى القائمة: "), QStringLiteral("This column cannot be listed: "));
    T.Add(5, QStringLiteral("لا توجد كروت مطابقة"), QStringLiteral("No cards match"));
    Fx->Loaded();
    setLayoutDirection(QApplication::layoutDirection());
    StyleForm(this, false);

    // Both language captions get the same id, so the stored number does not depend on the
    // interface language. BuildRequest reads it back from the English one.
    xUser_ID->Set_Caption_a(QStringLiteral("0"));
    xUser_ID->Set_Caption_e(QStringLiteral("0"));
    if (FOwnCardsOnly) {
        // The name shown is the one saved at login, or the session's user name when that is blank.
        // The id comes from the session in either case, so the saved text affects the display and
        // not whose cards are listed.
        QString Name = ReadIniValue(QStringLiteral("Login"), QStringLiteral("User name"), QString()).toString();
        if (Name.trimmed().isEmpty())
            Name = CurrentUserInfo.UserName;
        const QString Id = QString::number(CurrentUserInfo.UserId);
        xUser_ID->Set_Caption_a(Id);
        xUser_ID->Set_Caption_e(Id);
        xUserName->setText(Name);
        xUserName->setEnabled(false);
        xUserName->Button()->setEnabled(false);
    }
}

// dbTable outlives both objects deleted here: as a child it is destroyed later, by the QWidget
// base destructor, so DSRep does not refer to a destroyed data set while it is being deleted.
TRepUserTable::~TRepUserTable()
{
    // The report goes first: its views refer to the data set.
    Rep->ClearDataSets();
    delete Rep;
    delete DSRep;
}

void TRepUserTable::BuildForm()
{
    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(8, 8, 8, 8);
    auto *Head = new QGridLayout();
    Main->addLayout(Head);
    auto Label = [this](const char *Name, const QString &A, const QString &E) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QLatin1String(Name));
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        L->setFixedSize(100, 22);
        return L;
    };
    // Header boxes are read-only: values come from the pickers behind their buttons, and the event
    // filter handles the keys. The button's name is the box's name with its first letter replaced,
    // so xUserName gives btnUserName.
    auto Box = [this](const char *Name, int Width) {
        auto *E = new Tk11EditButton(this);
        E->setObjectName(QLatin1String(Name));
        E->Button()->setObjectName(QStringLiteral("btn") + QLatin1String(Name + 1));
        E->Set_FixedSize(0);
        E->setReadOnly(true);
        E->setFixedSize(Width, 22);
        E->installEventFilter(this);
        return E;
    };
    xUserName = Box("xUserName", 200);
    xTableName = Box("xTableName", 200);
    xDateFrom = Box("xDateFrom", 130);
    xDateTo = Box("xDateTo", 130);
    Head->addWidget(Label("lblUserName", QStringLiteral("اسم المستخدم :"), QStringLiteral("User Name :")), 0, 0);
    Head->addWidget(xUserName, 0, 1);
    Head->addWidget(Label("lblTableName", QStringLiteral("اسم الجدول :"), QStringLiteral("Table Name :")), 0, 2);
    Head->addWidget(xTableName, 0, 3);
    Head->addWidget(Label("lblFrom", QStringLiteral("من :"), QStringLiteral("From : ")), 1, 0);
    Head->addWidget(xDateFrom, 1, 1);
    Head->addWidget(Label("lblTo", QStringLiteral("إلى :"), QStringLiteral("To :")), 1, 2);
    Head->addWidget(xDateTo, 1, 3);
    // The empty fifth column takes the spare width, so labels and boxes stay together when the
    // window grows.
    Head->setColumnStretch(4, 1);
    // These two labels are hidden and serve as storage for the chosen ids. BuildRequest takes the
    // user id from xUser_ID, so it must hold a plain number.
    xUser_ID = Label("xUser_ID", QStringLiteral("0"), QStringLiteral("0"));
    xUser_ID->hide();
    xTableId = Label("xTableId", QStringLiteral("0"), QStringLiteral("0"));
    xTableId->hide();

    auto *Middle = new QHBoxLayout();
    Main->addLayout(Middle, 1);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The content keeps the size it is given instead of following the viewport;
    // BuildFilterControls sets that size after placing the controls by absolute position.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ScrollArea = new QWidget();
    ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
    // Its own reading direction stays left to right: the columns of a
    // right-to-left window are placed from its right edge instead.
    ScrollArea->setLayoutDirection(Qt::LeftToRight);
    ScrollArea->resize(GridWidth, 300);
    ScrollBox1->setWidget(ScrollArea);
    Middle->addWidget(ScrollBox1, 1);
    cbFieldName2 = new QListWidget(this);
    cbFieldName2->setObjectName(QStringLiteral("cbFieldName2"));
    cbFieldName2->setFixedWidth(170);
    cbFieldName2->hide();
    Middle->addWidget(cbFieldName2);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setFixedHeight(12);
    pb1->hide();
    Main->addWidget(pb1);

    auto *Buttons = new QHBoxLayout();
    Main->addLayout(Buttons);
    Buttons->addStretch(1);
    auto Button = [this, Buttons](const char *Name, const QString &A, const QString &E) {
        auto *B = new Tk11BitBtn(this);
        B->setObjectName(QLatin1String(Name));
        B->Set_Caption_a(A);
        B->Set_Caption_e(E);
        B->setFixedSize(110, 30);
        Buttons->addWidget(B);
        return B;
    };
    btnPRint = Button("btnPRint", QStringLiteral("طباعة"), QStringLiteral("Print"));
    btnOk = Button("btnOk", QStringLiteral("إغلاق"), QStringLiteral("Close"));
    btnOk->setShortcut(QKeySequence(Qt::Key_Return));

    connect(btnOk, &Tk11BitBtn::OnClick, this, [this] { CloseChildWindow(this); });
    // Printing and the pickers run through Guarded or GuardSlot because they can raise, as
    // BuildRequest does for refused input, and Qt does not support exceptions that pass through
    // its event loop.
    connect(btnPRint, &Tk11BitBtn::OnClick, this, Guarded([this] { PrintClick(); }));
    xUserName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { PickUser(); }); };
    xTableName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { PickTable(); }); };
    xDateFrom->_OnButtonClick = [this](QObject *) { GuardSlot([this] { PickDate(true); }); };
    xDateTo->_OnButtonClick = [this](QObject *) { GuardSlot([this] { PickDate(false); }); };
}

// Table id 7 gives CardList_7.fr3. The column choice is not part of the name, so different choices
// for one table share a file, and GenerateListLayout decides when to rewrite it. No separator is
// added here, so ReportsPath() has to end in one.
QString TRepUserTable::LayoutFile() const
{
    return ReportsPath() + QStringLiteral("CardList_%1.fr3").arg(FTableId);
}

void TRepUserTable::PickUser()
{
    if (FOwnCardsOnly)
        return;
    int Id = 0;
    QString Name;
    // A cancelled choice leaves the previous user in place; id and name are replaced together so
    // that they keep describing the same user.
    if (SelectUser(Id, Name)) {
        xUser_ID->Set_Caption_a(QString::number(Id));
        xUser_ID->Set_Caption_e(QString::number(Id));
        xUserName->setText(Name);
    }
}

void TRepUserTable::PickTable()
{
    int Id = 0;
    QString Name, CustomSql, SchemaFile, Lists, ParentField;
    for (QWidget *W : ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete W;
    if (!SelectTable(Id, Name, CustomSql, SchemaFile, Lists, ParentField, false))
        return;
    BuildFilterControls(Id, Name, SchemaFile);
    // The picker's schema file has been read by now and is not needed again, so it is removed. An
    // empty name means there is no such file.
    if (!SchemaFile.isEmpty())
        QFile::remove(SchemaFile);
}

void TRepUserTable::PickDate(bool From)
{
    // The calendar opens on today's date, not on the one already chosen. Cancelling returns before
    // the stored date is touched.
    int D = DateToDateInt(QDate::currentDate());
    if (!ShowCalendar(D, false))
        return;
    (From ? DateFrom : DateTo) = D;
    ShowHeaderDate(From);
}

// Rewrites a box from its stored number. The text is for display: BuildRequest works from DateFrom
// and DateTo, so the format can follow the reading direction freely. changeEvent calls this again
// when the direction changes.
void TRepUserTable::ShowHeaderDate(bool From)
{
    const int D = From ? DateFrom : DateTo;
    Tk11EditButton *E = From ? xDateFrom : xDateTo;
    if (D == 0) {
        E->clear();
        return;
    }
    // Splits yyyymmdd by division: 20240305 gives 2024, then 20240305 / 100 % 100 = 3, then 5. It
    // shows as 05/03/2024 left to right and 2024/03/05 right to left.
    const QDate Q(D / 10000, D / 100 % 100, D % 100);
    E->setText(Q.toString(layoutDirection() == Qt::RightToLeft ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("dd/MM/yyyy")));
}

// Replaces the old table's controls, checklist and column names with those of the new one. The
// scroll box and the checklist are hidden meanwhile and come back at the end; if no field list
// could be opened they stay hidden.
void TRepUserTable::BuildFilterControls(int TableId, const QString &TableName, const QString &SchemaFile)
{
    // Direct children are enough, since deleting a widget deletes what is inside it. A recursive
    // search would also return those inner widgets, and the loop would then delete pointers that
    // are already gone.
    for (QWidget *W : ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete W;
    cbFieldName2->clear();
    FColumns.clear();
    FTableId = TableId;
    FTableName = TableName;
    xTableId->Set_Caption_a(QString::number(TableId));
    xTableId->Set_Caption_e(QString::number(TableId));
    xTableName->setText(TableName);
    cbFieldName2->hide();
    ScrollBox1->hide();

    TClientDataSet List;
    DefineFieldListColumns(&List);
    pb1->show();
    ReadTableFieldList(&List, SchemaFile, TableName, pb1, TempPath());
    pb1->hide();
    if (!List.Active())
        return;
    QList<TFieldRow> Rows = FieldRowsOf(&List);
    // Dropping system fields here takes them out of the filters, the checklist and FColumns alike,
    // so a print with nothing ticked leaves them out too.
    if (!ClientSetup.ShowallTableField)
        Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const TFieldRow &R) { return IsSystemField(R.Name); }), Rows.end());

    int FontSize = ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("FontSize"), 0).toInt();
    if (FontSize <= 0)
        FontSize = 8;
    const bool Rtl = layoutDirection() == Qt::RightToLeft;
    // At least the width of three cells, or the whole viewport when that is wider; right to left,
    // the cells then start from the visible right edge.
    const int W = std::max(GridWidth, ScrollBox1->viewport()->width());
    int Bottom = 0;
    // The index fixes the cell: I = 4 is row 1, column 1. A column that gets no filter still uses
    // up its index, so its cell stays empty and the later ones do not move up.
    for (int I = 0; I < Rows.size(); ++I) {
        const TFieldRow &R = Rows[I];
        // Done before the picture check below, so a picture column can still be ticked and printed
        // although it has no filter.
        FColumns << R.Name;
        auto *Item = new QListWidgetItem(R.Name, cbFieldName2);
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);

        const int Top = RowTop(I / 3);
        const TFilterCell X = FilterCell(I % 3, Rtl, W);
        Bottom = std::max(Bottom, Top + 30);
        const QString Base = SafeControlName(R.Name);
        // Name and type joined, such as City;0. AddFilterConditions takes the part before the
        // first semicolon as the column, and DateChanged compares the whole text to find the label
        // that belongs to a date edit.
        const QString Hint = R.Name + u';' + QString::number(R.Type);
        const TFieldDirection Dir = FieldDirection(R.Name);
        // Arabic and English columns get their own direction whatever the interface uses; the
        // others follow the window.
        const Qt::LayoutDirection TextDir =
            Dir == fdArabic ? Qt::RightToLeft : Dir == fdEnglish ? Qt::LeftToRight : layoutDirection();
        // Picture columns hold pictures or archive references: nothing a
        // typed value could equal, so they get no filter.
        if (R.IsImage || R.Type == 6)
            continue;
        auto Tag = [&](QWidget *C) {
            C->setProperty("Hint", Hint);
            C->setProperty("FieldName", R.Name);
            C->show();
            return C;
        };
        // An edit that lets only the characters of its kind through.
        auto KeyedEdit = [&](const QString &Suffix, TKeyFilter Keys) {
            auto *E = new Tk11Edit(ScrollArea);
            E->setObjectName(Base + Suffix);
            E->Set_FixedSize(0);
            E->setGeometry(X.Control, Top, ControlWidth, 25);
            // The property has two readers: eventFilter uses it to refuse characters, and
            // AddFilterConditions uses kfNumber to decide that the text may be sent as a number.
            E->setProperty("KeyFilter", int(Keys));
            E->installEventFilter(this);
            return E;
        };
        // Type 4 is left out because its check box shows the column name as its own caption. Types
        // without a control get no label either.
        if (R.Type != 4 && (R.Type == 0 || R.Type == 1 || R.Type == 2 || R.Type == 3 || R.Type == 8 || R.Type == 11)) {
            auto *L = new QLabel(ScrollArea);
            L->setObjectName(Base + QStringLiteral("_lbl"));
            L->setGeometry(X.Label, Top, LabelWidth, 25);
            L->setFont(SizedFont(L, FontSize));
            // A name longer than its label ends in "..." inside it, whole in
            // the label's tip.
            L->setText(L->fontMetrics().elidedText(R.Name, Qt::ElideRight, LabelWidth - 2));
            if (L->text() != R.Name)
                L->setToolTip(R.Name);
            L->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            L->setAutoFillBackground(false);
            Tag(L);
        }
        switch (R.Type) {
        case 1:
        case 11:
            Tag(KeyedEdit(QStringLiteral("_text"), kfNumber));
            break;
        case 2: {
            auto *E = new Tk11EditButton(ScrollArea);
            E->setObjectName(Base + QStringLiteral("_Date"));
            E->Set_FixedSize(0);
            E->setReadOnly(true);
            E->setStyleSheet(QStringLiteral("background: white"));
            const int DW = Rtl ? ControlWidth : 86;
            E->setGeometry(X.Control, Top, DW, 25);
            E->setAlignment(Rtl ? Qt::AlignCenter : Qt::AlignLeft);
            // A read-only edit ignores Backspace and Delete, so this mark tells eventFilter to
            // empty it on those keys. That is how a date filter is taken off again.
            E->setProperty("ClearKeys", true);
            E->installEventFilter(this);
            // A copy for the handler below, which runs long after this method ends. R refers into
            // the local Rows list and would dangle by then.
            const QString Name = R.Name;
            E->_OnButtonClick = [this, E, Name](QObject *) { GuardSlot([&] { DateButtonClick(E, Name); }); };
            connect(E, &QLineEdit::textChanged, this, [this, E] { DateChanged(E); });
            Tag(E);
            auto *P = new QLabel(QStringLiteral("_"), ScrollArea);
            // DateChanged finds this label by the _lbl2 ending together with the Hint shared with
            // the edit. The underscore stands there until the edit's text first changes.
            P->setObjectName(Base + QStringLiteral("_lbl2"));
            P->setGeometry(Rtl ? X.Companion + CompanionWidth - DW : X.Companion, Top, DW, 25);
            P->setFont(SizedFont(P, FontSize));
            // Beside its date edit, clear of the next column's label.
            P->setAlignment((Rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            Tag(P);
            break;
        }
        case 3:
            Tag(KeyedEdit(QStringLiteral("_Time"), kfTime))->setStyleSheet(QStringLiteral("background: white"));
            break;
        case 4: {
            auto *C = new Tk11CheckBox(ScrollArea);
            C->setObjectName(Base + QStringLiteral("_check"));
            C->Set_Caption_a(R.Name);
            C->Set_Caption_e(R.Name);
            // The whole cell: it has no label or companion beside it. Its box
            // and caption read as the interface does (the box starts the
            // cell on the label's side).
            C->setGeometry(X.Start, Top, CellWidth, 25);
            C->setLayoutDirection(Rtl ? Qt::RightToLeft : Qt::LeftToRight);
            Tag(C);
            break;
        }
        case 8: {
            auto *C = new QComboBox(ScrollArea);
            C->setObjectName(Base + QStringLiteral("_Memo"));
            C->setGeometry(X.Control, Top, ControlWidth, 25);
            C->setLayoutDirection(TextDir);
            // The blank first entry is the starting choice and means no filter on this column.
            C->addItem(QString());
            C->addItems(ListFieldItems(R));
            Tag(C);
            break;
        }
        case 0: {
            auto *M = new QPlainTextEdit(ScrollArea);
            M->setObjectName(Base + QStringLiteral("_Memo"));
            M->setGeometry(X.Control, Top, ControlWidth, 25);
            M->setFont(SizedFont(M, FontSize));
            M->setLayoutDirection(TextDir);
            M->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            M->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // A one-line filter: Tab goes on to the next filter.
            M->setTabChangesFocus(true);
            Tag(M);
            break;
        }
        default:
            break;  // no filter, but the cell stays taken
        }
    }
    // The height leaves 20 below the lowest control and is never less than the viewport's, so a
    // short list still fills the box.
    ScrollArea->resize(W, std::max(Bottom + 20, ScrollBox1->viewport()->height()));
    ScrollBox1->show();
    TkFitListWidth(cbFieldName2);
    cbFieldName2->show();
}

void TRepUserTable::DateButtonClick(QWidget *Edit, const QString &FieldName)
{
    // Arabic-named columns are entered in the Hijri calendar, so today's date is converted before
    // the calendar opens on it. The others start from the Gregorian date as it is.
    const bool Hijri = FieldDirection(FieldName) == fdArabic;
    int D = DateToDateInt(QDate::currentDate());
    if (Hijri)
        D = ConvertDateInt(D);
    if (!ShowCalendar(D, Hijri))
        return;
    // Zero padding keeps the text at ten characters: 20240305 becomes 2024-03-05. DateChanged
    // converts nothing of another length. Setting the text also triggers DateChanged, which fills
    // the label beside the edit.
    static_cast<QLineEdit *>(Edit)->setText(QStringLiteral("%1-%2-%3")
                                                .arg(D / 10000, 4, 10, QLatin1Char('0'))
                                                .arg(D / 100 % 100, 2, 10, QLatin1Char('0'))
                                                .arg(D % 100, 2, 10, QLatin1Char('0')));
}

// Shows the edit's date in the other calendar on its companion label. It runs on each text change,
// so errors are logged here and do not leave the handler.
void TRepUserTable::DateChanged(QWidget *Edit)
{
    const QString Hint = Edit->property("Hint").toString();
    const QString Text = static_cast<QLineEdit *>(Edit)->text();
    try {
        for (QLabel *P : ScrollArea->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!P->objectName().endsWith(QLatin1String("_lbl2")) || P->property("Hint").toString() != Hint)
                continue;
            // Cleared before the checks, so an emptied, incomplete or invalid date leaves no old
            // conversion standing beside it.
            P->clear();
            if (Text.size() != 10)
                continue;
            const QDate D = QDate::fromString(Text, QStringLiteral("yyyy-MM-dd"));
            if (!D.isValid())
                throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Text));
            // The parts are packed into the yyyymmdd number that ConvertDateInt takes: 2024-03-15
            // becomes 20240000 + 300 + 15 = 20240315.
            P->setText(DateIntToStr(ConvertDateInt(D.year() * 10000 + D.month() * 100 + D.day())));
        }
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("DataChange:") + QString::fromUtf8(E.what()));
    }
}

// Adds a column = value pair for each filter that is filled in; blank ones add nothing and so do
// not restrict the list. The control's class decides how its value is read.
void TRepUserTable::AddFilterConditions(TCardListRequest &R) const
{
    for (QWidget *W : ScrollArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString Field = W->property("Hint").toString().section(u';', 0, 0);
        // Labels carry the same Hint as their control, so they must be passed over, or their
        // column would be considered twice.
        if (Field.isEmpty() || qobject_cast<QLabel *>(W))
            continue;
        if (auto *C = qobject_cast<Tk11CheckBox *>(W)) {
            // A ticked box asks for true. An unticked one means no condition, not a search for
            // false.
            if (C->Checked())
                R.Filter.insert(Field, true);
        } else if (auto *M = qobject_cast<QPlainTextEdit *>(W)) {
            if (!M->toPlainText().trimmed().isEmpty())
                R.Filter.insert(Field, M->toPlainText());
        } else if (auto *C = qobject_cast<QComboBox *>(W)) {
            if (!IsBlank(C->currentText()))
                R.Filter.insert(Field, C->currentText());
        } else if (auto *E = qobject_cast<QLineEdit *>(W)) {
            const QString T = E->text().trimmed();
            if (IsBlank(T))
                continue;
            // A number is sent as such up to 2^53 - 1 = 9007199254740991, the range in which a
            // double holds whole numbers exactly. Larger values, and text that does not parse as a
            // whole number, go as text. Dates and times take the branch below and are sent as
            // typed.
            if (W->property("KeyFilter").isValid() && W->property("KeyFilter").toInt() == kfNumber) {
                bool Ok = false;
                const qint64 N = T.toLongLong(&Ok);
                // Whole numbers travel as numbers while JSON keeps them exact.
                R.Filter.insert(Field, Ok && std::llabs(N) < (qint64(1) << 53) ? QJsonValue(double(N)) : QJsonValue(T));
            } else {
                R.Filter.insert(Field, T);
            }
        }
    }
}

// Raises on input that cannot be listed, so PrintClick calls it before it clears the previous
// report or contacts the server.
TCardListRequest TRepUserTable::BuildRequest() const
{
    TCardListRequest R;
    R.Table = FTableName;
    for (int I = 0; I < cbFieldName2->count(); ++I)
        if (cbFieldName2->item(I)->checkState() == Qt::Checked)
            R.Columns << cbFieldName2->item(I)->text();
    // Nothing ticked means the whole list of columns, in the field list's order.
    if (R.Columns.isEmpty())
        R.Columns = FColumns;
    // PrintClick joins the names with commas, so a comma inside a name would split it into two
    // columns. Names with square brackets are refused as well.
    for (const QString &C : R.Columns)
        if (C.contains(u'[') || C.contains(u']') || C.contains(u','))
            ShowErrorAbort(Fx->GetBiText(4) + C);
    // As yyyymmdd numbers the dates compare in calendar order: 20240131 is less than 20240201.
    // Equal dates are accepted, and the check is skipped while either end is unset.
    if (DateFrom != 0 && DateTo != 0 && DateTo < DateFrom)
        ShowErrorAbort(Fx->GetBiText(3), xDateTo);
    auto Iso = [](int D) {
        return D == 0 ? QString() : QDate(D / 10000, D / 100 % 100, D % 100).toString(Qt::ISODate);
    };
    R.DateFrom = Iso(DateFrom);
    R.DateTo = Iso(DateTo);
    AddFilterConditions(R);
    // In own-cards mode 0 is sent, which stands for the session's user, so the server decides
    // whose cards these are and not the id held in this window.
    R.UserId = FOwnCardsOnly ? 0 : xUser_ID->_Caption_e().toInt();
    return R;
}

// Needs dbTable open, as the columns are read from its fields. The file is reused while it exists
// and the statement is the one it was last built from here; another choice of columns or filters
// that changes the statement rebuilds it.
void TRepUserTable::GenerateListLayout(const QString &Sql)
{
    if (QFile::exists(LayoutFile()) && Sql == LastStatement)
        return;
    // Removed before the new layout is built, so that a failure on the way does not leave the old
    // layout to be taken for the new one: without a file the test above fails and the next print
    // builds again.
    QFile::remove(LayoutFile());
    LastStatement = Sql;
    QList<TListColumn> Columns;
    for (int I = 0; I < dbTable->FieldCount(); ++I) {
        TField *F = dbTable->Field(I);
        Columns.append({F->FieldName(), IsBlobField(F)});
    }
    TfrxReport Layout;
    BuildListLayout(Layout, FTableName, Columns, ReadIniValue(QStringLiteral("RepLogo"), QStringLiteral("Picture"), QString()).toString(),
                    QDateTime::currentDateTime());
    QDir().mkpath(ReportsPath());
    if (!Layout.SaveToFile(LayoutFile()))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\"").arg(LayoutFile()));
}

// The order matters: the report lets go of its data and dbTable is closed before the server
// prepares the provider anew. From then on the provider has to be closed again on both the normal
// and the failing path.
void TRepUserTable::PrintClick()
{
    if (IsBlank(xUserName->text()) || IsBlank(xTableName->text()) || FTableName.isEmpty()) {
        ShowError(Fx->GetBiText(1));
        return;
    }
    const TCardListRequest Req = BuildRequest();
    Rep->Clear();
    Rep->ClearDataSets();
    dbTable->Close();
    // Sends the request and receives the statement and its parameters; GenerateListLayout later
    // compares that statement with the last one. A refusal ends here, before the try block, so
    // CloseProvider is not called for it.
    if (!MethodAdminClient->SetProviderCardList(ListProvider, Req.Table, Req.Columns.join(u','), Req.Filter, Req.DateFrom,
                                                Req.DateTo, Req.UserId, Statement, Params))
        ShowErrorAbort(ErrorLine(MethodAdminClient->ErrorMessage()));
    try {
        dbTable->SetRemoteServer(DM ? DM->TMethodAdmin : nullptr);
        dbTable->SetProviderName(ListProvider);
        dbTable->Open();
        if (dbTable->IsEmpty()) {
            ShowError(Fx->GetBiText(5));
        } else {
            GenerateListLayout(Statement);
            const int PrinterIndex = ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("DPrinterIndex"), -1).toInt();
            if (LoadReportFile(*Rep, LayoutFile(), PrinterIndex, true)) {
                // The data set and the handler are attached after loading and before
                // PrepareReport, which runs through the records and needs both.
                DSRep->SetDataSet(dbTable);
                Rep->AddDataSet(DSRep);
                Rep->OnBeforePrint = FitListText;
                Rep->Variables.SetValue(QStringLiteral("RecordCount"),
                                        u'\'' + QString::number(dbTable->RecordCount()) + Fx->GetBiText(2) + u'\'');
                Rep->ExportName = FTableName;
                if (Rep->PrepareReport(true))
                    Rep->ShowPreparedReport(this);
                // Preparation errors go to the log whether or not the report could be shown.
                for (const QString &E : Rep->PrepareErrors)
                    AppendLogLine(QStringLiteral("CardList:") + E);
            }
        }
    } catch (...) {
        // Closes the data set and the provider as the normal path does, then passes the exception
        // on so the caller can report it.
        dbTable->Close();
        MethodAdminClient->CloseProvider(ListProvider);
        throw;
    }
    Rep->ClearDataSets();
    // Detached before dbTable closes, so DSRep does not keep pointing at a closed data set between
    // prints.
    DSRep->SetDataSet(nullptr);
    dbTable->Close();
    MethodAdminClient->CloseProvider(ListProvider);
}

// Watches key presses in the header boxes and the filter edits. Returning true swallows the key,
// returning false lets the control have it.
bool TRepUserTable::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    auto *K = static_cast<QKeyEvent *>(Event);
    if (Watched == xDateFrom || Watched == xDateTo) {
        // Dates come from the calendar; Backspace empties the box.
        if (K->key() == Qt::Key_Backspace) {
            (Watched == xDateFrom ? DateFrom : DateTo) = 0;
            ShowHeaderDate(Watched == xDateFrom);
        }
        // Other keys are swallowed, apart from Tab, Shift+Tab and Escape, which stay free for
        // moving the focus and for the window.
        return K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab && K->key() != Qt::Key_Escape;
    }
    if (Watched == xUserName || Watched == xTableName)
        return K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab && K->key() != Qt::Key_Escape;
    auto *W = qobject_cast<QWidget *>(Watched);
    if (W && W->property("ClearKeys").toBool()) {
        if (K->key() == Qt::Key_Backspace || K->key() == Qt::Key_Delete)
            static_cast<QLineEdit *>(W)->clear();
        return false;
    }
    if (W && W->property("KeyFilter").isValid()) {
        const QString T = K->text();
        // Tests printable characters only. Arrows have no text and Backspace gives a control
        // character, so editing and moving keep working in a filtered edit.
        if (!T.isEmpty() && T[0].isPrint() && !KeyAllowed(TKeyFilter(W->property("KeyFilter").toInt()), T[0]))
            return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TRepUserTable::changeEvent(QEvent *E)
{
    QWidget::changeEvent(E);
    if (E->type() == QEvent::LayoutDirectionChange) {
        ShowHeaderDate(true);
        ShowHeaderDate(false);
    }
}

namespace {

// The same entry chosen while its window is open brings that window back
// rather than a second copy of it.
bool ActivateOpen(bool OwnCardsOnly)
{
    // The mode is part of the match, so a card report and a card print window can be open side by
    // side. Without an MDI area there is nothing to search, and the caller creates a window.
    QMdiArea *Area = MainMdiArea();
    if (!Area)
        return false;
    for (QMdiSubWindow *Sub : Area->subWindowList())
        if (auto *T = qobject_cast<TRepUserTable *>(Sub->widget()); T && T->OwnCardsOnly() == OwnCardsOnly) {
            Area->setActiveSubWindow(Sub);
            return true;
        }
    return false;
}

} // namespace

namespace {

// A maximized child window, unless the user left it at a size of its own
// (not maximized): then it opens as it was left.
void ShowListWindow(TRepUserTable *Form)
{
    QMdiArea *Area = MainMdiArea();
    const QString Section = Form->Fx->IniSection();
    // Both conditions are needed: a saved width shows that a size was stored, and the saved state
    // must say not maximized. A missing state counts as maximized, so the first opening goes
    // through ShowAsChild.
    const bool LeftNormal = !ReadIniValue(Section, QStringLiteral("Width"), QString()).toString().trimmed().isEmpty() &&
                            !VarToBool(ReadIniValue(Section, QStringLiteral("Maximized"), QStringLiteral("True")));
    if (!Area || !LeftNormal) {
        ShowAsChild(Form);
        return;
    }
    // The openers create the form without an owner, so closing it has to free it.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    ShowMdiChild(Area, Form, Qt::SubWindow | Qt::FramelessWindowHint);
}

} // namespace

// The right is checked before looking for an open window, so even bringing one back requires it.
void ShowCardReport()
{
    // Another user's cards are that user's work: listed only for who may
    // view the user log (the server checks it again).
    if (!CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    if (!ActivateOpen(false))
        ShowListWindow(new TRepUserTable(false));
}

// Needs no right of its own: the window is locked to the logged-in user and its request names no
// other.
void ShowCardPrint()
{
    if (!ActivateOpen(true))
        ShowListWindow(new TRepUserTable(true));
}

// Ties the two menu entries to their openers by name. It has to run before those entries can open
// anything, and the names must match the menu's.
void RegisterCardListOpeners()
{
    RegisterMenuOpener(QStringLiteral("mCardreport"), [] { ShowCardReport(); });
    RegisterMenuOpener(QStringLiteral("mCardPrint"), [] { ShowCardPrint(); });
}
