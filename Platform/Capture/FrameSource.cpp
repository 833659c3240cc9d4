/*
 * Turns cameras, or a drawn test pattern, into a stream of QImages with a common way of failing.
 * CreateFrameSource gathers the candidates and wraps them in a chain; the chain starts them in
 * order and forwards frames and errors from the current one alone. A source that cannot start
 * returns false with its error text set, while one that breaks later goes through Fail and its
 * signal, on which the chain moves on. Frames and timeouts need a running event loop.
 */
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
    // A frame that could not be converted to an image is dropped here, so it does not count as the
    // chain's first frame either.
    if (Frame.isNull())
        return;
    FLast = Frame;
    emit FrameReady(Frame);
}

void TFrameSource::Fail(const QString &Text)
{
    FErrorText = Text;
    emit ErrorOccurred(Text);
}

struct TCameraFrameSource::TPrivate {
    std::unique_ptr<QCamera> Camera;
    QMediaCaptureSession Session;
    QVideoSink Sink;
};

TCameraFrameSource::TCameraFrameSource(const QCameraDevice &Device, QObject *Parent)
    : TFrameSource(Parent), D(std::make_unique<TPrivate>()), FDevice(Device), FDescription(Device.description())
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
    if (FDevice.isNull()) {
        FErrorText = QStringLiteral("No camera is attached to this computer");
        return false;
    }
    D->Camera = std::make_unique<QCamera>(FDevice);
    if (D->Camera->error() != QCamera::NoError) {
        FErrorText = D->Camera->errorString();
        D->Camera.reset();
        return false;
    }
    D->Session.setCamera(D->Camera.get());
    connect(D->Camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error E, const QString &Text) {
        if (E != QCamera::NoError)
            Fail(Text.isEmpty() ? QStringLiteral("Camera error %1").arg(int(E)) : Text);
    });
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

// ---------------------------------------------------------------------------

TFrameSourceChain::TFrameSourceChain(std::vector<std::unique_ptr<TFrameSource>> Candidates, int FirstFrameMs,
                                     QObject *Parent)
    : TFrameSource(Parent), FCandidates(std::move(Candidates))
{
    FFirstFrame.setSingleShot(true);
    FFirstFrame.setInterval(FirstFrameMs);
    // Reached only when the first frame is late: StartFrom starts the timer and the first accepted
    // frame stops it.
    connect(&FFirstFrame, &QTimer::timeout, this, [this] {
        if (TFrameSource *S = Current())
            CandidateFailed(S, QStringLiteral("No picture arrived from the camera"));
    });
    for (const auto &C : FCandidates) {
        TFrameSource *S = C.get();
        connect(S, &TFrameSource::FrameReady, this, [this, S](const QImage &Frame) {
            // A candidate already given up may still have a frame under way; it must neither stop
            // the next one's timer nor be shown.
            if (S != Current())
                return;
            FFirstFrame.stop();
            Deliver(Frame);
        });
        connect(S, &TFrameSource::ErrorOccurred, this, [this, S](const QString &Text) { CandidateFailed(S, Text); });
    }
}

TFrameSourceChain::~TFrameSourceChain()
{
    Stop();
}

TFrameSource *TFrameSourceChain::Current() const
{
    return FCurrent >= 0 && FCurrent < Count() ? FCandidates[size_t(FCurrent)].get() : nullptr;
}

QString TFrameSourceChain::Description() const
{
    const TFrameSource *S = Current();
    return S ? S->Description() : QString();
}

bool TFrameSourceChain::Start()
{
    FFailures.clear();
    FErrorText.clear();
    return StartFrom(0);
}

// FFailures grows across calls until Start clears it. With three candidates, if 0 refuses and 1
// starts but stays silent, CandidateFailed adds the second reason and calls StartFrom(2); if 2
// refuses as well, FErrorText holds three lines.
bool TFrameSourceChain::StartFrom(int Index)
{
    for (int I = Index; I < Count(); ++I) {
        TFrameSource *S = FCandidates[size_t(I)].get();
        if (S->Start()) {
            FCurrent = I;
            FFirstFrame.start();
            return true;
        }
        FFailures << S->Description() + QStringLiteral(": ") + S->ErrorText();
    }
    // An empty chain gets here at once, and joining no failures leaves the error text empty.
    FCurrent = -1;
    FErrorText = FFailures.join(QLatin1Char('\n'));
    return false;
}

void TFrameSourceChain::CandidateFailed(TFrameSource *Source, const QString &Text)
{
    // A late error from an earlier candidate must not make the chain skip a working camera.
    if (Source != Current())
        return;
    FFirstFrame.stop();
    Source->Stop();
    FFailures << Source->Description() + QStringLiteral(": ") + Text;
    if (StartFrom(FCurrent + 1))
        emit Switched(FCurrent);
    else
        Fail(FErrorText);
}

void TFrameSourceChain::Stop()
{
    FFirstFrame.stop();
    if (TFrameSource *S = Current())
        S->Stop();
}

// ---------------------------------------------------------------------------

TPatternFrameSource::TPatternFrameSource(QSize Size, int FramesPerSecond, QObject *Parent)
    : TFrameSource(Parent), FSize(Size)
{
    // 25 frames a second give 40 ms, and 0 counts as 1, giving 1000 ms; above 1000 the division
    // yields 0 and the timer fires on every pass of the event loop.
    FTimer.setInterval(1000 / std::max(FramesPerSecond, 1));
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (FFailure == pfSilent)
            return;
        // With FFailAfter 3, frames 1 to 3 go out and the fourth tick fails. Start does not reset
        // FNumber, so a restarted source fails at its first tick.
        if (FFailure == pfErrorAfter && FNumber >= FFailAfter) {
            FTimer.stop();
            Fail(FFailureText);
            return;
        }
        Deliver(PatternFrame(FSize, ++FNumber));
    });
}

void TPatternFrameSource::SetFailure(TFailure F, const QString &Text, int FailAfterFrames)
{
    FFailure = F;
    FFailureText = Text;
    FFailAfter = FailAfterFrames;
}

bool TPatternFrameSource::Start()
{
    if (FFailure == pfRefuseStart) {
        FErrorText = FFailureText;
        return false;
    }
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
    // The bar moves 7 pixels a frame and wraps before it leaves the picture: at width 320, frame
    // 100 stands at 700 % 304 = 92.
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

TFrameSourceListFactory &ListFactory()
{
    static TFrameSourceListFactory F;
    return F;
}
} // namespace

TFrameSourceFactory SetFrameSourceFactory(TFrameSourceFactory F)
{
    // After the swap F holds the previous factory, which the caller can install again later.
    std::swap(F, Factory());
    return F;
}

TFrameSourceListFactory SetFrameSourceListFactory(TFrameSourceListFactory F)
{
    std::swap(F, ListFactory());
    return F;
}

std::unique_ptr<TFrameSourceChain> CreateFrameSource(int FirstFrameMs)
{
    std::vector<std::unique_ptr<TFrameSource>> Candidates;
    if (ListFactory()) {
        Candidates = ListFactory()();
    } else if (Factory()) {
        Candidates.push_back(Factory()());
    } else {
        // The default camera first, then the others, as capture drivers 0 to 9.
        const QCameraDevice Default = QMediaDevices::defaultVideoInput();
        QList<QCameraDevice> Devices = QMediaDevices::videoInputs();
        if (!Default.isNull()) {
            // Taken out before it goes to the front, or the default camera would be tried twice.
            Devices.removeAll(Default);
            Devices.prepend(Default);
        }
        for (const QCameraDevice &D : Devices.mid(0, 10))
            Candidates.push_back(std::make_unique<TCameraFrameSource>(D));
    }
    return std::make_unique<TFrameSourceChain>(std::move(Candidates), FirstFrameMs);
}
