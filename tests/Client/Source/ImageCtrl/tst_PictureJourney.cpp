// A record's picture turned through the quick editor in the real program, in
// English and in Arabic: the user opens General Data Entry, searches, double-
// clicks the picture, turns it right and presses OK; the record is saved with
// the new picture. The test reads the stored picture from the server before
// and after, as another client would, and finds it turned.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/RecordSearch.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Support/TypeText.h"
#include "Support/FieldList.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Client/Source/ImageCtrl/Form_Scan.h"
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Library/K11/K11_Colors.h"
#include "Client/Source/ImageCtrl/Edit_Image.h"
#include "Client/Source/ImageCtrl/FormShots.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/TestPictures.h"
#include "Support/Program/MenuWalk.h"
#include "Support/Program/ProgramScript.h"
#include "Support/RawClient.h"
#include "Support/ServerFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QLabel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QRadioButton>
#include <QBuffer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>
#include <memory>

namespace {

// Finds the data entry form through the main window's MDI area, by object name rather than by
// type. The result is null before the main window exists, while the form is closed and while it is
// hidden, so the scenarios can use the call itself as a wait condition. Steps that dereference it
// need such a wait before them.
QWidget *DataEntryForm()
{
    // The steps poll this while the program is still starting, when there may be no main form to
    // ask.
    if (!ClientMainForm)
        return nullptr;
    for (QMdiSubWindow *W : ClientMainForm->MdiArea->subWindowList())
        if (W->widget() && W->widget()->objectName() == QLatin1String("GeneralTableForm") && W->isVisible())
            return W->widget();
    return nullptr;
}

// The label that shows the picture kept in the record itself (field PImage). Photos of the
// archived table have their own label, read by PhotoPanelImage. Null whenever the form is not
// there.
QLabel *PicturePanel()
{
    QWidget *F = DataEntryForm();
    return F ? F->findChild<QLabel *>(QStringLiteral("PImage_pnl")) : nullptr;
}

// True once the form, its panel and a picture in it are all present. It does not tell one picture
// from another: after a replacement, a scenario that must know the new one arrived has to compare
// size or colour as well.
bool PictureShown()
{
    QLabel *P = PicturePanel();
    return P && P->isVisible() && !P->pixmap().isNull();
}

// Sends the size of the shown picture to the test as a line such as "SHOWN before 320x240". The
// panel is used unchecked, so call this after PictureShown has held. The word in What must contain
// no space, as the test cuts the line at spaces to reach the size.
void ReportShown(const QString &What)
{
    const QPixmap P = PicturePanel()->pixmap();
    TProgramScript::Report(QStringLiteral("SHOWN %1 %2x%3").arg(What).arg(P.width()).arg(P.height()));
}

// Derived from the running program's layout direction, not from the setting the test wrote. The
// result names the folder that the window shots go to.
QString Language() { return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en"); }

// General Data Entry from its menu entry, the user table taken in the table
// picker, and a search without conditions, until the record's picture shows.
void OpenAndSearch(TProgramScript &S, bool WaitForPicture = true)
{
    S.ChooseDataEntry();
    // The modal check matters as much as the form: a click sent while the table picker is still up
    // would not reach the form beneath it.
    S.ThenFinish(
        QStringLiteral("search every record"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); },
        [] {
            QWidget *F = DataEntryForm();
            F->window()->activateWindow();
            QTest::mouseClick(F->findChild<QAbstractButton *>(QStringLiteral("btnSearch")), Qt::LeftButton);
            QTest::mouseClick(F->findChild<QAbstractButton *>(QStringLiteral("btn3")), Qt::LeftButton);
        });
    // Callers pass false when the record found has no picture yet, as in the archived table, whose
    // new row gets no Photo. Waiting there would run into the step's time limit.
    if (WaitForPicture)
        S.Then(QStringLiteral("the picture shows"), [] { return PictureShown(); }, [] {});
}

// Picks a list entry the way a user does, with a mouse click, so that the program's own handlers
// run. The text must match exactly, and the first match is taken.
void ChooseIn(QListWidget *L, const QString &Text)
{
    QListWidgetItem *Item = L->findItems(Text, Qt::MatchExactly).value(0);
    // Item is dereferenced right below, so this relies on Abort not coming back.
    if (!Item)
        TProgramScript::Abort(QStringLiteral("no item ") + Text);
    // The click goes to coordinates inside the viewport; an entry scrolled out of sight would have
    // a rectangle outside it and the click would miss.
    L->scrollToItem(Item);
    QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, L->visualItemRect(Item).center());
}

// A second person, without a picture, after the one the walk's table holds.
void AddPersonWithoutPicture()
{
    const QString Provider = QStringLiteral("NoPictureRecord");
    TClientDataSet D;
    // The condition 1=2 matches no row, so the data set opens empty but with the table's columns,
    // which is what Append needs.
    OpenProviderDataSet(&D, Provider, QStringLiteral("Select * from [WalkPeople] where (1=2)"), QString(), true);
    D.Append();
    // The key comes from the server, so it does not collide with the person already in the table.
    // That person must exist first: the scenario calls EnsureUserTable before this.
    D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(MethodAdminClient->Get_Next_ID(QStringLiteral("WalkPeople"), QStringLiteral("AutoNo"), QString()));
    // PImage is left unset on purpose: StoredPictures then yields a null image for this record,
    // and the form has nothing to show.
    D.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("No Picture"));
    D.Post();
    // Post only completes the row in the local data set; this call sends it to the server. A
    // failure is reported with the server's message, and the provider is still closed below.
    if (!ApplyProviderUpdates(&D, Provider, false))
        TProgramScript::Fail(QStringLiteral("no second person: ") + MethodAdminClient->ErrorMessage());
    D.Close();
    MethodAdminClient->CloseProvider(Provider);
}

// Reports which person is current together with whether a picture shows, for example "PICTURE
// before Walk_Person shown". Reading both in one step is what lets the test see a picture left
// over from another record.
void ReportPicture(const QString &When)
{
    auto *F = qobject_cast<TGeneralTableForm *>(DataEntryForm());
    // Spaces in the name become underscores because the parts of the line are separated by spaces:
    // "No Picture" is sent as "No_Picture". An empty table has no current name, so a dash takes
    // its place.
    TProgramScript::Report(QStringLiteral("PICTURE %1 %2 %3")
                               .arg(When, F->dbTable->IsEmpty() ? QStringLiteral("-") : F->dbTable->FieldByName(QStringLiteral("Name"))->AsString().replace(u' ', u'_'),
                                    PicturePanel()->pixmap().isNull() ? QStringLiteral("none") : QStringLiteral("shown")));
}

// A table whose Photo pictures go to the server's archive, with one record.
void AddArchivedTable()
{
    const QString Name = QStringLiteral("Archived");
    auto *Stream = new QBuffer;
    // The data has to be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    Stream->setData(FieldListPacket({{QStringLiteral("AutoNo"), 1}, {QStringLiteral("Name"), 0}, {QStringLiteral("Photo"), 0, 250, true}}));
    Stream->open(QIODevice::ReadOnly);
    if (!MethodAdminClient->CreateTableSchema(Name, Stream, nullptr, 0))
        TProgramScript::Fail(QStringLiteral("no table: ") + MethodAdminClient->ErrorMessage());
    TClientDataSet D;
    // As with the second person, an always false condition gives an empty data set with the right
    // columns to append to.
    OpenProviderDataSet(&D, QStringLiteral("ArchivedRow"), QStringLiteral("Select * from [Archived] where (1=2)"), QString(), true);
    D.Append();
    D.FieldByName(QStringLiteral("AutoNo"))->SetAsInteger(MethodAdminClient->Get_Next_ID(Name, QStringLiteral("AutoNo"), QString()));
    // Photo stays empty, so the archive starts without a file for this record. The tests that
    // count archive files build on that.
    D.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Ann"));
    D.Post();
    if (!ApplyProviderUpdates(&D, QStringLiteral("ArchivedRow"), false))
        TProgramScript::Fail(QStringLiteral("no record: ") + MethodAdminClient->ErrorMessage());
}

// Browse on the record's picture field: the file typed into the file dialog.
void BrowsePicture(TProgramScript &S, const QString &File, const QString &Field = QStringLiteral("Photo"))
{
    // The button is found by the field's name, for example "Photo_btn2" or "PImage_btn2". Field
    // and File are captured by value, since a step may run after this function has returned.
    S.Do(QStringLiteral("press Browse for ") + File, [Field] {
        QWidget *F = DataEntryForm();
        ClickWidget(F->findChild<QAbstractButton *>(Field + QStringLiteral("_btn2")));
    });
    S.Then(
        QStringLiteral("the file dialog shows for ") + File,
        [] {
            // Checking the dialog's object name as well as its visibility keeps the typing below
            // from going into some other modal window, such as a message box.
            QWidget *W = QApplication::activeModalWidget();
            return W && W->objectName() == QLatin1String("PictureFileDialog") && W->isVisible();
        },
        [File] {
            auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // This is the name Qt gives the line edit inside its own file dialog. It is found
            // there only when Qt draws the dialog, not when the platform's native one is used.
            auto *Name = D->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // A full path makes the result independent of the folder the dialog opens in. The test
            // process has written the file to the launcher's Home folder, which is the program's
            // AppPath.
            TypeInto(Name, AppPath() + File);
            QTest::keyClick(Name, Qt::Key_Return);
        });
}

// The archived table's counterpart to PicturePanel, returning the image itself. A closed form, a
// missing panel and an empty panel all give a null image, so callers need a single isNull check.
QImage PhotoPanelImage()
{
    auto *P = DataEntryForm() ? DataEntryForm()->findChild<QLabel *>(QStringLiteral("Photo_pnl")) : nullptr;
    return P ? P->pixmap().toImage() : QImage();
}

// Returns the topmost modal window if it has this object name and is visible, otherwise null. With
// nested dialogs this tells which one is in front: while a child dialog is open, asking for its
// parent gives null. Steps use it both as the wait condition and to reach the window afterwards.
QWidget *Modal(const char *Name)
{
    QWidget *W = QApplication::activeModalWidget();
    return W && W->objectName() == QLatin1String(Name) && W->isVisible() ? W : nullptr;
}

// The editor's menu entry with this text in either language.
QAction *EditorAction(QWidget *Editor, const QString &Arabic, const QString &English)
{
    // The comparison covers the whole text, including the dots of "Open...", so a changed caption
    // ends the scenario at the Abort below. Both languages are tried, which lets one scenario
    // serve both runs.
    for (QAction *A : Editor->findChildren<QAction *>())
        if (A->text() == Arabic || A->text() == English)
            return A;
    TProgramScript::Abort(QStringLiteral("no entry ") + English);
}

// The average grey level from 0 (black) to 255, using Qt's weighting of red, green and blue. A
// uniform grey keeps its value: a picture filled with 60, 60, 60 gives 60. That makes it a compact
// fingerprint to send in a report line and to recompute in the test.
double MeanLevel(const QImage &I)
{
    double Sum = 0;
    for (int Y = 0; Y < I.height(); ++Y)
        for (int X = 0; X < I.width(); ++X)
            Sum += qGray(I.pixel(X, Y));
    // An empty picture has zero pixels; dividing by at least 1 gives 0 for it instead of a
    // division by zero.
    return Sum / qMax(1, I.width() * I.height());
}

// Sends the size and rounded mean level of the editor's picture, for example "EDITOR opened 120x80
// 60". The editor must be the front modal window when this is called, because the result of Modal
// is used unchecked.
void ReportEditorPicture(const QString &When)
{
    const QImage P = static_cast<TTImageEdit_ *>(Modal("TImageEdit_"))->Picture();
    TProgramScript::Report(QStringLiteral("EDITOR %1 %2x%3 %4").arg(When).arg(P.width()).arg(P.height()).arg(qRound(MeanLevel(P))));
}

// The walks that run inside the started program, by the name the tests hand to Run or Start. A
// walk drives the windows and sends what it saw as lines with a leading keyword; the test reads
// them back by that keyword and does the comparing. Changing the wording of a line therefore means
// changing the test that parses it.
const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("archivedPhotos"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         // The table has to exist before OpenAndSearch, which picks it in the table picker.
         S.Do(QStringLiteral("a table whose photos are archived"), [] { AddArchivedTable(); });
         OpenAndSearch(S, false);
         // A phone's portrait photo, then another picture over it, then the
         // photo again: each shows, and only the last stays in the archive.
         for (const QString &File : {QStringLiteral("phone.jpg"), QStringLiteral("small.png"), QStringLiteral("phone.jpg")}) {
             BrowsePicture(S, File);
             S.Then(
                 QStringLiteral("it shows: ") + File,
                 [File] {
                     // The panel may still hold the previous picture when the dialog closes, so
                     // waiting for any picture would be too weak. The phone photo is portrait and
                     // small.png is landscape, and they alternate, so the orientation proves that
                     // the new one has arrived.
                     const QImage Shown = PhotoPanelImage();
                     const bool Phone = File == QLatin1String("phone.jpg");
                     return !QApplication::activeModalWidget() && !Shown.isNull() &&
                            (Shown.height() > Shown.width()) == Phone;
                 },
                 [] {
                     const QImage Shown = PhotoPanelImage();
                     // A line such as "SHOWN 48x64 #0000ff": the size, then the colour near the
                     // top left corner. That corner tells whether the photo was turned the right
                     // way, which the size alone would not.
                     TProgramScript::Report(QStringLiteral("SHOWN %1x%2 %3")
                                                .arg(Shown.width())
                                                .arg(Shown.height())
                                                .arg(Shown.pixelColor(2, 2).name()));
                 });
         }
         S.ClickExit();
     }},
    {QStringLiteral("tooLargeBlobPicture"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table with a picture"), [] { EnsureUserTable(); });
         OpenAndSearch(S);
         // Done as a step of its own so that it takes effect at this point of the walk, just
         // before the box with the refusal appears. The language leads the path, which keeps the
         // English and Arabic shots apart.
         S.Do(QStringLiteral("check the boxes"), [&S] { S.BoxShots = Language() + QStringLiteral("/journey-too-large-blob-"); });
         // The field is named here because this picture is stored in the record itself, not in the
         // archive that BrowsePicture assumes by default.
         BrowsePicture(S, QStringLiteral("large.png"), QStringLiteral("PImage"));
         S.Then(QStringLiteral("the large one is refused"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); }, [] {
             auto *F = qobject_cast<TGeneralTableForm *>(DataEntryForm());
             // Browse means that the refused picture left no unfinished edit on the record.
             // Whatever other state the table is in is reported as "editing", and the test accepts
             // browse alone.
             TProgramScript::Report(QStringLiteral("STATE %1").arg(F->dbTable->State() == dsBrowse ? "browse" : "editing"));
             // The centre colour is enough to tell the pictures apart: the refused one is a
             // uniform red, so seeing #c80000 here would mean it had stayed on screen.
             const QImage Shown = PicturePanel()->pixmap().toImage();
             TProgramScript::Report(QStringLiteral("SHOWN refused ") + (Shown.isNull() ? QStringLiteral("none") : Shown.pixelColor(Shown.rect().center()).name()));
         });
         // The record takes a picture the server can store, at once.
         BrowsePicture(S, QStringLiteral("small.png"), QStringLiteral("PImage"));
         S.Then(
             QStringLiteral("the small one shows"),
             [] {
                 // The record already showed a picture before this one was picked, so PictureShown
                 // by itself would hold at once. Waiting for the green of small.png makes sure
                 // that the replacement has happened.
                 const QImage Shown = PictureShown() ? PicturePanel()->pixmap().toImage() : QImage();
                 return !QApplication::activeModalWidget() && !Shown.isNull() && Shown.pixelColor(Shown.rect().center()) == QColor(0, 200, 0);
             },
             [] {
                 auto *F = qobject_cast<TGeneralTableForm *>(DataEntryForm());
                 // Asked again after a successful change: the picture was stored without leaving
                 // the record in edit state.
                 TProgramScript::Report(QStringLiteral("STATE %1").arg(F->dbTable->State() == dsBrowse ? "browse" : "editing"));
             });
         S.ClickExit();
     }},
    {QStringLiteral("editorTypedValues"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table with a picture"), [] { EnsureUserTable(); });
         OpenAndSearch(S);
         S.Do(QStringLiteral("press Design"), [] { ClickWidget(DataEntryForm()->findChild<QAbstractButton *>(QStringLiteral("btnDesign"))); });
         S.Then(QStringLiteral("the card designer shows"), [] { return Modal("CardDesignForm2"); },
                [] { ClickWidget(Modal("CardDesignForm2")->findChild<QAbstractButton *>(QStringLiteral("btnAddField"))); });
         S.Then(QStringLiteral("the field dialog shows"), [] { return Modal("AskForFieldF"); }, [] {
             QWidget *D = Modal("AskForFieldF");
             // The type is chosen by position, which works in both languages but depends on the
             // order of the entries in the box.
             D->findChild<QComboBox *>(QStringLiteral("cmbType"))->setCurrentIndex(2);
             ClickWidget(D->findChild<QAbstractButton *>(QStringLiteral("btnImage")));
         });
         S.Then(QStringLiteral("the editor shows"), [] { return Modal("TImageEdit_"); }, [] {
             QWidget *E = Modal("TImageEdit_");
             QStringList Mirrored;
             // The menus are listed separately because a QMenu is a window of its own and does not
             // take over its parent's layout direction. An editor set to left to right could still
             // open mirrored menus in Arabic.
             QList<QWidget *> Parts{E, E->findChild<QMenuBar *>()};
             for (QMenu *M : E->findChildren<QMenu *>())
                 Parts << M;
             for (QWidget *W : Parts)
                 if (W->layoutDirection() != Qt::LeftToRight)
                     Mirrored << W->objectName() + u':' + QString::fromLatin1(W->metaObject()->className());
             // With nothing mirrored the line ends right after the keyword, and the test expects
             // exactly that empty rest. Otherwise it names the offending widgets and their
             // classes.
             TProgramScript::Report(QStringLiteral("MIRRORED ") + Mirrored.join(u','));
             // The title of the first menu shows which language the editor's texts are in, even
             // though its layout stays left to right in both.
             TProgramScript::Report(QStringLiteral("MENU ") + E->findChild<QMenuBar *>()->actions().value(0)->text());
             EditorAction(E, QStringLiteral("فتح"), QStringLiteral("Open..."))->trigger();
         });
         S.Then(QStringLiteral("the open dialog shows"), [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, [] {
             auto *Name = QApplication::activeModalWidget()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             TypeInto(Name, AppPath() + QStringLiteral("photo.png"));
             QTest::keyClick(Name, Qt::Key_Return);
         });
         // Both halves are needed: while the file dialog is in front Modal gives null, and once
         // the editor is back its picture may still be empty.
         S.Then(QStringLiteral("the picture is open"), [] { return Modal("TImageEdit_") && !static_cast<TTImageEdit_ *>(Modal("TImageEdit_"))->Picture().isNull(); }, [] {
             ReportEditorPicture(QStringLiteral("opened"));
             QWidget *E = Modal("TImageEdit_");
             EditorAction(E, QStringLiteral("تعديل التباين والوضوح"), QStringLiteral("Adjust Contrast..."))->trigger();
         });
         // Brightness 60, left with Tab, then OK.
         S.Then(QStringLiteral("the contrast dialog shows"), [] { return Modal("ContrastCTRLForm"); }, [] {
             auto *D = static_cast<TContrastCtrlForm *>(Modal("ContrastCTRLForm"));
             // The value is typed into the box rather than set on the control, so the path from
             // typed text to applied value is what gets tested.
             TypeInto(D->Brightness->Box, QStringLiteral("60"));
             QTest::keyClick(D->Brightness->Box, Qt::Key_Tab);
             ClickWidget(D->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
         });
         S.Then(QStringLiteral("brightened"), [] { return Modal("TImageEdit_"); }, [] {
             ReportEditorPicture(QStringLiteral("brightened"));
             EditorAction(Modal("TImageEdit_"), QStringLiteral("دوران"), QStringLiteral("Rotate..."))->trigger();
         });
         // 400 degrees: a full turn.
         S.Then(QStringLiteral("the rotate dialog shows"), [] { return Modal("RotateCTRLForm"); }, [] {
             auto *D = static_cast<TRotateCtrlForm *>(Modal("RotateCTRLForm"));
             QStringList Fixed;
             // The captions of the fixed angles are collected in the order Qt returns the
             // children; the test compares the joined text, so both the order and the degree signs
             // count.
             for (QRadioButton *R : D->findChildren<QRadioButton *>())
                 Fixed << R->text();
             TProgramScript::Report(QStringLiteral("FIXED ") + Fixed.join(u','));
             // A window fault, such as a cut text, is recorded as a failure of the scenario, which
             // the test finds through Fails.
             for (const QString &F : WindowFaults(D))
                 TProgramScript::Fail(F);
             // 400 lies beyond what the control accepts. The value is read back at once and
             // reported, and the test expects 360.
             TypeInto(D->Angle->findChild<QLineEdit *>(), QStringLiteral("400"));
             TProgramScript::Report(QStringLiteral("ANGLE %1").arg(D->Angle->value()));
             ClickWidget(D->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
         });
         S.Then(QStringLiteral("turned"), [] { return Modal("TImageEdit_"); }, [&S] {
             // A full turn must leave size and mean level as they were after brightening, so this
             // report is expected to repeat the numbers of the previous one.
             ReportEditorPicture(QStringLiteral("turned"));
             S.Answers = {false}; // no saving
             ClickWidget(Modal("TImageEdit_")->findChild<QAbstractButton *>(QStringLiteral("btnCancel")));
         });
         // The dialogs are closed from the innermost outwards. Waiting for the parent to be the
         // front modal window again ensures that the next close goes to the right one.
         S.Then(QStringLiteral("back in the field dialog"), [] { return Modal("AskForFieldF"); }, [] { Modal("AskForFieldF")->close(); });
         S.Then(QStringLiteral("back in the card designer"), [] { return Modal("CardDesignForm2"); }, [&S] {
             S.Answers = {false};
             Modal("CardDesignForm2")->close();
         });
         // The exit needs a main window with no dialog in front of it, hence this wait with
         // nothing to do.
         S.Then(QStringLiteral("back in data entry"), [] { return !QApplication::activeModalWidget(); }, [] {});
         S.ClickExit();
     }},
    {QStringLiteral("tooLargePicture"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a table whose photos are archived"), [] { AddArchivedTable(); });
         OpenAndSearch(S, false);
         // The small picture goes in first so that the record has something to keep when the large
         // one is refused. Without it, a refusal that emptied the panel could not be told from one
         // that left it alone.
         BrowsePicture(S, QStringLiteral("small.png"));
         S.Then(
             QStringLiteral("the small picture shows"),
             [] {
                 auto *P = DataEntryForm() ? DataEntryForm()->findChild<QLabel *>(QStringLiteral("Photo_pnl")) : nullptr;
                 return P && !QApplication::activeModalWidget() && !P->pixmap().isNull();
             },
             [] {});
         // The box that explains is checked for cut texts like any window.
         S.Do(QStringLiteral("check the boxes"), [&S] { S.BoxShots = Language() + QStringLiteral("/journey-too-large-"); });
         BrowsePicture(S, QStringLiteral("large.png"));
         // The step starts once the file dialog and the message box have both gone. It reports the
         // centre colour, or "none" if the refusal cleared the panel; the test expects the green
         // of the small picture.
         S.Then(QStringLiteral("the large one is refused"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); }, [] {
             const QImage Shown = DataEntryForm()->findChild<QLabel *>(QStringLiteral("Photo_pnl"))->pixmap().toImage();
             TProgramScript::Report(QStringLiteral("SHOWN ") + (Shown.isNull() ? QStringLiteral("none") : Shown.pixelColor(Shown.rect().center()).name()));
         });
         S.ClickExit();
     }},
    {QStringLiteral("pagedTiff"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a table whose photos are archived"), [] { AddArchivedTable(); });
         OpenAndSearch(S, false);
         // The box that says so is checked for cut texts like any window.
         S.Do(QStringLiteral("check the boxes"), [&S] { S.BoxShots = Language() + QStringLiteral("/journey-paged-tiff-"); });
         BrowsePicture(S, QStringLiteral("pages.tif"));
         S.Then(
             QStringLiteral("the first page shows"),
             [] {
                 auto *P = DataEntryForm() ? DataEntryForm()->findChild<QLabel *>(QStringLiteral("Photo_pnl")) : nullptr;
                 return P && !QApplication::activeModalWidget() && !P->pixmap().isNull();
             },
             [] {
                 // The three pages differ in colour, so the centre pixel says which page was
                 // taken.
                 const QImage Shown = DataEntryForm()->findChild<QLabel *>(QStringLiteral("Photo_pnl"))->pixmap().toImage();
                 TProgramScript::Report(QStringLiteral("SHOWN ") + Shown.pixelColor(Shown.rect().center()).name());
             });
         S.ClickExit();
     }},
    {QStringLiteral("picturesFollowTheRecord"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         // The order matters: the second person is added to the table that EnsureUserTable
         // provides.
         S.Do(QStringLiteral("two people, one with a picture"), [] {
             EnsureUserTable();
             AddPersonWithoutPicture();
         });
         OpenAndSearch(S);
         // Both selected, the one with the picture current; Salary 5000 for both.
         S.ThenFinish(QStringLiteral("bulk update"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); }, [] {
             auto *F = qobject_cast<TGeneralTableForm *>(DataEntryForm());
             // The starting point, with the person who has the picture current. Without this line
             // the later "none" would not show that the picture had gone.
             ReportPicture(QStringLiteral("before"));
             ClickWidget(F->btnEdit);
             ClickWidget(F->cbCheckAll);
             ChooseIn(F->cbFieldName3, QStringLiteral("Salary"));
             TypeInto(F->xEdit, QStringLiteral("5000"));
             // The update covers both selected records and leaves the second person current. The
             // report below comes straight after the clicks, so the panel has to have followed the
             // record by then.
             ClickWidget(F->btnUpdate);
             ClickWidget(F->btn7);
             ReportPicture(QStringLiteral("updated"));
         });
         // A search that finds nobody: its box, then an empty form.
         S.ThenFinish(QStringLiteral("search for nobody"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); }, [&S] {
             auto *F = qobject_cast<TGeneralTableForm *>(DataEntryForm());
             ClickWidget(F->btnSearch);
             ChooseIn(F->cbFieldName2, QStringLiteral("Name"));
             // The index is looked up in the program's own operator list instead of being written
             // as a number, so adding an operator does not break the walk. It assumes that the
             // combo box lists them in the same order.
             F->cmbOperator->setCurrentIndex(TRecordSearch::Operators().indexOf(QStringLiteral("=")));
             TypeInto(F->xSearchField, QStringLiteral("nobody"));
             S.Answers = {};
             QTest::keyClick(F->xSearchField, Qt::Key_Return);
         });
         // With no record found the name is reported as a dash, and the panel must be empty too:
         // "empty - none".
         S.Then(QStringLiteral("nobody found"), [] { return DataEntryForm() && !QApplication::activeModalWidget(); },
                [] { ReportPicture(QStringLiteral("empty")); });
         S.ClickExit();
     }},
    {QStringLiteral("cameraWindowStyled"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table with a picture"), [] { EnsureUserTable(); });
         OpenAndSearch(S);
         S.Do(QStringLiteral("press Camera"), [] {
             QWidget *F = DataEntryForm();
             QTest::mouseClick(F->findChild<QAbstractButton *>(QStringLiteral("PImage_btn1")), Qt::LeftButton);
         });
         // Gives null both when no modal window is open and when the front one is of another type,
         // so it serves for opening and closing alike. The steps copy it, as they may run after
         // this function has returned.
         const auto Camera = [] { return qobject_cast<TCamCaptureForm *>(QApplication::activeModalWidget()); };
         S.Then(
             QStringLiteral("the camera window shows"), [=] { return Camera() && Camera()->isVisible(); },
             [=] {
                 TCamCaptureForm *C = Camera();
                 // Three colours in a fixed order: the camera window's background, the theme's
                 // background from the settings, and the application's plain one. The third lets
                 // the test check that the first two agreeing means something.
                 TProgramScript::Report(QStringLiteral("COLOURS %1 %2 %3")
                                            .arg(C->palette().color(QPalette::Window).name(),
                                                 TkColor(std::uint32_t(SetupData.MenuBackground)).name(),
                                                 QApplication::palette().color(QPalette::Window).name()));
                 TProgramScript::Report(QStringLiteral("DIRECTION %1").arg(C->layoutDirection() == Qt::RightToLeft ? "rtl" : "ltr"));
                 // The faults are gathered before Cancel is pressed, while the window can still be
                 // inspected.
                 for (const QString &F : WindowFaults(C))
                     TProgramScript::Fail(F);
                 QTest::mouseClick(C->btnCancel, Qt::LeftButton);
             });
         S.Then(QStringLiteral("it has closed"), [=] { return !Camera(); }, [] {});
         S.ClickExit();
     }},
    {QStringLiteral("scanRecordPicture"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table with a picture"), [] { EnsureUserTable(); });
         OpenAndSearch(S);
         S.Do(QStringLiteral("press the picture's Scanner button"), [] {
             QTest::mouseClick(DataEntryForm()->findChild<QAbstractButton *>(QStringLiteral("PImage_btn3")), Qt::LeftButton);
         });
         // Works like the camera helper above: null unless the scanner window is the front modal
         // one.
         const auto Scan = [] { return qobject_cast<TScanForm *>(QApplication::activeModalWidget()); };
         S.Then(QStringLiteral("the scanner window shows"), [=] { return Scan() && Scan()->isVisible(); },
                [=] { QTest::mouseClick(Scan()->btnScan, Qt::LeftButton); });
         // A page in the list is not enough, the scan itself must have ended too; otherwise OK
         // could be pressed while the scanner process is still working. The longer limit at the
         // end of this step leaves room for that process.
         S.Then(
             QStringLiteral("the page shows"), [=] { return Scan() && Scan()->Pages().size() == 1 && !Scan()->Scanning(); },
             [=] {
                 TScanForm *F = Scan();
                 // The size of the page is reported for the record; the test checks that one such
                 // line came, not its numbers.
                 TProgramScript::Report(QStringLiteral("SCANNED %1x%2").arg(F->ShownPage().width()).arg(F->ShownPage().height()));
                 for (const QString &Fault : WindowFaults(F))
                     TProgramScript::Fail(Fault);
                 QTest::mouseClick(F->btnOk, Qt::LeftButton);
             },
             30000);
         // The window closing and a picture showing are both awaited, since the picture of the
         // record was there before the scan as well.
         S.Then(
             QStringLiteral("the record is saved"), [=] { return !QApplication::activeModalWidget() && PictureShown(); },
             [] {
                 ReportShown(QStringLiteral("scanned"));
                 // The page and the scanner's folders went once it was stored.
                 TProgramScript::Report(QStringLiteral("TEMP LEFT %1").arg(QDir(TempPath()).entryList({QStringLiteral("*.bmp"), QStringLiteral("Scan*")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).join(u',')));
             });
         S.ClickExit();
     }},
    {QStringLiteral("turnRecordPicture"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a user table with a picture"), [] {
             EnsureUserTable();
             // First half of a handshake with the test process. The test waits for this line,
             // reads the stored picture and then creates the file that the next step waits for, so
             // the picture cannot change before it has been read.
             TProgramScript::Report(QStringLiteral("TABLE READY"));
         });
         // The test reads the stored picture before the user changes it.
         S.Then(
             QStringLiteral("the test has read the picture"),
             [] { return QFile::exists(AppPath() + QStringLiteral("go")); }, [] {}, 60000);
         OpenAndSearch(S);
         S.Do(QStringLiteral("double-click the picture"), [] {
             QLabel *P = PicturePanel();
             // Walks up the parents to the nearest scroll area and brings the panel into view,
             // because a part scrolled out of sight cannot be clicked as a user would.
             for (QWidget *W = P->parentWidget(); W; W = W->parentWidget())
                 if (auto *Area = qobject_cast<QScrollArea *>(W)) {
                     Area->ensureWidgetVisible(P);
                     break;
                 }
             // The first of three SHOWN lines in this walk, followed by "after" and "again". The
             // test addresses them by position, so their order must stay.
             ReportShown(QStringLiteral("before"));
             QTest::mouseDClick(P, Qt::LeftButton, {}, P->rect().center());
         });
         const auto Editor = [] { return qobject_cast<TFormEditImage *>(QApplication::activeModalWidget()); };
         S.Then(
             QStringLiteral("the quick editor shows"), [=] { return Editor() && Editor()->isVisible(); },
             [=] {
                 TFormEditImage *E = Editor();
                 QTest::mouseClick(E->btnRotateRight, Qt::LeftButton);
             });
         // The editor keeps its versions as slides. Two of them means that the original has been
         // joined by the turned picture, so OK is not pressed before the turn is done.
         S.Then(
             QStringLiteral("the turned picture shows"),
             [=] { return Editor() && Editor()->View->SlideShow()->Count() == 2; },
             [=] {
                 TFormEditImage *E = Editor();
                 for (const QString &F : WindowFaults(E))
                     TProgramScript::Fail(F);
                 // SaveShot returns its problems as a list, just like WindowFaults, and both count
                 // as failures of the scenario.
                 for (const QString &F : SaveShot(E, Language() + QStringLiteral("/journey-FormEditImage-turned")))
                     TProgramScript::Fail(F);
                 QTest::mouseClick(E->btnOk, Qt::LeftButton);
             });
         S.Then(
             QStringLiteral("the record is saved"),
             [=] { return !QApplication::activeModalWidget() && PictureShown(); },
             [] {
                 ReportShown(QStringLiteral("after"));
                 // The editor's versions went once the picture was stored.
                 TProgramScript::Report(QStringLiteral("TEMP BMP %1").arg(QDir(TempPath()).entryList({QStringLiteral("*.bmp")}, QDir::Files).size()));
             });
         // Closed and opened again: the picture comes from the server.
         S.Do(QStringLiteral("close the data entry window"), [] { DataEntryForm()->parentWidget()->close(); });
         // DataEntryForm no longer finding the form is what proves it closed. Without this wait
         // the second search could run in the old window, with the picture it already had in
         // memory.
         S.Then(QStringLiteral("it has closed"), [] { return !DataEntryForm(); }, [] {});
         OpenAndSearch(S);
         S.Do(QStringLiteral("the picture again"), [] { ReportShown(QStringLiteral("again")); });
         S.ClickExit();
     }},
};

// The two pictures the too-large journeys pick: a small green one and a red
// one of 2,400,054 bytes as a BMP, past a 2 MB archive limit.
bool WriteSmallAndLarge(const QString &Home)
{
    // The two colours end up as #00c800 and #c80000 in the reports, since 200 is c8 in
    // hexadecimal.
    QImage Small(64, 48, QImage::Format_RGB32);
    Small.fill(QColor(0, 200, 0));
    QImage Large(1000, 800, QImage::Format_RGB32);
    Large.fill(QColor(200, 0, 0));
    // The files are PNG whatever the image type setting says; being a single flat colour, even the
    // large one is a small file here. It grows past the limit when the program converts it for
    // storing.
    return Small.save(Home + QStringLiteral("/small.png")) && Large.save(Home + QStringLiteral("/large.png"));
}

// A server whose archive takes 2 MB at most, and the program on it storing
// pictures as BMP, in the language Gui names, with the two pictures in its
// data folder.
struct TTooLargeRun {
    // 2 << 20 is 2,097,152 bytes. The server is declared before the launcher because the launcher
    // is built on it; members are also destroyed in reverse order, so the server outlives the
    // launcher.
    THalveroServerProcess Server{QString(), {QStringLiteral("--max-upload"), QString::number(2 << 20)}};
    TProgramLauncher L{Server};
    // Kept as a flag because a constructor cannot return a result. The tests check it together
    // with the server's start before they run the program.
    bool PicturesWritten = false;
    explicit TTooLargeRun(const QString &Gui)
    {
        L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
        // BMP is what makes the large picture too large: stored uncompressed it takes 2.4 million
        // bytes, while as a PNG its single colour would shrink far below the limit.
        L.SetIni(QStringLiteral("GenSetting"), QStringLiteral("ImageType"), QStringLiteral("BMP"));
        PicturesWritten = WriteSmallAndLarge(L.Home());
    }
};

// What the user reads when the large one is refused.
QString TooLargeSaid(const QString &Gui)
{
    // The sizes are in units of 1,048,576 bytes: 2,400,054 gives 2.29, shown as 2.3, and the limit
    // of 2,097,152 gives 2.0. Changing either the large picture or the limit changes this text.
    return Gui == u"1" ? QStringLiteral("لم تحفظ الصورة لأنها كبيرة جدا: 2.3 ميجابايت، والخادم يقبل 2.0 ميجابايت على الأكثر. "
                                        "اختر في الإعدادات نوع صورة آخر مثل JPG أو PNG، أو صورة أصغر.")
                       : QStringLiteral("The picture was not stored because it is too large: 2.3 MB, the server takes at most 2.0 MB. "
                                        "Choose another image type (JPG or PNG) in the options, or a smaller picture.");
}

// The pictures of the user table as the server holds them, by record number.
QMap<int, QImage> StoredPictures(const THalveroServerProcess &Server)
{
    TRawClient C;
    // A failed connection or login gives an empty map, which the callers notice because they
    // compare the number of records first.
    if (!C.Connect(Server.TcpPort()) || !C.Login(QStringLiteral("admin"), Server.AdminPassword()))
        return {};
    // The statement is registered under the name P first, and the next call fetches its rows by
    // that name. The order of the columns, AutoNo and then PImage, is what the cell numbers below
    // rely on.
    C.Call(QStringLiteral("TMethodAdmin.SetProviderSQLEncr"),
           {LetterEnc(QStringLiteral("P")), UrlLetterEnc(QStringLiteral("Select AutoNo, PImage from WalkPeople")), QString()});
    const QJsonObject R = C.Call(QStringLiteral("Provider.GetRecords"), {QStringLiteral("P"), QJsonObject()});
    QMap<int, QImage> Pictures;
    for (const QJsonValue &Row : R.value(QLatin1String("result")).toObject().value(QLatin1String("rows")).toArray()) {
        const QJsonArray Cells = Row.toArray();
        // The picture arrives either as a plain base64 text or as an object with a "base64"
        // member, and both forms are accepted.
        const QJsonValue Blob = Cells.at(1);
        const QByteArray Bytes = QByteArray::fromBase64(
            (Blob.isObject() ? Blob.toObject().value(QLatin1String("base64")).toString() : Blob.toString()).toLatin1());
        // A record without a picture decodes to no bytes and so to a null image, but it is still
        // entered. The size of the map is therefore the number of records, not of pictures.
        Pictures.insert(Cells.at(0).toInt(), QImage::fromData(Bytes));
    }
    return Pictures;
}

// The text must begin with the width, so callers cut off a leading word first. A part that is
// missing or not a number becomes 0.
QSize SizeOf(const QString &Text) // "320x240"
{
    return QSize(Text.section(u'x', 0, 0).toInt(), Text.section(u'x', 1, 1).toInt());
}

} // namespace

// Runs the walks above in the real program and checks their reports against what the server holds.
// The tests have an English and an Arabic row, and walk and test share a name except for
// refusedRequestIsSaid, which reuses the walk of tooLargePicture.
class tst_PictureJourney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void turnRecordPicture_data();
    void turnRecordPicture();
    // Qt Test looks for the rows of a test under its name with _data added. Forwarding to one
    // function gives the tests the same two languages.
    void scanRecordPicture_data() { turnRecordPicture_data(); }
    void scanRecordPicture();
    void cameraWindowStyled_data() { turnRecordPicture_data(); }
    void cameraWindowStyled();
    void picturesFollowTheRecord_data() { turnRecordPicture_data(); }
    void picturesFollowTheRecord();
    void tooLargePicture_data() { turnRecordPicture_data(); }
    void tooLargePicture();
    void editorTypedValues_data() { turnRecordPicture_data(); }
    void editorTypedValues();
    void pagedTiff_data() { turnRecordPicture_data(); }
    void pagedTiff();
    void archivedPhotos_data() { turnRecordPicture_data(); }
    void archivedPhotos();
    void tooLargeBlobPicture_data() { turnRecordPicture_data(); }
    void tooLargeBlobPicture();
    void refusedRequestIsSaid_data() { turnRecordPicture_data(); }
    void refusedRequestIsSaid();

private:
    // Shared by the turn, scan and camera tests, so the user table and its picture carry over from
    // row to row. Tests that count records or archive files, or need special limits, start a
    // server of their own.
    std::unique_ptr<THalveroServerProcess> FServer;
};

void tst_PictureJourney::initTestCase()
{
    // Started once, before the tests. If this fails, Qt Test skips the others instead of letting
    // each run into its own time limit.
    FServer = std::make_unique<THalveroServerProcess>();
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
}

void tst_PictureJourney::turnRecordPicture_data()
{
    // The value goes into the program's GUI setting unchanged: "0" for English, "1" for Arabic.
    QTest::addColumn<QString>("Gui");
    QTest::newRow("English") << QStringLiteral("0");
    QTest::newRow("Arabic") << QStringLiteral("1");
}

void tst_PictureJourney::turnRecordPicture()
{
    QFETCH(QString, Gui);
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    // Start is used instead of Run because the test has work to do while the program is running:
    // it must read the stored picture in the middle of the walk.
    std::unique_ptr<QProcess> P(L.Start(QStringLiteral("turnRecordPicture")));
    QByteArray Out;
    // The condition is evaluated again and again, and each time it adds the new output to Out. It
    // also ends when the process has stopped, so a program that failed early does not cost the
    // full minute.
    QTRY_VERIFY2_WITH_TIMEOUT((Out += P->readAllStandardOutput()).contains("TABLE READY") || P->state() == QProcess::NotRunning,
                              Out.constData(), 60000);
    // Separates the two ways the wait can end: the line arrived, or the process stopped without
    // sending it.
    QVERIFY2(Out.contains("TABLE READY"), Out.constData());
    // Read while the program waits for the go file. The comparison later is against this picture
    // and not a fixed one, because the English row has already turned the shared record when the
    // Arabic row starts.
    const QMap<int, QImage> Before = StoredPictures(*FServer);
    QCOMPARE(Before.size(), 1);
    const int No = Before.firstKey();
    QVERIFY(!Before[No].isNull());
    // Only the existence of the file counts; it stays empty. Creating it lets the program go on.
    QFile Go(L.Home() + QStringLiteral("/go"));
    QVERIFY(Go.open(QIODevice::WriteOnly));
    Go.close();

    TProgramResult R = TProgramLauncher::Collect(*P, 120000);
    // The output read during the handshake is gone from the process, so Collect does not see it.
    // Putting it back in front makes R hold the whole run, including failures reported early.
    R.Lines = QString::fromUtf8(Out).split(u'\n', Qt::SkipEmptyParts) + R.Lines;
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));

    // The server holds the picture turned a quarter clockwise.
    const QMap<int, QImage> After = StoredPictures(*FServer);
    QCOMPARE(After.keys(), QList<int>{No});
    // A rotation by 90 degrees is clockwise in Qt, as the y axis of an image points down. A
    // picture of 320x240 becomes 240x320.
    const QImage Expected = Before[No].transformed(QTransform().rotate(90));
    QCOMPARE(After[No].size(), Expected.size());
    // Guards the check itself: with a square picture the size comparison would also pass for one
    // that had not been turned.
    QVERIFY(After[No].size() != Before[No].size());
    // A small mean difference is tolerated instead of asking for identical pixels, while a turn in
    // the wrong direction would still match in size and has to be caught here.
    const double D = MeanDifference(After[No], Expected);
    QVERIFY2(D < 3, qPrintable(QString::number(D)));

    // The user saw it change, and sees it so after opening the window again.
    const QStringList Shown = R.Starting(QStringLiteral("SHOWN "));
    QCOMPARE(Shown.size(), 3);
    // Takes "before 320x240", cuts off the first word and compares width with height. The
    // orientation is compared rather than exact sizes, because the panel's picture need not have
    // the size of the stored one.
    const auto Portrait = [&](int I) {
        const QSize S = SizeOf(Shown[I].section(u' ', 1));
        return S.width() < S.height();
    };
    const bool WasPortrait = Before[No].width() < Before[No].height();
    QCOMPARE(Portrait(0), WasPortrait);
    QCOMPARE(Portrait(1), !WasPortrait);
    QCOMPARE(Portrait(2), !WasPortrait);

    // Nothing the program made in Temp outlives the work, nor the program.
    QCOMPARE(R.Starting(QStringLiteral("TEMP BMP ")), QStringList{QStringLiteral("0")});
    // Read after the program has ended, and with hidden entries included, so it covers what
    // remains after exit. The TEMP BMP line above covers the time while the program was still
    // running.
    const QStringList Left = QDir(L.Home() + QStringLiteral("/Temp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(Left.isEmpty(), qPrintable(Left.join(u' ')));
}

// A record's picture scanned in the real program, in English and in Arabic:
// the Scanner button opens the scanner window (SANE's own test backend,
// through the program's scanner process), the page is scanned and taken
// with OK, and the server holds it; nothing of it stays in Temp.
void tst_PictureJourney::scanRecordPicture()
{
    QFETCH(QString, Gui);
    // SANE's dll backend loads the backends listed in dll.conf. Pointing it to a folder whose file
    // names just "test" keeps the run independent of the scanners attached to the machine.
    QTemporaryDir Sane;
    QFile Conf(Sane.filePath(QStringLiteral("dll.conf")));
    QVERIFY(Conf.open(QIODevice::WriteOnly));
    Conf.write("test\n");
    Conf.close();
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    // Has to be set before Start, as the process receives its environment when it is launched.
    L.Environment.insert(QStringLiteral("SANE_CONFIG_DIR"), Sane.path());
    std::unique_ptr<QProcess> P(L.Start(QStringLiteral("scanRecordPicture")));
    const TProgramResult R = TProgramLauncher::Collect(*P, 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
    QCOMPARE(R.Starting(QStringLiteral("SCANNED ")).size(), 1);
    // An empty rest after the keyword means that no page and no scanner folder was left in Temp.
    QCOMPARE(R.Starting(QStringLiteral("TEMP LEFT ")), QStringList{QString()});
    // The test backend's page is black: the server holds it, and the record
    // shows it.
    const QMap<int, QImage> Stored = StoredPictures(*FServer);
    // Still one record: the scan replaced the picture of the existing person and added nobody.
    QCOMPARE(Stored.size(), 1);
    QVERIFY(!Stored.first().isNull());
    // A limit of 10 instead of exactly 0 leaves room for small deviations from black, yet is far
    // from an ordinary picture.
    QVERIFY2(MeanLevel(Stored.first()) < 10, qPrintable(QString::number(MeanLevel(Stored.first()))));
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")).size(), 1);
    const QStringList Left = QDir(L.Home() + QStringLiteral("/Temp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(Left.isEmpty(), qPrintable(Left.join(u' ')));
}

// The camera window, opened from a record's Camera button, wears the
// program's theme (its background) and the interface's reading direction.
void tst_PictureJourney::cameraWindowStyled()
{
    QFETCH(QString, Gui);
    TProgramLauncher L(*FServer);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    const TProgramResult R = L.Run(QStringLiteral("cameraWindowStyled"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // Without a COLOURS line value(0) is an empty text, which splits into a single part, so the
    // count below fails before an index is used.
    const QStringList Colours = R.Starting(QStringLiteral("COLOURS ")).value(0).split(u' ');
    QCOMPARE(Colours.size(), 3);
    // If the theme's background equalled the plain one, an unstyled window would pass too. This
    // check comes first so that the next one has meaning.
    QVERIFY2(Colours[1] != Colours[2], "the theme's background is the plain one: the check would prove nothing");
    QCOMPARE(Colours[0], Colours[1]);
    QCOMPARE(R.Starting(QStringLiteral("DIRECTION ")), QStringList{Gui == u"1" ? QStringLiteral("rtl") : QStringLiteral("ltr")});
}

// The picture shown is the current person's, or none: after a bulk update
// that ends on a person without a picture, and after a search that finds
// nobody.
void tst_PictureJourney::picturesFollowTheRecord()
{
    QFETCH(QString, Gui);
    THalveroServerProcess Server; // a table of its own: two people
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    const TProgramResult R = L.Run(QStringLiteral("picturesFollowTheRecord"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // The whole sequence is compared, so a missing step shows up as well as a wrong picture. The
    // underscores come from ReportPicture.
    QCOMPARE(R.Starting(QStringLiteral("PICTURE ")),
             (QStringList{QStringLiteral("before Walk_Person shown"), QStringLiteral("updated No_Picture none"),
                          QStringLiteral("empty - none")}));
    const bool Arabic = Gui == u"1";
    // One box from the bulk update and one from the search without a result, in that order. The
    // part after the arrow is the button that answered the box.
    QCOMPARE(R.Boxes(), (QStringList{Arabic ? QStringLiteral("تم تحديث سجلين -> OK") : QStringLiteral("2 records updated -> OK"),
                                     Arabic ? QStringLiteral("هذا السجل غير موجود -> OK") : QStringLiteral("This record does not exist -> OK")}));
    // The server holds the update, and still one picture.
    const QMap<int, QImage> Stored = StoredPictures(Server);
    QCOMPARE(Stored.size(), 2);
    // Counts the records whose image is not null; the person added without a picture must still
    // have none after the bulk update.
    int WithPicture = 0;
    for (const QImage &I : Stored)
        WithPicture += !I.isNull();
    QCOMPARE(WithPicture, 1);
}

// With BMP as the image type, a photo over the archive's limit is refused by
// the server: the user reads why and what to do, in the interface's
// language, and the record keeps the picture it had.
void tst_PictureJourney::tooLargePicture()
{
    QFETCH(QString, Gui);
    TTooLargeRun Run(Gui);
    // A failed write of the two pictures would show up much later as a file dialog that does not
    // close, so it is checked here.
    QVERIFY2(Run.Server.Started() && Run.PicturesWritten, qPrintable(Run.Server.Error()));
    THalveroServerProcess &Server = Run.Server;
    TProgramLauncher &L = Run.L;
    const TProgramResult R = L.Run(QStringLiteral("tooLargePicture"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // Exactly one box is expected, so storing the small picture must have passed without a
    // message.
    QCOMPARE(R.Boxes(), QStringList{TooLargeSaid(Gui) + QStringLiteral(" -> OK")});
    // #00c800 is the green of the small picture, 0, 200, 0: the refused red one did not replace
    // it.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("#00c800")});
    // The archive holds the small picture only.
    QCOMPARE(QDir(Server.DataDir() + QStringLiteral("/archive")).entryList(QDir::Files).size(), 1);
}

// A TIFF of three pages, as libtiff writes it, picked for a record's photo:
// the photo takes its first page, and the user is told so in the
// interface's language.
void tst_PictureJourney::pagedTiff()
{
    QFETCH(QString, Gui);
    // A server of its own, because the walk creates the table and the number of archive files is
    // checked afterwards; the files of an earlier row would spoil that count.
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    // Red, green and blue in page order. The red of the first page is expected on screen and in
    // the archive, and 200 reads as c8 there.
    QVERIFY(TestPictures::WritePagedTiff(L.Home() + QStringLiteral("/pages.tif"), {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)}));
    const TProgramResult R = L.Run(QStringLiteral("pagedTiff"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QString Said = Gui == u"1" ? QStringLiteral("عدد صفحات الملف 3، وحُفظت صفحته الأولى فقط في الصورة.")
                                     : QStringLiteral("The file holds 3 pages; only its first page was stored as the picture.");
    QCOMPARE(R.Boxes(), QStringList{Said + QStringLiteral(" -> OK")});
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("#c80000")});
    // The archive holds one picture: the first page.
    const QStringList Files = QDir(Server.DataDir() + QStringLiteral("/archive")).entryList(QDir::Files);
    QCOMPARE(Files.size(), 1);
    // The file name is the server's choice, so it is taken from the listing.
    QFile Stored(Server.DataDir() + QStringLiteral("/archive/") + Files[0]);
    QVERIFY(Stored.open(QIODevice::ReadOnly));
    const QImage First = QImage::fromData(Stored.readAll());
    QCOMPARE(First.size(), QSize(48, 36));
    // The pixel 24, 18 is the centre of a page of 48x36.
    QCOMPARE(First.pixelColor(24, 18).name(), QStringLiteral("#c80000"));
}

// The picture editor, reached from the card designer's picture field, is
// laid out left to right with its texts in the interface's language; a
// brightness typed and left with Tab is applied on OK, and 400 typed into
// the rotate dialog's angle turns the picture a full turn.
void tst_PictureJourney::editorTypedValues()
{
    QFETCH(QString, Gui);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    // An even grey of 60 makes the expected levels easy to follow: the opened picture must report
    // exactly 60.
    QImage Photo(120, 80, QImage::Format_RGB32);
    Photo.fill(QColor(60, 60, 60));
    QVERIFY(Photo.save(L.Home() + QStringLiteral("/photo.png")));
    const TProgramResult R = L.Run(QStringLiteral("editorTypedValues"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // One MIRRORED line with nothing after it: the editor, its menu bar and its menus run left to
    // right, in Arabic too.
    QCOMPARE(R.Starting(QStringLiteral("MIRRORED ")), QStringList{QString()});
    QCOMPARE(R.Starting(QStringLiteral("MENU ")), QStringList{Gui == u"1" ? QStringLiteral("ملف") : QStringLiteral("&File")});
    QCOMPARE(R.Starting(QStringLiteral("ANGLE ")), QStringList{QStringLiteral("360")});
    QCOMPARE(R.Starting(QStringLiteral("FIXED ")), QStringList{QStringLiteral("0°,90°,180°,270°")});
    const QStringList Pictures = R.Starting(QStringLiteral("EDITOR "));
    QCOMPARE(Pictures.size(), 3);
    QCOMPARE(Pictures[0], QStringLiteral("opened 120x80 60"));
    // The expected level is computed with the program's own function: a typed brightness of 60
    // corresponds to 0.6, with no contrast change and a gamma of 1. The test thus checks that the
    // typed value arrives, not the formula.
    QImage Expected = Photo.convertToFormat(QImage::Format_ARGB32);
    ApplyContrastBrightnessGamma(Expected, 0, 0.6, 1.0);
    const QString Bright = QStringLiteral("120x80 %1").arg(qRound(MeanLevel(Expected)));
    // Guards the comparison below: if brightening left the level at 60, an ignored value would
    // pass unnoticed.
    QVERIFY(Bright != QStringLiteral("120x80 60"));
    QCOMPARE(Pictures[1], QStringLiteral("brightened ") + Bright);
    // The same size and level as before the turn. A rotation by 40 degrees, the remainder of 400,
    // would not leave the picture unchanged.
    QCOMPARE(Pictures[2], QStringLiteral("turned ") + Bright);
}

// A phone's portrait photo (EXIF orientation 6 over landscape pixels)
// picked for an archived photo shows and is stored upright; replaced by
// another picture and then picked again, it leaves the archive holding one
// file and one row: the record's.
void tst_PictureJourney::archivedPhotos()
{
    QFETCH(QString, Gui);
    THalveroServerProcess Server;
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    L.SetIni(QStringLiteral("GenSetting"), QStringLiteral("ImageType"), QStringLiteral("PNG"));
    QFile Phone(L.Home() + QStringLiteral("/phone.jpg"));
    QVERIFY(Phone.open(QIODevice::WriteOnly));
    // Orientation 6 asks a viewer to turn the picture by 90 degrees clockwise, so the 64x48 pixels
    // are to be seen as 48x64.
    Phone.write(TestPictures::JpegWithOrientation(TestPictures::Quadrants(64, 48), 6));
    Phone.close();
    // Landscape and without an orientation tag, which is how the walk tells it from the phone
    // photo.
    QImage Small(64, 48, QImage::Format_RGB32);
    Small.fill(QColor(0, 200, 0));
    QVERIFY(Small.save(L.Home() + QStringLiteral("/small.png")));
    const TProgramResult R = L.Run(QStringLiteral("archivedPhotos"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QVERIFY2(R.Boxes().isEmpty(), qPrintable(R.Boxes().join(u'\n')));
    const QStringList Shown = R.Starting(QStringLiteral("SHOWN "));
    QCOMPARE(Shown.size(), 3);
    // Portrait, blue at the top left (turned as the tag says); then the green one.
    for (const int I : {0, 2}) {
        // The line has the form "48x64 #0000ff": the part before the space is the size, the part
        // after it the colour.
        const QColor C(Shown[I].section(u' ', 1));
        const QSize Size = SizeOf(Shown[I].section(u' ', 0, 0));
        QVERIFY2(Size.height() > Size.width(), qPrintable(Shown[I]));
        // Limits instead of an exact colour, because JPEG compression shifts the values slightly.
        QVERIFY2(C.blue() > 150 && C.red() < 80, qPrintable(Shown[I]));
    }
    QVERIFY2(QColor(Shown[1].section(u' ', 1)).green() > 150, qPrintable(Shown[1]));

    // The server: one archive file, one Doc_Archive row, the one the record names.
    const QStringList Files = QDir(Server.DataDir() + QStringLiteral("/archive")).entryList(QDir::Files);
    // Three pictures were stored one after another; a single file means that the replaced ones
    // were removed from the archive.
    QCOMPARE(Files.size(), 1);
    // The database is read with the sqlite3 command line tool, past the server, so the row count
    // is what is really stored. The tool must be installed where the test runs.
    QProcess Db;
    Db.start(QStringLiteral("sqlite3"), {Server.DataDir() + QStringLiteral("/halvero.db"),
                                         QStringLiteral("select count(*) from Doc_Archive; select Photo from Archived;")});
    // waitForFinished also returns false when the tool could not be started, so a missing sqlite3
    // fails here.
    QVERIFY(Db.waitForFinished(10000) && Db.exitCode() == 0);
    // The two statements give one line each: the number of rows, then the file name in the record.
    // Comparing it with the listing shows that the remaining file is the one the record points to.
    QCOMPARE(QString::fromUtf8(Db.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), (QStringList{QStringLiteral("1"), Files[0]}));
    QFile Stored(Server.DataDir() + QStringLiteral("/archive/") + Files[0]);
    QVERIFY(Stored.open(QIODevice::ReadOnly));
    const QImage Upright = QImage::fromData(Stored.readAll());
    // The stored pixels themselves are turned, 48 wide and 64 high, so the file is upright without
    // help from an orientation tag.
    QCOMPARE(Upright.size(), QSize(48, 64));
    // Two corners are needed to fix the direction: blue at the top left and red at the top right.
    // A picture turned the other way, or mirrored, would have the right size but not these
    // colours.
    QVERIFY2(Upright.pixelColor(3, 3).blue() > 150 && Upright.pixelColor(44, 3).red() > 150,
             qPrintable(Upright.pixelColor(3, 3).name() + u' ' + Upright.pixelColor(44, 3).name()));
}

// A picture larger than the server stores, picked for a picture kept in
// the record, is refused at once with its size and the largest size taken,
// in the interface's language: the record keeps its picture on screen and
// on the server, and takes the next picture at once.
void tst_PictureJourney::tooLargeBlobPicture()
{
    QFETCH(QString, Gui);
    TTooLargeRun Run(Gui);
    QVERIFY2(Run.Server.Started() && Run.PicturesWritten, qPrintable(Run.Server.Error()));
    THalveroServerProcess &Server = Run.Server;
    TProgramLauncher &L = Run.L;
    std::unique_ptr<QProcess> P(L.Start(QStringLiteral("tooLargeBlobPicture")));
    TProgramResult R = TProgramLauncher::Collect(*P, 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    QCOMPARE(R.Boxes(), QStringList{TooLargeSaid(Gui) + QStringLiteral(" -> OK")});
    // The first report follows the refusal and the second the accepted picture; the record must be
    // out of edit state both times.
    QCOMPARE(R.Starting(QStringLiteral("STATE ")), (QStringList{QStringLiteral("browse"), QStringLiteral("browse")}));
    // The walk's picture stayed on screen while refused (not the large red one).
    const QStringList Shown = R.Starting(QStringLiteral("SHOWN refused "));
    QCOMPARE(Shown.size(), 1);
    // The walk's own picture is not known here by colour, so the check excludes the two wrong
    // results: an emptied panel and the refused red picture.
    QVERIFY2(Shown[0] != QLatin1String("none") && Shown[0] != QLatin1String("#c80000"), qPrintable(Shown[0]));
    // The server holds the small picture: the record took it.
    const QMap<int, QImage> Stored = StoredPictures(Server);
    QCOMPARE(Stored.size(), 1);
    // The small picture was stored with its own size, 64x48, not the size it has in the panel.
    QCOMPARE(Stored.first().size(), QSize(64, 48));
    // An exact colour can be asked for because BMP keeps the pixels without loss.
    QCOMPARE(Stored.first().pixelColor(10, 10), QColor(0, 200, 0));
}

// A picture the archive would take but whose request passes the server's
// request bound is refused by the transport: the user is told, in the
// interface's language, and the record keeps its picture (it used to be
// logged only).
void tst_PictureJourney::refusedRequestIsSaid()
{
    QFETCH(QString, Gui);
    // The bound here is on the whole request, 1,000,000 bytes, and the archive's own limit is left
    // at its default. That makes the refusal come from another place than in tooLargePicture, with
    // a text that names no sizes.
    THalveroServerProcess Server(QString(), {QStringLiteral("--max-request"), QStringLiteral("1000000")});
    QVERIFY2(Server.Started(), qPrintable(Server.Error()));
    TProgramLauncher L(Server);
    L.SetIni(QStringLiteral("Global"), QStringLiteral("GUI"), Gui);
    // The picture is stored as PNG here, so a picture of a single colour would pass easily. This
    // is why the large one is made of noise.
    L.SetIni(QStringLiteral("GenSetting"), QStringLiteral("ImageType"), QStringLiteral("PNG"));
    QImage Small(64, 48, QImage::Format_RGB32);
    Small.fill(QColor(0, 200, 0));
    QVERIFY(Small.save(L.Home() + QStringLiteral("/small.png")));
    QImage Noise(700, 700, QImage::Format_RGB32); // about 1.4 MB as a PNG, 1.9 MB in base64
    // A fixed seed gives the same picture in each run, so the size of the request does not vary.
    QRandomGenerator Random(5);
    // Random pixels hardly compress: 700 x 700 x 3 is 1,470,000 bytes, and base64 adds a third,
    // giving about 1,960,000, well past the bound. The fill keeps the top byte at FF, as RGB32
    // expects.
    for (int Y = 0; Y < Noise.height(); ++Y)
        for (int X = 0; X < Noise.width(); ++X)
            Noise.setPixel(X, Y, Random.generate() | 0xFF000000u);
    QVERIFY(Noise.save(L.Home() + QStringLiteral("/large.png")));
    // The walk of tooLargePicture fits unchanged, since it refers to small.png and large.png by
    // name and leaves the meaning of the refusal to the test.
    const TProgramResult R = L.Run(QStringLiteral("tooLargePicture"), 120000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    const QString Expected =
        Gui == u"1" ? QStringLiteral("لم تحفظ الصورة لأنها أكبر مما يقبله الخادم. اختر في الإعدادات نوع صورة آخر مثل JPG أو PNG، أو صورة أصغر.")
                    : QStringLiteral("The picture was not stored because it is larger than the server takes. "
                                     "Choose another image type (JPG or PNG) in the options, or a smaller picture.");
    QCOMPARE(R.Boxes(), QStringList{Expected + QStringLiteral(" -> OK")});
    // The record still shows the green picture stored before the refusal.
    QCOMPARE(R.Starting(QStringLiteral("SHOWN ")), QStringList{QStringLiteral("#00c800")});
    QCOMPARE(QDir(Server.DataDir() + QStringLiteral("/archive")).entryList(QDir::Files).size(), 1);
}

// Ties the test class to the table of walks, so that the names given to Run and Start can be found
// in the started program. A walk missing from the table cannot be run by name.
HV_PROGRAM_TEST_MAIN(tst_PictureJourney, Scenarios)
#include "tst_PictureJourney.moc"
