#pragma once
// The camera window: a live picture from the camera, one frame taken when
// the user asks, handed back as a GIF file in Temp.
#include <QDialog>
#include <QImage>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TFrameSourceChain;
class TCameraPreview;

class TCamCaptureForm : public QDialog {
    Q_OBJECT
public:
    explicit TCamCaptureForm(QWidget *Parent = nullptr);
    ~TCamCaptureForm() override;

    // Saves the newest frame as a new BMP in Temp; false when there is none.
    bool CaptureFrame();
    QString Result() const { return FResult; }
    bool HasCamera() const { return FHasCamera; }
    TFrameSourceChain *Source() const { return FSource.get(); }
    // Why no picture can be taken (empty while a camera works).
    QString CameraError() const { return FCameraError; }
    QString PreviewMessage() const;

    // How long a camera may stay silent before the next one is tried.
    static inline int FirstFrameMs = 8000;

    QPushButton *btnCapture, *btnOk, *btnCancel;
    QLabel *MyLabel; // the camera's state: its name, or that there is none

    // Gives the window the program's theme as it opens; the program sets it
    // (the theme lives above this unit).
    static inline std::function<void(QWidget *)> Styler;

protected:
    void done(int R) override;
    void showEvent(QShowEvent *E) override;

private:
    void OkClick();
    void CameraFailed(const QString &Details);

    std::unique_ptr<TFrameSourceChain> FSource;
    bool FHasCamera = false;
    QString FCameraError;
    QString FResult;
    TCameraPreview *FPreview;
};

// Opens the camera window. True with the GIF file of the frame taken when the
// user pressed OK; false with FileName cleared.
bool CaptureCameraImage(QString &FileName);
