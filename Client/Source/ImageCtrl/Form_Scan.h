#pragma once
// The scanner window: scans one or more pages, lets the user look through
// them, turn or mirror a page, and hands back the page on screen as a BMP
// file. Each window keeps its pages in a sub-folder of Temp of its own, so
// opening it never deletes what other windows left in Temp.
#include "Platform/Capture/SaneScanner.h"
#include "Platform/Imaging/ImageOpsBasic.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class TScanPageView;

class TScanForm : public QDialog {
    Q_OBJECT
public:
    explicit TScanForm(int ScannerIndex, QWidget *Parent = nullptr);
    ~TScanForm() override;
    // How long the scanner may go without a page before the scan is ended:
    // "ScanTimeLimit" in [GenSetting], in seconds (120 when not set).
    static int ScanTimeLimitMs();

    void StartScan();
    void StopScan();
    void ShowPage(int Index);
    void RotateFlipPage(TRotateFlip Kind);
    QString Result() const { return FResult; }
    QString PageFolder() const { return FFolder; }
    const QStringList &Pages() const { return FPages; }
    int CurrentPage() const { return FCurrent; }
    const QImage &ShownPage() const { return FShown; }
    bool Scanning() const { return FScanner.Busy(); }
    // A page from the scanner: written to the next page file, then the
    // first page is shown.
    void PageScanned(const QImage &Page);

    // Device options added to every scan (the feeder box adds its own).
    TScanOptionList ExtraOptions;

    QPushButton *btnScan, *btnOk, *btnCancel;
    QPushButton *btnBack, *btnForward, *btnRotateLeft, *btnRotateRight, *btnFlipH, *btnFlipV;
    QCheckBox *chkFeeder;
    QLabel *Current;

signals:
    void ScanFinished(const QString &Error);

protected:
    void done(int R) override; // every way of closing stops a running scan

private:
    void WriteWaitingPages();

    int FScannerIndex;
    QList<QImage> FWaiting; // pages come in while another is written or turned
    bool FBusy = false;
    bool FClosed = false;
    TSaneScanner FScanner;
    QString FFolder;
    QStringList FPages;
    int FCurrent = -1;
    QImage FShown;
    QString FResult;
    TScanPageView *FView;
};

// Opens the scanner window for the scanner chosen in the options
// ("GenSetting" ScannerIndex, 0 when missing). True with the file of the
// page on screen (a file of its own in Temp, which the caller removes once
// it has taken the picture) when the user pressed OK; false with FileName
// cleared.
bool ScanImage(QString &FileName);
