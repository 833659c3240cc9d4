#include "ProgramScript.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Program.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/ProgramPaths.h"
#include "tests/Support/ServerFixture.h"

#include <algorithm>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QGroupBox>
#include <QStyleOptionGroupBox>
#include <QTreeView>
#include <QListView>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QtMath>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

// The one script of a child run.
TProgramScript *TheScript = nullptr;

void WriteIni(const QString &File, const QString &Section, const QString &Key, const QString &Value)
{
    // Plain text the program's own reader takes: sections, then key=value.
    QStringList Lines;
    QFile F(File);
    if (F.open(QIODevice::ReadOnly))
        Lines = QString::fromUtf8(F.readAll()).split(u'\n');
    F.close();
    const QString Head = u'[' + Section + u']';
    int At = -1;
    for (int I = 0; I < Lines.size(); ++I)
        if (Lines[I].trimmed().compare(Head, Qt::CaseInsensitive) == 0)
            At = I;
    if (At < 0) {
        Lines << Head;
        At = int(Lines.size()) - 1;
    }
    int End = At + 1;
    while (End < Lines.size() && !Lines[End].trimmed().startsWith(u'['))
        ++End;
    for (int I = At + 1; I < End; ++I)
        if (Lines[I].section(u'=', 0, 0).trimmed().compare(Key, Qt::CaseInsensitive) == 0) {
            Lines[I] = Key + u'=' + Value;
            At = -2;
            break;
        }
    if (At != -2)
        Lines.insert(End, Key + u'=' + Value);
    F.open(QIODevice::WriteOnly | QIODevice::Truncate);
    F.write(Lines.join(u'\n').toUtf8());
}

QString ReadIni(const QString &File, const QString &Section, const QString &Key)
{
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly))
        return {};
    bool In = false;
    for (const QString &L : QString::fromUtf8(F.readAll()).split(u'\n')) {
        const QString T = L.trimmed();
        if (T.startsWith(u'['))
            In = T.compare(u'[' + Section + u']', Qt::CaseInsensitive) == 0;
        else if (In && T.section(u'=', 0, 0).trimmed().compare(Key, Qt::CaseInsensitive) == 0)
            return T.section(u'=', 1).trimmed();
    }
    return {};
}

bool Inside(const QRect &Outer, const QRect &Inner) { return Outer.adjusted(-1, -1, 1, 1).contains(Inner); }

} // namespace

// ---------------------------------------------------------------- script

TProgramScript::TProgramScript()
{
    TheScript = this;
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FTimer.start();
    FSince.start();
}

void TProgramScript::Then(const QString &What, std::function<bool()> Ready, std::function<void()> Act, int TimeoutMs)
{
    TStep S{What, std::move(Ready), std::move(Act), TimeoutMs};
    if (FInsertAt >= 0)
        FSteps.insert(FInsertAt++, std::move(S));
    else
        FSteps.append(std::move(S));
}

void TProgramScript::ThenFinish(const QString &What, std::function<bool()> Ready, std::function<void()> Act,
                                int TimeoutMs)
{
    Then(What, std::move(Ready), std::move(Act), TimeoutMs);
    (FInsertAt >= 0 ? FSteps[FInsertAt - 1] : FSteps.last()).Finish = true;
}

void TProgramScript::Insert(const std::function<void()> &Adding)
{
    FInsertAt = FNext;
    Adding();
    FInsertAt = -1;
}

void TProgramScript::Report(const QString &Line)
{
    const QByteArray B = (QString(Line).replace(u'\n', u' ').replace(u'\r', u' ') + u'\n').toUtf8();
    std::fwrite(B.constData(), 1, size_t(B.size()), stdout);
    std::fflush(stdout);
}

void TProgramScript::Abort(const QString &Why)
{
    Fail(Why);
    std::_Exit(3);
}

void TProgramScript::Settle(int Ms)
{
    const bool Was = FPaused;
    FPaused = true;
    QTest::qWait(Ms);
    FPaused = Was;
}

TClientMainForm *TProgramScript::Main() const { return ClientMainForm; }

QDialog *TProgramScript::VisibleBox()
{
    // A box opened while another is up (from a timer of the program) lies
    // in front of it and is the one to answer first; the list of windows
    // has no order to go by.
    if (QWidget *M = QApplication::activeModalWidget();
        M && M->isVisible() && (qobject_cast<TK11FormMsg *>(M) || qobject_cast<QMessageBox *>(M)))
        return static_cast<QDialog *>(M);
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->isVisible() && (qobject_cast<TK11FormMsg *>(W) || qobject_cast<QMessageBox *>(W)))
            return static_cast<QDialog *>(W);
    return nullptr;
}

QString TProgramScript::BoxText(QDialog *Box)
{
    if (auto *M = qobject_cast<QMessageBox *>(Box))
        return M->text();
    if (auto *K = qobject_cast<TK11FormMsg *>(Box))
        return K->Details->isHidden() ? K->Info->text() : K->Info->text() + QStringLiteral(" [") + K->Details->toPlainText() + u']';
    return {};
}

// A text of the Arabic interface: Latin words (a value, a file name) are
// allowed beside Arabic, never alone.
static bool ReadsInArabic(const QString &Text)
{
    bool Latin = false;
    for (const QChar C : Text) {
        if (!C.isLetter())
            continue;
        if (C.script() == QChar::Script_Arabic)
            return true;
        Latin = Latin || C.script() == QChar::Script_Latin;
    }
    return !Latin;
}

void TProgramScript::WatchBoxes()
{
    QDialog *Box = VisibleBox();
    if (!Box || FAnswered.contains(Box) || QApplication::activeModalWidget() != Box)
        return;
    FAnswered << Box;
    QAbstractButton *Yes = nullptr, *No = nullptr, *Ok = nullptr;
    if (auto *M = qobject_cast<QMessageBox *>(Box)) {
        Yes = M->button(QMessageBox::Yes);
        No = M->button(QMessageBox::No);
        Ok = M->button(QMessageBox::Ok);
    } else if (auto *K = qobject_cast<TK11FormMsg *>(Box)) {
        Yes = K->btnYes->isVisible() ? K->btnYes : nullptr;
        No = K->btnNo->isVisible() ? K->btnNo : nullptr;
        Ok = K->btnOk->isVisible() ? K->btnOk : nullptr;
    }
    QAbstractButton *Press = Ok;
    QString Said = QStringLiteral("OK");
    if (Yes && No) {
        const bool Y = Answers.isEmpty() ? false : Answers.takeFirst();
        Press = Y ? Yes : No;
        Said = Y ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    if (!BoxShots.isEmpty()) {
        FBoxes = FBoxShots == BoxShots ? FBoxes + 1 : 1;
        FBoxShots = BoxShots;
        QStringList Faults = WindowFaults(Box);
        Faults << SaveShot(Box, BoxShots + QStringLiteral("box%1").arg(FBoxes));
        for (const QString &F : Faults)
            Fail(QStringLiteral("box \"%1\": %2").arg(BoxText(Box).simplified(), F));
    }
    Report(QStringLiteral("BOX %1 -> %2").arg(BoxText(Box).simplified(), Said));
    if (QApplication::layoutDirection() == Qt::RightToLeft && !ReadsInArabic(BoxText(Box)))
        Fail(QStringLiteral("an English box in the Arabic interface: ") + BoxText(Box).simplified());
    if (!Press)
        Abort(QStringLiteral("a box without the expected buttons: ") + BoxText(Box));
    QTest::mouseClick(Press, Qt::LeftButton);
}

void TProgramScript::Tick()
{
    if (FPaused)
        return;
    WatchBoxes();
    if (FActing || FLaunching)
        return;
    if (FNext >= FSteps.size())
        return;
    // A person waits for the program to finish talking to the server before
    // the next click; a click in the middle would be refused as a second call.
    if (DM && DM->Conn && DM->Conn->Busy())
        return;
    TStep &S = FSteps[FNext];
    if (!S.Ready()) {
        if (FSince.elapsed() > S.TimeoutMs)
            Abort(QStringLiteral("timeout: ") + S.What);
        return;
    }
    const TStep Run = S;
    ++FNext;
    FSince.restart();
    Report(QStringLiteral("STEP ") + Run.What);
    // Acted on from a timer of its own: a step that opens a modal window
    // stays inside it, and Qt does not fire the polling timer again while
    // its own handler is still running, so the polling must be free.
    FLaunching = true;
    Launch(Run);
}

void TProgramScript::Launch(const TStep &Run)
{
    QTimer::singleShot(0, this, [this, Run] {
        // The program may have begun a server call since the step was taken
        // (a timer of its own); this handler then runs inside that call's
        // wait, and the step waits until the call is over.
        if (DM && DM->Conn && DM->Conn->Busy()) {
            QTimer::singleShot(20, this, [this, Run] { Launch(Run); });
            return;
        }
        // Something the program had on its way (a box from a timer) may have
        // come up since the step was taken: the step waits for its condition
        // again.
        if (!Run.Ready()) {
            if (FSince.elapsed() > Run.TimeoutMs)
                Abort(QStringLiteral("timeout: ") + Run.What);
            QTimer::singleShot(20, this, [this, Run] { Launch(Run); });
            return;
        }
        FLaunching = false;
        FActing = Run.Finish;
        Run.Act();
        FActing = false;
        FSince.restart();
    });
}

void TProgramScript::LogIn(const QString &User, const QString &Password)
{
    ThenFinish(
        QStringLiteral("log in as ") + User,
        [] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            return L && L->isVisible();
        },
        [User, Password] {
            auto *L = qobject_cast<TSecLogin *>(QApplication::activeModalWidget());
            L->activateWindow();
            L->edtUserName->setFocus();
            L->edtUserName->selectAll();
            QTest::keyClicks(L->edtUserName, User);
            L->edtPassword->setFocus();
            L->edtPassword->selectAll();
            QTest::keyClicks(L->edtPassword, Password);
            QTest::mouseClick(L->btnOk, Qt::LeftButton);
        });
}

void TProgramScript::WaitReady(int TimeoutMs)
{
    Then(
        QStringLiteral("ready"), [this] { return Main() && Main()->State() == ssReady && !QApplication::activeModalWidget(); },
        [] {}, TimeoutMs);
}

void TProgramScript::LogInAdmin()
{
    LogIn(QStringLiteral("admin"), ScriptAdminPassword());
    WaitReady();
}

void TProgramScript::ClickExit()
{
    Do(QStringLiteral("click Exit"), [this] {
        Answers.clear();
        QTest::mouseClick(Main()->btnExit, Qt::LeftButton);
    });
    ExpectEnd();
}

void TProgramScript::ClickExitWhenNoDialog()
{
    Then(
        QStringLiteral("click Exit"), [] { return !QApplication::activeModalWidget(); },
        [this] {
            Answers.clear();
            QTest::mouseClick(Main()->btnExit, Qt::LeftButton);
        });
    ExpectEnd();
}

void TProgramScript::ChooseDataEntry()
{
    Do(QStringLiteral("choose General Data Entry"), [this] { Main()->findChild<QAction *>(QStringLiteral("mData"))->trigger(); });
    Then(
        QStringLiteral("the table picker shows"),
        [] {
            QWidget *W = QApplication::activeModalWidget();
            return W && W->objectName() == QLatin1String("TableSearch") && W->isVisible();
        },
        [] { QTest::mouseClick(QApplication::activeModalWidget()->findChild<QWidget *>(QStringLiteral("btnOk")), Qt::LeftButton); });
}

void TProgramScript::ExpectEnd(int Ms)
{
    Then(
        QStringLiteral("the program ends by itself"), [] { return true; },
        [Ms] {
            QTimer::singleShot(Ms, [] {
                Report(QStringLiteral("STILL RUNNING"));
                std::_Exit(4);
            });
        });
}

QString ScriptAdminPassword() { return qEnvironmentVariable("HV_ADMIN_PASSWORD"); }

int RunScriptedProgram(int &argc, char **argv, const QHash<QString, TScenario> &Scenarios)
{
    const QString Name = qEnvironmentVariable("HV_PROGRAM_SCENARIO");
    if (!Scenarios.contains(Name)) {
        TProgramScript::Report(QStringLiteral("FAIL no scenario ") + Name);
        return 3;
    }
    // The shipped files are beside the built program, not beside this test.
    SetResourceFolder(qEnvironmentVariable("HV_BIN_DIR"));
    std::unique_ptr<TProgramScript> Script;
    const int Code = RunProgram(argc, argv, [&] {
        Script = std::make_unique<TProgramScript>();
        Scenarios.value(Name)(*Script);
    });
    TProgramScript::Report(QStringLiteral("EXIT %1").arg(Code));
    Script.reset();
    return Code;
}

// ---------------------------------------------------------------- checks

QStringList WindowFaults(QWidget *Window)
{
    QStringList Faults;
    if (!Window)
        return {QStringLiteral("no window")};
    const QString Name = Window->objectName();
    auto *Sub = qobject_cast<QMdiSubWindow *>(Window->parentWidget());
    QWidget *Frame = Sub ? static_cast<QWidget *>(Sub) : Window->window();
    if (!Window->isVisible() || !Frame->isVisible())
        Faults << Name + QStringLiteral(" is not visible");
    const QSize Size = Window->size();
    if (Size.width() < 8 || Size.height() < 8)
        Faults << QStringLiteral("%1 is %2 x %3").arg(Name).arg(Size.width()).arg(Size.height());
    const QSize Min = Window->minimumSize().expandedTo(Window->minimumSizeHint());
    if (Size.width() < Min.width() || Size.height() < Min.height())
        Faults << QStringLiteral("%1 is %2 x %3, smaller than its minimum %4 x %5")
                      .arg(Name)
                      .arg(Size.width())
                      .arg(Size.height())
                      .arg(Min.width())
                      .arg(Min.height());
    // Its controls lie inside it (those inside a scrolled view may not).
    int Shown = 0;
    for (QWidget *C : Window->findChildren<QWidget *>()) {
        if (!C->isVisibleTo(Window) || C->isWindow() || C->size().isEmpty())
            continue;
        bool Scrolled = false;
        for (QWidget *P = C->parentWidget(); P && P != Window; P = P->parentWidget())
            if (auto *A = qobject_cast<QAbstractScrollArea *>(P->parentWidget()); A && A->viewport() == P)
                Scrolled = true;
        if (Scrolled)
            continue;
        ++Shown;
        const QRect R(C->mapTo(Window, QPoint(0, 0)), C->size());
        if (!Inside(Window->rect(), R))
            Faults << QStringLiteral("%1: %2 (%3,%4 %5x%6) reaches out of the window (%7x%8)")
                          .arg(Name, C->objectName().isEmpty() ? QString::fromLatin1(C->metaObject()->className())
                                                                : C->objectName())
                          .arg(R.x())
                          .arg(R.y())
                          .arg(R.width())
                          .arg(R.height())
                          .arg(Size.width())
                          .arg(Size.height());
    }
    if (Shown == 0)
        Faults << Name + QStringLiteral(" shows no control");
    if (Sub) {
        QWidget *Area = Sub->mdiArea() ? Sub->mdiArea()->viewport() : nullptr;
        if (Area && !Inside(Area->rect(), Sub->geometry()))
            Faults << QStringLiteral("%1 lies outside the main window's child area").arg(Name);
        if (!Inside(Sub->rect(), QRect(Window->mapTo(Sub, QPoint(0, 0)), Size)))
            Faults << QStringLiteral("%1 is cut by its child-window frame").arg(Name);
    } else if (QScreen *S = Frame->screen()) {
        if (!Inside(S->availableGeometry(), Frame->frameGeometry()))
            Faults << QStringLiteral("%1 lies outside the screen").arg(Name);
    }
    // The frame shows the program's icon, not the platform's default.
    if (Frame->windowIcon().isNull() || Window->windowIcon().isNull())
        Faults << Name + QStringLiteral(" carries no icon of the program");
    return Faults + ClipFaults(Window);
}

namespace {

QString WidgetName(QWidget *W)
{
    // The edit inside a date, spin or list box goes by the box's name.
    if (QWidget *P = W->parentWidget(); P && (qobject_cast<QAbstractSpinBox *>(P) || qobject_cast<QComboBox *>(P)))
        return WidgetName(P);
    return W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className()) : W->objectName();
}

// Where a text is drawn: the rectangle the widget gives it, the drawing
// flags and the font.
struct TTextPlace {
    QRect Area;
    int Flags = 0;
    QString Text;
    QFont Font;
    QSize Extra;  // room a picture beside the text takes inside Area
};

// The part of W a user sees, in W's own coordinates: its rectangle cut by
// every parent up to Window; a scrolled view shows its whole content (the
// user scrolls to it).
QRect SeenPart(QWidget *W, QWidget *Window)
{
    QRect Seen = W->rect();
    for (QWidget *P = W; P && P != Window; P = P->parentWidget()) {
        QWidget *Up = P->parentWidget();
        if (!Up)
            break;
        if (auto *A = qobject_cast<QAbstractScrollArea *>(Up->parentWidget()); A && A->viewport() == Up)
            break;
        Seen &= QRect(W->mapFrom(Up, QPoint(0, 0)), Up->size());
    }
    return Seen;
}

QString Stripped(QString Text)
{
    // "&&" is one ampersand, "&x" underlines x.
    Text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Text.remove(u'&');
    Text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return Text;
}

// The marks above and below a line (Arabic vowel signs, accents) may reach
// past the font's height: a one-line text whose drawn glyphs cross the
// widget's frame or leave the part that is seen is cut as well.
QString InkCut(QWidget *W, const TTextPlace &T, const QRect &Need, const QRect &Seen)
{
    if (T.Text.contains(u'\n') || Qt::mightBeRichText(T.Text))
        return {};
    const QFontMetrics Fm(T.Font);
    if (Need.height() > Fm.height() + 1) // wrapped over several lines
        return {};
    QPainterPath Glyphs;
    Glyphs.addText(0, 0, T.Font, T.Text);
    const QRectF Ink = Glyphs.boundingRect().translated(0, Need.top() + Fm.ascent());
    if (Ink.isEmpty())
        return {};
    // A push button or an edit draws its frame and the frame's shading on
    // its two outer pixel rows: a sign on them reads as cut. Elsewhere one
    // pixel of overhang is no loss.
    const bool Framed = qobject_cast<QPushButton *>(W) || qobject_cast<QLineEdit *>(W);
    const QRect Clear = Framed ? Seen & W->rect().adjusted(0, 2, 0, -2) : Seen.adjusted(0, -1, 0, 1);
    const int Top = qFloor(Ink.top()), Bottom = qCeil(Ink.bottom()) - 1;
    if (Top >= Clear.top() && Bottom <= Clear.bottom())
        return {};
    return QStringLiteral("%1 \"%2\" is drawn from row %3 to %4, beyond rows %5 to %6 that are clear of its frame and seen")
        .arg(WidgetName(W), QString(T.Text).simplified())
        .arg(Top)
        .arg(Bottom)
        .arg(Clear.top())
        .arg(Clear.bottom());
}

// Where a widget draws its texts and pictures, taken from its own painting
// (not from where the style is thought to put them).
class TDrawnPlaces : public QPaintEngine {
public:
    TDrawnPlaces() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &State) override
    {
        if (State.state() & QPaintEngine::DirtyTransform)
            FTransform = State.transform();
    }
    void drawPixmap(const QRectF &R, const QPixmap &, const QRectF &) override { Pictures << FTransform.mapRect(R); }
    void drawImage(const QRectF &R, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        Pictures << FTransform.mapRect(R);
    }
    void drawTextItem(const QPointF &At, const QTextItem &Item) override
    {
        Texts << FTransform.mapRect(QRectF(At.x(), At.y() - Item.ascent(), Item.width(), Item.ascent() + Item.descent()));
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    QList<QRectF> Texts, Pictures;

private:
    QTransform FTransform;
};

class TDrawnPlacesDevice : public QPaintDevice {
public:
    explicit TDrawnPlacesDevice(QWidget *W) : FWidget(W) {}
    QPaintEngine *paintEngine() const override { return &FEngine; }
    TDrawnPlaces &Places() { return FEngine; }

protected:
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth: return FWidget->width();
        case PdmHeight: return FWidget->height();
        case PdmDpiX: case PdmPhysicalDpiX: return FWidget->logicalDpiX();
        case PdmDpiY: case PdmPhysicalDpiY: return FWidget->logicalDpiY();
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmWidthMM: return FWidget->widthMM();
        case PdmHeightMM: return FWidget->heightMM();
        default: return 0;
        }
    }

private:
    QWidget *FWidget;
    mutable TDrawnPlaces FEngine;
};

// A push button with a picture: its caption is drawn inside the part its
// frame leaves and clear of the picture (in either reading direction).
QString LabelPlaceCut(QPushButton *B)
{
    if (B->icon().isNull() || B->text().isEmpty())
        return {};
    TDrawnPlacesDevice Device(B);
    {
        QPainter P(&Device);
        // The button paints through this painter, in its direction as on
        // the screen.
        P.setLayoutDirection(B->layoutDirection());
        B->render(&P, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    const TDrawnPlaces &D = Device.Places();
    QRectF Text;
    for (const QRectF &R : D.Texts)
        Text |= R;
    if (Text.isEmpty())
        return {};
    // The frame and its shading take the two outer pixel columns; a caption
    // keeps one more clear of them.
    const QRect Inside = B->rect().adjusted(3, 0, -3, 0);
    const QString What = QStringLiteral("%1 \"%2\" is drawn from x %3 to %4").arg(WidgetName(B), Stripped(B->text()))
                             .arg(qFloor(Text.left())).arg(qCeil(Text.right()));
    if (Text.left() < Inside.left() || Text.right() > Inside.right() + 1)
        return QStringLiteral("%1, beyond x %2 to %3 that its frame leaves").arg(What).arg(Inside.left()).arg(Inside.right() + 1);
    for (const QRectF &Picture : D.Pictures)
        if (Picture.width() < B->width() - 4 && Text.left() < Picture.right() - 1 && Picture.left() < Text.right() - 1)
            return QStringLiteral("%1, over its picture at x %2 to %3").arg(What).arg(qFloor(Picture.left())).arg(qCeil(Picture.right()));
    return {};
}

// Checks one text against the rectangle it is drawn in and the part of the
// widget that is seen; Why is empty when it fits.
QString TextCut(QWidget *W, QWidget *Window, const TTextPlace &T)
{
    if (T.Text.trimmed().isEmpty() || T.Area.isEmpty())
        return {};
    const QFontMetrics Fm(T.Font);
    QRect Need;
    if (Qt::mightBeRichText(T.Text) && !(T.Flags & Qt::TextSingleLine)) {
        QTextDocument D;
        D.setDocumentMargin(0);
        D.setDefaultFont(T.Font);
        D.setHtml(T.Text);
        if (T.Flags & Qt::TextWordWrap)
            D.setTextWidth(T.Area.width());
        const QSize S(qCeil(D.idealWidth()), qCeil(D.size().height()));
        Need = QStyle::alignedRect(W->layoutDirection(), Qt::Alignment(T.Flags) & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask),
                                   S, T.Area);
    } else {
        Need = Fm.boundingRect(T.Area, T.Flags, T.Text);
    }
    Need.setWidth(Need.width() + T.Extra.width());
    const QSize Room(T.Area.width(), T.Area.height());
    const QString What = QStringLiteral("%1 \"%2\" needs %3 x %4").arg(WidgetName(W), QString(T.Text).simplified()).arg(Need.width()).arg(qMax(Need.height(), T.Extra.height()));
    // One pixel of the font's overhang is no loss.
    if (Need.width() > Room.width() + 1 || qMax(Need.height(), T.Extra.height()) > Room.height() + 1)
        return QStringLiteral("%1 but has %2 x %3 at its font").arg(What).arg(Room.width()).arg(Room.height());
    const QRect Seen = SeenPart(W, Window);
    const QRect Drawn = Need.intersected(T.Area.adjusted(-1, -1, 1, 1));
    if (!Seen.adjusted(-1, -1, 1, 1).contains(Drawn))
        return QStringLiteral("%1 and is cut to %2 x %3 by what holds it").arg(What).arg(Seen.width()).arg(Seen.height());
    return InkCut(W, T, Need, Seen);
}

// Where W draws its text, for the kinds of widget that show a caption or a
// value; empty Text for others.
TTextPlace TextPlace(QWidget *W)
{
    TTextPlace T;
    T.Font = W->font();
    const Qt::LayoutDirection Dir = W->layoutDirection();
    if (auto *L = qobject_cast<QLabel *>(W)) {
        if (L->text().isEmpty())
            return T;
        const int M = L->margin();
        T.Area = L->contentsRect().adjusted(M, M, -M, -M);
        const bool Rich = L->textFormat() == Qt::RichText || (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(L->text()));
        // A plain label aligns by its text's own direction, not the widget's:
        // "Print_count" stays right-aligned in an Arabic window.
        const Qt::LayoutDirection TextDir = Rich ? Dir : L->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        T.Flags = int(QStyle::visualAlignment(TextDir, L->alignment())) | (L->wordWrap() ? Qt::TextWordWrap : 0);
        T.Text = Rich ? L->text() : (L->buddy() ? Stripped(L->text()) : L->text());
        return T;
    }
    if (auto *G = qobject_cast<QGroupBox *>(W)) {
        if (G->title().trimmed().isEmpty())
            return T;
        QStyleOptionGroupBox O;
        O.initFrom(G);
        O.text = G->title();
        O.textAlignment = G->alignment();
        O.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel |
                        (G->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
        O.features = G->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        O.lineWidth = 1;
        T.Area = G->style()->subControlRect(QStyle::CC_GroupBox, &O, QStyle::SC_GroupBoxLabel, G);
        T.Flags = int(QStyle::visualAlignment(Dir, Qt::AlignLeft)) | Qt::AlignVCenter;
        T.Text = Stripped(G->title());
        return T;
    }
    if (auto *P = qobject_cast<TsPanelMod *>(W)) {
        // The skinned panels draw their caption on one line inside a margin.
        T.Area = P->rect().adjusted(6, 2, -6, -2);
        T.Flags = int(QStyle::visualAlignment(Dir, P->Alignment())) | Qt::TextSingleLine;
        T.Text = P->Caption();
        return T;
    }
    if (auto *L = qobject_cast<Tk11CustomLabel *>(W)) {
        T.Area = L->TextRect();
        T.Flags = int(QStyle::visualAlignment(Dir, L->Alignment() & Qt::AlignHorizontal_Mask)) |
                  (L->WordWrap() ? Qt::TextWordWrap : 0) | Qt::AlignVCenter | Qt::TextExpandTabs;
        T.Text = L->ShowAccelChar() ? Stripped(L->GetLabelText()) : L->GetLabelText();
        return T;
    }
    if (auto *C = qobject_cast<Tk11CheckBox *>(W)) {
        const bool Rtl = Dir == Qt::RightToLeft;
        T.Area = C->TextRect();
        T.Font = Rtl ? C->_Font_a() : C->_Font_e();
        T.Flags = Qt::TextWordWrap | Qt::AlignVCenter | (Rtl ? Qt::AlignRight : Qt::AlignLeft);
        T.Text = Rtl ? C->_Caption_a() : C->_Caption_e();
        return T;
    }
    auto Pairs = [&](QAbstractButton *B, const QPixmap &Glyph, int Glyphs, TButtonLayout Layout) {
        // Face, glyph and caption as the skinned buttons paint them: the
        // caption on one line, the glyph beside it or above it.
        T.Text = B->text();
        T.Area = B->rect().adjusted(2, 0, -2, 0);
        T.Flags = Qt::AlignCenter | Qt::TextSingleLine;
        if (!Glyph.isNull()) {
            const QSize G(Glyph.width() / qMax(1, Glyphs), Glyph.height());
            if (Layout == blGlyphTop || Layout == blGlyphBottom)
                T.Area.adjust(0, 0, 0, -(G.height() + 4));
            else
                T.Extra = QSize(G.width() + 4, G.height());
        }
    };
    if (auto *B = qobject_cast<TsSpeedButtonMod *>(W)) {
        // A button that paints its own face says where its caption goes.
        int Flags = 0;
        if (const QRect Own = B->CaptionRect(&Flags); !Own.isEmpty()) {
            T.Text = B->text();
            T.Area = Own;
            T.Flags = Flags;
            return T;
        }
        Pairs(B, B->Glyph(), B->NumGlyphs(), B->Layout());
        return T;
    }
    if (auto *B = qobject_cast<TsBitBtnMod *>(W)) {
        Pairs(B, B->Glyph(), B->NumGlyphs(), B->Layout());
        return T;
    }
    auto *B = qobject_cast<QAbstractButton *>(W);
    if (!B || B->text().isEmpty())
        return T;
    QStyleOptionButton O;
    O.initFrom(B);
    O.text = B->text();
    O.icon = B->icon();
    O.iconSize = B->iconSize();
    T.Text = Stripped(B->text());
    T.Flags = Qt::AlignCenter | Qt::TextSingleLine;
    const QSize Icon = B->icon().isNull() ? QSize() : QSize(B->iconSize().width() + 4, B->iconSize().height());
    if (qobject_cast<QCheckBox *>(B) || qobject_cast<QRadioButton *>(B)) {
        const bool Check = qobject_cast<QCheckBox *>(B);
        T.Area = B->style()->subElementRect(Check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &O, B);
        T.Flags = int(QStyle::visualAlignment(Dir, Qt::AlignLeft)) | Qt::AlignVCenter | Qt::TextSingleLine;
    } else if (auto *Tool = qobject_cast<QToolButton *>(B)) {
        if (Tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        T.Area = B->rect().adjusted(3, 3, -3, -3);
        if (Tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !B->icon().isNull())
            T.Area.adjust(0, B->iconSize().height() + 2, 0, 0);
        else if (Tool->toolButtonStyle() != Qt::ToolButtonTextOnly && !B->icon().isNull())
            T.Extra = Icon;
        return T;
    } else {
        T.Area = B->style()->subElementRect(QStyle::SE_PushButtonContents, &O, B);
    }
    T.Extra = Icon;
    return T;
}

// An edit's value against the room its frame leaves (spin and date boxes
// draw their value in an edit of their own).
TTextPlace EditPlace(QLineEdit *E)
{
    TTextPlace T;
    if (E->echoMode() != QLineEdit::Normal)
        return T;
    QStyleOptionFrame O;
    O.initFrom(E);
    O.rect = E->rect();
    O.lineWidth = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &O, E) : 0;
    O.midLineWidth = 0;
    O.state |= QStyle::State_Sunken;
    const QMargins M = E->textMargins();
    // Qt keeps two pixels on each side and one above and below the text.
    T.Area = E->style()->subElementRect(QStyle::SE_LineEditContents, &O, E).adjusted(M.left() + 2, M.top(), -M.right() - 2, -M.bottom());
    T.Text = E->displayText();
    T.Font = E->font();
    T.Flags = Qt::AlignVCenter | int(QStyle::visualAlignment(E->layoutDirection(), E->alignment() & Qt::AlignHorizontal_Mask)) | Qt::TextSingleLine;
    return T;
}

// The grid titles: each seen section's title against its width; a title that
// is too wide must be shortened at its end, never lose its start.
QStringList TitleCuts(QHeaderView *H, QWidget *Window)
{
    QStringList Cuts;
    if (H->orientation() != Qt::Horizontal || !H->model())
        return Cuts;
    const QFontMetrics Fm(H->font());
    // The skinned grids shorten a long title at its end themselves.
    const bool EndElided = (H->parentWidget() && H->parentWidget()->inherits("TsDBGridMod")) ||
                           H->textElideMode() == Qt::ElideRight;
    const int Margin = H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
    for (int V = 0; V < H->count(); ++V) {
        const int L = H->logicalIndex(V);
        if (H->isSectionHidden(L) || H->sectionSize(L) == 0)
            continue;
        const QString Title = H->model()->headerData(L, Qt::Horizontal, Qt::DisplayRole).toString();
        if (Title.trimmed().isEmpty())
            continue;
        const QString Where = QStringLiteral("%1 title \"%2\"").arg(WidgetName(H->parentWidget() ? H->parentWidget() : H), Title);
        if (Fm.height() > H->height() + 1)
            Cuts << QStringLiteral("%1 needs %2 pixels of height but has %3").arg(Where).arg(Fm.height()).arg(H->height());
        if (!EndElided && Fm.horizontalAdvance(Title) + 2 * Margin > H->sectionSize(L) + 1)
            Cuts << QStringLiteral("%1 needs %2 pixels but has %3 and is not shortened at its end")
                        .arg(Where)
                        .arg(Fm.horizontalAdvance(Title) + 2 * Margin)
                        .arg(H->sectionSize(L));
        if (EndElided && H->sectionSize(L) < Fm.horizontalAdvance(Title.left(1) + QStringLiteral("...")) + 6)
            Cuts << QStringLiteral("%1 has %2 pixels: not even its first letter shows").arg(Where).arg(H->sectionSize(L));
    }
    Q_UNUSED(Window);
    return Cuts;
}

// Items of a tree (groups and users, ...) whose text the view shortens or
// whose place lies outside the part of the view Window lets be seen.
QStringList TreeCuts(QTreeView *T, QWidget *Window)
{
    QStringList Cuts;
    QAbstractItemModel *M = T->model();
    if (!M)
        return Cuts;
    const QRect Seen = SeenPart(T->viewport(), Window);
    const int Margin = T->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, T) + 1;
    const std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &Parent) {
        for (int R = 0; R < M->rowCount(Parent); ++R) {
            const QModelIndex I = M->index(R, 0, Parent);
            const QRect Place = T->visualRect(I);
            const QString Text = I.data(Qt::DisplayRole).toString();
            if (!Place.isEmpty() && !Text.trimmed().isEmpty()) {
                QFont F = T->font();
                if (const QVariant V = I.data(Qt::FontRole); V.canConvert<QFont>())
                    F = V.value<QFont>();
                const QIcon Icon = I.data(Qt::DecorationRole).value<QIcon>();
                const int Need = QFontMetrics(F).horizontalAdvance(Text) + 2 * Margin +
                                 (Icon.isNull() ? 0 : T->iconSize().width() + 2 * Margin);
                const QString Where = QStringLiteral("%1 item \"%2\"").arg(WidgetName(T), Text);
                if (Place.width() < Need)
                    Cuts << QStringLiteral("%1 needs %2 pixels but has %3").arg(Where).arg(Need).arg(Place.width());
                else {
                    // The text starts at the item's reading side.
                    const int From = T->isRightToLeft() ? Place.right() + 1 - Need : Place.left();
                    if (From < Seen.left() || From + Need > Seen.right() + 1)
                        Cuts << QStringLiteral("%1 lies at %2 to %3, outside the seen part %4 to %5 of the view")
                                    .arg(Where)
                                    .arg(From)
                                    .arg(From + Need)
                                    .arg(Seen.left())
                                    .arg(Seen.right() + 1);
                }
            }
            if (T->isExpanded(I))
                Walk(I);
        }
    };
    Walk(T->rootIndex());
    return Cuts;
}

// Items of a list (the field lists) whose text, with the check box and
// picture drawn before it, is wider than the item's place or reaches out of
// the part of the list that is seen: the list shows every item whole.
QStringList ListCuts(QListView *L, QWidget *Window)
{
    QStringList Cuts;
    QAbstractItemModel *M = L->model();
    if (!M || L->viewMode() != QListView::ListMode)
        return Cuts;
    const QRect Seen = SeenPart(L->viewport(), Window);
    const int Icon = L->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, L);
    for (int R = 0; R < M->rowCount(L->rootIndex()); ++R) {
        if (L->isRowHidden(R))
            continue;
        const QModelIndex I = M->index(R, L->modelColumn(), L->rootIndex());
        const QString Text = I.data(Qt::DisplayRole).toString();
        const QRect Place = L->visualRect(I);
        if (Text.trimmed().isEmpty() || Place.isEmpty())
            continue;
        QStyleOptionViewItem O;
        O.initFrom(L);
        O.widget = L;
        O.rect = Place;
        O.font = L->font();
        O.decorationSize = L->iconSize().isValid() ? L->iconSize() : QSize(Icon, Icon);
        O.showDecorationSelected = true;
        const int Need = L->itemDelegateForIndex(I)->sizeHint(O, I).width();
        const QString Where = QStringLiteral("%1 item \"%2\"").arg(WidgetName(L), Text);
        if (Place.width() < Need) {
            Cuts << QStringLiteral("%1 needs %2 pixels but has %3").arg(Where).arg(Need).arg(Place.width());
            continue;
        }
        const int From = L->isRightToLeft() ? Place.right() + 1 - Need : Place.left();
        if (From < Seen.left() || From + Need > Seen.right() + 1)
            Cuts << QStringLiteral("%1 lies at %2 to %3, outside the seen part %4 to %5 of the list")
                        .arg(Where)
                        .arg(From)
                        .arg(From + Need)
                        .arg(Seen.left())
                        .arg(Seen.right() + 1);
    }
    return Cuts;
}

// Widgets that are drawn as one piece with what lies on them, or that only
// hold others: they may lie under their siblings.
bool Underlay(QWidget *W)
{
    const QByteArray Class = W->metaObject()->className();
    if (Class == "QWidget" || Class == "QFrame")
        return true;
    return W->inherits("QRubberBand") || W->inherits("QSizeGrip") || W->inherits("QFocusFrame") || W->inherits("QMdiSubWindow");
}

} // namespace

QStringList ClipFaults(QWidget *Window)
{
    QStringList Faults;
    if (!Window)
        return Faults;
    const QString Name = Window->objectName();
    const QList<QWidget *> All = QList<QWidget *>{Window} + Window->findChildren<QWidget *>();
    for (QWidget *W : All) {
        if (!W->isVisibleTo(Window) || (W != Window && W->isWindow()))
            continue;
        if (W->size().isEmpty()) {
            // A caption squeezed to nothing is lost whole.
            const TTextPlace T = (qobject_cast<QLabel *>(W) || qobject_cast<Tk11CustomLabel *>(W)) ? TextPlace(W) : TTextPlace();
            if (!T.Text.trimmed().isEmpty())
                Faults << Name + QStringLiteral(": %1 \"%2\" has no room at all").arg(WidgetName(W), T.Text);
            continue;
        }
        if (W != Window) {
            QString Why;
            if (auto *H = qobject_cast<QHeaderView *>(W)) {
                for (const QString &C : TitleCuts(H, Window))
                    Faults << Name + QStringLiteral(": ") + C;
                continue;
            }
            if (auto *T = qobject_cast<QTreeView *>(W))
                for (const QString &C : TreeCuts(T, Window))
                    Faults << Name + QStringLiteral(": ") + C;
            if (auto *L = qobject_cast<QListView *>(W))
                for (const QString &C : ListCuts(L, Window))
                    Faults << Name + QStringLiteral(": ") + C;
            if (auto *E = qobject_cast<QLineEdit *>(W))
                Why = TextCut(W, Window, EditPlace(E));
            else
                Why = TextCut(W, Window, TextPlace(W));
            if (auto *B = qobject_cast<QPushButton *>(W); B && Why.isEmpty())
                Why = LabelPlaceCut(B);
            if (!Why.isEmpty())
                Faults << Name + QStringLiteral(": ") + Why;
        }
        // Siblings lying on each other; the inner parts of Qt's compound
        // widgets (scrolled views, spin boxes, lists) arrange themselves.
        if (qobject_cast<QAbstractScrollArea *>(W) || qobject_cast<QAbstractSpinBox *>(W) || qobject_cast<QComboBox *>(W) ||
            (W->parentWidget() && qobject_cast<QAbstractScrollArea *>(W->parentWidget())))
            continue;
        QList<QWidget *> Kids;
        for (QObject *O : W->children())
            if (auto *K = qobject_cast<QWidget *>(O); K && !K->isWindow() && K->isVisibleTo(Window) && !K->size().isEmpty() && !Underlay(K))
                Kids << K;
        // A panel's own caption is drawn under what the panel holds: only
        // its text must stay clear of them.
        auto Taken = [](QWidget *K) {
            if (auto *P = qobject_cast<Tk11CustomPanel *>(K->parentWidget()); P && P->CaptionLabel() == K) {
                const TTextPlace T = TextPlace(K);
                if (T.Text.trimmed().isEmpty())
                    return QRect();
                return QFontMetrics(T.Font).boundingRect(T.Area, T.Flags, T.Text).translated(K->pos());
            }
            return K->geometry();
        };
        // Two labels' texts on one line less than a blank and a half apart
        // read as one text.
        auto Drawn = [](QWidget *K) {
            if (!qobject_cast<QLabel *>(K) && !qobject_cast<Tk11CustomLabel *>(K))
                return QRect();
            const TTextPlace T = TextPlace(K);
            if (T.Text.trimmed().isEmpty() || Qt::mightBeRichText(T.Text))
                return QRect();
            return QFontMetrics(T.Font).boundingRect(T.Area, T.Flags, T.Text).intersected(T.Area).translated(K->pos());
        };
        for (int I = 0; I < Kids.size(); ++I)
            for (int J = I + 1; J < Kids.size(); ++J) {
                const QRect A = Drawn(Kids[I]), B = Drawn(Kids[J]);
                if (A.isEmpty() || B.isEmpty() || A.bottom() < B.top() || B.bottom() < A.top())
                    continue;
                const int Gap = std::max(A.left(), B.left()) - std::min(A.right(), B.right()) - 1;
                const int Blank = QFontMetrics(Kids[I]->font()).horizontalAdvance(QLatin1Char(' '));
                if (Gap >= 0 && 2 * Gap < 3 * Blank)
                    Faults << QStringLiteral("%1: the texts of %2 and %3 touch on one line (%4 pixels apart, a blank is %7 wide): \"%5\" \"%6\"")
                                  .arg(Name, WidgetName(Kids[I]), WidgetName(Kids[J]))
                                  .arg(Gap)
                                  .arg(TextPlace(Kids[I]).Text, TextPlace(Kids[J]).Text).arg(Blank);
            }
        for (int I = 0; I < Kids.size(); ++I)
            for (int J = I + 1; J < Kids.size(); ++J) {
                const QRect Both = Taken(Kids[I]) & Taken(Kids[J]);
                if (Both.width() > 1 && Both.height() > 1)
                    Faults << QStringLiteral("%1: %2 (%3,%4 %5x%6) and %7 (%8,%9 %10x%11) lie on each other")
                                  .arg(Name, WidgetName(Kids[I]))
                                  .arg(Kids[I]->x()).arg(Kids[I]->y()).arg(Kids[I]->width()).arg(Kids[I]->height())
                                  .arg(WidgetName(Kids[J]))
                                  .arg(Kids[J]->x()).arg(Kids[J]->y()).arg(Kids[J]->width()).arg(Kids[J]->height());
            }
    }
    return Faults;
}

QStringList SaveShot(QWidget *Window, const QString &Name)
{
    const QString Dir = qEnvironmentVariable("HV_TEST_OUTPUT") + QStringLiteral("/program");
    QDir().mkpath(QFileInfo(Dir + u'/' + Name).path());
    const bool Child = qobject_cast<QMdiSubWindow *>(Window->parentWidget()) != nullptr;
    const QImage Own = Window->grab().toImage();
    const QImage Img = Child ? Window->window()->grab().toImage() : Own;
    const QString File = Dir + u'/' + Name + QStringLiteral(".png");
    Img.save(File);
    TProgramScript::Report(QStringLiteral("SHOT ") + File);
    // A window that draws nothing comes out in one colour.
    if (Own.isNull() || Own.size().isEmpty())
        return {Window->objectName() + QStringLiteral(" draws nothing")};
    const QRgb First = Own.pixel(0, 0);
    for (int Y = 0; Y < Own.height(); Y += 3)
        for (int X = 0; X < Own.width(); X += 3)
            if (Own.pixel(X, Y) != First)
                return {};
    return {Window->objectName() + QStringLiteral(" is drawn in one colour")};
}

// ---------------------------------------------------------------- parent side

QStringList TProgramResult::Starting(const QString &Prefix) const
{
    QStringList R;
    for (const QString &L : Lines)
        if (L.startsWith(Prefix))
            R << L.mid(Prefix.size());
    return R;
}

QString TProgramResult::Describe() const
{
    // The test library cuts long messages, so the failures and the last steps
    // come first and the whole output last.
    return QStringLiteral("finished=%1 exit=%2\n%3\n-- last steps --\n%4\n-- stderr --\n%5\n-- all --\n%6")
        .arg(Finished)
        .arg(ExitCode)
        .arg(Fails().join(u'\n'), Lines.mid(qMax(0, Lines.size() - 6)).join(u'\n'), Errors.right(1500),
             Lines.join(u'\n'));
}

TProgramLauncher::TProgramLauncher(const THalveroServerProcess &Server) : FAdminPassword(Server.AdminPassword())
{
    SetIni(QStringLiteral("Connection"), QStringLiteral("Type"), QStringLiteral("0"));
    SetIni(QStringLiteral("Connection"), QStringLiteral("TCP"), QString::number(Server.TcpPort()));
    // A laptop's screen rather than the offscreen platform's 800 x 600.
    QFile Config(FHome.filePath(QStringLiteral("screen.json")));
    if (Config.open(QIODevice::WriteOnly))
        Config.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
}

void TProgramLauncher::SetIni(const QString &Section, const QString &Key, const QString &Value)
{
    WriteIni(FHome.filePath(QStringLiteral("halvero.ini")), Section, Key, Value);
}

QString TProgramLauncher::Ini(const QString &Section, const QString &Key) const
{
    return ReadIni(FHome.filePath(QStringLiteral("halvero.ini")), Section, Key);
}

QProcess *TProgramLauncher::Start(const QString &Scenario)
{
    auto *P = new QProcess();
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HV_PROGRAM_SCENARIO"), Scenario);
    Env.insert(QStringLiteral("HALVERO_HOME"), FHome.path());
    Env.insert(QStringLiteral("HV_ADMIN_PASSWORD"), FAdminPassword);
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + FHome.filePath(QStringLiteral("screen.json")));
    for (auto It = Environment.cbegin(); It != Environment.cend(); ++It)
        if (It.value().isEmpty())
            Env.remove(It.key());
        else
            Env.insert(It.key(), It.value());
    P->setProcessEnvironment(Env);
    P->start(QCoreApplication::applicationFilePath(), {});
    return P;
}

TProgramResult TProgramLauncher::Collect(QProcess &P, int TimeoutMs)
{
    TProgramResult R;
    R.Finished = P.waitForFinished(TimeoutMs);
    if (!R.Finished) {
        P.kill();
        P.waitForFinished(5000);
    }
    R.ExitCode = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Lines = QString::fromUtf8(P.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    R.Errors = QString::fromUtf8(P.readAllStandardError());
    return R;
}

TProgramResult TProgramLauncher::Run(const QString &Scenario, int TimeoutMs)
{
    std::unique_ptr<QProcess> P(Start(Scenario));
    return Collect(*P, TimeoutMs);
}
