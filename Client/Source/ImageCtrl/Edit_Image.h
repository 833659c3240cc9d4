#pragma once
// The quick picture editor. Edit mode: turn, mirror, crop or paint on a
// record's picture; every change becomes a new BMP in Temp, and the back
// button reaches every earlier state. Camera mode: starts the configured
// camera program, watches its picture folder and shows each new picture.
#include "Platform/Imaging/ImageOpsBasic.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class TMinNavigation;
class TZSImage;

// The settings of camera mode: the program must be an existing executable
// file, and the folder an existing, absolute folder of its own that is no
// link, not the root, the home folder, the program's data folder or Temp,
// nor a folder above one of them (its files are deleted when camera mode
// opens). False with the reason in Why otherwise.
bool CheckCameraSetup(const QString &Program, const QString &Folder, QString &Why);

// Deletes the regular files directly inside Folder (links, sub-folders and
// their contents stay). Only for a folder CheckCameraSetup accepted.
void EmptyCameraFolder(const QString &Folder);

class TFormEditImage : public QDialog {
    Q_OBJECT
public:
    TFormEditImage(bool CameraMode, const QString &CameraProgram, const QString &CameraFolder,
                   QWidget *Parent = nullptr);

    // False when the picture cannot be decoded (the error picture shows).
    bool AddAndShow(const QString &FileName);
    // Camera mode: empties the folder, starts the program, starts watching.
    void BeforeOpen();
    void ShowLastSlide();
    void RotateFlipCurrent(TRotateFlip Kind);
    void StepBack();
    void StepForward();
    void CropToSelection();
    void WatchCameraFolder(); // one tick of the watch timer
    QString Result() const { return FResult; }
    // The files of the versions this window made (turns, crops), in Temp.
    const QStringList &MadeFiles() const { return FMade; }

    TZSImage *View;
    TMinNavigation *Navigator;
    QPushButton *btnBack, *btnForward, *btnRotateLeft, *btnRotateRight, *btnFlipH, *btnFlipV;
    QSlider *TBStretchFactor;
    QLabel *LabelStretchFactor;
    QToolButton *MagnifierBtn, *SelResizeableBtn, *SelMagneticBtn;
    QPushButton *btnResize, *btnOk, *btnCancel;
    QTimer *Timer1;

protected:
    void changeEvent(QEvent *E) override;
    void keyPressEvent(QKeyEvent *E) override;

private:
    void ToolClicked(QToolButton *Button);
    void MagnifierBtnClick();
    void SelResizeableBtnClick();
    void SelMagneticBtnClick();
    void ZoomChanged(int Position);
    void SelectionMouseMove(Qt::MouseButtons Buttons);
    void PaintSelectionShape();
    QString NewTempBmp();

    bool FCameraMode;
    QString FCameraProgram;
    QString FCameraFolder;
    QString FResult;
    QStringList FMade;
    QHash<QString, qint64> FSeenSize; // camera files still being written
};

// Edit mode: FileName must name an existing file. Camera mode: reads
// "GenSetting" CameraFileExe and CameraImageFolder; returns false at once when
// no program is set, and refuses (with a message) a setup CheckCameraSetup
// rejects. A picture that cannot be decoded is refused with a message, in
// edit mode before the window opens and in camera mode on OK. On OK FileName
// holds the picture on screen; a version the window made is then the
// caller's to remove (RemoveIfTemp) once stored, and every other version it
// made is gone.
bool ShowEditImage(QString &FileName, bool CameraMode);
