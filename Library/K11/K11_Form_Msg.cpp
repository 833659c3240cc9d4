/*
 * Builds and shows modal message and question boxes and turns the user's click into a button value
 * or a bool. The free functions at the end fill a TMsgRequest and pass it to MsgService(), which
 * picks the installed service or, when none is installed, TBoxService. That one constructs a
 * TK11FormMsg, hides and places its buttons to suit the request, runs it and reads Pressed. Once a
 * message box has closed, the focus goes to the caller's target; questions leave it alone. The
 * installed service is one pointer shared by the whole process.
 */
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11.h"
#include "Platform/Data/Field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Base size the constructor measures from. It leaves a label of 252 by 64 (348 - 16 - 64 - 16 and
// 106 - 34 - 8), and the box grows or shrinks by the difference between that label and the
// measured text.
constexpr int FormWidth = 348;
constexpr int FormHeight = 106;
constexpr int ToolbarHeight = 34;
constexpr int IconSize = 64;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 32;

// Shows the real box, modally.
class TBoxService : public TMsgService {
public:
    bool Show(const TMsgRequest &R) override
    {
        const TkMsgButton B = Answer(R);
        return B == mbOk || B == mbYes;
    }

    TkMsgButton Answer(const TMsgRequest &R) override
    {
        // The constructor makes all four buttons and sizes the box; the code below only hides,
        // moves and activates them. Kind also selects the icon by its number.
        TK11FormMsg Box(QApplication::activeWindow(), R.Kind, R.Text, R.Details);
        Box.setWindowTitle(R.Title);
        if (R.Kind == mkQuestion) {
            Box.btnOk->hide();
            QList<QPushButton *> Row = {Box.btnYes, Box.btnNo};
            if (R.WithCancel) {
                Row << Box.btnCancel;
                // Esc and the close box back out as Cancel does.
                Box.Pressed = mbCancel;
                // Three buttons with their gaps and side margins need 260 pixels, while the
                // constructor guarantees only the 178 that two need.
                const int Need = 3 * ButtonWidth + 4 + 2 * 8;
                if (Box.width() < Need)
                    Box.setFixedSize(Need, Box.height());
            } else {
                Box.btnCancel->hide();
            }
            // The layout has not run before exec(), so the toolbar would still have the width from
            // the constructor and the row would be centred for the narrower box.
            Box.Toolbar->resize(Box.width(), ToolbarHeight);
            const int TbW = Box.Toolbar->width();
            // Total width of the row with 2-pixel gaps: 162 for two buttons, 244 for three. In a
            // box 348 wide, two buttons start at (348 - 162) / 2 = 93 and 175; right to left, Yes
            // takes the 175 slot.
            const int Span = int(Row.size()) * (ButtonWidth + 2) - 2;
            const bool Rtl = Box.layoutDirection() == Qt::RightToLeft;
            for (int I = 0; I < Row.size(); ++I) {
                const int Slot = Rtl ? int(Row.size()) - 1 - I : I;
                Row[I]->move((TbW - Span) / 2 + Slot * (ButtonWidth + 2), 1);
            }
            QPushButton *Active = R.DefaultYes ? Box.btnYes : Box.btnNo;
            Active->setDefault(true);
            Active->setFocus();
        } else {
            const int TbW = Box.Toolbar->width();
            Box.btnCancel->hide();
            Box.btnYes->hide();
            Box.btnNo->hide();
            Box.btnOk->move((TbW - Box.btnOk->width()) / 2, 1);
            Box.btnOk->setDefault(true);
            Box.btnOk->setFocus();
        }
        Box.exec();
        // The result comes from Pressed and not from exec(), because Esc rejects the dialog
        // without passing through ButtonClick and must yield the preset value.
        return Box.Pressed;
    }
};

// Returns a reference so that SetMsgService can assign through it. A null pointer stands for the
// default boxes.
TMsgService *&CurrentService()
{
    static TMsgService *S = nullptr;
    return S;
}

void ShowPlainBox(TMsgKind Kind, const QString &Text, const TFocusTarget &FocusAfter, const QString &Details = QString())
{
    TMsgRequest R;
    R.Kind = Kind;
    R.Text = Text;
    R.Details = Details;
    if (Kind == mkError)
        R.Title = AppIsRightToLeft() ? QStringLiteral("خطأ") : QStringLiteral("Error");
    else if (Kind == mkWarning)
        R.Title = AppIsRightToLeft() ? QStringLiteral("تحذير") : QStringLiteral("Warning");
    else
        R.Title = AppIsRightToLeft() ? QStringLiteral("معلومات") : QStringLiteral("Information");
    // Show returns after the modal box has closed, so the focus set next is not taken back by the
    // box.
    MsgService()->Show(R);
    FocusAfter.Focus();
}

TMsgRequest Question(const QString &Text, bool DefaultYes)
{
    TMsgRequest R;
    R.Kind = mkQuestion;
    R.Text = Text;
    R.DefaultYes = DefaultYes;
    R.Title = AppIsRightToLeft() ? QStringLiteral("تنبيه") : QStringLiteral("Alert");
    return R;
}

bool AskBox(const QString &Text, bool DefaultYes) { return MsgService()->Show(Question(Text, DefaultYes)); }

} // namespace

TMsgService *SetMsgService(TMsgService *Service)
{
    TMsgService *Old = CurrentService();
    CurrentService() = Service;
    return Old;
}

// The default service is built on first use and is never stored in CurrentService(), so
// SetMsgService returns nullptr when nothing was installed before, and passing that back restores
// the default.
TMsgService *MsgService()
{
    static TBoxService Boxes;
    return CurrentService() ? CurrentService() : &Boxes;
}

TMsgRecorder::TMsgRecorder() : FPrevious(SetMsgService(this)) {}

// Puts back the service found at construction, so nested recorders must be destroyed in reverse
// order of creation.
TMsgRecorder::~TMsgRecorder() { SetMsgService(FPrevious); }

bool TMsgRecorder::Show(const TMsgRequest &Request)
{
    const TkMsgButton B = Answer(Request);
    return B == mbOk || B == mbYes;
}

TkMsgButton TMsgRecorder::Answer(const TMsgRequest &Request)
{
    Shown << Request;
    if (Request.Kind != mkQuestion)
        return mbOk;
    // With Choices {mbCancel} and Answers {true}, three questions with Cancel and a default of No
    // give Cancel, then Yes, then No. A question without Cancel leaves Choices untouched.
    if (Request.WithCancel && !Choices.isEmpty())
        return Choices.takeFirst();
    if (!Answers.isEmpty())
        return Answers.takeFirst() ? mbYes : mbNo;
    return Request.DefaultYes ? mbYes : mbNo;
}

QString MsgButtonCaption(TkMsgButton Button, bool Arabic)
{
    switch (Button) {
    case mbOk: return Arabic ? QStringLiteral("موافق") : QStringLiteral("Ok");
    case mbCancel: return Arabic ? QStringLiteral("إهمال") : QStringLiteral("Cancel");
    case mbYes: return Arabic ? QStringLiteral("نعم") : QStringLiteral("Yes");
    case mbNo: return Arabic ? QStringLiteral("لا") : QStringLiteral("No");
    }
    return {};
}

void NameMsgBoxButtons(QMessageBox &Box, bool Arabic)
{
    const std::pair<QMessageBox::StandardButton, TkMsgButton> Names[] = {
        {QMessageBox::Ok, mbOk}, {QMessageBox::Cancel, mbCancel}, {QMessageBox::Yes, mbYes}, {QMessageBox::No, mbNo}};
    // button() returns null for a button the box does not have, so any subset works; buttons added
    // after this call keep their own captions.
    for (const auto &[Standard, Own] : Names)
        if (QAbstractButton *B = Box.button(Standard))
            B->setText(MsgButtonCaption(Own, Arabic));
}

// Opens a QMessageBox directly and not through MsgService(), so an installed service neither sees
// nor answers it.
QMessageBox::StandardButton AskPlatformBox(QWidget *Parent, QMessageBox::Icon Icon, const QString &Title,
                                           const QString &Text, QMessageBox::StandardButtons Buttons)
{
    QMessageBox Box(Icon, Title, Text, Buttons, Parent);
    const Qt::LayoutDirection Dir = QApplication::layoutDirection();
    Box.setLayoutDirection(Dir);
    NameMsgBoxButtons(Box, Dir == Qt::RightToLeft);
    return QMessageBox::StandardButton(Box.exec());
}

TK11FormMsg::TK11FormMsg(QWidget *Owner, int Kind, const QString &Text, const QString &DetailsText) : QDialog(Owner)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    QFont F(QStringLiteral("Tahoma"));
    F.setPixelSize(11);
    setFont(F);

    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);

    P1 = new QWidget(this);
    auto *PL = new QHBoxLayout(P1);
    PL->setContentsMargins(8, 4, 8, 4);
    PL->setSpacing(0);
    // Pix and Icons are both in the order of TMsgKind's values, since the loop compares its index
    // with Kind. A new kind needs an entry in both arrays and a larger loop bound.
    const QStyle::StandardPixmap Pix[4] = {QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxCritical,
                                           QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning};
    QLabel **Icons[4] = {&IcQuestion, &IcError, &IcInfo, &IcWarning};
    for (int I = 0; I < 4; ++I) {
        auto *Ic = new QLabel(P1);
        Ic->setFixedSize(IconSize, IconSize);
        Ic->setPixmap(style()->standardIcon(Pix[I]).pixmap(IconSize, IconSize));
        Ic->setAlignment(Qt::AlignCenter);
        Ic->setVisible(I == Kind);
        PL->addWidget(Ic, 0, Qt::AlignTop);
        *Icons[I] = Ic;
    }
    Info = new QLabel(P1);
    Info->setObjectName(QStringLiteral("Info"));
    QFont IF(QStringLiteral("Arial"));
    IF.setPixelSize(16);
    Info->setWordWrap(true);
    Info->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    Info->setContentsMargins(8, 0, 8, 0);
    // Text and details share the room beside the icon.
    auto *Column = new QVBoxLayout;
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(4);
    Column->addWidget(Info, 1);
    Details = new QPlainTextEdit(P1);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setReadOnly(true);
    Details->setLineWrapMode(QPlainTextEdit::NoWrap);
    Details->setPlainText(DetailsText);
    Details->setVisible(!DetailsText.isEmpty());
    Column->addWidget(Details);
    PL->addLayout(Column, 1);
    Main->addWidget(P1, 1);

    Toolbar = new QWidget(this);
    Toolbar->setFixedHeight(ToolbarHeight);
    Main->addWidget(Toolbar);
    // Names, Buttons and Captions run in parallel; reordering one means reordering all three.
    const char *Names[4] = {"btnOk", "btnCancel", "btnYes", "btnNo"};
    QPushButton **Buttons[4] = {&btnOk, &btnCancel, &btnYes, &btnNo};
    const bool Rtl = AppIsRightToLeft();
    const QString Captions[4] = {MsgButtonCaption(mbOk, Rtl), MsgButtonCaption(mbCancel, Rtl),
                                 MsgButtonCaption(mbYes, Rtl), MsgButtonCaption(mbNo, Rtl)};
    for (int I = 0; I < 4; ++I) {
        auto *B = new QPushButton(Captions[I], Toolbar);
        B->setObjectName(QLatin1String(Names[I]));
        // Provisional places only: the toolbar has no layout, and TBoxService moves the buttons it
        // keeps visible.
        B->setGeometry(2 + 80 * I, 1, ButtonWidth, ButtonHeight);
        // Lets Enter press whichever button has the focus, not just the one that started as
        // default.
        B->setAutoDefault(true);
        connect(B, &QPushButton::clicked, this, &TK11FormMsg::ButtonClick);
        *Buttons[I] = B;
    }

    if (Rtl) {
        IF.setBold(true);
        setLayoutDirection(Qt::RightToLeft);
    } else {
        setLayoutDirection(Qt::LeftToRight);
    }
    // Set only after the bold choice, so the label draws with the same font that is measured
    // below.
    Info->setFont(IF);
    Info->setText(Text);

    // Size to the text: up to two thirds of the screen wide, taller than the
    // icon only when the text needs it, never taller than the screen (a
    // longer text scrolls, and so do the details).
    const QScreen *Scr = QGuiApplication::primaryScreen();
    const QRect Screen = Scr ? Scr->availableGeometry() : QRect(0, 0, 1024, 768);
    const int LabelWidth = FormWidth - 16 - IconSize - 16;
    const int LabelHeight = FormHeight - ToolbarHeight - 8;
    const int MaxH = Screen.height() - 80;
    // The rectangle's width limits the wrapping, for example 1024 / 3 * 2 = 682 pixels; its height
    // does not, since the result grows with the number of lines.
    const QRect Measured = QFontMetrics(IF).boundingRect(
        QRect(0, 0, Screen.width() / 3 * 2, IconSize),
        Qt::TextWordWrap | Qt::TextExpandTabs | (Rtl ? Qt::AlignRight : Qt::AlignLeft), Text + u' ');
    int TextW = Measured.width();
    int DetailsH = 0;
    if (!DetailsText.isEmpty()) {
        const QFontMetrics Dm(Details->font());
        const QStringList Lines = DetailsText.split(u'\n');
        int Widest = 0;
        for (const QString &L : Lines)
            Widest = qMax(Widest, Dm.horizontalAdvance(L));
        const int Frame = 2 * Details->frameWidth() + 2 * int(Details->document()->documentMargin());
        const int Bar = Details->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The details have no side margins like the label's 8 + 8, so 16 is taken off to express
        // their need as a label width. The cap keeps long lines from widening the box; they scroll
        // sideways instead.
        TextW = qMin(qMax(TextW, Widest + Frame + Bar - 16), Screen.width() / 3 * 2);
        // At most eight lines show at once; the rest scroll.
        DetailsH = qMin(int(Lines.size()), 8) * Dm.lineSpacing() + Frame + Bar;
        Details->setFixedHeight(DetailsH);
        // Adds the column's spacing between text and details. It comes after setFixedHeight
        // because it is room in the box, not part of the control.
        DetailsH += 4;
    }
    // Works out as 96 + TextW: a text 100 pixels wide gives a box of 196.
    int W = FormWidth + TextW - LabelWidth;
    // Never narrower than the two question buttons need.
    W = qMax(W, 2 * ButtonWidth + 2 + 2 * 8);
    int TextH = qMax(Measured.height(), IconSize);
    // Everything but the text: 42 pixels plus the details. On a screen 768 high MaxH is 688, so
    // without details a text above 646 goes into the scroll area.
    const int Fixed = FormHeight - LabelHeight + DetailsH;
    if (Fixed + TextH > MaxH) {
        // Too long for the screen: the text scrolls in its own room.
        TextH = qMax(IconSize, MaxH - Fixed);
        auto *Scroll = new QScrollArea(P1);
        Scroll->setObjectName(QStringLiteral("InfoScroll"));
        Scroll->setFrameShape(QFrame::NoFrame);
        Scroll->setWidgetResizable(true);
        Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The swap must come before setWidget, which takes Info as its own child and so out of
        // this column.
        Column->replaceWidget(Info, Scroll);
        Info->setAlignment(Qt::AlignTop | Qt::AlignLeading);
        Scroll->setWidget(Info);
        // Makes room for the vertical bar, so the text keeps the width it was measured with.
        W += Scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    const int H = Fixed + TextH;
    setFixedSize(W, H);
    // Gives the toolbar its real width before any layout pass, as TBoxService centres the buttons
    // from it before the box is shown.
    Toolbar->resize(W, ToolbarHeight);
    move(Screen.left() + (Screen.width() - W) / 2, Screen.top() + qMax(0, (Screen.height() - H) / 3));
}

void TK11FormMsg::ButtonClick()
{
    // Pressed is set before accept() or reject() ends exec(). The button is found through
    // sender(), so this slot works only when called by a clicked signal.
    const std::pair<QObject *, TkMsgButton> Known[] = {{btnOk, mbOk}, {btnCancel, mbCancel}, {btnYes, mbYes}, {btnNo, mbNo}};
    for (const auto &[Button, Meaning] : Known)
        if (sender() == Button)
            Pressed = Meaning;
    if (sender() == btnOk || sender() == btnYes)
        accept();
    else
        reject();
}

void TFocusTarget::Focus() const
{
    try {
        // A field wins over an object, and a default-constructed target does nothing. A disabled
        // or hidden widget is skipped.
        if (FField) {
            FField->FocusControl();
        } else if (auto *W = qobject_cast<QWidget *>(FObject)) {
            if (W->isEnabled() && W->isVisible())
                W->setFocus();
        } else if (FObject) {
            QMetaObject::invokeMethod(FObject, "FocusControl");
        }
    } catch (...) {
        // A control that cannot take the focus is not worth a second box.
    }
}

void ShowMsg(const QString &Text, const TFocusTarget &FocusAfter)
{
    ShowPlainBox(mkInformation, Text, FocusAfter);
}

void ShowWarning(const QString &Text, const QString &Details)
{
    ShowPlainBox(mkWarning, Text, {}, Details);
}

void ShowError(const QString &Text, const TFocusTarget &FocusAfter)
{
    // Returns before ShowPlainBox, so the focus target is not applied either.
    if (Text.compare(QLatin1String("Operation aborted"), Qt::CaseInsensitive) == 0)
        return;
    ShowPlainBox(mkError, Text, FocusAfter);
}

void ShowErrorAbort(const QString &Text, const TFocusTarget &FocusAfter)
{
    // The focus has to move first, because Abort() does not return.
    ShowError(Text, FocusAfter);
    Abort();
}

bool Sure(const QString &Text, bool DefaultYes)
{
    return AskBox(Text + u' ' + (AppIsRightToLeft() ? QStringLiteral("هل أنت متأكد؟") : QStringLiteral("Are you sure?")),
                  DefaultYes);
}

bool SelectYes(const QString &Text, bool DefaultYes)
{
    return AskBox(Text, DefaultYes);
}

TkMsgButton SelectYesNoCancel(const QString &Text, bool DefaultYes)
{
    TMsgRequest R = Question(Text, DefaultYes);
    R.WithCancel = true;
    // Uses Answer because the bool from Show could not tell No from Cancel.
    return MsgService()->Answer(R);
}
