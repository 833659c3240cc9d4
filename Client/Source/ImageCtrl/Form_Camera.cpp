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

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), Qt::black);
        if (!FFrame.isNull())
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

    FSource = CreateFrameSource();
    connect(FSource.get(), &TFrameSource::FrameReady, FPreview, &TCameraPreview::SetFrame);
    FHasCamera = FSource->Start();
    if (FHasCamera) {
        MyLabel->setText(FSource->Description());
    } else {
        const QString NoCamera = BiText(QStringLiteral("لا توجد كاميرا"), QStringLiteral("No camera"));
        MyLabel->setText(NoCamera);
        FPreview->SetMessage(NoCamera);
    }
    btnCapture->setEnabled(FHasCamera);
    connect(btnCapture, &QPushButton::clicked, this, [this] { CaptureFrame(); });
    connect(btnOk, &QPushButton::clicked, this, &TCamCaptureForm::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TCamCaptureForm::~TCamCaptureForm() = default;

bool TCamCaptureForm::CaptureFrame()
{
    const QImage Frame = FSource->LastFrame();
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

void TCamCaptureForm::OkClick()
{
    if (FResult.isEmpty() && !CaptureFrame()) {
        ShowError(FHasCamera ? BiText(QStringLiteral("لم تصل صورة من الكاميرا بعد"),
                                      QStringLiteral("The camera has not delivered a picture yet"))
                             : BiText(QStringLiteral("لا توجد كاميرا"), QStringLiteral("No camera")));
        return;
    }
    QString Gif;
    try {
        ConvertImageFile(FResult, 80, pfGif, Gif);
    } catch (const std::exception &E) {
        ShowError(QString::fromUtf8(E.what()));
        return;
    }
    FResult = Gif;
    accept();
}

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
