// The program as a user drives it: each test starts this executable again as
// the real program (see tests/Support/Program/ProgramScript.h) against a real
// halvero-server, and reads back what the run showed, asked and how it ended.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Login.h"
#include "Client/Source/Core/SetupConnection.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Client/Source/Core/RecordLog.h"
#include "Client/Source/Core/UserLog.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Keyboard.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Platform/Base/ProgramPaths.h"
#include "Support/Program/MenuWalk.h"
#include "Support/Program/ProgramScript.h"
#include "Support/ServerFixture.h"
#include "Support/VirtualDisplay.h"

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QComboBox>
#include <QTextLayout>
#include <QTableView>
#include <QWindow>
#include <QTcpServer>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

const QString EndQuestion = QStringLiteral("Attempt to end the program. Are you sure?");
const QString LanguageQuestion = QStringLiteral("The program wil be closed to take effect. Are you sure?");
const QString WrongLogin = QStringLiteral("Incorrect user name or password.");

void ReportState(TProgramScript &S, const QString &Label)
{
    S.Then(
        Label, [] { return !QApplication::activeModalWidget(); },
        [&S, Label] {
            S.Settle(300);
            TClientMainForm *F = S.Main();
            int Enabled = 0;
            for (QAction *A : F->findChildren<QAction *>())
                Enabled += A->isEnabled() && !A->isSeparator() && A->isVisible();
            TProgramScript::Report(QStringLiteral("STATE ready=%1 enabled=%2 rtl=%3 visible=%4")
                                       .arg(F->State() == ssReady)
                                       .arg(Enabled)
                                       .arg(QApplication::layoutDirection() == Qt::RightToLeft)
                                       .arg(F->isVisible()));
        });
}

void Answer(TProgramScript &S, QList<bool> Answers, const QString &What, std::function<void(TClientMainForm *)> Act)
{
    S.Do(What, [&S, Answers, Act] {
        S.Answers = Answers;
        Act(S.Main());
    });
}

// Logs in, then Act with Answers queued for its boxes; the program must
// then end by itself.
void Ends(TProgramScript &S, QList<bool> Answers, const QString &What, std::function<void(TClientMainForm *)> Act)
{
    S.LogInAdmin();
    Answer(S, Answers, What, Act);
    S.ExpectEnd();
}

// Logs in, then Act answered No; the state is reported before and after.
void StaysAfterNo(TProgramScript &S, const QString &What, std::function<void(TClientMainForm *)> Act)
{
    S.LogInAdmin();
    ReportState(S, QStringLiteral("before"));
    Answer(S, {false}, What, Act);
    ReportState(S, QStringLiteral("after No"));
}

// Presses Cancel in the start-up's dialog T when it shows; the program must
// then end by itself.
template <class T> void CancelIn(TProgramScript &S)
{
    S.Then(
        QStringLiteral("press Cancel in ") + QLatin1String(T::staticMetaObject.className()),
        [] { return qobject_cast<T *>(QApplication::activeModalWidget()) != nullptr; },
        [] { QTest::mouseClick(qobject_cast<T *>(QApplication::activeModalWidget())->btnCancel, Qt::LeftButton); });
    S.ExpectEnd();
}

// The modal window of that object name when it is up.
QWidget *ModalNamed(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->isVisible() && W->objectName() == QLatin1String(Name) ? W : nullptr;
}

void ClickNamed(QWidget *In, const char *Name)
{
    auto *B = In ? In->findChild<QAbstractButton *>(QLatin1String(Name)) : nullptr;
    if (!B)
        TProgramScript::Abort(QStringLiteral("no button ") + QLatin1String(Name));
    QTest::mouseClick(B, Qt::LeftButton);
}

// One of Qt's own dialogs as the desktop shows it: its texts whole (the
// buttons' captions clear of their frames and pictures), its file types'
// patterns read in their order, "ICONS <dialog> <buttons with a picture>".
void CheckQtDialog(QWidget *D, const QString &Name)
{
    const QString Language = QApplication::isRightToLeft() ? QStringLiteral("ar") : QStringLiteral("en");
    QStringList Faults = ClipFaults(D);
    Faults << SaveShot(D, QStringLiteral("desktop/%1/%2").arg(Language, Name));
    int Pictured = 0;
    for (QPushButton *B : D->findChildren<QPushButton *>())
        if (B->isVisible() && !B->icon().isNull() && !B->text().isEmpty())
            ++Pictured;
    TProgramScript::Report(QStringLiteral("ICONS %1 %2").arg(Name).arg(Pictured));
    if (auto *Types = D->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int I = 0; I < Types->count(); ++I) {
            // Where the caret stands after the first pattern's "*" and
            // after its suffix's first letter, as the box lays its text out:
            // the "*." is left of the suffix when the patterns read in order.
            const QString Text = Types->itemText(I);
            const int Star = Text.indexOf(QStringLiteral("*."));
            if (Star < 0)
                continue;
            QTextLayout Layout(Text, Types->font());
            QTextOption Option;
            Option.setTextDirection(Types->layoutDirection());
            Layout.setTextOption(Option);
            Layout.beginLayout();
            QTextLine Line = Layout.createLine();
            Layout.endLayout();
            if (Line.cursorToX(Star + 1) >= Line.cursorToX(Star + 3))
                Faults << QStringLiteral("the file type \"%1\" shows its patterns out of order").arg(Text);
        }
        TProgramScript::Report(QStringLiteral("TYPES %1 %2").arg(Name).arg(Types->count()));
    }
    for (const QString &F : Faults)
        TProgramScript::Fail(Name + QStringLiteral(": ") + F);
}

const QHash<QString, TScenario> Scenarios = {
    // Qt's file dialogs (a table's source, a record's picture) and print
    // dialog (the user log's preview), opened as a user opens them, checked
    // and cancelled.
    {QStringLiteral("qtDialogs"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("choose Tables"), [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mNewTable"))->trigger(); });
         S.Then(
             QStringLiteral("the tables window shows"), [] { return ModalNamed("MigrateDb") != nullptr; },
             [] { ClickNamed(ModalNamed("MigrateDb"), "btnOpenDB"); });
         S.Then(
             QStringLiteral("the file dialog shows"), [] { return ModalNamed("SourceFileDialog") != nullptr; },
             [&S] {
                 S.Settle(300);
                 CheckQtDialog(ModalNamed("SourceFileDialog"), QStringLiteral("SourceFileDialog"));
                 ModalNamed("SourceFileDialog")->close();
             });
         S.Then(
             QStringLiteral("back in the tables window"), [] { return ModalNamed("MigrateDb") != nullptr; },
             [] { ModalNamed("MigrateDb")->close(); });
         S.Then(
             QStringLiteral("the tables window closes"), [] { return !QApplication::activeModalWidget(); },
             [&S] { S.Main()->findChild<QAction *>(QStringLiteral("mUserReport"))->trigger(); });
         S.Then(
             QStringLiteral("the user log shows"), [] { return ModalNamed("UserLog") != nullptr; },
             [] {
                 ClickNamed(ModalNamed("UserLog"), "btnSearch");
                 ClickNamed(ModalNamed("UserLog"), "btnPrint");
             });
         S.Then(
             QStringLiteral("the preview shows"), [] { return ModalNamed("frxPreviewForm") != nullptr; },
             [] { ClickNamed(ModalNamed("frxPreviewForm"), "btnPrint"); });
         S.Then(
             QStringLiteral("the print dialog shows"), [] { return ModalNamed("PrintDialog") != nullptr; },
             [&S] {
                 S.Settle(300);
                 CheckQtDialog(ModalNamed("PrintDialog"), QStringLiteral("PrintDialog"));
                 ModalNamed("PrintDialog")->close();
             });
         S.Then(
             QStringLiteral("back in the preview"), [] { return ModalNamed("frxPreviewForm") != nullptr; },
             [] { ModalNamed("frxPreviewForm")->close(); });
         S.Then(
             QStringLiteral("back in the user log"), [] { return ModalNamed("UserLog") != nullptr; },
             [] { ModalNamed("UserLog")->close(); });
         S.Then(
             QStringLiteral("the user log closes"), [] { return !QApplication::activeModalWidget(); }, [] { EnsureUserTable(); });
         // The picture file dialog of a record's picture.
         S.ChooseDataEntry();
         S.Then(
             QStringLiteral("the data entry shows"),
             [&S] {
                 for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
                     if (W->widget() && W->widget()->objectName() == QLatin1String("GeneralTableForm") && W->isVisible())
                         return !QApplication::activeModalWidget();
                 return false;
             },
             [&S] { ClickNamed(S.Main()->MdiArea->currentSubWindow()->widget(), "PImage_btn2"); });
         S.Then(
             QStringLiteral("the picture file dialog shows"), [] { return ModalNamed("PictureFileDialog") != nullptr; },
             [&S] {
                 S.Settle(300);
                 CheckQtDialog(ModalNamed("PictureFileDialog"), QStringLiteral("PictureFileDialog"));
                 ModalNamed("PictureFileDialog")->close();
             });
         S.Then(
             QStringLiteral("the picture file dialog closes"), [] { return !QApplication::activeModalWidget(); },
             [&S] {
                 S.Answers = {true};
                 S.Main()->mEndProgram->trigger();
             });
         S.ExpectEnd(10000);
     }},
    {QStringLiteral("walk"),
     [](TProgramScript &S) {
         AddLoginCheck(S);
         S.LogInAdmin();
         S.Do(QStringLiteral("language"), [] {
             TProgramScript::Report(QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("LANGUAGE ar")
                                                                                       : QStringLiteral("LANGUAGE en"));
             // The family the program draws with, and every family it could.
             TProgramScript::Report(QStringLiteral("DRAWS ") + QFontInfo(QApplication::font()).family() + u'|' +
                                    QFontInfo(QFont(QStringLiteral("Arial"))).family() + u'|' +
                                    QFontInfo(QFont(QStringLiteral("Tahoma"))).family());
             TProgramScript::Report(QStringLiteral("FAMILIES ") + QFontDatabase::families().join(u'|'));
         });
         AddMenuWalk(S);
         ReportState(S, QStringLiteral("after the walk"));
         S.ClickExit();
     }},
    {QStringLiteral("endProgramYes"),
     [](TProgramScript &S) { Ends(S, {true}, QStringLiteral("End program"), [](TClientMainForm *F) { F->mEndProgram->trigger(); }); }},
    {QStringLiteral("altXNo"),
     [](TProgramScript &S) {
         StaysAfterNo(S, QStringLiteral("Alt+X"), [](TClientMainForm *F) {
             // The user is working in the main window.
             F->activateWindow();
             QTRY_VERIFY(F->isActiveWindow());
             QTest::keyClick(F, Qt::Key_X, Qt::AltModifier);
         });
         S.ClickExit();
     }},
    {QStringLiteral("closeNoThenYes"),
     [](TProgramScript &S) {
         StaysAfterNo(S, QStringLiteral("close the window"), [](TClientMainForm *F) { F->close(); });
         Answer(S, {true}, QStringLiteral("close the window again"), [](TClientMainForm *F) { F->close(); });
         S.ExpectEnd();
     }},
    {QStringLiteral("titleExit"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.ClickExit();
     }},
    {QStringLiteral("sideQuit"),
     [](TProgramScript &S) {
         Ends(S, {}, QStringLiteral("side menu Quit"),
              [](TClientMainForm *F) { QTest::mouseClick(F->sSpeedButton1, Qt::LeftButton); });
     }},
    {QStringLiteral("languageYes"),
     [](TProgramScript &S) {
         Ends(S, {true}, QStringLiteral("language button"),
              [](TClientMainForm *F) { QTest::mouseClick(F->sBitBtnMod1, Qt::LeftButton); });
     }},
    {QStringLiteral("languageNo"),
     [](TProgramScript &S) {
         StaysAfterNo(S, QStringLiteral("language button"),
                      [](TClientMainForm *F) { QTest::mouseClick(F->sBitBtnMod1, Qt::LeftButton); });
         S.ClickExit();
     }},
    {QStringLiteral("wrongPasswords"),
     [](TProgramScript &S) {
         for (int I = 0; I < 3; ++I)
             S.LogIn(QStringLiteral("admin"), QStringLiteral("wrong%1").arg(I));
         S.ExpectEnd();
     }},
    {QStringLiteral("cancelLogin"), [](TProgramScript &S) { CancelIn<TSecLogin>(S); }},
    // The main window on a fresh data folder, then maximised by the user;
    // a child window's icon.
    {QStringLiteral("mainWindowFits"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("measure"), [&S] {
             TClientMainForm *F = S.Main();
             const QRect Area = F->screen()->availableGeometry();
             auto Text = [](const QRect &R) { return QStringLiteral("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()); };
             TProgramScript::Report(QStringLiteral("AREA ") + Text(Area));
             TProgramScript::Report(QStringLiteral("OPENS ") + Text(F->frameGeometry()));
             TProgramScript::Report(QStringLiteral("MAXBUTTON %1").arg(bool(F->windowHandle()->flags() & Qt::WindowMaximizeButtonHint)));
             TProgramScript::Report(QStringLiteral("HINTPAUSE %1").arg(F->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay)));
             F->showNormal();
             F->resize(700, 500);
         });
         S.Do(QStringLiteral("maximise"), [&S] {
             S.Settle(100);
             S.Main()->showMaximized();
         });
         S.Do(QStringLiteral("maximised"), [&S] {
             S.Settle(200);
             const QRect R = S.Main()->frameGeometry();
             TProgramScript::Report(QStringLiteral("MAXIMISED %1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()));
             TProgramScript::Report(QStringLiteral("ICON %1").arg(!S.Main()->windowIcon().isNull()));
         });
         S.ClickExit();
     }},
    // The texts a user reads in the Arabic interface: the program's own and
    // Qt's (standard buttons).
    {QStringLiteral("arabicTexts"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("read the texts"), [&S] {
             auto Say = [](const char *What, const QString &Text) {
                 TProgramScript::Report(QStringLiteral("TEXT %1=%2").arg(QLatin1String(What), Text));
             };
             if (auto *Skin = S.Main()->findChild<QLabel *>(QStringLiteral("lblSkin")))
                 Say("skin", Skin->text());
             QDialogButtonBox Box(QDialogButtonBox::Cancel);
             Say("cancel", Box.button(QDialogButtonBox::Cancel)->text());
             TPermissionBoxes Rights(nullptr, false);
             Say("admin", Rights.gbAdmin->title());
             TUserLog Log(nullptr, 1);
             Say("autono", Log.lblAutoNo->GetLabelText());
             TUserLogHistory History(nullptr, 7, 1, QStringLiteral("Staff"));
             Say("recordautono", History.lblAutoNo->GetLabelText());
         });
         S.ClickExit();
     }},
    // A form with texts that fit and texts that do not, checked as the walk
    // checks windows; the names of what is found are reported.
    {QStringLiteral("clipCheck"),
     [](TProgramScript &S) {
         S.Do(QStringLiteral("check a form"), [] {
             auto *F = new QWidget;
             F->setObjectName(QStringLiteral("ClipForm"));
             F->resize(600, 480);
             auto Put = [F](QWidget *W, const char *Name, int X, int Y, int Width, int Height) {
                 W->setParent(F);
                 W->setObjectName(QLatin1String(Name));
                 W->setGeometry(X, Y, Width, Height);
             };
             Put(new QLabel(QStringLiteral("Print_Card_Before_Expire")), "LongLabel", 5, 5, 60, 20);
             Put(new QLabel(QStringLiteral("Name")), "ShortLabel", 5, 30, 60, 20);
             auto *Date = new QLineEdit(QStringLiteral("17/12/2026"));
             Put(Date, "NarrowDate", 100, 5, 50, 24);
             Put(new QLineEdit(QStringLiteral("17/12/2026")), "WideDate", 100, 35, 140, 24);
             auto *Spin = new QDateEdit(QDate(2026, 12, 17));
             Spin->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
             Put(Spin, "NarrowDateBox", 100, 65, 60, 24);
             Put(new QCheckBox(QStringLiteral("Print_Card_Before_Expire")), "LongCheck", 300, 5, 80, 22);
             Put(new QCheckBox(QStringLiteral("Active")), "ShortCheck", 300, 35, 120, 22);
             Put(new QLabel(QStringLiteral("Hijri date")), "OverLabel", 300, 60, 100, 20);
             Put(new QLabel(QStringLiteral("Age")), "UnderLabel", 380, 65, 100, 20);
             auto *Holder = new QFrame;
             Put(Holder, "Holder", 5, 100, 80, 30);
             auto *Held = new QLabel(QStringLiteral("Employee"), Holder);
             Held->setObjectName(QStringLiteral("HeldLabel"));
             Held->setGeometry(40, 5, 100, 20);
             // A vowel sign below the line drawn on the button's frame.
             Put(new QPushButton(QStringLiteral("ألغِ")), "SignButton", 5, 140, 90, 22);
             Put(new QPushButton(QStringLiteral("ألغِ")), "TallSignButton", 5, 170, 90, 30);
             // A picture and a caption on a right-to-left button: Qt's style
             // alone draws the caption on the frame, the program's beside
             // the picture.
             for (const char *Name : {"FusionIconButton", "ProgramIconButton"}) {
                 auto *B = new QPushButton(QStringLiteral("ألغِ"));
                 B->setLayoutDirection(Qt::RightToLeft);
                 if (Name[0] == 'F') {
                     QStyle *Raw = QStyleFactory::create(QStringLiteral("fusion"));
                     Raw->setParent(F);
                     B->setStyle(Raw);
                 }
                 B->setIcon(B->style()->standardIcon(QStyle::SP_DialogCancelButton));
                 Put(B, Name, 500, Name[0] == 'F' ? 5 : 100, 90, 30);
             }
             for (const char *Name : {"CutTitles", "EndTitles"}) {
                 auto *Model = new QStandardItemModel(1, 2, F);
                 Model->setHorizontalHeaderLabels({QStringLiteral("AutoNumber"), QStringLiteral("No")});
                 auto *Grid = new QTableView;
                 Grid->setModel(Model);
                 Put(Grid, Name, 200, Name[0] == 'C' ? 150 : 270, 300, 100);
                 Grid->horizontalHeader()->setTextElideMode(Name[0] == 'C' ? Qt::ElideNone : Qt::ElideRight);
                 Grid->setColumnWidth(0, 40);
             }
             // A field list too narrow for a field's name with its check box.
             for (const char *Name : {"LongList", "WideList"}) {
                 auto *List = new QListWidget;
                 auto *Item = new QListWidgetItem(QStringLiteral("Print_Card_Before_Expire"), List);
                 Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
                 Item->setCheckState(Qt::Unchecked);
                 Put(List, Name, 5, Name[0] == 'L' ? 210 : 390, Name[0] == 'L' ? 150 : 280, 80);
             }
             F->show();
             QTest::qWait(50);
             for (const QString &Fault : ClipFaults(F))
                 TProgramScript::Report(QStringLiteral("CLIP ") + Fault);
             delete F;
         });
         CancelIn<TSecLogin>(S);
     }},
    {QStringLiteral("cancelConnection"), [](TProgramScript &S) { CancelIn<TSetupConnection>(S); }},
    // Logs in, puts a file into Temp and stays open until the parent makes
    // the file "release" in the data folder.
    {QStringLiteral("holdOpen"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("keep a file in Temp"), [] {
             QDir().mkpath(TempPath());
             QFile F(TempPath() + QStringLiteral("kept.tmp"));
             F.open(QIODevice::WriteOnly);
             TProgramScript::Report(QStringLiteral("HOLDING"));
         });
         S.Then(
             QStringLiteral("released"), [] { return QFile::exists(AppPath() + QStringLiteral("release")); }, [] {},
             60000);
         S.ClickExit();
     }},
    // The DPI box shows the screen's scale; in the data-entry window an
    // amount field types with the English layout and another field gives the
    // interface's layout back.
    {QStringLiteral("amountsAndDpi"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("DPI box"), [&S] {
             TClientMainForm *F = S.Main();
             const QScreen *Sc = F->windowHandle()->screen();
             TProgramScript::Report(QStringLiteral("DPI %1 %2")
                                        .arg(F->seDPI->value())
                                        .arg(qRound(Sc->logicalDotsPerInchX() * Sc->devicePixelRatio())));
             // Clicked, the custom DPI box takes the focus: the focus
             // rectangle's dots keep clear of its caption's letters.
             F->activateWindow();
             if (!QTest::qWaitForWindowActive(F))
                 TProgramScript::Fail(QStringLiteral("the main window is not active"));
             F->chkCustomDPI->clearFocus();
             const QImage Plain = F->chkCustomDPI->grab().toImage();
             QTest::mouseClick(F->chkCustomDPI, Qt::LeftButton);
             QTest::mouseClick(F->chkCustomDPI, Qt::LeftButton);
             const QImage Focused = F->chkCustomDPI->grab().toImage();
             const QRect Text = F->chkCustomDPI->TextRect();
             const QRgb Ground = Plain.pixel(Text.left() + 1, 1);
             int Dots = 0, Touching = 0;
             for (int Y = 0; Y < Plain.height(); ++Y)
                 for (int X = 0; X < Plain.width(); ++X) {
                     if (Focused.pixel(X, Y) == Plain.pixel(X, Y))
                         continue;
                     ++Dots;
                     for (int Dy = -1; Dy <= 1; ++Dy)
                         for (int Dx = -1; Dx <= 1; ++Dx) {
                             const QPoint N(X + Dx, Y + Dy);
                             if (Text.contains(N) && Plain.rect().contains(N) && Plain.pixel(N) != Ground &&
                                 Focused.pixel(N) == Plain.pixel(N))
                                 ++Touching;
                         }
                 }
             TProgramScript::Report(QStringLiteral("FOCUS focused=%1 dots=%2").arg(F->chkCustomDPI->hasFocus()).arg(Dots > 0));
             if (Touching)
                 TProgramScript::Fail(QStringLiteral("the focus rectangle touches the caption of chkCustomDPI at %1 pixels").arg(Touching));
         });
         S.Do(QStringLiteral("a user table"), [] { EnsureUserTable(); });
         S.Do(QStringLiteral("layout before"), [] {
             // The user types Arabic when the window opens.
             SetActiveKeyboardLayout(K11ArabicKeyboardLayout);
             TProgramScript::Report(QStringLiteral("LAYOUT start ") + ActiveKeyboardLayout());
         });
         S.ChooseDataEntry();
         const auto FieldEdit = [&S](const QString &Field) -> Tk11dbEdit * {
             for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
                 if (W->widget() && W->widget()->objectName() == QLatin1String("GeneralTableForm"))
                     for (Tk11dbEdit *E : W->widget()->findChildren<Tk11dbEdit *>())
                         if (E->DataField() == Field && E->isVisible())
                             return E;
             return nullptr;
         };
         for (const QString &Field : {QStringLiteral("Salary"), QStringLiteral("Age")})
             S.Then(
                 QStringLiteral("click ") + Field, [=] { return FieldEdit(Field) != nullptr; },
                 [=, &S] {
                     Tk11dbEdit *E = FieldEdit(Field);
                     E->window()->activateWindow();
                     QTest::mouseClick(E, Qt::LeftButton);
                     S.Settle(100);
                     TProgramScript::Report(QStringLiteral("LAYOUT %1 %2 focus=%3")
                                                .arg(Field, ActiveKeyboardLayout())
                                                .arg(QApplication::focusWidget() == E));
                 });
         S.ClickExit();
     }},
    // Opens the security window and ends with "End program".
    {QStringLiteral("securityThenEnd"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("open Security"), [&S] { S.Main()->mSecurity->trigger(); });
         S.Then(
             QStringLiteral("Security shows"),
             [&S] { return !S.Main()->MdiArea->subWindowList().isEmpty(); },
             [&S] {
                 S.Settle(100);
                 for (const QString &F : WindowFaults(S.Main()->MdiArea->subWindowList().first()->widget()))
                     TProgramScript::Fail(F);
             },
             5000);
         Answer(S, {true}, QStringLiteral("End program"), [](TClientMainForm *F) { F->mEndProgram->trigger(); });
         S.ExpectEnd();
     }},
    // The card windows as a user without the design right meets them: the
    // admin first presses Alt+X while the card designer is up (the designer
    // holds the program: no end question), then a clerk chooses every card
    // entry and the data-entry window's Design button.
    {QStringLiteral("cardWindowsLowUser"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table and a clerk"), [] {
             EnsureUserTable();
             const int Group = TSecurityServer::AddRow(0, QStringLiteral("Clerks"), QString(), 0, 8 | 32 | 64);
             if (Group <= 0 || TSecurityServer::AddRow(Group, QStringLiteral("clerk"), QStringLiteral("pw"), 0, 8 | 32 | 64) <= 0)
                 TProgramScript::Fail(QStringLiteral("no clerk"));
         });
         const auto Modal = [](const char *Name) {
             QWidget *W = QApplication::activeModalWidget();
             return W && W->isVisible() && W->objectName() == QLatin1String(Name);
         };
         // What Temp holds before the card windows open; each must leave it so.
         const auto TempFiles = [] { return QDir(TempPath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); };
         auto Before = std::make_shared<QStringList>();
         const auto NewInTemp = [TempFiles, Before](const QString &What) {
             QStringList New;
             for (const QString &F : TempFiles())
                 if (!Before->contains(F))
                     New << F;
             TProgramScript::Report(QStringLiteral("MARK Temp after %1: %2").arg(What, New.join(u',')));
         };
         S.Do(QStringLiteral("Temp before"), [TempFiles, Before] { *Before = TempFiles(); });
         S.Do(QStringLiteral("open Card Design"), [&S] { S.Main()->mCardDesign->trigger(); });
         S.Then(
             QStringLiteral("choose the designer's table"), [=] { return Modal("CardDesignForm2"); },
             [] {
                 QTest::mouseClick(QApplication::activeModalWidget()->findChild<QAbstractButton *>(QStringLiteral("btnTable")),
                                   Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("the designer's table picker"), [=] { return Modal("TableSearch"); },
             [] {
                 QTest::mouseClick(QApplication::activeModalWidget()->findChild<QAbstractButton *>(QStringLiteral("btnOk")),
                                   Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("Alt+X in the designer"), [=] { return Modal("CardDesignForm2"); },
             [&S] {
                 QWidget *D = QApplication::activeModalWidget();
                 D->activateWindow();
                 S.Settle(100);
                 QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : D, Qt::Key_X, Qt::AltModifier);
                 S.Settle(300);
                 TProgramScript::Report(QStringLiteral("MARK designer after Alt+X visible=%1").arg(D->isVisible()));
                 QTest::mouseClick(D->findChild<QAbstractButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
             });
         S.WaitReady();
         S.Do(QStringLiteral("Temp after the designer"), [NewInTemp] { NewInTemp(QStringLiteral("the designer")); });
         S.Do(QStringLiteral("open Card Print"), [&S] { S.Main()->mCardPrint->trigger(); });
         // Chosen again while it is open, the entry brings that window back.
         S.Then(
             QStringLiteral("choose Card Print again"),
             [&S] { return !QApplication::activeModalWidget() && !S.Main()->MdiArea->subWindowList().isEmpty(); },
             [&S] {
                 QMdiSubWindow *First = S.Main()->MdiArea->subWindowList().first();
                 S.Main()->mCardPrint->trigger();
                 S.Settle(200);
                 TProgramScript::Report(QStringLiteral("MARK Card Print twice children=%1 first active=%2")
                                            .arg(S.Main()->MdiArea->subWindowList().size())
                                            .arg(S.Main()->MdiArea->activeSubWindow() == First));
             });
         S.Then(
             QStringLiteral("choose the card list's table"),
             [&S] { return !QApplication::activeModalWidget() && !S.Main()->MdiArea->subWindowList().isEmpty(); },
             [&S] {
                 QWidget *F = S.Main()->MdiArea->subWindowList().first()->widget();
                 QTest::mouseClick(F->findChild<QAbstractButton *>(QStringLiteral("btnTableName")), Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("the card list's table picker"), [=] { return Modal("TableSearch"); },
             [] {
                 QTest::mouseClick(QApplication::activeModalWidget()->findChild<QAbstractButton *>(QStringLiteral("btnOk")),
                                   Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("close the card list"), [] { return !QApplication::activeModalWidget(); },
             [&S, NewInTemp] {
                 S.Settle(100);
                 for (QMdiSubWindow *W : S.Main()->MdiArea->subWindowList())
                     W->close();
                 S.Settle(200);
                 NewInTemp(QStringLiteral("the card list"));
             });
         S.Do(QStringLiteral("change user"), [&S] { S.Main()->mChangeUser->trigger(); });
         S.LogIn(QStringLiteral("clerk"), QStringLiteral("pw"));
         S.WaitReady();
         const auto Windows = [&S](const QString &What) {
             S.Then(
                 QStringLiteral("after ") + What, [] { return !QApplication::activeModalWidget(); },
                 [&S, What] {
                     S.Settle(200);
                     int Shown = 0;
                     for (QWidget *W : QApplication::topLevelWidgets())
                         Shown += W->isVisible() && W != S.Main();
                     TProgramScript::Report(QStringLiteral("MARK %1 children=%2 windows=%3")
                                                .arg(What)
                                                .arg(S.Main()->MdiArea->subWindowList().size())
                                                .arg(Shown));
                 });
         };
         for (const char *Item : {"mCardDesign", "mCardDesign2", "mCardreport"}) {
             S.Do(QStringLiteral("choose ") + QLatin1String(Item),
                  [&S, Item] { S.Main()->findChild<QAction *>(QLatin1String(Item))->trigger(); });
             Windows(QLatin1String(Item));
         }
         S.ChooseDataEntry();
         S.Then(
             QStringLiteral("press Design"),
             [&S] {
                 return !QApplication::activeModalWidget() && S.Main()->MdiArea->subWindowList().size() == 1;
             },
             [&S] {
                 QWidget *F = S.Main()->MdiArea->subWindowList().first()->widget();
                 QTest::mouseClick(F->findChild<QAbstractButton *>(QStringLiteral("btnDesign")), Qt::LeftButton);
             });
         Windows(QStringLiteral("btnDesign"));
         S.ClickExit();
     }},
};

} // namespace

class tst_Program : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clippingCheck();
    void mainWindowFitsTheScreen();
    void arabicInterfaceTexts();
    void walk_data();
    void walk();
    void endings_data();
    void endings();
    void dataFolderIsPerUser();
    void secondCopyIsRefused();
    void unusableLogAndTempDoNotStopTheStart();
    void readOnlyDataFolderDoesNotStopTheStart();
    void amountFieldsAndDpiBox();
    void cardWindowsForALowUser();
    void qtDialogsOnADesktop_data() { walk_data(); }
    void qtDialogsOnADesktop();

private:
    std::unique_ptr<THalveroServerProcess> FServer;
};

void tst_Program::initTestCase()
{
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
}

void tst_Program::walk_data()
{
    QTest::addColumn<QString>("Language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Arabic") << QStringLiteral("ar");
}

// The clipping check finds a text cut by its own box or by what holds it,
// in labels, edits, date boxes, check boxes and grid titles that are not
// shortened at their end, signs drawn on a button's frame, a caption drawn
// on a button's frame or over its picture, and widgets
// lying on each other; nothing else.
void tst_Program::clippingCheck()
{
    TProgramLauncher L(*FServer);
    const TProgramResult R = L.Run(QStringLiteral("clipCheck"));
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    const QStringList Clips = R.Starting(QStringLiteral("CLIP "));
    const QString All = Clips.join(u'\n');
    for (const char *Cut : {"LongLabel \"", "NarrowDate \"", "LongCheck \"", "CutTitles title \"AutoNumber\"",
                            "HeldLabel \"Employee\" needs", "NarrowDateBox \"", "OverLabel (300,60", "SignButton \"",
                            "LongList item \"Print_Card_Before_Expire\"", "FusionIconButton \""})
        QVERIFY2(All.contains(QLatin1String(Cut)), qPrintable(QLatin1String(Cut) + QStringLiteral(" not found in:\n") + All));
    for (const char *Fits : {"ShortLabel", "WideDate", "ShortCheck", "EndTitles", "\"No\"", "TallSignButton", "WideList", "ProgramIconButton"})
        QVERIFY2(!All.contains(QLatin1String(Fits)), qPrintable(QLatin1String(Fits) + QStringLiteral(" reported:\n") + All));
    QCOMPARE(Clips.size(), 10);
}

// The main window opens on the whole work area of the screen, can be
// maximised, and carries the program's icon (the walk checks the icon of
// every other window); its hints wait 100 ms.
void tst_Program::mainWindowFitsTheScreen()
{
    TProgramLauncher L(*FServer);
    const TProgramResult R = L.Run(QStringLiteral("mainWindowFits"));
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QString Area = R.Starting(QStringLiteral("AREA ")).value(0);
    QVERIFY(!Area.isEmpty());
    QCOMPARE(R.Starting(QStringLiteral("OPENS ")).value(0), Area);
    QCOMPARE(R.Starting(QStringLiteral("MAXBUTTON ")).value(0), QStringLiteral("1"));
    QCOMPARE(R.Starting(QStringLiteral("MAXIMISED ")).value(0), Area);
    QCOMPARE(R.Starting(QStringLiteral("ICON ")).value(0), QStringLiteral("1"));
    // Hints show after 100 ms.
    QCOMPARE(R.Starting(QStringLiteral("HINTPAUSE ")).value(0), QStringLiteral("100"));
}

// In Arabic, the program's texts that have an Arabic form show it, and Qt's
// own texts (standard buttons, file dialogs) are Arabic too.
void tst_Program::arabicInterfaceTexts()
{
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), QStringLiteral("1"));
    const TProgramResult R = L.Run(QStringLiteral("arabicTexts"));
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QMap<QString, QString> Text;
    for (const QString &T : R.Starting(QStringLiteral("TEXT ")))
        Text.insert(T.section(u'=', 0, 0), T.section(u'=', 1));
    QCOMPARE(Text.value(QStringLiteral("skin")), QStringLiteral("المظهر الحالي:"));
    QCOMPARE(Text.value(QStringLiteral("admin")), QStringLiteral("الإدارة"));
    QCOMPARE(Text.value(QStringLiteral("autono")), QStringLiteral("رقم الكارت"));
    QCOMPARE(Text.value(QStringLiteral("recordautono")), QStringLiteral("رقم الكارت : 7"));
    // Qt's own translation of Cancel.
    const QString Cancel = Text.value(QStringLiteral("cancel"));
    QVERIFY2(!Cancel.isEmpty() && Cancel.front().script() == QChar::Script_Arabic, qPrintable(Cancel));
}

void tst_Program::walk()
{
    QFETCH(QString, Language);
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    const TProgramResult R = L.Run(QStringLiteral("walk"), 240000);
    // The failure message is cut short; the last steps say where the walk stopped.
    if (!R.Finished || R.ExitCode != 0)
        qWarning().noquote() << R.Lines.mid(qMax(0, int(R.Lines.size()) - 25)).join(u'\n');
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
    QCOMPARE(R.Starting(QStringLiteral("LANGUAGE ")), QStringList{Language});
    // Whatever else the machine has, the forms' fonts and Qt's own windows
    // are drawn by one family that has both scripts.
    QCOMPARE(R.Starting(QStringLiteral("DRAWS ")), QStringList{QStringLiteral("DejaVu Sans|DejaVu Sans|DejaVu Sans")});
    // A run on a font set walks on that set's fonts, not on DejaVu alone.
    const QStringList Families = R.Starting(QStringLiteral("FAMILIES ")).value(0).split(u'|');
    for (const QString &Expected : qEnvironmentVariable("HV_EXPECT_FONTS").split(u',', Qt::SkipEmptyParts)) {
        // Qt names a family two foundries make "Family [Foundry]".
        const bool Seen = std::any_of(Families.cbegin(), Families.cend(), [&](const QString &F) {
            return F == Expected || F.startsWith(Expected + QStringLiteral(" ["));
        });
        QVERIFY2(Seen, qPrintable(Expected + QStringLiteral(" is not installed; scripts/install-deps installs it")));
    }
    // Every row of the table was walked from the menu and from the side menu
    // (an entry the menu hides, through its action), and the dialogs behind
    // its windows were reached.
    for (const TWalkEntry &E : WalkTable()) {
        const QList<const char *> Ways = E.Hidden ? QList<const char *>{"hidden"} : QList<const char *>{"menu", "side"};
        for (const char *Via : Ways)
            QVERIFY2(R.Lines.contains(QStringLiteral("STEP choose %1 (%2)").arg(E.Item, QLatin1String(Via))),
                     qPrintable(E.Item + u' ' + QLatin1String(Via)));
        std::function<void(const TWalkInner &)> Reached = [&](const TWalkInner &In) {
            QVERIFY2(R.Lines.contains(QStringLiteral("STEP %1 closes").arg(In.Window)), qPrintable(In.Window));
            for (const TWalkInner &Sub : In.Inner)
                Reached(Sub);
        };
        for (const TWalkInner &In : E.Inner)
            Reached(In);
    }
    QCOMPARE(R.Starting(QStringLiteral("STATE ")).value(0).section(u' ', 0, 0), QStringLiteral("ready=1"));
}

void tst_Program::endings_data()
{
    QTest::addColumn<QString>("Scenario");
    QTest::addColumn<QStringList>("Boxes");
    QTest::addColumn<bool>("StaysOpen");  // after a No
    QTest::addColumn<QString>("Gui");    // "Global"/"GUI" after the run

    const QString Yes = QStringLiteral(" -> Yes"), No = QStringLiteral(" -> No"), Ok = QStringLiteral(" -> OK");
    QTest::newRow("End program, Yes") << "endProgramYes" << QStringList{EndQuestion + Yes} << false << "";
    QTest::newRow("Alt+X, No") << "altXNo" << QStringList{EndQuestion + No} << true
                               << "";
    QTest::newRow("closing the window, No then Yes")
        << "closeNoThenYes" << QStringList{EndQuestion + No, EndQuestion + Yes} << true
        << "";
    QTest::newRow("title strip Exit") << "titleExit" << QStringList{} << false << "";
    QTest::newRow("side menu Quit") << "sideQuit" << QStringList{} << false << "";
    QTest::newRow("language, Yes") << "languageYes" << QStringList{LanguageQuestion + Yes} << false << "1";
    QTest::newRow("language, No") << "languageNo" << QStringList{LanguageQuestion + No}
                                   << true << "";
    QTest::newRow("three wrong passwords") << "wrongPasswords" << QStringList{WrongLogin + Ok, WrongLogin + Ok, WrongLogin + Ok}
                                           << false << "";
    QTest::newRow("Cancel at login") << "cancelLogin" << QStringList{} << false << "";
    QTest::newRow("Cancel in the connection dialog")
        << "cancelConnection"
        << QStringList{QStringLiteral("Connection to Halvero Server Fails, Please make sure that Server is running Or "
                                      "make sure connection setting is correct") +
                       Ok}
        << false << "";
}

void tst_Program::endings()
{
    QFETCH(QString, Scenario);
    QFETCH(QStringList, Boxes);
    QFETCH(bool, StaysOpen);
    QFETCH(QString, Gui);
    TProgramLauncher L(*FServer);
    if (Scenario == QLatin1String("cancelConnection")) {
        QTcpServer Closed;
        Closed.listen(QHostAddress::LocalHost, 0);
        L.SetIni(QStringLiteral("Connection"), QStringLiteral("TCP"), QString::number(Closed.serverPort()));
    }
    const TProgramResult R = L.Run(Scenario);
    QVERIFY2(R.Finished, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty() && !R.Lines.contains(QStringLiteral("STILL RUNNING")), qPrintable(R.Describe()));
    QCOMPARE(R.Boxes(), Boxes);
    QCOMPARE(R.ExitCode, 0);
    // Answering No leaves the program as it was: ready, every command as
    // enabled as before, the same language, the window shown.
    const QStringList States = R.Starting(QStringLiteral("STATE "));
    if (StaysOpen) {
        QCOMPARE(States.size(), 2);
        QVERIFY2(States[0].startsWith(QStringLiteral("ready=1 ")), qPrintable(States[0]));
        QCOMPARE(States[1], States[0]);
    } else {
        QVERIFY(States.isEmpty());
    }
    QCOMPARE(L.Ini(QStringLiteral("Global"), QStringLiteral("GUI")), Gui);
}

void tst_Program::dataFolderIsPerUser()
{
    // Without HALVERO_HOME the INI, the log and Temp live in the user's
    // data folder, whatever folder the program runs from.
    TProgramLauncher L(*FServer);
    QTemporaryDir Xdg;
    const QString Folder = Xdg.filePath(QStringLiteral("halvero"));
    QVERIFY(QDir().mkpath(Folder));
    QVERIFY(QFile::copy(L.Home() + QStringLiteral("/halvero.ini"), Folder + QStringLiteral("/halvero.ini")));
    L.Environment.insert(QStringLiteral("HALVERO_HOME"), QString());
    L.Environment.insert(QStringLiteral("XDG_DATA_HOME"), Xdg.path());
    const TProgramResult R = L.Run(QStringLiteral("languageYes"));
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QFile Ini(Folder + QStringLiteral("/halvero.ini"));
    QVERIFY(Ini.open(QIODevice::ReadOnly));
    QVERIFY2(Ini.readAll().contains("GUI=1"), "the language went elsewhere");
    QVERIFY(QFileInfo(Folder + QStringLiteral("/Temp")).isDir());
    QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_Program.ini")));
}

void tst_Program::secondCopyIsRefused()
{
    TProgramLauncher L(*FServer);
    std::unique_ptr<QProcess> First(L.Start(QStringLiteral("holdOpen")));
    QByteArray Out;
    QTRY_VERIFY_WITH_TIMEOUT((Out += First->readAllStandardOutput()).contains("HOLDING"), 30000);
    const TProgramResult Second = L.Run(QStringLiteral("cancelLogin"));
    QVERIFY2(Second.Finished, qPrintable(Second.Describe()));
    QCOMPARE(Second.ExitCode, 1);
    QCOMPARE(Second.Boxes(),
             QStringList{QStringLiteral("Halvero is already running for this user (data folder %1/). -> OK").arg(L.Home())});
    // The first copy's Temp folder is left alone, and it goes on.
    QVERIFY(QFile::exists(L.Home() + QStringLiteral("/Temp/kept.tmp")));
    QFile Release(L.Home() + QStringLiteral("/release"));
    QVERIFY(Release.open(QIODevice::WriteOnly));
    Release.close();
    const TProgramResult First2 = TProgramLauncher::Collect(*First, 30000);
    QVERIFY2(First2.Finished && First2.ExitCode == 0 && First2.Fails().isEmpty(), qPrintable(First2.Describe()));
    // Once it has ended the next copy starts.
    const TProgramResult Third = L.Run(QStringLiteral("cancelLogin"));
    QVERIFY2(Third.Finished && Third.ExitCode == 0 && Third.Boxes().isEmpty(), qPrintable(Third.Describe()));
}

void tst_Program::unusableLogAndTempDoNotStopTheStart()
{
    // The log file cannot be opened (a folder has its name) and Temp cannot
    // be made (a file has its name): the program still starts, logs in and
    // works.
    TProgramLauncher L(*FServer);
    QVERIFY(QDir(L.Home()).mkdir(QStringLiteral("halvero.LOG")));
    QFile Temp(L.Home() + QStringLiteral("/Temp"));
    QVERIFY(Temp.open(QIODevice::WriteOnly));
    Temp.close();
    const TProgramResult R = L.Run(QStringLiteral("securityThenEnd"));
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Boxes(), QStringList{EndQuestion + QStringLiteral(" -> Yes")});
}

void tst_Program::readOnlyDataFolderDoesNotStopTheStart()
{
    // Nothing can be written in the data folder (the INI file, the log, the
    // lock, Temp): the program starts with the INI's settings all the same.
    TProgramLauncher L(*FServer);
    const QString Home = L.Home();
    auto Lock = [&](bool On) {
        if (::geteuid() == 0)  // the owner's rights do not hold back root
            return QProcess::execute(QStringLiteral("chattr"), {On ? QStringLiteral("+i") : QStringLiteral("-i"), Home}) == 0;
        return QFile::setPermissions(Home, On ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    if (!Lock(true))
        QSKIP("the data folder cannot be made read-only here");
    QFile Probe(Home + QStringLiteral("/probe"));
    const bool Writable = Probe.open(QIODevice::WriteOnly);
    const TProgramResult R = Writable ? TProgramResult() : L.Run(QStringLiteral("securityThenEnd"));
    QVERIFY(Lock(false));
    if (Writable)
        QSKIP("the data folder stays writable here");
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QVERIFY2(R.Boxes() == QStringList{EndQuestion + QStringLiteral(" -> Yes")}, qPrintable(R.Describe()));
}

// Through the real program in Arabic: the DPI box shows the screen's scale
// (and its check box's focus rectangle keeps clear of its caption),
// an amount field switches to the English layout while it has the focus and
// a text field gives the Arabic layout back.
void tst_Program::amountFieldsAndDpiBox()
{
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), QStringLiteral("1"));
    const TProgramResult R = L.Run(QStringLiteral("amountsAndDpi"));
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QStringList Dpi = R.Starting(QStringLiteral("DPI ")).value(0).split(u' ');
    QCOMPARE(Dpi.size(), 2);
    QCOMPARE(Dpi[0], Dpi[1]);
    QCOMPARE(R.Starting(QStringLiteral("FOCUS ")), QStringList{QStringLiteral("focused=1 dots=1")});
    QCOMPARE(R.Starting(QStringLiteral("LAYOUT ")),
             (QStringList{QStringLiteral("start ") + K11ArabicKeyboardLayout,
                          QStringLiteral("Salary ") + K11EnglishKeyboardLayout + QStringLiteral(" focus=1"),
                          QStringLiteral("Age ") + K11ArabicKeyboardLayout + QStringLiteral(" focus=1")}));
}

// The card designer holds the program while it is up, Card Print chosen
// twice keeps one window, neither leaves files in Temp; a user without the
// design right is told so once for each card window and none of them opens.
void tst_Program::cardWindowsForALowUser()
{
    TProgramLauncher L(*FServer);
    const TProgramResult R = L.Run(QStringLiteral("cardWindowsLowUser"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QString Refused = QStringLiteral("You have no premission to do this task -> OK");
    QCOMPARE(R.Boxes(), (QStringList{Refused, Refused, Refused, QStringLiteral("You do not have permission to do this task -> OK")}));
    QCOMPARE(R.Starting(QStringLiteral("MARK ")),
             (QStringList{QStringLiteral("designer after Alt+X visible=1"), QStringLiteral("Temp after the designer: "),
                          QStringLiteral("Card Print twice children=1 first active=1"),
                          QStringLiteral("Temp after the card list: "), QStringLiteral("mCardDesign children=0 windows=0"),
                          QStringLiteral("mCardDesign2 children=0 windows=0"),
                          QStringLiteral("mCardreport children=0 windows=0"),
                          QStringLiteral("btnDesign children=1 windows=0")}));
}

// Qt's file and print dialogs on an X desktop, whose dialog buttons carry
// pictures (the offscreen platform's do not): in either language every
// button shows its caption whole, clear of its frame and picture, and the
// file types read in their order.
void tst_Program::qtDialogsOnADesktop()
{
    QFETCH(QString, Language);
    TVirtualDisplay X({QStringLiteral("1366x768x24")});
    if (!X.Missing().isEmpty())
        QSKIP(qPrintable(X.Missing()));
    QVERIFY2(X.Error().isEmpty(), qPrintable(X.Error()));
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Language == QLatin1String("ar") ? "1" : "0");
    L.Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    L.Environment.insert(QStringLiteral("DISPLAY"), X.Name());
    const TProgramResult R = L.Run(QStringLiteral("qtDialogs"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0, qPrintable(R.Describe()));
    QVERIFY2(R.Fails().isEmpty(), qPrintable(R.Fails().join(u'\n')));
    // Both dialogs were checked with pictures on their buttons.
    const QStringList Icons = R.Starting(QStringLiteral("ICONS "));
    QCOMPARE(Icons.size(), 3);
    for (const QString &Line : Icons)
        QVERIFY2(Line.section(u' ', 1).toInt() >= 2, qPrintable(Line));
    QCOMPARE(R.Starting(QStringLiteral("TYPES ")).size(), 2);
}

HV_PROGRAM_TEST_MAIN(tst_Program, Scenarios)
#include "tst_Program.moc"
