#include "Platform/Capture/FrameSource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

void TFrameSource::Deliver(const QImage &Frame)
{
    if (Frame.isNull())
        return;
    FLast = Frame;
    emit FrameReady(Frame);
}

struct TCameraFrameSource::TPrivate {
    std::unique_ptr<QCamera> Camera;
    QMediaCaptureSession Session;
    QVideoSink Sink;
};

TCameraFrameSource::TCameraFrameSource(QObject *Parent) : TFrameSource(Parent), D(std::make_unique<TPrivate>())
{
    D->Session.setVideoSink(&D->Sink);
    connect(&D->Sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame &Frame) { Deliver(Frame.toImage()); });
}

TCameraFrameSource::~TCameraFrameSource()
{
    Stop();
}

bool TCameraFrameSource::Start()
{
    const QCameraDevice Device = QMediaDevices::defaultVideoInput();
    if (Device.isNull()) {
        FErrorText = QStringLiteral("No camera is attached to this computer");
        return false;
    }
    FDescription = Device.description();
    D->Camera = std::make_unique<QCamera>(Device);
    D->Session.setCamera(D->Camera.get());
    connect(D->Camera.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &Text) { FErrorText = Text; });
    D->Camera->start();
    return true;
}

void TCameraFrameSource::Stop()
{
    if (D->Camera) {
        D->Camera->stop();
        D->Session.setCamera(nullptr);
        D->Camera.reset();
    }
}

TPatternFrameSource::TPatternFrameSource(QSize Size, int FramesPerSecond, QObject *Parent)
    : TFrameSource(Parent), FSize(Size)
{
    FTimer.setInterval(1000 / std::max(FramesPerSecond, 1));
    connect(&FTimer, &QTimer::timeout, this, [this] { Deliver(PatternFrame(FSize, ++FNumber)); });
}

bool TPatternFrameSource::Start()
{
    FTimer.start();
    return true;
}

void TPatternFrameSource::Stop()
{
    FTimer.stop();
}

QImage TPatternFrameSource::PatternFrame(QSize Size, int Number)
{
    QImage F(Size, QImage::Format_RGB32);
    for (int Y = 0; Y < F.height(); ++Y) {
        auto *Row = reinterpret_cast<QRgb *>(F.scanLine(Y));
        for (int X = 0; X < F.width(); ++X)
            Row[X] = qRgb(X * 255 / std::max(F.width() - 1, 1), Y * 255 / std::max(F.height() - 1, 1), 96);
    }
    QPainter P(&F);
    const int BarX = (Number * 7) % std::max(F.width() - 16, 1);
    P.fillRect(BarX, 0, 16, F.height(), Qt::white);
    P.setPen(Qt::black);
    P.drawText(QRect(0, 0, F.width(), 30), Qt::AlignCenter, QString::number(Number));
    return F;
}

namespace {
TFrameSourceFactory &Factory()
{
    static TFrameSourceFactory F;
    return F;
}
} // namespace

TFrameSourceFactory SetFrameSourceFactory(TFrameSourceFactory F)
{
    std::swap(F, Factory());
    return F;
}

std::unique_ptr<TFrameSource> CreateFrameSource()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TCameraFrameSource>();
}
