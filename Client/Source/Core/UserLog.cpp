/*
 * Shows the log rows that match a set of filter boxes and lets a user with the right clear a range
 * of them. ShowUserLog checks the right, builds the window and runs the first search before the
 * window appears. Search turns the boxes into an SQL condition through SearchCondition and loads
 * cdsLog with it. The picker buttons write a number and a name side by side, and the number is
 * what filters. The right to view other users' logs is tested at opening, in the pickers, in the
 * key filter and again when the condition is built.
 */
#include "Client/Source/Core/UserLog.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/SelectTable.h"
#include "Client/Source/Core/SelectUser.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K60/K60_Classes.h"
#include "Platform/Data/ClientDataSet.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QPointer>

// A box's whole number; raises for any other text.
static int BoxNumber(const QString &Text)
{
    // Blanks around the number are accepted, but an empty text is not: " 12 " gives 12, while ""
    // and "12a" raise. Boxes that mean "no filter" therefore hold "0" instead of being empty.
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    if (!Ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return V;
}

// The inner join leaves out log rows whose user is not in secUsers, while the left join keeps rows
// without a matching table entry. The blank at the end is needed because Search appends "where"
// directly.
static const char *const LogBaseSql =
    "SELECT secLog.*, secUsers.User_name, Table_List.Table_Name FROM (secLog INNER JOIN secUsers ON secLog.User_id = "
    "secUsers.User_ID) LEFT JOIN Table_List ON secLog.Table_ID = Table_List.Table_id ";

TUserLog::TUserLog(QWidget *Owner, int ALogUserId)
    : TLogWindow(Owner, QStringLiteral("UserLog"), 780, 520, QStringLiteral("UserLog.fr3")), LogUserId(ALogUserId)
{
    auto *MsgHolder = new Tk60MsgHolder(this);
    MsgHolder->setObjectName(QStringLiteral("MsgHolder"));
    // The query holds no translated text, so both languages get the same string.
    MsgHolder->Add(1, QString::fromLatin1(LogBaseSql), QString::fromLatin1(LogBaseSql));

    const QString CaptionA = QStringLiteral("سجل مستخدم"), CaptionE = QStringLiteral("User Log");
    BuildPanels(CaptionA, CaptionE);
    auto Edit = [this](const char *Name, int Left, int Top, int Width) {
        auto *E = new Tk11Edit(pnlFilter);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(Left, Top, Width, 22);
        return E;
    };
    lblFrom = FilterLabel("lblFrom", 8, 8, 70, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = FilterButtonBox("edtFrom", 80, 8, 130);
    lblTo = FilterLabel("lblTo", 8, 36, 70, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = FilterButtonBox("edtTo", 80, 36, 130);
    lblUser = FilterLabel("lblUser", 220, 8, 70, QStringLiteral("المستخدم"), QStringLiteral("User"));
    edtUserName = FilterButtonBox("edtUserName", 292, 8, 170);
    edtUserId = Edit("edtUserId", 466, 8, 50);
    lblTable = FilterLabel("lblTable", 220, 36, 70, QStringLiteral("الجدول"), QStringLiteral("Table"));
    edtTableName = FilterButtonBox("edtTableName", 292, 36, 170);
    edtTableId = Edit("edtTableId", 466, 36, 50);
    // The table number must start as a number, since BoxNumber raises on an empty box; 0 means all
    // tables.
    edtTableId->setText(QStringLiteral("0"));
    lblAutoNo = FilterLabel("lblAutoNo", 526, 8, 70, QStringLiteral("رقم الكارت"), QStringLiteral("Card AutoNo"));
    edtAutoNo = Edit("edtAutoNo", 600, 8, 80);
    // The box has no validator; eventFilter keeps typed characters to digits, and BoxNumber checks
    // the whole text when searching.
    edtAutoNo->setValidator(nullptr);
    edtAutoNo->installEventFilter(this);
    btnSearch = new Tk11BitBtn(pnlFilter);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setGeometry(600, 34, 80, 26);
    btnSearch->Set_Caption_a(QStringLiteral("بحث"));
    btnSearch->Set_Caption_e(QStringLiteral("Search"));
    btnSearch->Set_Hint_a(QStringLiteral("بحث فى فترة زمنية محددة"));
    btnSearch->Set_Hint_e(QStringLiteral("Search in specific period "));
    ConnectDateBoxes();
    edtUserName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { UserButtonClick(); }); };
    edtTableName->_OnButtonClick = [this](QObject *) { GuardSlot([this] { TableButtonClick(); }); };
    connect(btnSearch, &Tk11BitBtn::OnClick, this, Guarded([this] { Search(); }));

    BuildGrid(102, 368, {{"Log_date", "التاريخ", "Date", 80, true},
                         {"Log_time", "الوقت", "Time", 80, true},
                         {"Operation", "العملية", "Operation", 130, true},
                         {"OP_Remarks", "ملاحظات", "Remarks", 190, true},
                         {"Table_Name", "الجدول", "Table", 100, true},
                         {"Auto_No", "رقم السجل", "AutoNo", 70, true},
                         {"User_name", "المستخدم", "User", 100, true},
                         {"User_id", "User_id", "User_id", 40, false}});

    BuildButtonPanel(472);
    btnClose = PanelButton("btnClose", 10, 130, QStringLiteral("اغلاق"), QStringLiteral("Close"));
    btnClearLog = PanelButton("btnClearLog", 150, 130, QStringLiteral("حذف سجل مستخدم"), QStringLiteral("Clear Log"));
    btnPrint = PanelButton("btnPrint", 290, 130, QStringLiteral("طباعة"), QStringLiteral("Print"));
    connect(btnClearLog, &Tk11BitBtn::OnClick, this, Guarded([this] { ClearLogClick(); }));
    Finish(CaptionA, CaptionE);

    // Opening: today in both date boxes, the window's user in the user box.
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
    edtFrom->setText(LogDateText(DateFrom));
    edtTo->setText(LogDateText(DateTo));
    edtUserId->setText(QString::number(LogUserId));
    // The name is at hand only for the signed-in user; for another user's log the box with the
    // number alone shows whose rows these are.
    if (LogUserId == CurrentUserInfo.UserId)
        edtUserName->setText(CurrentUserInfo.UserName);
    // Without "View user log" the window stays on the user's own rows.
    if (!CurrentUserInfo.GViewUserLog) {
        // The number box and the picker are both locked, as either one could choose another user.
        // SearchCondition enforces the same rule on its own.
        edtUserId->setReadOnly(true);
        edtUserName->Button()->setEnabled(false);
    }
}

QString TUserLog::ReportFileName()
{
    return LogReportFile(QStringLiteral("UserLog.fr3"));
}

// Joins the conditions of the filled boxes. User 7, table 0, no record number and the dates
// 20250301 to 20250331 give "(secLog.User_id=7) and (secLog.Log_Date>=20250301) and
// (secLog.Log_Date<=20250331)".
QString TUserLog::SearchCondition() const
{
    QStringList C;
    int UserId = BoxNumber(edtUserId->text());
    // Without the right, the box's number is replaced by the signed-in user's own, whatever the
    // box holds. With the right, 0 drops the condition and shows all users.
    if (!CurrentUserInfo.GViewUserLog)
        UserId = CurrentUserInfo.UserId;
    if (UserId != 0)
        C << QStringLiteral("(secLog.User_id=%1)").arg(UserId);
    // The text decides whether the date counts, but the value comes from DateFrom, so the box and
    // the member must be kept in step. The same holds for edtTo and DateTo.
    if (!edtFrom->text().isEmpty())
        C << QStringLiteral("(secLog.Log_Date>=%1)").arg(DateFrom);
    if (!edtTo->text().isEmpty())
        C << QStringLiteral("(secLog.Log_Date<=%1)").arg(DateTo);
    // This box is skipped when empty, not when 0: a typed 0 searches for record number 0.
    if (!edtAutoNo->text().trimmed().isEmpty())
        C << QStringLiteral("(secLog.Auto_No=%1)").arg(BoxNumber(edtAutoNo->text()));
    const int TableId = BoxNumber(edtTableId->text());
    if (TableId != 0)
        C << QStringLiteral("(secLog.table_ID=%1)").arg(TableId);
    return C.join(QStringLiteral(" and "));
}

void TUserLog::Search()
{
    try {
        // Closing comes first, so a box that holds no whole number leaves an empty list and not
        // the rows of the search before.
        cdsLog->Close();
        const QString Cond = SearchCondition();
        QString Sql = QString::fromLatin1(LogBaseSql);
        // With no condition the base query runs as it stands, since a bare "where" would be
        // invalid SQL.
        if (!Cond.isEmpty())
            Sql += QStringLiteral("where ") + Cond;
        OpenProviderDataSet(cdsLog, QStringLiteral("User_log1"), Sql, QString(), true);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // A failed search leaves the list empty.
    }
}

void TUserLog::UserButtonClick()
{
    if (!CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    int Id = 0;
    QString Name;
    // A cancelled choice leaves number and name as they were; a choice sets both, so they keep
    // describing the same user.
    if (SelectUser(Id, Name)) {
        edtUserId->setText(QString::number(Id));
        edtUserName->setText(Name);
    }
}

void TUserLog::TableButtonClick()
{
    int Id = 0;
    // The call fills all of these, but only the number and the name are used for the filter.
    QString Name, CustomSql, SchemaFile, Lists, ParentField;
    if (SelectTable(Id, Name, CustomSql, SchemaFile, Lists, ParentField, false)) {
        edtTableId->setText(QString::number(Id));
        edtTableName->setText(Name);
    }
}

void TUserLog::ClearLogClick()
{
    if (!CurrentUserInfo.ClearUserLog)
        ShowErrorAbort(PickLangText(QStringLiteral("ليس لديك الصلاحية لعمل هذه الوظيفة"),
                                    QStringLiteral("You do not have permission to do this task")));
    int From = 0, To = 0;
    // A cancelled range question ends here, before anything is deleted.
    if (!AskForRange(From, To))
        return;
    // The rows cleared are those of LogUserId, the user the window was opened for, and not of the
    // user now in the filter box.
    if (!UserSecurityClient->CLearUserLog(LogUserId, From, To)) {
        ShowError(QStringLiteral("Error: ") + MethodAdminClient->ErrorMessage());
        return;
    }
    Search(); // the list no longer shows the rows that are gone
}

bool TUserLog::eventFilter(QObject *Watched, QEvent *Event)
{
    // Only key presses are treated here; every other event goes to the base window's filter.
    if (Event->type() != QEvent::KeyPress)
        return TLogWindow::eventFilter(Watched, Event);
    auto *K = static_cast<QKeyEvent *>(Event);
    if (Watched == edtUserName || Watched == edtTableName) {
        // Backspace clears the name and resets its number to 0 together, which widens the search
        // to all tables or all users. For the user box this needs the right to view other logs;
        // without it the key does nothing.
        if (K->key() == Qt::Key_Backspace) {
            if (Watched == edtTableName) {
                edtTableName->clear();
                edtTableId->setText(QStringLiteral("0"));
            } else if (CurrentUserInfo.GViewUserLog) {
                edtUserName->clear();
                edtUserId->setText(QStringLiteral("0"));
            }
        }
        // Every key typed in the name boxes is swallowed; Tab still moves on
        // and Escape still closes the window.
        return K->key() != Qt::Key_Tab && K->key() != Qt::Key_Backtab && K->key() != Qt::Key_Escape;
    }
    if (Watched == edtAutoNo) {
        // Digits only.
        const QString T = K->text();
        // Only printable characters are tested: "a" is swallowed and "5" passes. Backspace and Tab
        // carry control characters, and the arrow keys carry no text, so they still work.
        if (!T.isEmpty() && T[0].isPrint() && !T[0].isDigit())
            return true;
    }
    return TLogWindow::eventFilter(Watched, Event);
}

void ShowUserLog(int UserId)
{
    // One's own log can be opened without the right. The check stands before the window is built,
    // so a refusal leaves nothing to clean up.
    if (UserId != CurrentUserInfo.UserId && !CurrentUserInfo.GViewUserLog)
        ShowErrorAbort(NoRightText());
    QPointer<TUserLog> F = new TUserLog(QApplication::activeWindow(), UserId);
    // The first search uses the values set by the constructor, so the window opens with today's
    // rows.
    F->Search();
    F->exec();
    delete F.data();
}

TAskForRangeF::TAskForRangeF(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("AskForRangeF"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(300, 130);
    auto Label = [this](const char *Name, int Top, const QString &A, const QString &E) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QLatin1String(Name));
        L->setGeometry(10, Top, 60, 21);
        L->Set_Caption_a(A);
        L->Set_Caption_e(E);
        return L;
    };
    auto Box = [this](const char *Name, int Top) {
        auto *E = new Tk11EditButton(this);
        E->setObjectName(QLatin1String(Name));
        E->Set_FixedSize(0);
        E->setGeometry(80, Top, 200, 22);
        // The dates can be changed through the calendar only, which keeps the shown text and the
        // two date members equal.
        E->setReadOnly(true);
        return E;
    };
    lblFrom = Label("lblFrom", 12, QStringLiteral("من :"), QStringLiteral("From"));
    edtFrom = Box("edtFrom", 12);
    lblTo = Label("lblTo", 42, QStringLiteral("إلى"), QStringLiteral("To"));
    edtTo = Box("edtTo", 42);
    btnOk = NewDialogButton(this, "btnOk", QRect(60, 86, 90, 30), QStringLiteral("موافق"), QStringLiteral("Ok"),
                            QKeySequence(Qt::Key_Return));
    btnCancel = NewDialogButton(this, "btnCancel", QRect(160, 86, 90, 30), QStringLiteral("إلغاء"),
                                QStringLiteral("Cancel"), QKeySequence(Qt::Key_Escape));
    connect(btnOk, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Accepted); });
    connect(btnCancel, &Tk11BitBtn::OnClick, this, [this] { done(QDialog::Rejected); });
    auto Pick = [this](Tk11EditButton *E, int &Date) {
        // The calendar works on a copy, so the member and the text change only when a date was
        // accepted.
        int D = Date;
        if (ShowCalendar(D, false)) {
            Date = D;
            E->setText(LogDateText(Date));
        }
    };
    // Pick is captured by value because it is a local of the constructor, while the click comes
    // long after the constructor has ended.
    edtFrom->_OnButtonClick = [this, Pick](QObject *) { GuardSlot([&] { Pick(edtFrom, DateFrom); }); };
    edtTo->_OnButtonClick = [this, Pick](QObject *) { GuardSlot([&] { Pick(edtTo, DateTo); }); };

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("الفترة"));
    Fx->Set_Caption_e(QStringLiteral("Date range"));
    Fx->Loaded();
    setLayoutDirection(QApplication::layoutDirection());
    // Both ends start at today, so accepting at once means a range of one day.
    DateFrom = DateTo = DateToDateInt(QDate::currentDate());
    edtFrom->setText(LogDateText(DateFrom));
    edtTo->setText(LogDateText(DateTo));
}

bool AskForRange(int &DateFrom, int &DateTo)
{
    QPointer<TAskForRangeF> F = new TAskForRangeF(QApplication::activeWindow());
    const bool Ok = F->exec() == QDialog::Accepted;
    // The caller's variables are written only on acceptance; after a cancel they keep their
    // values.
    if (Ok) {
        DateFrom = F->DateFrom;
        DateTo = F->DateTo;
    }
    delete F.data();
    return Ok;
}
