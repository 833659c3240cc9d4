/*
 * Scans pages into a dialog, lets the user browse, turn and mirror them, and hands back the one on
 * screen. Each page the scanner delivers joins a queue, is written as a BMP in the window's folder
 * and is then listed in FPages, from which the view loads it. Writing and turning run off the
 * window's thread while the window stays responsive, so other handlers can run in between; FBusy
 * keeps the two from overlapping, and whichever finishes drains the queue. The chosen file must be
 * moved out before the dialog is destroyed, because its folder is deleted with it.
 */
#include "Client/Source/ImageCtrl/Form_Scan.h"

#include "Client/Source/ImageCtrl/CaptionPanel.h"
#include "Client/Source/ImageCtrl/ZSImage.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

// The page on screen, as large as fits, centred, proportions kept.
class TScanPageView : public QWidget {
public:
    explicit TScanPageView(QWidget *Parent) : QWidget(Parent) { setMinimumSize(200, 200); }
    void SetPage(const QImage &Page)
    {
        FPage = Page;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), palette().window());
        if (FPage.isNull())
            return;
        // A 1000 x 2000 page in a 600 x 400 view becomes 200 x 400 and is drawn at x = (600 - 200)
        // / 2 = 200, y = 0. Small pages are enlarged in the same way.
        const QSize S = FPage.size().scaled(size(), Qt::KeepAspectRatio);
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        P.drawImage(QRect(QPoint((width() - S.width()) / 2, (height() - S.height()) / 2), S), FPage);
    }

private:
    QImage FPage;
};

TScanForm::TScanForm(int ScannerIndex, QWidget *Parent) : QDialog(Parent), FScannerIndex(ScannerIndex)
{
    setObjectName(QStringLiteral("ScanForm"));
    // Pages go to a folder of this window's own inside Temp.
    FFolder = TempPath() + QStringLiteral("Scan-") + QUuid::createUuid().toString(QUuid::Id128) + "/";
    QDir().mkpath(FFolder);
    // The two sizes are kept as a pair: if either is missing, zero or not a number, both are
    // written anew, so a width of 1024 with a height of 0 becomes 800 x 600.
    if (ReadIniValue("GenSetting", "ImageWidth", 0).toInt() == 0 || ReadIniValue("GenSetting", "ImageHeight", 0).toInt() == 0) {
        WriteIniValue("GenSetting", "ImageWidth", 800);
        WriteIniValue("GenSetting", "ImageHeight", 600);
    }

    setWindowTitle(BiText(QStringLiteral("مسح ضوئى"), QStringLiteral("Scan Picture")));
    setLayoutDirection(QApplication::layoutDirection());
    resize(640, 560);
    QLabel *Caption = NewCaptionPanel(this);
    const auto Button = [this](const QString &Ar, const QString &En) { return new QPushButton(BiText(Ar, En), this); };
    btnBack = Button(QStringLiteral("السابق"), QStringLiteral("Back"));
    btnForward = Button(QStringLiteral("التالي"), QStringLiteral("Forward"));
    btnRotateLeft = Button(QStringLiteral("تدوير لليسار"), QStringLiteral("Rotate left"));
    btnRotateRight = Button(QStringLiteral("تدوير لليمين"), QStringLiteral("Rotate right"));
    btnFlipH = Button(QStringLiteral("قلب أفقي"), QStringLiteral("Flip horizontal"));
    btnFlipV = Button(QStringLiteral("قلب رأسي"), QStringLiteral("Flip vertical"));
    Current = new QLabel(QStringLiteral("1"), this);
    Current->setAlignment(Qt::AlignCenter);
    Current->setMinimumWidth(30);
    auto *Tools = new QHBoxLayout;
    Tools->addWidget(btnBack);
    Tools->addWidget(Current);
    Tools->addWidget(btnForward);
    Tools->addStretch(1);
    for (QPushButton *B : {btnRotateLeft, btnRotateRight, btnFlipH, btnFlipV})
        Tools->addWidget(B);
    FView = new TScanPageView(this);
    chkFeeder = new QCheckBox(BiText(QStringLiteral("وحدة تغذية الأوراق (كل الصفحات)"),
                                     QStringLiteral("Document feeder (all pages)")),
                              this);
    btnScan = Button(QStringLiteral("مسح ضوئى"), QStringLiteral("Scan"));
    btnOk = Button(QStringLiteral("موافق"), QStringLiteral("Ok"));
    btnCancel = Button(QStringLiteral("الغاء"), QStringLiteral("Cancel"));
    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(chkFeeder);
    Bottom->addStretch(1);
    Bottom->addWidget(btnScan);
    Bottom->addWidget(btnOk);
    Bottom->addWidget(btnCancel);
    auto *Main = new QVBoxLayout(this);
    Main->addWidget(Caption);
    Main->addLayout(Tools);
    Main->addWidget(FView, 1);
    Main->addLayout(Bottom);

    connect(btnScan, &QPushButton::clicked, this, &TScanForm::StartScan);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        StopScan();
        if (FPages.isEmpty())
            return; // nothing scanned: the window stays
        // FCurrent is -1 while no page is shown, which counts as the first page here. The other
        // pages are not handed back.
        FResult = FPages.value(std::max(FCurrent, 0));
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        StopScan();
        reject();
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        if (FCurrent > 0)
            ShowPage(FCurrent - 1);
    });
    connect(btnForward, &QPushButton::clicked, this, [this] {
        if (FCurrent >= 0 && FCurrent + 1 < FPages.size())
            ShowPage(FCurrent + 1);
    });
    // A quarter turn to the left is asked for as 270 degrees to the right.
    connect(btnRotateLeft, &QPushButton::clicked, this, [this] { RotateFlipPage(rfRotate270); });
    connect(btnRotateRight, &QPushButton::clicked, this, [this] { RotateFlipPage(rfRotate90); });
    connect(btnFlipH, &QPushButton::clicked, this, [this] { RotateFlipPage(rfFlipX); });
    connect(btnFlipV, &QPushButton::clicked, this, [this] { RotateFlipPage(rfFlipY); });
    connect(&FScanner, &TSaneScanner::PageScanned, this, &TScanForm::PageScanned);
    connect(&FScanner, &TSaneScanner::Finished, this, [this](const QString &Error) {
        btnScan->setEnabled(true);
        if (FClosed) {
            // The user closed the window: the scan's end is no news to them.
            emit ScanFinished(Error);
            return;
        }
        // Checked before the general error, so a timeout gives one message with advice instead of
        // the scanner's own text as well.
        if (FScanner.TimedOut()) {
            // A scanner that stopped answering is not waited for: the user
            // is told, and the window closes.
            const QString Limit = CountedText(ScanTimeLimitMs() / 1000, SecondsNoun());
            // Back from milliseconds to the unit of the ini key: 120000 is shown as 120 seconds.
            ShowError(BiText(QStringLiteral("لم يستجب الماسح الضوئى خلال %1، فأُوقف المسح. تأكد أن الماسح الضوئى متصل "
                                            "وفى وضع التشغيل، أو زد ScanTimeLimit فى القسم [GenSetting] من halvero.ini.")
                                 .arg(Limit),
                             QStringLiteral("The scanner did not answer within %1, so the scan was ended. Check that the "
                                            "scanner is connected and on, or raise ScanTimeLimit in the [GenSetting] "
                                            "section of halvero.ini.")
                                 .arg(Limit)));
            emit ScanFinished(Error);
            reject();
            return;
        }
        if (!Error.isEmpty())
            ShowError(Error);
        emit ScanFinished(Error);
    });
}

TScanForm::~TScanForm()
{
    // The pages go with the window; the page handed back was moved out first.
    QDir(FFolder).removeRecursively();
}

// The ini value is in seconds: 45 gives 45000. Text that is no number, zero and negative values
// fall back to 120000.
int TScanForm::ScanTimeLimitMs()
{
    bool Ok = false;
    const int Seconds = ReadIniValue("GenSetting", "ScanTimeLimit", 120).toInt(&Ok);
    return Ok && Seconds > 0 ? Seconds * 1000 : 120000;
}

void TScanForm::StartScan()
{
    if (FScanner.Busy())
        return;
    // A copy, so that the feeder option added below does not pile up in ExtraOptions from scan to
    // scan.
    TScanOptionList Options = ExtraOptions;
    if (chkFeeder->isChecked())
        Options.append({QString::fromLatin1(KFeederOption), QString()});
    // Stays disabled until the Finished handler enables it again, whatever the outcome of the
    // scan.
    btnScan->setEnabled(false);
    FClosed = false;
    FScanner.SetTimeLimit(ScanTimeLimitMs());
    FScanner.Start(FScannerIndex, Options);
}

void TScanForm::StopScan()
{
    FScanner.Stop();
}

// While a page is being written or turned, a new one is only queued; the work in progress picks it
// up when it is done.
void TScanForm::PageScanned(const QImage &Page)
{
    FWaiting.append(Page);
    if (!FBusy)
        WriteWaitingPages();
}

void TScanForm::WriteWaitingPages()
{
    // Pages are written on a worker so the window keeps painting; the
    // scanner's next pages wait their turn meanwhile, in order.
    FBusy = true;
    // Tested afresh after each write, since PageScanned may have added pages in the meantime.
    while (!FWaiting.isEmpty()) {
        const QImage Page = FWaiting.takeFirst();
        const int N = int(FPages.size());
        const QString Name = FFolder + QStringLiteral("picture%1.bmp").arg(N);
        try {
            // Page and Name are borrowed by reference, so this call must not return before the
            // write has ended.
            RunOffThread([&] { SavePicture(Page, Name, pfBmp, -1); });
        } catch (const std::exception &E) {
            // A failed write ends the scan and drops the queued pages; those already in FPages
            // stay usable. FBusy has to be cleared, or pages of a later scan would queue up and
            // never be written.
            FWaiting.clear();
            FBusy = false;
            StopScan();
            ShowError(QString::fromUtf8(E.what()));
            return;
        }
        // Listed only once the file is written. The list's length also numbers the next file, so
        // the first page is picture0.bmp and the second picture1.bmp.
        FPages.append(Name);
        Current->setText(QString::number(N));
        // Each arriving page brings the first page back on screen.
        FCurrent = -1;
        FView->SetPage(QImage());
        FShown = QImage();
        ShowPage(0);
        Current->setText(QString::number(N));
    }
    FBusy = false;
}

void TScanForm::ShowPage(int Index)
{
    if (Index < 0 || Index >= FPages.size())
        return;
    QImage B;
    if (!LoadImageFileToBitmap(FPages[Index], B))
        B = QImage(); // an unreadable page shows as an empty area
    // A null image here also makes RotateFlipPage refuse the page.
    FShown = B;
    FView->SetPage(B);
    FCurrent = Index;
    Current->setText(QString::number(Index + 1));
}

// Turns the page on screen and writes it over its own file, so browsing back shows the turned
// version. Does nothing while another page is being written or turned, or when no readable page is
// shown.
void TScanForm::RotateFlipPage(TRotateFlip Kind)
{
    if (FBusy || FCurrent < 0 || FShown.isNull())
        return;
    const int Index = FCurrent;
    const QString Name = FPages[Index];
    // Work is done on a copy, so after a failure the screen still shows the page as it was.
    QImage B = FShown;
    FBusy = true;
    try {
        RunOffThread([&] {
            RotateFlipBitmap(B, Kind);
            SavePicture(B, Name, pfBmp, -1);
        });
    } catch (const std::exception &E) {
        FBusy = false;
        ShowError(QString::fromUtf8(E.what()));
        // Pages that arrived during the failed turn were only queued, and nothing else would start
        // writing them.
        WriteWaitingPages();
        return;
    }
    FBusy = false;
    // The user may have browsed to another page during the work; that page must not be replaced on
    // screen by this one.
    if (FCurrent == Index) {
        FShown = B;
        FView->SetPage(B);
    }
    // Pages the scanner sent meanwhile.
    if (!FWaiting.isEmpty())
        WriteWaitingPages();
}

void TScanForm::done(int R)
{
    // Set before the stop, so that a Finished signal brought about by it shows no message.
    FClosed = true;
    StopScan();
    QDialog::done(R);
}

bool ScanImage(QString &FileName)
{
    TScanForm F(ReadIniValue("GenSetting", "ScannerIndex", 0).toInt());
    if (F.exec() == QDialog::Accepted) {
        // The page leaves the window's folder, which goes with the window;
        // the caller removes it once it has taken the picture.
        FileName = TempPath() + QUuid::createUuid().toString(QUuid::Id128).toUpper() + QStringLiteral(".bmp");
        // Done while F still exists, as its destructor deletes the folder. If the move fails a
        // copy is tried, and the original then goes with the folder. If both fail, FileName is
        // cleared as after a cancel.
        if (QFile::rename(F.Result(), FileName) || QFile::copy(F.Result(), FileName))
            return true;
        ShowError(BiText(QStringLiteral("تعذر حفظ الصفحة الممسوحة فى %1"), QStringLiteral("The scanned page could not be kept in %1"))
                      .arg(LtrIsolate(TempPath())));
    }
    FileName.clear();
    return false;
}
