#pragma once
// Live picture sources for the camera window. The window talks only to this
// small interface, so a camera through Qt Multimedia and a generated test
// pattern are used the same way.
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCameraDevice>

#include <functional>
#include <memory>
#include <vector>

class TFrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the frames; false with ErrorText set when there is no device.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual QString Description() const = 0;
    QString ErrorText() const { return FErrorText; }
    // The newest frame (null before the first).
    QImage LastFrame() const { return FLast; }

signals:
    void FrameReady(const QImage &Frame);
    // The device stopped working after it started (ErrorText says why).
    void ErrorOccurred(const QString &Text);

protected:
    void Deliver(const QImage &Frame);
    void Fail(const QString &Text);
    QString FErrorText;

private:
    QImage FLast;
};

// One camera of the workstation through Qt Multimedia.
class TCameraFrameSource : public TFrameSource {
    Q_OBJECT
public:
    explicit TCameraFrameSource(const QCameraDevice &Device, QObject *Parent = nullptr);
    ~TCameraFrameSource() override;
    bool Start() override;
    void Stop() override;
    QString Description() const override { return FDescription; }

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> D;
    QCameraDevice FDevice;
    QString FDescription;
};

// The cameras tried in turn: the first that starts and delivers a frame is
// used; one that refuses to start, reports an error or stays silent longer
// than FirstFrameMs gives way to the next. When none is left, ErrorOccurred
// tells why each one failed.
class TFrameSourceChain : public TFrameSource {
    Q_OBJECT
public:
    explicit TFrameSourceChain(std::vector<std::unique_ptr<TFrameSource>> Candidates, int FirstFrameMs = 8000,
                               QObject *Parent = nullptr);
    ~TFrameSourceChain() override;
    // False, with ErrorText, when no camera started (empty ErrorText: there
    // is none at all).
    bool Start() override;
    void Stop() override;
    QString Description() const override;
    int Count() const { return int(FCandidates.size()); }
    // The camera in use (-1 before Start and once all have failed).
    int CurrentIndex() const { return FCurrent; }
    TFrameSource *Current() const;

signals:
    // Another camera took over from the one that failed.
    void Switched(int Index);

private:
    bool StartFrom(int Index);
    void CandidateFailed(TFrameSource *Source, const QString &Text);

    std::vector<std::unique_ptr<TFrameSource>> FCandidates;
    QStringList FFailures;
    QTimer FFirstFrame;
    int FCurrent = -1;
};

// Frames drawn on the fly: a moving bar over a gradient with the frame's
// number, every frame different, at about FramesPerSecond. It can also fail
// the ways a camera does.
class TPatternFrameSource : public TFrameSource {
    Q_OBJECT
public:
    enum TFailure {
        pfNone,
        pfRefuseStart,  // Start returns false with the failure text
        pfErrorAfter,   // starts, then reports the failure text after FailAfterFrames frames
        pfSilent,       // starts and never delivers a frame
    };
    explicit TPatternFrameSource(QSize Size = QSize(320, 240), int FramesPerSecond = 25, QObject *Parent = nullptr);
    bool Start() override;
    void Stop() override;
    QString Description() const override { return FName; }
    int FrameNumber() const { return FNumber; }
    void SetName(const QString &Name) { FName = Name; }
    void SetFailure(TFailure F, const QString &Text, int FailAfterFrames = 0);
    // The frame with the given number, as the source draws it.
    static QImage PatternFrame(QSize Size, int Number);

private:
    QTimer FTimer;
    QSize FSize;
    int FNumber = 0;
    QString FName = QStringLiteral("Test pattern");
    TFailure FFailure = pfNone;
    QString FFailureText;
    int FFailAfter = 0;
};

// What the camera window opens: the workstation's cameras (the default
// first, then the others, at most ten) unless a factory is installed. Tests
// install one source, or a list tried in turn. Each returns the previous
// factory.
using TFrameSourceFactory = std::function<std::unique_ptr<TFrameSource>()>;
TFrameSourceFactory SetFrameSourceFactory(TFrameSourceFactory Factory);
using TFrameSourceListFactory = std::function<std::vector<std::unique_ptr<TFrameSource>>()>;
TFrameSourceListFactory SetFrameSourceListFactory(TFrameSourceListFactory Factory);
// The cameras to try, in order, as a chain.
std::unique_ptr<TFrameSourceChain> CreateFrameSource(int FirstFrameMs = 8000);
