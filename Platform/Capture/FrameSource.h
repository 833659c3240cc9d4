#pragma once
// Live picture sources for the camera window. The window talks only to this
// small interface, so a camera through Qt Multimedia and a generated test
// pattern are used the same way.
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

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

protected:
    void Deliver(const QImage &Frame);
    QString FErrorText;

private:
    QImage FLast;
};

// The workstation's default camera through Qt Multimedia.
class TCameraFrameSource : public TFrameSource {
    Q_OBJECT
public:
    explicit TCameraFrameSource(QObject *Parent = nullptr);
    ~TCameraFrameSource() override;
    bool Start() override;
    void Stop() override;
    QString Description() const override { return FDescription; }

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> D;
    QString FDescription;
};

// Frames drawn on the fly: a moving bar over a gradient with the frame's
// number, every frame different, at about FramesPerSecond.
class TPatternFrameSource : public TFrameSource {
    Q_OBJECT
public:
    explicit TPatternFrameSource(QSize Size = QSize(320, 240), int FramesPerSecond = 25, QObject *Parent = nullptr);
    bool Start() override;
    void Stop() override;
    QString Description() const override { return QStringLiteral("Test pattern"); }
    int FrameNumber() const { return FNumber; }
    // The frame with the given number, as the source draws it.
    static QImage PatternFrame(QSize Size, int Number);

private:
    QTimer FTimer;
    QSize FSize;
    int FNumber = 0;
};

// What the camera window opens: the camera unless a factory is installed
// (tests install the pattern). Returns the previous factory.
using TFrameSourceFactory = std::function<std::unique_ptr<TFrameSource>()>;
TFrameSourceFactory SetFrameSourceFactory(TFrameSourceFactory Factory);
std::unique_ptr<TFrameSource> CreateFrameSource();
