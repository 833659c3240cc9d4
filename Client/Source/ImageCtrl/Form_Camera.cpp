/*
 * Shows a live camera preview in a dialog and turns one frame into a picture file for the caller.
 * Frames go from the source straight to the preview, while a capture asks the source for its
 * newest frame. A capture is saved as a BMP whose path is kept in FResult; OK converts that file
 * to GIF, puts the new path in its place and closes the window. Camera failures meet in one
 * handler, which blocks further captures and shows the reason over the preview.
 */
#include "Client/Source/ImageCtrl/Form_Camera.h"

#include "Client/Source/ImageCtrl/CaptionPanel.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Capture/FrameSource.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The live picture, stretched over the area as a capture preview is.
class TCameraPreview : public QWidget {
public:
    explicit TCameraPreview(QWidget *Parent) : QWidget(Parent) { setMinimumSize(320, 240); }
    void SetFrame(const QImage &F)
    {
        FFrame = F;
        update();
    }
    void SetMessage(const QString &M)
    {
        FMessage = M;
        update();
    }
    QString Message() const { return FMessage; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), Qt::black);
        // A message outranks the picture: the last frame stays stored after a failure, but while
        // there is a text the area shows that text on black.
        if (!FFrame.isNull() && FMessage.isEmpty())
            P.drawImage(rect(), FFrame);
        if (!FMessage.isEmpty()) {
            P.setPen(Qt::white);
            P.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
        }
    }

private:
    QImage FFrame;
    QString FMessage;
};

TCamCaptureForm::TCamCaptureForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("CamCaptureForm"));
    setWindowTitle(BiText(QStringLiteral("التقاط صورة"), QStringLiteral("Capture Image")));
    setLayoutDirection(QApplication::layoutDirection());
    QLabel *Caption = NewCaptionPanel(this);
    FPreview = new TCameraPreview(this);
    FPreview->setFixedSize(480, 360);
    const auto Button = [this](const QString &Ar, const QString &En) { return new QPushButton(BiText(Ar, En), this); };
    btnCapture = Button(QStringLiteral("التقاط"), QStringLiteral("Capture"));
    btnCancel = Button(QStringLiteral("الغاء"), QStringLiteral("Cancel"));
    btnOk = Button(QStringLiteral("موافق"), QStringLiteral("Ok"));
    MyLabel = new QLabel(this);
    auto *Bar = new QHBoxLayout;
    Bar->addWidget(MyLabel, 1);
    Bar->addWidget(btnCapture);
    Bar->addWidget(btnCancel);
    Bar->addWidget(btnOk);
    auto *Main = new QVBoxLayout(this);
    Main->addWidget(Caption);
    Main->addWidget(FPreview);
    Main->addLayout(Bar);
    Main->setSizeConstraint(QLayout::SetFixedSize); // a fixed border, as a capture window has

    FSource = CreateFrameSource(FirstFrameMs);
    // Connected before Start, so a frame, a switch or a failure signalled during the start is not
    // lost.
    connect(FSource.get(), &TFrameSource::FrameReady, FPreview, &TCameraPreview::SetFrame);
    // A camera that fails gives way to the next; the last one's failure
    // ends the preview with the reasons.
    connect(FSource.get(), &TFrameSourceChain::Switched, this, [this] { MyLabel->setText(FSource->Description()); });
    connect(FSource.get(), &TFrameSource::ErrorOccurred, this, &TCamCaptureForm::CameraFailed);
    FHasCamera = FSource->Start();
    if (FHasCamera) {
        MyLabel->setText(FSource->Description());
    } else if (FSource->Count() == 0) {
        // With no camera at all there are no failure details, so this text serves as FCameraError,
        // which OkClick shows.
        const QString NoCamera = BiText(QStringLiteral("لا توجد كاميرا"), QStringLiteral("No camera"));
        FCameraError = NoCamera;
        MyLabel->setText(NoCamera);
        FPreview->SetMessage(NoCamera);
    } else {
        CameraFailed(FSource->ErrorText());
    }
    btnCapture->setEnabled(FHasCamera);
    connect(btnCapture, &QPushButton::clicked, this, [this] { CaptureFrame(); });
    connect(btnOk, &QPushButton::clicked, this, &TCamCaptureForm::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defaulted here because the header only forward-declares TFrameSourceChain, and unique_ptr needs
// the complete type to delete it.
TCamCaptureForm::~TCamCaptureForm() = default;

void TCamCaptureForm::showEvent(QShowEvent *E)
{
    // A spontaneous show comes from the window system, such as a restore after minimizing; the
    // styling is not repeated for it.
    if (!E->spontaneous() && Styler)
        Styler(this);
    setLayoutDirection(QApplication::layoutDirection());
    QDialog::showEvent(E);
}

QString TCamCaptureForm::PreviewMessage() const
{
    return FPreview->Message();
}

// Details "busy" gives FCameraError "The camera does not work:" with "busy" on the next line;
// empty details give the short text alone. The label keeps to the short text and carries the
// details as its tooltip.
void TCamCaptureForm::CameraFailed(const QString &Details)
{
    FHasCamera = false;
    btnCapture->setEnabled(false);
    const QString Short = BiText(QStringLiteral("الكاميرا لا تعمل"), QStringLiteral("The camera does not work"));
    FCameraError = Details.isEmpty() ? Short : Short + QStringLiteral(":\n") + Details;
    MyLabel->setText(Short);
    MyLabel->setToolTip(Details);
    FPreview->SetMessage(FCameraError);
}

bool TCamCaptureForm::CaptureFrame()
{
    // A frame left from a camera that has failed since is no picture to take.
    const QImage Frame = FHasCamera ? FSource->LastFrame() : QImage();
    if (Frame.isNull())
        return false;
    QDir().mkpath(TempPath());
    QString Name;
    GuidTempFileName(QStringLiteral(".bmp"), true, Name);
    try {
        SavePicture(Frame, Name, pfBmp, -1);
    } catch (const std::exception &E) {
        ShowError(QString::fromUtf8(E.what()));
        return false;
    }
    FResult = Name; // each capture replaces the one before; its file stays
    return true;
}

// OK without an earlier Capture takes the newest frame itself. With one, that capture is used,
// even if the camera has failed since.
void TCamCaptureForm::OkClick()
{
    if (FResult.isEmpty() && !CaptureFrame()) {
        ShowError(FHasCamera ? BiText(QStringLiteral("لم تصل صورة من الكاميرا بعد"),
                                      QStringLiteral("The camera has not delivered a picture yet"))
                             : FCameraError);
        return;
    }
    QString Gif;
    try {
        ConvertImageFile(FResult, 80, pfGif, Gif);
    } catch (const std::exception &E) {
        ShowError(QString::fromUtf8(E.what()));
        return;
    }
    // Replaced only after the conversion worked: a failure leaves the BMP path, so pressing OK
    // again converts the same capture.
    FResult = Gif;
    accept();
}

// QDialog ends both accept and reject in done, so OK, Cancel and Escape pass through here.
void TCamCaptureForm::done(int R)
{
    FSource->Stop(); // every way of closing lets the camera go
    QDialog::done(R);
}

bool CaptureCameraImage(QString &FileName)
{
    FileName.clear();
    TCamCaptureForm F;
    if (F.exec() == QDialog::Accepted) {
        FileName = F.Result();
        return true;
    }
    return false;
}
