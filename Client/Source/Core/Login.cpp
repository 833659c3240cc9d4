#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/SizingFrame.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Remote/WireEncoding.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QTimer>

TSecLogin::TSecLogin(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SecLogin"));
    // No title bar, but a frame the user sizes the dialog from (the window
    // manager's frame would bring its title bar with it).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    Frame = new TSizingFrame(this, 4);
    // The controls are placed by PlaceControls for either reading order.
    setProperty("tkFlipChildren", false);
    resize(340, 170);

    pnlHeading = new Tk11Panel(this);
    pnlHeading->setObjectName(QStringLiteral("pnlHeading"));
    pnlHeading->setGeometry(0, 0, 340, 34);
    pnlHeading->Set_GradFill(true);
    pnlHeading->Set_Movable(true);
    lblName = new Tk11Label(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setGeometry(16, 50, 90, 21);
    lblName->SetTransparent(true);
    edtUserName = new Tk11Edit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->Set_FixedSize(0);
    edtUserName->setGeometry(110, 50, 210, 22);
    lblPassword = new Tk11Label(this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(16, 82, 90, 21);
    lblPassword->SetTransparent(true);
    edtPassword = new Tk11Edit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->Set_FixedSize(0);
    edtPassword->setGeometry(110, 82, 210, 22);
    TkPasswordEcho(edtPassword, u'#');
    lblWhy = new Tk11Label(this);
    lblWhy->setObjectName(QStringLiteral("lblWhy"));
    lblWhy->SetTransparent(true);
    lblWhy->SetWordWrap(true);
    lblWhy->SetAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblWhy->hide();
    btnOk = new Tk11BitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(110, 124, 100, 30);
    btnOk->Set_HotKey(QKeySequence(Qt::Key_Return));
    btnCancel = new Tk11BitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(220, 124, 100, 30);
    btnCancel->Set_HotKey(QKeySequence(Qt::Key_Escape));
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, Guarded([this] { CancelClick(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoAutoFree);
    Fx->Set_Caption_a(QStringLiteral("شاشة الدخول"));
    Fx->Set_Caption_e(QStringLiteral("Sec Login"));
    Fx->BiStrings().Add(1, QStringLiteral("اسم المستخدم  أو كلمة المرور غير صحيحة."),
                        QStringLiteral("Incorrect user name or password."));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };

    edtUserName->setText(ReadIniValue(QStringLiteral("Login"), QStringLiteral("User name"), QString()).toString());
    // The remembered name is selected when the user first goes into its
    // box, by the mouse too, so typing a name replaces it rather than
    // adding to it (the focus starts in the password box).
    edtUserName->installEventFilter(this);
    edtPassword->clear();
    AttemptsLeft = 3;
    Fx->Loaded();
}

void TSecLogin::PlaceControls()
{
    // Setting the minimum below resizes the dialog, which places again.
    if (FPlacing)
        return;
    FPlacing = true;
    // Laid out left to right and mirrored for Arabic; the boxes take the
    // width the user gives the dialog, the buttons stay at its foot. The
    // label column and the buttons are as wide as their captions need at
    // the font they are drawn with.
    const int B = Frame->Width(), W = width(), H = height();
    const bool Rtl = layoutDirection() == Qt::RightToLeft;
    const auto Put = [&](QWidget *C, int X, int Y, int Cw, int Ch) { C->setGeometry(Rtl ? W - X - Cw : X, Y, Cw, Ch); };
    constexpr int Margin = 16, Gap = 4, RightMargin = 20, MinEdit = 80;
    int LabelW = 90;
    for (Tk11Label *L : {lblName, lblPassword})
        LabelW = std::max(LabelW, QFontMetrics(L->font()).horizontalAdvance(L->GetLabelText()) + 4);
    const int EditX = Margin + LabelW + Gap;
    // The reason for asking again, above the boxes, on as many lines as it
    // takes; the boxes and buttons move down by its height.
    const int WhyW = W - 2 * Margin;
    const int WhyH = lblWhy->isHidden() ? 0 : WhyHeight(WhyW);
    const int Top = lblWhy->isHidden() ? 0 : WhyH + 4;
    // The buttons the form's styling put in place of OK and Cancel go too.
    QList<QWidget *> Oks, Cancels;
    for (QWidget *C : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (C->objectName().startsWith(QLatin1String("btnOk")))
            Oks << C;
        else if (C->objectName().startsWith(QLatin1String("btnCancel")))
            Cancels << C;
    }
    const auto Needed = [](const QList<QWidget *> &Buttons, QSize Size) {
        for (QWidget *C : Buttons)
            if (!C->isHidden())
                Size = Size.expandedTo(C->sizeHint());
        return Size;
    };
    const QSize Ok = Needed(Oks, QSize(100, 30)), Cancel = Needed(Cancels, QSize(100, 30));
    const int ButtonH = std::max(Ok.height(), Cancel.height());
    const int CancelX = EditX + Ok.width() + 10;
    setMinimumSize(std::max(EditX + MinEdit, CancelX + Cancel.width()) + RightMargin,
                   std::max(170, 112 + ButtonH + Margin) + Top);
    FPlacing = false;
    if (width() != W || height() != H)
        return;  // placed by the resize the minimum caused
    Put(pnlHeading, B, B, W - 2 * B, 30);
    if (!lblWhy->isHidden())
        Put(lblWhy, Margin, 44, WhyW, WhyH);
    const int EditW = std::max(MinEdit, W - EditX - RightMargin);
    Put(lblName, Margin, 50 + Top, LabelW, 21);
    Put(edtUserName, EditX, 50 + Top, EditW, 22);
    Put(lblPassword, Margin, 82 + Top, LabelW, 21);
    Put(edtPassword, EditX, 82 + Top, EditW, 22);
    const int Y = std::max(112 + Top, H - ButtonH - Margin);
    for (QWidget *C : Oks)
        Put(C, EditX, Y, Ok.width(), ButtonH);
    for (QWidget *C : Cancels)
        Put(C, CancelX, Y, Cancel.width(), ButtonH);
}

int TSecLogin::WhyHeight(int Width) const
{
    const QRect R = lblWhy->fontMetrics().boundingRect(QRect(0, 0, Width, 10000), Qt::TextWordWrap, lblWhy->Caption());
    return R.height() + 2;
}

bool TSecLogin::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edtUserName && FNameRemembered) {
        // The first entry into the box only: later clicks place the caret.
        if (Event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(Event)->reason() == Qt::MouseFocusReason)
            FSelectOnRelease = true;
        else if (Event->type() == QEvent::MouseButtonRelease && FSelectOnRelease) {
            FSelectOnRelease = FNameRemembered = false;
            // Once the box has taken the click; a part the user dragged
            // over stays the selection.
            QTimer::singleShot(0, edtUserName, [this] {
                if (!edtUserName->hasSelectedText())
                    edtUserName->selectAll();
            });
        } else if (Event->type() == QEvent::FocusIn || Event->type() == QEvent::KeyPress) {
            FNameRemembered = false;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

bool TSecLogin::event(QEvent *E)
{
    const bool Result = QDialog::event(E);
    if (E->type() == QEvent::Resize || E->type() == QEvent::LayoutDirectionChange || E->type() == QEvent::Polish ||
        E->type() == QEvent::Show)
        PlaceControls();
    return Result;
}

// OK and Cancel by object name, on whichever button class carries them.
template <class TButton> static void SetButtonCaption(TButton *B)
{
    if (B->objectName() == QLatin1String("btnOk")) {
        B->Set_Caption_a(QStringLiteral("موافق"));
        B->Set_Caption_e(QStringLiteral("OK"));
    } else if (B->objectName() == QLatin1String("btnCancel")) {
        B->Set_Caption_a(QStringLiteral("الغاء"));
        B->Set_Caption_e(QStringLiteral("Cancel"));
    }
}

void TSecLogin::FxBeforeOpen()
{
    if (!edtUserName->text().isEmpty())
        edtPassword->setFocus();
    StyleForm(this, true);
    lblName->Set_Caption_a(QStringLiteral("الاسم"));
    lblName->Set_Caption_e(QStringLiteral("Name"));
    lblPassword->Set_Caption_a(QStringLiteral("كلمة السر"));
    lblPassword->Set_Caption_e(QStringLiteral("Password"));
    pnlHeading->Set_Caption_a(Again ? QStringLiteral("إعادة الدخول") : QStringLiteral("شاشة الدخول"));
    pnlHeading->Set_Caption_e(Again ? QStringLiteral("Log in again") : QStringLiteral("Sec Login"));
    // The buttons may have been replaced by skinned ones of the same name.
    for (auto *B : findChildren<TsBitBtnMod *>())
        SetButtonCaption(B);
    for (auto *B : findChildren<TsSpeedButtonMod *>())
        SetButtonCaption(B);
    btnOk->Set_Caption_a(QStringLiteral("موافق"));
    btnOk->Set_Caption_e(QStringLiteral("OK"));
    btnCancel->Set_Caption_a(QStringLiteral("الغاء"));
    btnCancel->Set_Caption_e(QStringLiteral("Cancel"));
    if (!edtUserName->text().isEmpty())
        edtPassword->setFocus();
}

void TSecLogin::OkClick()
{
    if (!UserSecurityClient)
        return;
    const QString Password = UrlAndLetterEncode(edtPassword->text());
    const QString UserName = UrlAndLetterEncode(edtUserName->text());
    // A call that raises (connection lost) leaves the dialog open and does
    // not count as an attempt.
    if (UserSecurityClient->Login_User(UserName, Password)) {
        if (Again) {
            done(QDialog::Accepted);
            return;
        }
        const QString Account = UserSecurityClient->GetAccountInfo(edtUserName->text());
        CurrentUserInfo = ParseAccountInfo(Account);
        RememberIniValue(QStringLiteral("Login"), QStringLiteral("User name"), edtUserName->text());
        LoadSettings(0, 0);
        done(QDialog::Accepted);
        return;
    }
    ShowError(Fx->GetBiText(1), edtPassword);
    if (--AttemptsLeft <= 0)
        done(QDialog::Rejected);
    ClearTempFolder();
}

void TSecLogin::CancelClick()
{
    done(QDialog::Rejected);
    ClearTempFolder();
}

bool ShowLogin()
{
    QPointer<TSecLogin> F = new TSecLogin(QApplication::activeWindow());
    const bool Result = F->exec() == QDialog::Accepted;
    delete F.data();
    if (Result && DM)
        DM->Conn->OnSessionLost = &LogInAgain;
    return Result;
}

bool LogInAgain()
{
    if (CurrentUserInfo.UserName.isEmpty())
        return false;
    QPointer<TSecLogin> F = new TSecLogin(QApplication::activeWindow());
    F->Again = true;
    F->edtUserName->setText(CurrentUserInfo.UserName);
    F->edtUserName->setReadOnly(true);
    F->Fx->Set_Caption_a(QStringLiteral("إعادة الدخول"));
    F->Fx->Set_Caption_e(QStringLiteral("Log in again"));
    F->lblWhy->Set_Caption_a(QStringLiteral("أنهى الخادم جلستك: حُذف الحساب أو انتهت صلاحيته، أو تغيرت كلمة المرور أو "
                                            "الصلاحيات، أو أُعيد تشغيل الخادم. ادخل مرة أخرى للمتابعة."));
    F->lblWhy->Set_Caption_e(QStringLiteral("The server has ended your session: the account was deleted or has expired, its "
                                            "password or rights were changed, or the server was restarted. Log in again to go on."));
    F->lblWhy->show();
    // Room for the reason: the boxes and buttons keep their size below it.
    F->resize(F->width(), F->height() + F->WhyHeight(F->width() - 32) + 4);
    const bool Result = F->exec() == QDialog::Accepted;
    delete F.data();
    // Given up: the action that needed the server ends here, rather than
    // asking again for each of its further calls.
    if (!Result)
        throw EAbort();
    return Result;
}
