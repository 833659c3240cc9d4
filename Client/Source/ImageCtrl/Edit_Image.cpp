/*
 * Edits a picture, or collects pictures from a camera program, as a chain of slides in which each
 * step is a file of its own. ShowEditImage checks the input, shows the first picture, calls
 * BeforeOpen and runs the dialog. A turn, mirror or crop writes a new temporary file, adds it as
 * the last slide and shows it, so earlier versions stay within reach of Back. In camera mode a
 * timer adds new files from the camera folder in the same way. Ok hands back the file on show, and
 * the other temporary files are then removed.
 */
#include "Client/Source/ImageCtrl/Edit_Image.h"

#include "Client/Source/ImageCtrl/CaptionPanel.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Client/Source/ImageCtrl/MinNavigation.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Client/Source/ImageCtrl/ZsiSelection.h"
#include "Client/Source/ImageCtrl/ZsiSlideShow.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString Canonical(const QString &Path)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned text then stands in,
    // so the comparison always has a value.
    const QString C = QFileInfo(Path).canonicalFilePath();
    return C.isEmpty() ? QDir::cleanPath(Path) : C;
}

QString UnreadablePicture(const QString &FileName)
{
    return BiText(QStringLiteral("لا يمكن قراءة الصورة: "), QStringLiteral("The picture cannot be read: ")) + FileName;
}

// A camera file younger than this may still be being written.
constexpr qint64 KSettleMs = 300;

} // namespace

// Must succeed before the folder is given to EmptyCameraFolder. The tests run from plain to
// strict, and the first that fails puts its message in Why.
bool CheckCameraSetup(const QString &Program, const QString &Folder, QString &Why)
{
    const QFileInfo P(Program);
    if (Program.trimmed().isEmpty() || !P.isFile() || !P.isExecutable()) {
        Why = BiText(QStringLiteral("برنامج الكاميرا غير موجود: ") + LtrIsolate(Program),
                     QStringLiteral("The camera program does not exist or cannot be run: ") + Program);
        return false;
    }
    const auto Refuse = [&Why, &Folder](const QString &Ar, const QString &En) {
        Why = BiText(Ar + ": " + LtrIsolate(Folder), En + ": " + Folder);
        return false;
    };
    if (Folder.trimmed().isEmpty())
        return Refuse(QStringLiteral("لم يحدد مجلد صور الكاميرا"), QStringLiteral("No camera picture folder is set"));
    if (!QDir::isAbsolutePath(Folder))
        return Refuse(QStringLiteral("مجلد صور الكاميرا يجب أن يكون مسارا كاملا"),
                      QStringLiteral("The camera picture folder must be a full path"));
    // Cleaning drops a closing slash and resolves "..", so that the text can be compared with the
    // canonical path: "/data/cam/" becomes "/data/cam".
    const QString Clean = QDir::cleanPath(Folder);
    const QFileInfo F(Clean);
    if (!F.isDir())
        return Refuse(QStringLiteral("مجلد صور الكاميرا غير موجود"), QStringLiteral("The camera picture folder does not exist"));
    // Its files are deleted: the folder must be reached without any link.
    if (F.isSymLink() || F.canonicalFilePath() != Clean)
        return Refuse(QStringLiteral("مجلد صور الكاميرا يمر عبر رابط"),
                      QStringLiteral("The camera picture folder is reached through a link"));
    const QString Canon = F.canonicalFilePath();
    const QStringList Kept = {QStringLiteral("/"), Canonical(QDir::homePath()), Canonical(AppPath()),
                              Canonical(TempPath()), Canonical(QCoreApplication::applicationDirPath())};
    // The folder may be neither one of the kept folders nor a parent of one. With the home folder
    // "/home/u", "/home" is refused and "/home/u/cam" is allowed. The added slash keeps "/home/u"
    // from matching a sibling such as "/home/u2".
    for (const QString &K : Kept)
        if (Canon == "/" || Canon == K || K.startsWith(Canon + "/"))
            return Refuse(QStringLiteral("لا يسمح باستعمال هذا المجلد لصور الكاميرا"),
                          QStringLiteral("This folder cannot be the camera picture folder (its files would be "
                                         "deleted)"));
    return true;
}

void EmptyCameraFolder(const QString &Folder)
{
    // The listing stays on the top level: subfolders and what they hold are not touched, and links
    // are skipped below.
    const QFileInfoList L =
        QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &I : L)
        if (!I.isSymLink() && I.isFile())
            QFile::remove(I.absoluteFilePath());
}

TFormEditImage::TFormEditImage(bool CameraMode, const QString &CameraProgram, const QString &CameraFolder,
                               QWidget *Parent)
    : QDialog(Parent), FCameraMode(CameraMode), FCameraProgram(CameraProgram), FCameraFolder(CameraFolder)
{
    setObjectName(QStringLiteral("FormEditImage"));
    setWindowTitle(BiText(QStringLiteral("تحرير صورة"), QStringLiteral("Edit Picture")));
    setLayoutDirection(QApplication::layoutDirection());
    resize(900, 640);

    QLabel *Caption = NewCaptionPanel(this);

    auto *Left = new QWidget(this);
    Left->setFixedWidth(160);
    auto *LL = new QVBoxLayout(Left);
    LL->setContentsMargins(4, 4, 4, 4);
    const auto Button = [Left](const QString &Ar, const QString &En) {
        auto *B = new QPushButton(BiText(Ar, En), Left);
        return B;
    };
    btnBack = Button(QStringLiteral("السابق"), QStringLiteral("Back"));
    btnForward = Button(QStringLiteral("التالي"), QStringLiteral("Forward"));
    auto *Steps = new QHBoxLayout;
    Steps->addWidget(btnBack);
    Steps->addWidget(btnForward);
    LL->addLayout(Steps);
    Navigator = new TMinNavigation(Left);
    Navigator->setFixedSize(140, 140);
    LL->addWidget(Navigator, 0, Qt::AlignHCenter);
    btnRotateLeft = Button(QStringLiteral("تدوير لليسار"), QStringLiteral("Rotate left"));
    btnRotateRight = Button(QStringLiteral("تدوير لليمين"), QStringLiteral("Rotate right"));
    btnFlipH = Button(QStringLiteral("قلب أفقي"), QStringLiteral("Flip horizontal"));
    btnFlipV = Button(QStringLiteral("قلب رأسي"), QStringLiteral("Flip vertical"));
    for (QPushButton *B : {btnRotateLeft, btnRotateRight, btnFlipH, btnFlipV})
        LL->addWidget(B);
    TBStretchFactor = new QSlider(Qt::Horizontal, Left);
    // The steps are quarters, which ZoomChanged turns into a factor: 4 is 100%, 20 is 500%, and 0
    // fits the picture to the view.
    TBStretchFactor->setRange(0, 20);
    TBStretchFactor->setSingleStep(1);
    TBStretchFactor->setPageStep(1);
    LabelStretchFactor = new QLabel(BiText(QStringLiteral("التكبير"), QStringLiteral("Zoom")), Left);
    LL->addWidget(TBStretchFactor);
    LL->addWidget(LabelStretchFactor);
    const auto Tool = [Left](const QString &Text, const QString &Hint) {
        auto *B = new QToolButton(Left);
        B->setText(Text);
        B->setToolTip(Hint);
        B->setCheckable(true);
        return B;
    };
    MagnifierBtn = Tool(BiText(QStringLiteral("مكبر"), QStringLiteral("Loupe")),
                        BiText(QStringLiteral("مكبر"), QStringLiteral("Loupe")));
    SelResizeableBtn = Tool(BiText(QStringLiteral("تحديد"), QStringLiteral("Select")),
                            BiText(QStringLiteral("تحديد قابل لتغيير الحجم"), QStringLiteral("Selection resizable")));
    SelMagneticBtn = Tool(BiText(QStringLiteral("رسم"), QStringLiteral("Paint")),
                          BiText(QStringLiteral("تحديد مغناطيسي (رسم)"), QStringLiteral("Magnetic selection (drawing)")));
    auto *Tools = new QHBoxLayout;
    for (QToolButton *B : {MagnifierBtn, SelResizeableBtn, SelMagneticBtn})
        Tools->addWidget(B);
    LL->addLayout(Tools);
    btnResize = Button(QStringLiteral("تغيير"), QStringLiteral("Resize"));
    // Crop is enabled only together with the resizable selection tool.
    btnResize->setEnabled(false);
    LL->addWidget(btnResize);
    LL->addStretch(1);
    btnOk = Button(QStringLiteral("موافق"), QStringLiteral("Ok"));
    btnCancel = Button(QStringLiteral("الغاء"), QStringLiteral("Cancel"));
    LL->addWidget(btnOk);
    LL->addWidget(btnCancel);

    View = new TZSImage(this);
    View->SetBkgColor(QColor(128, 128, 128));
    View->SetMargin(20);
    View->SetBorderWidth(2);
    View->SetBorderColor(Qt::black);
    View->SetMagnifierCursor(QCursor(Qt::CrossCursor));
    // The navigator was created before the view it follows, so the two are joined here.
    Navigator->SetImage(View);

    auto *Body = new QHBoxLayout;
    Body->addWidget(Left);
    Body->addWidget(View, 1);
    auto *Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->addWidget(Caption);
    Main->addLayout(Body, 1);

    Timer1 = new QTimer(this);
    // The timer is only prepared here; BeforeOpen starts it, and only in camera mode.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormEditImage::WatchCameraFolder);
    connect(btnBack, &QPushButton::clicked, this, &TFormEditImage::StepBack);
    connect(btnForward, &QPushButton::clicked, this, &TFormEditImage::StepForward);
    // A quarter turn to the left is made as three quarters to the right.
    connect(btnRotateLeft, &QPushButton::clicked, this, [this] { RotateFlipCurrent(rfRotate270); });
    connect(btnRotateRight, &QPushButton::clicked, this, [this] { RotateFlipCurrent(rfRotate90); });
    connect(btnFlipH, &QPushButton::clicked, this, [this] { RotateFlipCurrent(rfFlipX); });
    connect(btnFlipV, &QPushButton::clicked, this, [this] { RotateFlipCurrent(rfFlipY); });
    connect(TBStretchFactor, &QSlider::valueChanged, this, &TFormEditImage::ZoomChanged);
    connect(MagnifierBtn, &QToolButton::clicked, this, [this] { ToolClicked(MagnifierBtn); });
    connect(SelResizeableBtn, &QToolButton::clicked, this, [this] { ToolClicked(SelResizeableBtn); });
    connect(SelMagneticBtn, &QToolButton::clicked, this, [this] { ToolClicked(SelMagneticBtn); });
    connect(btnResize, &QPushButton::clicked, this, &TFormEditImage::CropToSelection);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        const auto *SS = View->SlideShow();
        if (SS->Current() >= 0 && SS->Failed(SS->Current())) {
            ShowError(UnreadablePicture(SS->Name(SS->Current())));
            return; // never hand back a file that is no picture
        }
        // The result is the slide on show, not the newest one: after stepping back, Ok returns the
        // earlier version. With no slide the result is empty and the dialog is still accepted.
        FResult = SS->Current() >= 0 ? SS->Name(SS->Current()) : QString();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The press runs the same handler as the move, so a click without dragging paints too.
    connect(View, &TZSImage::SelectionMouseDown, this,
            [this](Qt::MouseButton B, Qt::KeyboardModifiers, int, int) { SelectionMouseMove(B); });
    connect(View, &TZSImage::SelectionMouseMove, this,
            [this](Qt::MouseButtons B, Qt::KeyboardModifiers, int, int) { SelectionMouseMove(B); });
}

QString TFormEditImage::NewTempBmp()
{
    QDir().mkpath(TempPath());
    QString Name;
    GuidTempFileName(QStringLiteral(".bmp"), true, Name);
    // The name is recorded before anything is written to it, so ShowEditImage also cleans up after
    // a step that failed halfway.
    FMade << Name;
    return Name;
}

bool TFormEditImage::AddAndShow(const QString &FileName)
{
    View->SlideShow()->Add(FileName);
    // Slide 0 is shown, so this suits only the first picture of an empty show; later ones go
    // through Add and ShowLastSlide.
    const bool Ok = View->SlideShow()->ShowSlide(0, 1, 0);
    Navigator->UpdateThumbnail();
    return Ok;
}

void TFormEditImage::BeforeOpen()
{
    if (FCameraMode) {
        // The folder is emptied before the camera program starts, otherwise old pictures would be
        // taken for new ones, or a new one could be deleted.
        EmptyCameraFolder(FCameraFolder);
        // Keeps running after the form closes, as a camera program would.
        QProcess::startDetached(FCameraProgram, {}, QFileInfo(FCameraProgram).absolutePath());
        // Drops the slide that ShowEditImage added with an empty name, so the show starts with the
        // first camera picture.
        View->SlideShow()->Clear();
        Timer1->start();
    }
}

void TFormEditImage::ShowLastSlide()
{
    View->SlideShow()->ShowSlide(View->SlideShow()->Count() - 1, 1, 1);
    Navigator->UpdateThumbnail();
}

void TFormEditImage::StepBack()
{
    const int C = View->SlideShow()->Current();
    if (C > 0) {
        View->SlideShow()->ShowSlide(C - 1, 1, 1);
        Navigator->UpdateThumbnail();
    }
}

void TFormEditImage::StepForward()
{
    const int C = View->SlideShow()->Current();
    // On the last slide nothing happens: with three slides, 2 is the highest position. An empty
    // show, with a position below 0, is left alone too.
    if (C >= 0 && C + 1 < View->SlideShow()->Count()) {
        View->SlideShow()->ShowSlide(C + 1, 1, 1);
        Navigator->UpdateThumbnail();
    }
}

void TFormEditImage::RotateFlipCurrent(TRotateFlip Kind)
{
    if (View->SlideShow()->Current() < 0 || View->Picture().isNull())
        return;
    // The picture comes from the view and not from the slide's file, so red areas painted on it
    // are carried into the new file.
    QImage B = View->Picture();
    const QString Name = NewTempBmp();
    // The worker uses B and Name by reference, so RunOffThread must not return before the work has
    // ended. Its errors are handled here, before a slide is added.
    try {
        // On a worker: a large picture takes long enough to freeze the window.
        RunOffThread([&] {
            RotateFlipBitmap(B, Kind);
            SavePicture(B, Name, pfBmp, -1);
        });
    } catch (const std::exception &E) {
        ShowError(QString::fromUtf8(E.what()));
        return;
    }
    // The new version goes to the end even when an older one is on show: turning slide 0 of three
    // adds slide 3 and keeps the others.
    View->SlideShow()->Add(Name);
    ShowLastSlide();
}

void TFormEditImage::CropToSelection()
{
    if (!View->Selection()->HasSelection())
        return;
    const QString Name = NewTempBmp();
    // A failed crop leaves the slides and the selection as they were, so it can be tried again.
    try {
        View->CropToSelection(Name);
    } catch (const std::exception &E) {
        ShowError(QString::fromUtf8(E.what()));
        return;
    }
    if (!QFileInfo::exists(Name))
        return; // the selection lay beside the picture
    // The selection belongs to the old picture, so it is cleared before the cropped one takes its
    // place.
    View->Selection()->ClearSelection();
    Navigator->UpdateThumbnail();
    View->SlideShow()->Add(Name);
    ShowLastSlide();
}

void TFormEditImage::ZoomChanged(int Position)
{
    // Position 6 gives the factor 1.5 and the label "150%"; position 0 passes the factor 0,
    // labelled as fitting the view.
    View->SetStretchFactor(Position * 0.25);
    LabelStretchFactor->setText(Position == 0 ? BiText(QStringLiteral("ملء العرض"), QStringLiteral("Fit to view"))
                                              : QString::number(Position * 25) + "%");
}

void TFormEditImage::ToolClicked(QToolButton *Button)
{
    // At most one tool is down; all may be up.
    for (QToolButton *B : {MagnifierBtn, SelResizeableBtn, SelMagneticBtn})
        if (B != Button)
            B->setChecked(false);
    // The clicked button has already changed its state, so the handlers read isChecked to learn
    // whether to switch on or off. Unchecking the others by code emits no clicked signal and
    // starts no further handler.
    if (Button == MagnifierBtn)
        MagnifierBtnClick();
    else if (Button == SelResizeableBtn)
        SelResizeableBtnClick();
    else
        SelMagneticBtnClick();
}

void TFormEditImage::MagnifierBtnClick()
{
    // The magnifier and the selection both use the mouse on the view, so each tool handler
    // switches the other off first.
    View->Selection()->SetActive(false);
    btnResize->setEnabled(false);
    View->SetMagnifierActivated(MagnifierBtn->isChecked());
}

void TFormEditImage::SelResizeableBtnClick()
{
    View->SetMagnifierActivated(false);
    TzsiSelection *S = View->Selection();
    S->ClearSelection();
    S->SetSelCursor(QCursor(Qt::CrossCursor));
    S->SetMode(smResizable);
    S->SetActive(SelResizeableBtn->isChecked());
    // Crop follows the selection's real state: it is enabled when the tool goes down and disabled
    // when it is released.
    btnResize->setEnabled(S->Active());
}

void TFormEditImage::SelMagneticBtnClick()
{
    View->SetMagnifierActivated(false);
    // The magnetic selection is for painting, so cropping is disabled while it is chosen.
    btnResize->setEnabled(false);
    TzsiSelection *S = View->Selection();
    S->ClearSelection();
    S->SetSelCursor(QCursor(Qt::PointingHandCursor));
    S->SetMode(smMagnetic);
    S->SetActive(SelMagneticBtn->isChecked());
}

void TFormEditImage::SelectionMouseMove(Qt::MouseButtons Buttons)
{
    // The comparison is exact: left together with another button does not paint. The mode is
    // tested because the resizable selection sends the same signals.
    if (Buttons == Qt::LeftButton && View->Selection()->Mode() == smMagnetic && View->Selection()->IsFollowing())
        PaintSelectionShape();
}

void TFormEditImage::PaintSelectionShape()
{
    QRect Pic, ViewRect;
    // When the selection cannot be mapped onto the picture, there is nothing to paint.
    if (!View->SelectionToPicture(Pic, ViewRect))
        return;
    // The paint lands in the view's picture only; the next turn, mirror or
    // crop writes it to a file.
    {
        // The inner block ends the painter before the view redraws from the same picture.
        QPainter P(&View->PictureRef());
        P.fillRect(Pic, QColor(255, 0, 0));
    }
    View->RedrawPart(Pic, ViewRect);
}

void TFormEditImage::WatchCameraFolder()
{
    // The timer rests while the folder is read, so a slow picture cannot start a second pass
    // inside this one. It starts again at the end.
    Timer1->stop();
    QString Folder = FCameraFolder;
    if (!Folder.endsWith('/'))
        Folder += '/';
    QDir D(Folder);
    if (!D.exists())
        return; // the folder went away: watching ends for this form
    // Sorting by name fixes the order in which several new pictures join the show; the last one
    // added stays on view.
    const QFileInfoList L =
        D.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    const QDateTime Now = QDateTime::currentDateTime();
    for (const QFileInfo &I : L) {
        const QString Name = Folder + I.fileName();
        // A name already in the show is skipped, so each picture is added once however often the
        // folder is read.
        if (View->SlideShow()->IndexOf(Name) >= 0)
            continue;
        if (I.isFile()) {
            // A picture still being written waits for a tick in which its
            // size holds still.
            const bool Settled = I.lastModified().msecsTo(Now) >= KSettleMs ||
                                 (FSeenSize.contains(Name) && FSeenSize.value(Name) == I.size());
            // A file changed 100 ms ago and first seen with 5000 bytes waits. On the next tick it
            // is taken if it still has 5000 bytes or its last change is at least 300 ms old;
            // otherwise the new size is remembered and it waits again.
            FSeenSize.insert(Name, I.size());
            if (!Settled)
                continue;
        }
        View->SlideShow()->Add(Name);
        ShowLastSlide();
    }
    Timer1->start();
}

void TFormEditImage::changeEvent(QEvent *E)
{
    QDialog::changeEvent(E);
    // Whenever the window becomes active, the selection is cleared, the magnifier goes off and the
    // resizable tool is set up again from its button.
    if (E->type() == QEvent::ActivationChange && isActiveWindow())
        SelResizeableBtnClick();
}

void TFormEditImage::keyPressEvent(QKeyEvent *E)
{
    if (E->key() == Qt::Key_Space) {
        View->SetScrollKeyDown(true); // space only scrolls the view
        return;
    }
    QDialog::keyPressEvent(E);
}

bool ShowEditImage(QString &FileName, bool CameraMode)
{
    QString Program, Folder;
    if (CameraMode) {
        Program = ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe"), QString()).toString();
        Folder = ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraImageFolder"), QString()).toString();
        // With no camera program configured the call ends quietly, without a message; a setup that
        // is wrong is explained to the user.
        if (Program.isEmpty())
            return false;
        QString Why;
        if (!CheckCameraSetup(Program, Folder, Why)) {
            ShowError(Why);
            return false;
        }
    } else if (!QFileInfo(FileName).isFile()) {
        return false;
    }
    TFormEditImage F(CameraMode, Program, Folder);
    // In camera mode there is no picture yet, so an empty name is passed and its failure is
    // ignored. Otherwise an unreadable file ends the call before the dialog opens.
    if (!F.AddAndShow(CameraMode ? QString() : FileName) && !CameraMode) {
        ShowError(UnreadablePicture(FileName));
        return false;
    }
    F.BeforeOpen();
    const bool Accepted = F.exec() == QDialog::Accepted;
    // FileName is both input and output: after a cancel it is empty, not the name passed in. Say a
    // picture A is turned into B and cropped into C, and the user steps back to B and presses Ok:
    // B is returned, C is removed, and A stays because the editor did not make it.
    FileName = Accepted ? F.Result() : QString();
    // Every version the editor made goes with it, but the one handed back
    // (which the caller removes once it has stored it).
    for (const QString &Made : F.MadeFiles())
        if (Made != FileName)
            RemoveIfTemp(Made);
    return Accepted;
}
