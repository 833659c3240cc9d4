/*
 * Builds the application's main window, takes it through start-up and runs its side menu. The
 * constructor lays out menus, title strip, side panels and MDI area, lets FormCreate fill in
 * texts, entries and skin, then starts a timer whose first tick runs connect, version check and
 * login. The menu actions feed the side menu: BuildEntries copies the visible ones into CmpsArray,
 * a group click turns one group of them into buttons, and an entry click finds its action again by
 * object name and runs it. Object names are therefore the link between menus, captions and
 * entries, and changing one breaks that link. The title strip follows the MDI windows and the
 * dialogs an entry leaves open.
 */
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/SetupConnection.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/Dialogs/ButtonLabelStyle.h"
#include "Platform/Base/FormatSettings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWindow>

// RunStartup compares this text for equality with the version the server reports, so "1.0.63"
// against "1.0.62" ends the program. Raising it means the server has to report the same text.
const QString ClientVersion = QStringLiteral("1.0.63");
const QString AppTitle = QStringLiteral("Halvero");
TClientMainForm *ClientMainForm = nullptr;
// When set, EndProgram calls this in place of leaving the process and then returns normally, so
// code after a call to EndProgram can still run.
std::function<void(bool Hard)> TClientMainForm::EndProgramHook;

// The position in this table is the group number: BuildEntries files entries under it and the
// group buttons carry it as their tag. The last field is the picture number that GroupIcon reads.
// Reordering the rows means changing the numbers in BuildEntries as well.
const TGroupData GroupData[4] = {
    {"التحكم فى النظام", "System control", 0},
    {"التقارير", "Reports", 7},
    {"الإجراءات", "Operations", 1},
    {"التجهيز", "Setup List", 0},
};

namespace {

// The application's style with its own hint pause: how long the mouse rests
// on a control before its hint shows (and buttons with a picture laid out
// right in Arabic, Qt's own dialogs' included).
class THintPauseStyle : public TButtonLabelStyle {
public:
    THintPauseStyle(QStyle *Base, int PauseMs) : TButtonLabelStyle(Base), FPause(PauseMs) {}
    int styleHint(StyleHint Hint, const QStyleOption *Option, const QWidget *Widget, QStyleHintReturn *Return) const override
    {
        // This one hint is answered here; the rest go on to the base class, which keeps its button
        // layout working.
        if (Hint == SH_ToolTip_WakeUpDelay)
            return FPause;
        return TButtonLabelStyle::styleHint(Hint, Option, Widget, Return);
    }

private:
    // Milliseconds the mouse must rest before a hint appears.
    int FPause;
};

void SetHintPause(int Ms)
{
    // Nothing happens when this style is already installed with the same pause. Without the test a
    // repeated call would build another style and make Qt restyle the widgets for no change.
    if (auto *S = dynamic_cast<THintPauseStyle *>(QApplication::style()); S && S->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, nullptr, nullptr) == Ms)
        return;
    // A fresh base: the application deletes the style it replaces.
    QApplication::setStyle(new THintPauseStyle(QStyleFactory::create(QApplication::style()->name()), Ms));
}

bool IniSaysArabic()
{
    // 1 means Arabic and any other number English, with 0 passed as the default for a missing
    // entry. GUIClick writes the same two values.
    return StrToIntOrZero(ReadIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 0).toString()) == 1;
}

void ApplyIniLanguage()
{
    // This sets the direction for the whole application, so widgets without a direction of their
    // own follow it.
    QApplication::setLayoutDirection(IniSaysArabic() ? Qt::RightToLeft : Qt::LeftToRight);
}

// Line pictures of the side menu, drawn in the colour of their panel.
enum TGlyphKind { gkMenu, gkGear, gkReport, gkPlay, gkEntry, gkQuit };

// Draws on a 48 by 48 square, and all coordinates below refer to that square. The buttons show the
// picture at 22 or 24 pixels, so the 3.5 wide pen ends up about 1.6 pixels wide at 22.
QIcon SideGlyph(TGlyphKind Kind, const QColor &Color)
{
    QPixmap Pm(48, 48);
    Pm.fill(Qt::transparent);
    QPainter P(&Pm);
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(QPen(Color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P.setBrush(Qt::NoBrush);
    switch (Kind) {
    case gkMenu:
        for (int Y : {12, 24, 36})
            P.drawLine(8, Y, 40, Y);
        break;
    case gkGear:
        P.drawEllipse(QPointF(24, 24), 8, 8);
        // Eight teeth, 45 degrees apart, each running from 12 to 18 units from the centre and so
        // clear of the circle of radius 8. Save and restore keep one tooth's rotation from adding
        // to the next.
        for (int A = 0; A < 360; A += 45) {
            P.save();
            P.translate(24, 24);
            P.rotate(A);
            P.drawLine(0, 12, 0, 18);
            P.restore();
        }
        break;
    case gkReport:
        P.drawRoundedRect(QRectF(10, 6, 28, 36), 3, 3);
        for (int Y : {16, 24, 32})
            P.drawLine(16, Y, 32, Y);
        break;
    case gkPlay:
        P.drawEllipse(QPointF(24, 24), 17, 17);
        // The brush is set after the circle is drawn, so the circle stays an outline and just the
        // triangle is filled.
        P.setBrush(Color);
        P.drawPolygon(QPolygonF({QPointF(20, 16), QPointF(32, 24), QPointF(20, 32)}));
        break;
    case gkEntry:
        P.drawRoundedRect(QRectF(8, 8, 32, 32), 5, 5);
        P.drawLine(16, 20, 32, 20);
        P.drawLine(16, 28, 28, 28);
        break;
    case gkQuit:
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 120 and sweeping 300 ends at 420, which is 60 degrees, so a 60 degree gap
        // stays open at the top for the upright line.
        P.drawArc(QRectF(8, 10, 32, 32), 120 * 16, 300 * 16);
        P.drawLine(24, 6, 24, 24);
        break;
    }
    return QIcon(Pm);
}

// The side menu's character picture list, by image index.
QIcon GroupIcon(int Image)
{
    const QColor White(0xf0, 0xf4, 0xf8);
    // The numbers are those in GroupData; one without a case of its own, such as 0, gets the gear.
    switch (Image) {
    case 7:
        return SideGlyph(gkReport, White);
    case 1:
        return SideGlyph(gkPlay, White);
    default:
        return SideGlyph(gkGear, White);
    }
}

// Blue rather than near-white, because the entries sit on the light panel.
QIcon EntryIcon() { return SideGlyph(gkEntry, QColor(0x3b, 0x6e, 0xa8)); }

// The picture behind the child windows: soft bands of the program's blue.
QImage MakeBackground()
{
    // Drawn once, when the MDI area is built, and stretched to the area's size at paint time.
    QImage Img(1280, 800, QImage::Format_RGB32);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient G(0, 0, 1280, 800);
    G.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    G.setColorAt(1, QColor(0xd6, 0xe4, 0xf3));
    P.fillRect(Img.rect(), G);
    for (int I = 0; I < 5; ++I) {
        // Every further ellipse is a little more opaque, smaller, and further left and down. For I
        // = 3 the alpha is 36, the centre (920, 980) and the radii 270 and 210, so its top edge is
        // at 770 and 30 pixels of it show at the bottom.
        QColor C(0x3b, 0x7d, 0xd8, 18 + I * 6);
        P.setPen(Qt::NoPen);
        P.setBrush(C);
        P.drawEllipse(QPointF(1280 - 120 * I, 800 + 60 * I), 420 - 50 * I, 300 - 30 * I);
    }
    return Img;
}

// The title strip drags the window and paints the skin's panel face.
class TDragStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *E) override
    {
        // The window system does the dragging, which needs a native window; windowHandle() is null
        // until there is one.
        if (E->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
        QWidget::mousePressEvent(E);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        // Each colour has its own fallback, so a skin that lacks one of them, or no skin, still
        // gives a complete strip.
        const TsSkinSection S = TsSkinManager::CurrentSection(QStringLiteral("PANEL"));
        QLinearGradient G(0, 0, 0, height());
        G.setColorAt(0, S.Color1.isValid() ? S.Color1 : QColor(0xfa, 0xfb, 0xfd));
        G.setColorAt(1, S.Color2.isValid() ? S.Color2 : QColor(0xe4, 0xea, 0xf2));
        P.fillRect(rect(), G);
        P.setPen(S.BorderColor.isValid() ? S.BorderColor : QColor(0xc8, 0xd0, 0xda));
        // The border takes the last pixel row, y = 35 for the strip's height of 36.
        P.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// The side panels' background.
class TSidePanel : public QFrame {
public:
    TSidePanel(QWidget *Parent, bool Dark) : QFrame(Parent), FDark(Dark) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), FDark ? QColor(0x2b, 0x3a, 0x4a) : QColor(0xf3, 0xf6, 0xfa));
    }

private:
    // True for the group strip, false for the entries panel; it picks one of two fixed colours
    // that do not come from the skin.
    bool FDark;
};

// A side-menu button: picture and caption from the reading side, the
// skin's accent bar while chosen ("SELBTN"), a lighter face under the mouse.
class TSideMenuButton : public TsSpeedButtonMod {
public:
    TSideMenuButton(QWidget *Parent, bool Dark) : TsSpeedButtonMod(Parent), FDark(Dark) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        const bool Rtl = layoutDirection() == Qt::RightToLeft;
        // An entry counts as chosen through the section name EntryClick gives it. A button held
        // down gets the same look while the press lasts.
        const bool Chosen = SkinSection() == QLatin1String("SELBTN") || isDown();
        const QColor Accent = TsSkinManager::CurrentColor(QStringLiteral("Accent"), QColor(0x3b, 0x7d, 0xd8));
        if (Chosen)
            P.fillRect(rect(), FDark ? QColor(0x3a, 0x4d, 0x62) : Accent.lighter(175));
        else if (underMouse() && isEnabled())
            P.fillRect(rect(), FDark ? QColor(0x34, 0x46, 0x59) : QColor(0xe3, 0xea, 0xf3));
        if (Chosen && FormData) {
            // The skin module paints the bar at the picture's leading edge.
            QImage Bar(size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it is cleared before the bar is painted;
            // otherwise they would be drawn over the button's face.
            Bar.fill(Qt::transparent);
            FormData->PaintAccentBar(Bar);
            P.drawImage(0, 0, Rtl ? Bar.mirrored(true, false) : Bar);
        }
        const QPixmap G = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const bool TextShown = toolButtonStyle() != Qt::ToolButtonIconOnly && !text().isEmpty();
        // With a caption the picture starts 12 pixels in; without one it is centred, so a 22 pixel
        // picture on the 50 pixel closed strip starts at 14.
        int X = TextShown ? 12 : (width() - G.width()) / 2;
        QRect GR(X, (height() - G.height()) / 2, G.width(), G.height());
        // Mirrors the rectangle across the button. QRect::right() is left + width - 1, hence the
        // extra 1: on a 170 wide button a 22 wide picture at 12 has right() 33 and moves to 136,
        // again 12 pixels from the edge.
        if (Rtl)
            GR.moveLeft(width() - GR.right() - 1);
        if (!G.isNull())
            P.drawPixmap(GR, G);
        if (!TextShown)
            return;
        QColor Fc = FDark ? QColor(Qt::white) : QColor(0x1f, 0x2d, 0x3d);
        if (!isEnabled())
            Fc = FDark ? QColor(0x8a, 0x98, 0xa8) : QColor(0x9a, 0xa4, 0xb0);
        P.setPen(Fc);
        P.setFont(font());
        int Flags = 0;
        // The same rectangle and flags serve both the fit test and the drawing. If they differed,
        // the test would measure another line break than the one painted.
        const QRect TR = CaptionRect(&Flags);
        // A caption longer than the panel is wide takes a second line; only
        // one that does not fit on two is shortened.
        const bool Fits = fontMetrics().boundingRect(TR, Flags, text()).height() <= TR.height();
        // elidedText cuts to the width of a single line, so a caption that fails the two-line test
        // is shortened to one line.
        P.drawText(TR, Flags, Fits ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, TR.width()));
    }

public:
    QRect CaptionRect(int *Flags) const override
    {
        const bool Rtl = layoutDirection() == Qt::RightToLeft;
        // AlignAbsolute stops Qt from swapping left and right for right-to-left text. The side is
        // already chosen here, and a second swap would put Arabic captions at the wrong edge. The
        // flags are filled in before the early return below, so a caller gets them even with an
        // empty rectangle.
        if (Flags)
            *Flags = Qt::AlignVCenter | Qt::AlignAbsolute | Qt::TextWordWrap | (Rtl ? Qt::AlignRight : Qt::AlignLeft);
        if (toolButtonStyle() == Qt::ToolButtonIconOnly || text().isEmpty())
            return {};
        const QPixmap G = icon().pixmap(iconSize());
        // The left margin of 12, the picture, then a gap of 10. With a 22 pixel picture the text
        // starts at 44, and a 170 wide button leaves 170 - 44 - 6 = 120 for it. In Arabic that
        // rectangle moves to 6, which keeps the same distances from the right edge.
        const int TextStart = 12 + (G.isNull() ? 0 : G.width() + 10);
        QRect TR(TextStart, 0, width() - TextStart - 6, height());
        if (Rtl)
            TR.moveLeft(width() - TR.right() - 1);
        return TR;
    }

protected:
    void enterEvent(QEnterEvent *E) override
    {
        TsSpeedButtonMod::enterEvent(E);
        // paintEvent reads underMouse() for the lighter face, so entering and leaving both have to
        // ask for a repaint.
        update();
    }
    void leaveEvent(QEvent *E) override
    {
        TsSpeedButtonMod::leaveEvent(E);
        update();
    }

private:
    bool FDark;
};

// Shared set-up for the toggle, quit, group and entry buttons. The parent owns the result. The
// vertical size policy is fixed, so callers set the height themselves. The button takes no focus,
// so a click leaves the keyboard focus where the user was working.
TsSpeedButtonMod *SideButton(QWidget *Parent, const QString &Name, bool Dark)
{
    auto *B = new TSideMenuButton(Parent, Dark);
    B->setObjectName(Name);
    B->SetFlat(true);
    B->setFocusPolicy(Qt::NoFocus);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    B->setIconSize(QSize(22, 22));
    return B;
}

} // namespace

// ---------------------------------------------------------------------------
TMainMdiArea::TMainMdiArea(QWidget *Parent) : QMdiArea(Parent), FImageBG(MakeBackground())
{
    setObjectName(QStringLiteral("MdiArea"));
}

// Gives the size at which the picture covers the whole client area with its proportions kept. For
// a 1280 by 800 picture and a 1600 by 800 area, the width is the larger of 1280 and 1600, the
// height the larger of 1000 and 800: 1600 by 1000, with the bottom 200 rows cut off. An empty
// picture returns the client size, which also avoids dividing by zero.
QSize TMainMdiArea::BackgroundSize(const QSize &Picture, const QSize &Client)
{
    if (Picture.isEmpty())
        return Client;
    const int W = std::max(Picture.width() * Client.height() / Picture.height(), Client.width());
    const int H = std::max(Picture.height() * Client.width() / Picture.width(), Client.height());
    return QSize(W, H);
}

void TMainMdiArea::paintEvent(QPaintEvent *Event)
{
    TsSkinManager *Skin = TsSkinManager::Current();
    // Without an active skin the area keeps Qt's own background.
    if (!Skin || !Skin->Active() || FImageBG.isNull()) {
        QMdiArea::paintEvent(Event);
        return;
    }
    try {
        QPainter P(viewport());
        // The scaled picture can be larger than the viewport in one direction; it is placed at the
        // top left and the clip cuts off the rest.
        P.setClipRect(viewport()->rect());
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        P.drawImage(QRect(QPoint(0, 0), BackgroundSize(FImageBG.size(), viewport()->size())), FImageBG);
    } catch (...) {
        // A failed paint leaves the area as it is.
    }
}

// ---------------------------------------------------------------------------
TClientMainForm::TClientMainForm(QWidget *Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("ClientMainForm"));
    // The first window created becomes the global one. A second instance leaves it alone, and the
    // destructor clears it just for the window that holds it.
    if (!ClientMainForm)
        ClientMainForm = this;
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, TkColor(15790320));
    setPalette(Pal);
    resize(973, 481 + 36 + 20);

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoSavePosition | FoSaveSize);
    // Texts are fetched by these numbers through GetBiText: 1 in both questions about ending, 4
    // for the GUI label, 5 before a language change, 6 when the versions differ.
    auto &T = Fx->BiStrings();
    T.Add(1, QStringLiteral("سيتم إنهاء العمل بالبرنامج."), QStringLiteral("Attempt to end the program."));
    T.Add(4, QStringLiteral("الواجهه إنجليزي English Interface"), QStringLiteral("الواجهه عربي Arabic interface"));
    T.Add(5, QStringLiteral("سيتم إغلاق البرنامج لعمل التغيير فى اللغة"),
          QStringLiteral("The program wil be closed to take effect."));
    T.Add(6, QStringLiteral("اصدار  الخادم ليس هو اصدار البرنامج  "),
          QStringLiteral("The Server version and client version are not the same."));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };
    // Asked when the window is being closed. A yes also closes the connection, while a no leaves
    // it untouched. EndProgram leaves the event loop directly and so does not come through here.
    Fx->OnFormCloseQuery = [this](bool &CanClose) {
        CanClose = Sure(Fx->GetBiText(1));
        if (CanClose && DM && DM->Conn)
            DM->Conn->Close();
    };

    auto *Central = new QWidget(this);
    Central->setObjectName(QStringLiteral("pnlMain"));
    auto *Outer = new QVBoxLayout(Central);
    Outer->setContentsMargins(0, 0, 0, 0);
    Outer->setSpacing(0);
    // Has to come before BuildTitleStrip, which uses centralWidget() as the parent of its rows.
    setCentralWidget(Central);

    BuildMenus();
    BuildTitleStrip(Outer);

    auto *Body = new QWidget(Central);
    Body->setObjectName(QStringLiteral("pnlBody"));
    auto *BodyLayout = new QHBoxLayout(Body);
    BodyLayout->setContentsMargins(0, 0, 0, 0);
    BodyLayout->setSpacing(0);
    // Creates both side panels but does not place them. The order of the addWidget calls below
    // does that: groups, entries, then the MDI area, which takes the remaining width.
    BuildSideMenu(Body);
    MdiArea = new TMainMdiArea(Body);
    BodyLayout->addWidget(sSplitView1);
    BodyLayout->addWidget(sSplitView2);
    BodyLayout->addWidget(MdiArea, 1);
    Outer->addWidget(Body, 1);
    // Registers the area for code that asks for MainMdiArea(). The destructor withdraws it again,
    // so no pointer to a destroyed area is left behind.
    SetMainMdiArea(MdiArea);
    // Closing a window brings back the one the user was in before it, not
    // the first one opened; the title strip names whichever is active.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this] { ShowActiveTitle(); });

    pb1 = new QProgressBar(Central);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setFixedHeight(12);
    pb1->setTextVisible(false);
    pb1->setValue(0);
    Outer->addWidget(pb1);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    // An exception must not travel back through Qt's signal code, so the body runs inside
    // GuardSlot.
    connect(Timer, &QTimer::timeout, this, [this] { GuardSlot([this] { TimerTimer(); }); });

    // Needs the menus, strip, panels and MDI area built above. The timer starts last, so
    // connecting and login begin about a second later from the event loop and not inside the
    // constructor.
    FormCreate();
    Timer->start();
}

TClientMainForm::~TClientMainForm()
{
    // Clears the global just when it still refers to this window.
    if (ClientMainForm == this)
        ClientMainForm = nullptr;
    if (MainMdiArea() == MdiArea)
        SetMainMdiArea(nullptr);
}

void TClientMainForm::BuildMenus()
{
    auto Menu = [this](const char *Name) {
        auto *M = new QMenu(this);
        M->setObjectName(QString::fromLatin1(Name));
        return M;
    };
    // The object name is the key for everything that follows: BiMenuItems translates by it,
    // BuildEntries stores it and MenuItem finds the action by it. The English text is a first
    // value until ApplyCaptions runs. An item added with Visible false is left out of the side
    // menu but still gets its handler.
    auto Item = [this](QMenu *M, const char *Name, const char *Arabic, const char *English, bool Visible = true) {
        auto *A = M->addAction(QString::fromUtf8(English));
        A->setObjectName(QString::fromLatin1(Name));
        A->setVisible(Visible);
        Fx->BiMenuItems().Add(A->objectName(), QString::fromUtf8(Arabic), QString::fromUtf8(English));
        return A;
    };
    MenuSettings = Menu("MenuSettings");
    mSetupData1 = Item(MenuSettings, "mSetupData1", "بيانات اساسية", "Setup Data");
    SetupValueList1 = Item(MenuSettings, "SetupValueList1", "اعداد القوائم", "Setup Value List");
    mNewTable = Item(MenuSettings, "mNewTable", "الجداول", "Tables");
    mCardDesign = Item(MenuSettings, "mCardDesign", "تصميم كارت", "Card Design");
    mCardDesign2 = Item(MenuSettings, "mCardDesign2", "تصميم كارت 2", "Card Design 2", false);
    MenuSettings->addSeparator();
    Setupclocks1 = Item(MenuSettings, "Setupclocks1", "بيانات الساعات", "Setup clocks");
    mSecurity = Item(MenuSettings, "mSecurity", "الصلاحيات", "Security");
    mChangeUser = Item(MenuSettings, "mChangeUser", "تغيير  المستخدم الحالي", "Switch user");
    mabout = Item(MenuSettings, "mabout", "معلومات عن البرنامج", "About");
    MenuSettings->addSeparator();
    RepaireDB1 = Item(MenuSettings, "RepaireDB1", "اصلاح  قاعدة البيانات ", "Repaire DB");
    MenuSettings->addSeparator();
    mEndProgram = Item(MenuSettings, "mEndProgram", "إنهاء البرنامج", "End program");
    // The action sits in a popup menu, so it is also added to the window itself. With application
    // context, Alt+X then works while another of the program's windows is in front.
    mEndProgram->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    mEndProgram->setShortcutContext(Qt::ApplicationShortcut);
    addAction(mEndProgram);

    mRep = Menu("mRep");
    mCardreport = Item(mRep, "mCardreport", "تقرير الكروت ", "Card report");
    mBeneficiaryReport = Item(mRep, "mBeneficiaryReport", "تقرير المستفيد", "Beneficiary Report", false);
    mUserReport = Item(mRep, "mUserReport", "تقرير المستخدمين", "User Report");

    mOperations = Menu("mOperations");
    mData = Item(mOperations, "mData", "البيانات", "General Data Entry");
    mEmployeeDate1 = Item(mOperations, "mEmployeeDate1", "بيانات الموظفين", "Employee Data");
    mCardPrint = Item(mOperations, "mCardPrint", "طباعة الكارت", "Card Print");
    mniFingureSearch1 = Item(mOperations, "mniFingureSearch1", "البحث عن حضور موظف", "Fingure Search");

    mOptions = Menu("mOptions");
    // The items of this menu are created hidden, and BuildEntries skips hidden actions.
    mUsers = Item(mOptions, "mUsers", "المستخدمين", "Users", false);
    mAttachedDevices = Item(mOptions, "mAttachedDevices", "اعدادات عامه", "General options", false);
    mRecord = Item(mOptions, "mRecord", "سجلات", "Record", false);

    // Every item runs its handler; a side-menu entry runs the same one.
    for (QMenu *M : {MenuSettings, mRep, mOperations, mOptions})
        for (QAction *A : M->actions())
            if (!A->isSeparator())
                connect(A, &QAction::triggered, this, [this, A] { GuardSlot([&] { RunMenuItem(A); }); });

    // The hidden tool bar that drops the popups down.
    MainToolbar = new QToolBar(this);
    MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
    auto Drop = [this](const char *Name, const char *Arabic, const char *English, QMenu *M) {
        auto *B = new Tk11SpeedButton(MainToolbar);
        B->setObjectName(QString::fromLatin1(Name));
        B->Set_Caption_a(QString::fromUtf8(Arabic));
        B->Set_Caption_e(QString::fromUtf8(English));
        B->SetPopupMenu(M);
        MainToolbar->addWidget(B);
        return B;
    };
    Drop("btnSetup", "اعدادات", "&Setup", MenuSettings);
    Drop("btnOptions", "خيارات", "O&ptions", mOptions)->setVisible(false);
    Drop("btnReports", "تقارير", "&Reports", mRep);
    Drop("btnOperations", "الاجراءات", "&Operations", mOperations);
    GUI = new QLabel(MainToolbar);
    GUI->setObjectName(QStringLiteral("GUI"));
    MainToolbar->addWidget(GUI);
    addToolBar(MainToolbar);
    MainToolbar->setVisible(false);
}

void TClientMainForm::BuildTitleStrip(QVBoxLayout *Outer)
{
    // The caption row: the about item (no action) and the version item.
    auto *CaptionRow = new QWidget(centralWidget());
    CaptionRow->setObjectName(QStringLiteral("pnlCaptionBar"));
    auto *CL = new QHBoxLayout(CaptionRow);
    CL->setContentsMargins(8, 1, 8, 1);
    lblAboutItem = new QLabel(CaptionRow);
    lblAboutItem->setObjectName(QStringLiteral("lblAboutItem"));
    lblVersionItem = new QLabel(CaptionRow);
    lblVersionItem->setObjectName(QStringLiteral("lblVersionItem"));
    CL->addStretch(1);
    CL->addWidget(lblAboutItem);
    CL->addSpacing(12);
    CL->addWidget(lblVersionItem);
    Outer->addWidget(CaptionRow);

    TitleStrip = new TDragStrip(centralWidget());
    TitleStrip->setObjectName(QStringLiteral("pnlTitle"));
    TitleStrip->setFixedHeight(36);
    auto *L = new QHBoxLayout(TitleStrip);
    L->setContentsMargins(6, 2, 6, 2);
    L->setSpacing(8);
    sImgLabel1 = new QToolButton(TitleStrip);
    sImgLabel1->setObjectName(QStringLiteral("sImgLabel1"));
    sImgLabel1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sImgLabel1->setAutoRaise(true);
    sImgLabel1->setFocusPolicy(Qt::NoFocus);
    sImgLabel1->setIconSize(QSize(24, 24));
    QFont TitleFont = sImgLabel1->font();
    TitleFont.setBold(true);
    TitleFont.setPointSize(TitleFont.pointSize() + 2);
    sImgLabel1->setFont(TitleFont);
    L->addWidget(sImgLabel1);
    chkCustomDPI = new Tk11CheckBox(TitleStrip);
    chkCustomDPI->setObjectName(QStringLiteral("chkCustomDPI"));
    chkCustomDPI->Set_Caption_a(QStringLiteral("مخصص DPI :"));
    chkCustomDPI->Set_Caption_e(QStringLiteral("Custom DPI:"));
    chkCustomDPI->setFixedSize(100, 21);
    seDPI = new QSpinBox(TitleStrip);
    seDPI->setObjectName(QStringLiteral("seDPI"));
    // setValue clamps to this range, so a screen with a scale of 350 %, which is 336 dots per
    // inch, shows as 300. The box displays a measured value and is not for typing.
    seDPI->setRange(48, 300);
    seDPI->setReadOnly(true);
    seDPI->setEnabled(false);
    chkCustomDPI->Set_Control(seDPI);
    L->addWidget(chkCustomDPI);
    L->addWidget(seDPI);
    auto *SkinLabel = new QLabel(BiText(QStringLiteral("المظهر الحالي:"), QStringLiteral("Current skin:")), TitleStrip);
    SkinLabel->setObjectName(QStringLiteral("lblSkin"));
    L->addWidget(SkinLabel);
    sSkinSelector = new QComboBox(TitleStrip);
    sSkinSelector->setObjectName(QStringLiteral("sSkinSelector"));
    sSkinSelector->setMinimumWidth(130);
    L->addWidget(sSkinSelector);
    L->addStretch(1);
    auto Btn = [this, L](const char *Name, const char *Arabic, const char *English) {
        auto *B = new TsBitBtnMod(TitleStrip);
        B->setObjectName(QString::fromLatin1(Name));
        B->Set_Caption_a(QString::fromUtf8(Arabic));
        B->Set_Caption_e(QString::fromUtf8(English));
        B->setMinimumWidth(80);
        B->setFocusPolicy(Qt::NoFocus);
        L->addWidget(B);
        return B;
    };
    // The button names the language it switches to, so the Arabic caption is "English" and the
    // English one is Arabic.
    sBitBtnMod1 = Btn("sBitBtnMod1", "English", "عربي");
    btnChangeType = Btn("btnChangeType", "تغيير النوع", "Change type");
    btnExit = Btn("btnExit", "خروج", "Exit");
    connect(sBitBtnMod1, &TsBitBtnMod::OnClick, this, Guarded([this] { GUIClick(); }));
    connect(btnExit, &TsBitBtnMod::OnClick, this, Guarded([this] { btnExitClick(); }));
    // textActivated comes from a choice by the user and not from setCurrentIndex, so FormCreate
    // can preselect the loaded skin without loading it a second time.
    connect(sSkinSelector, &QComboBox::textActivated, this, Guarded([](const QString &Name) {
                if (FormData && FormData->sSkinManager1)
                    FormData->sSkinManager1->SetSkinName(Name);
            }));
    Outer->addWidget(TitleStrip);
}

void TClientMainForm::BuildSideMenu(QWidget *Host)
{
    sSplitView1 = new TSidePanel(Host, true);
    sSplitView1->setObjectName(QStringLiteral("sSplitView1"));
    sSplitView1->setAutoFillBackground(true);
    auto *GL = new QVBoxLayout(sSplitView1);
    GL->setContentsMargins(0, 0, 0, 0);
    GL->setSpacing(2);
    sSpeedButton2_ = SideButton(sSplitView1, QStringLiteral("sSpeedButton2_"), true);
    sSpeedButton2_->setFixedHeight(40);
    sSpeedButton2_->setIcon(SideGlyph(gkMenu, QColor(0xf0, 0xf4, 0xf8)));
    connect(sSpeedButton2_, &TsSpeedButtonMod::OnClick, this, Guarded([this] { ToggleGroupStrip(); }));
    GL->addWidget(sSpeedButton2_);
    // BuildGroupButtons relies on this order. With the toggle at 0 and this stretch at 1, the four
    // group buttons go in at 1 to 4 and push the stretch and the quit button down.
    GL->addStretch(1);
    sSpeedButton1 = SideButton(sSplitView1, QStringLiteral("sSpeedButton1"), true);
    sSpeedButton1->setFixedHeight(40);
    sSpeedButton1->setIcon(SideGlyph(gkQuit, QColor(0xf0, 0xf4, 0xf8)));
    connect(sSpeedButton1, &TsSpeedButtonMod::OnClick, this, Guarded([this] { sSpeedButton1Click(); }));
    GL->addWidget(sSpeedButton1);
    sSplitView1->setFixedWidth(50);

    sSplitView2 = new TSidePanel(Host, false);
    sSplitView2->setObjectName(QStringLiteral("sSplitView2"));
    sSplitView2->setFixedWidth(200);
    sSplitView2->setAutoFillBackground(true);
    auto *EL = new QVBoxLayout(sSplitView2);
    EL->setContentsMargins(4, 4, 4, 4);
    EL->setSpacing(4);
    edtSearch = new QLineEdit(sSplitView2);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(PickLangText(QStringLiteral("البحث عن عنصر"), QStringLiteral("Search component")));
    EL->addWidget(edtSearch);
    ScrollMenu = new QScrollArea(sSplitView2);
    ScrollMenu->setObjectName(QStringLiteral("ScrollMenu"));
    ScrollMenu->setWidgetResizable(true);
    ScrollMenu->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    PanelMenu = new QWidget();
    PanelMenu->setObjectName(QStringLiteral("PanelMenu"));
    auto *PL = new QVBoxLayout(PanelMenu);
    PL->setContentsMargins(0, 0, 0, 0);
    PL->setSpacing(2);
    FillerButton = new QWidget(PanelMenu);
    FillerButton->setObjectName(QStringLiteral("FillerButton"));
    // Takes up the free height below the entries, so they stay packed at the top. RebuildEntries
    // inserts its buttons before this widget.
    FillerButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    PL->addWidget(FillerButton);
    ScrollMenu->setWidget(PanelMenu);
    EL->addWidget(ScrollMenu, 1);
    sSplitView2->setVisible(false);
}

void TClientMainForm::ShowScreenScale()
{
    // Qt draws a 150 % screen at a device pixel ratio of 1.5 and reports 96
    // logical dots per inch for it; the box shows the screen's own 144.
    const QScreen *S = screen();
    // Some systems report the scale in the pixel ratio and others in the logical dots per inch;
    // the product covers both, so 96 at a ratio of 1.25 gives 120. With no screen known, the
    // window's own value is used.
    seDPI->setValue(S ? qRound(S->logicalDotsPerInchX() * S->devicePixelRatio()) : logicalDpiX());
}

bool TClientMainForm::event(QEvent *E)
{
    // The native window appears after construction and can be replaced later, and a new one has no
    // connection yet. UniqueConnection keeps a repeated event for the same handle from connecting
    // twice.
    if (E->type() == QEvent::WinIdChange && windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &TClientMainForm::ShowScreenScale, Qt::UniqueConnection);
    return QMainWindow::event(E);
}

void TClientMainForm::FormCreate()
{
    // 1-2: language, window manager and the menu captions.
    ApplyIniLanguage();
    Fx->Set_Caption_a(AppTitle);
    Fx->Set_Caption_e(AppTitle);
    Fx->Loaded();
    // The first start fills the screen's work area (the form is laid out
    // for a wide screen); later starts come back where the user left it.
    if (ReadIniValue(Fx->IniSection(), QStringLiteral("Width"), QString()).toString().trimmed().isEmpty())
        setWindowState(windowState() | Qt::WindowMaximized);
    Fx->SetLanguage(QApplication::layoutDirection());
    // Must run before BuildEntries, which copies the actions' texts as they are at that moment.
    Fx->BiMenuItems().ApplyCaptions();
    // 3: captions, version text, side menu.
    lblVersionItem->setText(AppTitle + u' ' + ClientVersion);
    // One language at a time: both at once ran into each other.
    lblAboutItem->setText(AppIsRightToLeft() ? QStringLiteral("معلومات البرنامج") : QStringLiteral("About"));
    // The DPI box follows a change of any screen's scale and, through the
    // window's native handle (event()), a move to another screen.
    const auto Watch = [this](QScreen *S) {
        connect(S, &QScreen::logicalDotsPerInchChanged, this, &TClientMainForm::ShowScreenScale);
    };
    for (QScreen *S : QGuiApplication::screens())
        Watch(S);
    // Screens plugged in later get the same connection as those present now.
    connect(qApp, &QGuiApplication::screenAdded, this, Watch);
    ShowScreenScale();
    sSplitView2->setVisible(false);
    sSpeedButton2_->SetCaption(AppTitle);
    sImgLabel1->setText(AppTitle);
    sSpeedButton1->Set_Caption_a(QStringLiteral("خروج"));
    sSpeedButton1->Set_Caption_e(QStringLiteral("Quit"));
    sSpeedButton1->SetCaption(AppIsRightToLeft() ? QStringLiteral("خروج") : QStringLiteral("Quit"));
    BuildEntries();
    BuildGroupButtons();
    // 4: reading order again, side panels at their side.
    PlaceSidePanels();
    // 5: the skin.
    if (FormData) {
        // The skin module is given the window before its skin step runs, and the skin names are
        // read after that step.
        FormData->MainForm = this;
        FormData->SkinStep();
        if (FormData->sSkinManager1) {
            sSkinSelector->addItems(FormData->sSkinManager1->SkinNames());
            // MatchFixedString ignores case. When the loaded skin is not in the list, -1 comes
            // back and the selection stays as it is.
            const int I = sSkinSelector->findText(FormData->sSkinManager1->LoadedSkin(), Qt::MatchFixedString);
            if (I >= 0)
                sSkinSelector->setCurrentIndex(I);
        }
    }
    GUI->setText(Fx->GetBiText(4));
    // The strip is built closed; FxBeforeOpen opens it when the form is about to be opened.
    OpenGroupStrip(false);
    UpdateCommands();
}

void TClientMainForm::FxBeforeOpen()
{
    setWindowTitle(u' ' + AppTitle);
    ClearTempFolder();
    LoadImageSettings();
    try {
        QDir().mkpath(AppPath() + QStringLiteral("Temp"));
    } catch (...) {
    }
    Fx->Set_Caption_a(AppTitle);
    Fx->Set_Caption_e(AppTitle);
    ClearTempFolder();
    sSplitView1->setLayoutDirection(QApplication::layoutDirection());
    sSplitView2->setLayoutDirection(QApplication::layoutDirection());
    QStringList Skip;
    // A global pointer to a local list, valid for the StyleForm call. It is reset on the normal
    // path and on the exception path, because after this function returns it would point to a
    // destroyed list.
    StyleSkipNames = &Skip;
    try {
        StyleForm(this, false);
    } catch (...) {
        StyleSkipNames = nullptr;
        throw;
    }
    StyleSkipNames = nullptr;
    OpenGroupStrip(true);
    setWindowTitle(u' ' + AppTitle);
}

void TClientMainForm::PlaceSidePanels()
{
    // The layout puts the side panels first in the reading order: on the
    // left in English, on the right in Arabic.
    ApplyIniLanguage();
    // The direction set on the window and both panels comes from the ini file, which is read again
    // here. GroupClick ends with this call, so a direction changed elsewhere is put right at the
    // next group click.
    setLayoutDirection(QApplication::layoutDirection());
    sSplitView1->setLayoutDirection(QApplication::layoutDirection());
    sSplitView2->setLayoutDirection(QApplication::layoutDirection());
}

// --- start-up and ending ---------------------------------------------------

void TClientMainForm::SetState(TStartupState S)
{
    // The field changes before the commands are updated and the signal goes out, so both find the
    // new state.
    FState = S;
    UpdateCommands();
    emit StateChanged(int(S));
}

void TClientMainForm::EndProgram(bool Hard)
{
    // The state changes first, so listeners hear of the end even when a hook takes over or the
    // exit is a hard one.
    SetState(ssEnded);
    if (EndProgramHook) {
        EndProgramHook(Hard);
        return;
    }
    // The exit button and the side menu's quit button ask for the hard way. The End program
    // question, the language change and a failed start-up ask for the soft one, which returns to
    // the caller; that is why the callers return straight afterwards.
    if (Hard)
        HardExit();
    // Leave the event loop without asking the windows to close: quit()
    // would close them, and the main window's close question would follow
    // the answer the user has just given (or be asked where none is due).
    QCoreApplication::exit(0);
}

void TClientMainForm::TimerTimer()
{
    // The timer repeats, and the start-up dialogs run event loops of their own. Left running, it
    // would tick inside such a dialog and begin a second start-up within the first.
    Timer->stop();
    RunStartup();
}

void TClientMainForm::RunStartup()
{
    // The states run from connecting through checking and logging in to ready. Whichever step
    // fails ends the program and returns, so ssReady is set just when all of them succeeded.
    SetState(ssConnecting);
    // Until it connects or the user gives up.
    while (!DM->ServerConnect()) {
        // The parent may destroy the dialog while its event loop runs. The QPointer then turns
        // null, and deleting null does nothing.
        QPointer<TSetupConnection> Dialog = new TSetupConnection(this);
        const int R = Dialog->exec();
        delete Dialog.data();
        // Accepting the dialog goes round the loop to another connection attempt; anything else
        // counts as giving up.
        if (R != QDialog::Accepted) {
            EndProgram(false);
            return;
        }
    }
    SetState(ssChecking);
    try {
        bool Access = false;
        if (!MethodAdminClient->GetConnectionType(Access)) {
            EndProgram(false);
            return;
        }
        IsAccess = Access;
        // 1 stands for Access and 2 for the other kind. Both the number and the flag are written
        // to the ini file as soon as the server has answered.
        DBType = IsAccess ? 1 : 2;
        RememberIniValue(QStringLiteral("AppDBType"), QStringLiteral("DBType"), int(DBType));
        RememberIniValue(QStringLiteral("AppDBType"), QStringLiteral("IsAccess"), IsAccess);
        if (MethodAdminClient->GetVersion() != ClientVersion) {
            ShowError(Fx->GetBiText(6));
            EndProgram(false);
            return;
        }
    } catch (const EAbort &) {
        // An abort ends the program without a message, unlike the other exceptions below.
        EndProgram(false);
        return;
    } catch (const std::exception &E) {
        // A server that answers with an error (or stops answering) here
        // leaves nothing to work with: say why, then end.
        ShowError(ExceptionText(E));
        EndProgram(false);
        return;
    }
    SetState(ssLoggingIn);
    if (!ShowLogin()) {
        EndProgram(false);
        return;
    }
    FormatSettings().LongTimeFormat = QStringLiteral("hh:nn:ss");
    SetState(ssReady);
}

void TClientMainForm::SwitchUser()
{
    // If the child windows do not all close, nothing else happens and the present user stays
    // logged in.
    if (!CloseAllMDIChildren(MdiArea))
        return;
    Timer->stop();
    // The whole start-up runs again, including the connection and version checks. Cancelling the
    // login here ends the program and does not bring back the previous user.
    RunStartup();
}

void TClientMainForm::EndProgramClick()
{
    if (Sure(Fx->GetBiText(1)))
        EndProgram(false);
}

void TClientMainForm::GUIClick()
{
    if (!Sure(Fx->GetBiText(5)))
        return;
    // The new choice is written to the ini file before the program ends, and FormCreate reads it
    // at the next start. That is how captions built once, such as those of the entries and group
    // buttons, come up in the other language.
    if (QApplication::layoutDirection() == Qt::RightToLeft) {
        QApplication::setLayoutDirection(Qt::LeftToRight);
        WriteIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 0);
    } else {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        WriteIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 1);
    }
    GUI->setText(Fx->GetBiText(4));
    EndProgram(false);
}

void TClientMainForm::btnExitClick()
{
    try {
        // A connection that fails to close must not keep the program from ending, so errors here
        // are dropped.
        if (DM && DM->Conn && DM->Conn->Connected())
            DM->Conn->Close();
    } catch (...) {
    }
    EndProgram(true);
}

// Quits without the question that EndProgramClick asks.
void TClientMainForm::sSpeedButton1Click() { EndProgram(true); }

// --- side menu -------------------------------------------------------------

void TClientMainForm::BuildEntries()
{
    CmpsArray.clear();
    const struct {
        QMenu *Menu;
        int Group;
    } Order[] = {{MenuSettings, 3}, {mOperations, 2}, {mRep, 1}, {mOptions, 0}};
    // An entry's position in CmpsArray becomes its button's tag, and EntryClick uses that tag to
    // find it again. The array must therefore keep its order while entry buttons exist.
    for (const auto &O : Order)
        for (QAction *A : O.Menu->actions()) {
            if (A->isSeparator() || !A->isVisible() || A->text() == QLatin1String("-"))
                continue;
            TCmpData D;
            // The action's text is already in the current language, so both captions receive the
            // same string.
            D.Caption_a = D.Caption_e = A->text();
            // An action without a tool tip of its own reports its text as one. That case is stored
            // as an empty hint, so the button does not repeat its caption.
            D.Hint1 = D.Hint2 = D.Hint3 = A->toolTip() == A->text() ? QString() : A->toolTip();
            D.Group = O.Group;
            D.ComponentName = A->objectName();
            D.Visible = true;
            CmpsArray.append(D);
        }
    SetHintPause(100);
}

void TClientMainForm::BuildGroupButtons()
{
    auto *GL = static_cast<QVBoxLayout *>(sSplitView1->layout());
    const bool Arabic = AppIsRightToLeft();
    for (int G = 0; G < 4; ++G) {
        auto *B = SideButton(sSplitView1, QStringLiteral("btnGroup%1").arg(G), true);
        B->setFixedHeight(47);
        B->setIcon(GroupIcon(GroupData[G].Image));
        B->setIconSize(QSize(22, 22));
        B->Set_Caption_a(QString::fromUtf8(GroupData[G].Arabic));
        B->Set_Caption_e(QString::fromUtf8(GroupData[G].English));
        B->SetCaption(QString::fromUtf8(Arabic ? GroupData[G].Arabic : GroupData[G].English));
        // GroupClick passes this tag to RebuildEntries as the group number.
        B->SetTag(G);
        QFont F = sSpeedButton2_->font();
        F.setBold(true);
        B->SetFont(F);
        connect(B, &TsSpeedButtonMod::OnClick, this, Guarded([this, B] { GroupClick(B); }));
        // Below the toggle button, above the stretch and the quit button.
        GL->insertWidget(1 + G, B);
        GroupButtons.append(B);
    }
}

void TClientMainForm::OpenGroupStrip(bool Open)
{
    FGroupStripOpen = Open;
    sSplitView1->setFixedWidth(Open ? 170 : 50);
    // Works on a copy of the list, so adding the toggle and quit buttons does not make them group
    // buttons.
    QList<TsSpeedButtonMod *> Buttons = GroupButtons;
    Buttons << sSpeedButton2_ << sSpeedButton1;
    for (TsSpeedButtonMod *B : Buttons)
        B->setToolButtonStyle(Open ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

void TClientMainForm::ToggleGroupStrip() { OpenGroupStrip(!FGroupStripOpen); }

// isVisibleTo tells whether the panel would show if its parent were shown, so the answer holds
// even while the main window itself is hidden.
bool TClientMainForm::EntriesPanelOpen() const { return sSplitView2->isVisibleTo(sSplitView2->parentWidget()); }

QList<TsSpeedButtonMod *> TClientMainForm::EntryButtons() const
{
    QList<TsSpeedButtonMod *> Result;
    auto *PL = PanelMenu->layout();
    // Reads the buttons from the layout, in display order. The filler is no TsSpeedButtonMod, so
    // the cast leaves it out.
    for (int I = 0; I < PL->count(); ++I)
        if (auto *B = qobject_cast<TsSpeedButtonMod *>(PL->itemAt(I)->widget()))
            Result.append(B);
    return Result;
}

// Searches through all levels, since the actions belong to the menus and the menus to this window.
// Null when no action has that name.
QAction *TClientMainForm::MenuItem(const QString &Name) const { return findChild<QAction *>(Name); }

void TClientMainForm::GroupClick(TsSpeedButtonMod *Button)
{
    // RebuildEntries may delete the button this refers to. Clearing it also lets the same entry be
    // run again, because EntryClick ignores the one already chosen.
    ChosenEntry = nullptr;
    QPointer<TsSpeedButtonMod> Previous = ChosenGroup;
    ChosenGroup = Button;
    if (Previous && Previous != Button)
        Previous->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
    // Group buttons keep the plain look; only the chosen entry shows as chosen.
    if (EntriesPanelOpen()) {
        // With the panel open, a second click on its group closes it, while another group's button
        // swaps the contents. With the panel closed, a click fills and opens it, which is also the
        // case after an entry has been run.
        if (Previous == Button) {
            Button->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
            ChosenGroup = nullptr;
            sSplitView2->setVisible(false);
        } else {
            Button->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
            // Lets pending repaints through before the rebuild. User input is held back, so a
            // second click cannot enter this method in the middle of the change.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            RebuildEntries(Button->Tag());
        }
    } else {
        Button->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
        RebuildEntries(Button->Tag());
        sSplitView2->setVisible(true);
    }
    PlaceSidePanels();
}

void TClientMainForm::RebuildEntries(int Group)
{
    auto *PL = static_cast<QVBoxLayout *>(PanelMenu->layout());
    // EntryButtons returns a list of its own, so taking buttons out of the layout does not disturb
    // the loop. They can be deleted at once because the click being handled belongs to a group
    // button.
    for (TsSpeedButtonMod *B : EntryButtons()) {
        PL->removeWidget(B);
        delete B;
    }
    const bool Arabic = AppIsRightToLeft();
    int Pos = 0;
    for (int I = 0; I < CmpsArray.size(); ++I) {
        const TCmpData &D = CmpsArray[I];
        if (!D.Visible || D.Group != Group)
            continue;
        auto *B = SideButton(PanelMenu, QStringLiteral("btnEntry%1").arg(I), false);
        // The tag is the index in CmpsArray, not the place in the panel. If a group's first match
        // is at index 9, its button has tag 9 and layout position 0.
        B->SetTag(I);
        B->SetHint(Arabic ? D.Hint1 : D.Hint2);
        B->SetCaption(Arabic ? D.Caption_a : D.Caption_e);
        B->setIcon(EntryIcon());
        B->setIconSize(QSize(24, 24));
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        B->setFixedHeight(36);
        QFont F = sSpeedButton2_->font();
        F.setBold(true);
        B->SetFont(F);
        B->SetSkinSection(QStringLiteral("LBTN"));
        // The enabled state is taken as it is now; EntryClick looks at the action again when the
        // button is clicked.
        if (QAction *A = MenuItem(D.ComponentName))
            B->setEnabled(A->isEnabled());
        connect(B, &TsSpeedButtonMod::OnClick, this, Guarded([this, B] { EntryClick(B); }));
        // Counting from 0 puts the entries in array order and leaves the filler last.
        PL->insertWidget(Pos++, B);
    }
}

void TClientMainForm::ShowActiveTitle()
{
    // The area forgets its active window while a dialog is in front; the
    // window the user works in is still the current one.
    QMdiSubWindow *W = MdiArea->currentSubWindow();
    // A hidden window, or one whose contents are gone, does not give the strip its title.
    if (W && (!W->isVisible() || !W->widget()))
        W = nullptr;
    if (!W) {
        // The list runs from the earliest to the latest activation, and the loop goes on to its
        // end without a break. The last match wins, which is the window used most recently.
        for (QMdiSubWindow *S : MdiArea->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (S->isVisible() && S->widget())
                W = S;
    }
    if (!W) {
        sImgLabel1->setText(AppTitle);
        sImgLabel1->setIcon(QIcon());
        return;
    }
    // Titles may carry leading blanks, as the main window's own does; one that is empty after
    // trimming shows the application title.
    const QString Title = W->widget()->windowTitle().trimmed();
    sImgLabel1->setText(Title.isEmpty() ? AppTitle : Title);
    // The picture of the side-menu entry that opened it, when one did.
    sImgLabel1->setIcon(W->property("hvEntryIcon").value<QIcon>());
}

namespace {

// The program's own windows on the screen other than the main window: the
// dialogs a command may leave open.
QWidgetList ShownWindows()
{
    QWidgetList Shown;
    // The type test leaves out popups, tool tips and similar top-level widgets. Windows marked not
    // to show on screen count as visible for Qt, so they are sorted out separately.
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->isVisible() && W != ClientMainForm && !W->testAttribute(Qt::WA_DontShowOnScreen) &&
            (W->windowType() == Qt::Window || W->windowType() == Qt::Dialog))
            Shown << W;
    return Shown;
}

// Names the window in front on the strip again once every window it
// watches is hidden or gone.
class TTitleAfterWindows : public QObject {
public:
    // The main window is the parent, so this object goes with it at the latest; otherwise it
    // deletes itself when its watch is over.
    TTitleAfterWindows(TClientMainForm *Main, const QWidgetList &Windows) : QObject(Main), FMain(Main)
    {
        for (QWidget *W : Windows) {
            FWindows << W;
            W->installEventFilter(this);
            // Covers a window that is deleted without a hide event having been seen first.
            connect(W, &QObject::destroyed, this, [this] { Check(); });
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *E) override
    {
        if (E->type() == QEvent::Hide)
            Check();
        // The filter just listens; returning false lets the window handle its event as usual.
        return false;
    }

private:
    void Check()
    {
        // Once the hide or the deletion is done.
        QTimer::singleShot(0, this, [this] {
            // One window still showing ends this check, and that window's own hide or deletion
            // starts the next. Deleted windows have turned null in the list and are passed over.
            for (const QPointer<QWidget> &W : std::as_const(FWindows))
                if (W && W->isVisible())
                    return;
            FMain->ShowActiveTitle();
            deleteLater();
        });
    }
    TClientMainForm *FMain;
    QList<QPointer<QWidget>> FWindows;
};

} // namespace

// The pointer is not kept, because the object removes itself.
void TClientMainForm::ShowActiveTitleAfter(const QWidgetList &Windows) { new TTitleAfterWindows(this, Windows); }

void TClientMainForm::EntryClick(TsSpeedButtonMod *Button)
{
    const int I = Button->Tag();
    // Clicking the chosen entry again does nothing, so the second click of a double click does not
    // start the command twice.
    if (I < 0 || I >= CmpsArray.size() || Button == ChosenEntry)
        return;
    if (ChosenEntry)
        ChosenEntry->SetSkinSection(QStringLiteral("LBTN"));
    Button->SetSkinSection(QStringLiteral("SELBTN"));
    // Set before the command runs, because the command may open an event loop in which the button
    // could be clicked again.
    ChosenEntry = Button;
    // A copy, not a reference, so the name used below stays valid whatever happens to CmpsArray
    // while the command runs.
    const TCmpData D = CmpsArray[I];
    sImgLabel1->setText(Button->Caption());
    sImgLabel1->setIcon(Button->icon());
    // The panel closes before the command starts, so the window it opens has the full width.
    sSplitView2->setVisible(false);
    if (ChosenGroup)
        ChosenGroup->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
    ChosenGroup = nullptr;
    // The command's own messages show; what escapes it goes to the log.
    const QList<QMdiSubWindow *> Before = MdiArea->subWindowList();
    // Both lists are taken before the command runs; what is missing from them afterwards is what
    // the command opened.
    const QWidgetList WindowsBefore = ShownWindows();
    const QIcon Picture = Button->icon();
    // The window the entry opened keeps the entry's picture for the title
    // strip, whatever becomes of the entry button.
    struct TMarkOpened {
        TClientMainForm *Main;
        const QList<QMdiSubWindow *> &Before;
        const QWidgetList &WindowsBefore;
        const QIcon &Picture;
        // Runs when EntryClick ends, on the normal path and after a caught exception alike, since
        // Mark lives outside the try block. The lists and the picture it refers to are declared
        // earlier and so outlive it.
        ~TMarkOpened()
        {
            if (!Main->MdiArea)
                return;
            // A window that was already open keeps its picture, even if the command just brought
            // it to the front.
            for (QMdiSubWindow *W : Main->MdiArea->subWindowList())
                if (!Before.contains(W))
                    W->setProperty("hvEntryIcon", Picture);
            // A dialog the entry left open keeps the entry's caption on the
            // strip until it goes; a modal one has already gone by now, so
            // the strip names the window in front again.
            QWidgetList Left;
            for (QWidget *W : ShownWindows())
                if (!WindowsBefore.contains(W))
                    Left << W;
            // With no new dialog left, the strip is updated at once; otherwise that waits until
            // those dialogs are gone.
            if (Left.isEmpty())
                Main->ShowActiveTitle();
            else
                Main->ShowActiveTitleAfter(Left);
        }
    } Mark{this, Before, WindowsBefore, Picture};
    try {
        // A disabled action ends the matter without trying anything else. The button lookup
        // applies just when no action has that name.
        if (QAction *A = MenuItem(D.ComponentName)) {
            if (A->isEnabled())
                RunMenuItem(A);
        } else if (auto *B = findChild<TsBitBtnMod *>(D.ComponentName)) {
            B->Click();
        }
    } catch (const EAbort &) {
    } catch (const std::exception &E) {
        // Writing the log can fail too, and that failure is dropped so it does not leave the click
        // handler.
        try {
            AppendLogLine(QStringLiteral("Error: ") + ExceptionText(E));
        } catch (...) {
        }
    } catch (...) {
    }
}
