#pragma once
// Scanning pages through SANE. A scan runs on a worker thread so the window
// stays responsive while the device works; pages come back as QImages on
// the thread that started the scan.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QProcess;
class QTemporaryDir;
class QTimer;

#include <atomic>
#include <functional>
#include <memory>

// Device options set before scanning: SANE option name and value as text
// ("source" = "Automatic Document Feeder", "resolution" = "100").
// The name KFeederOption (any value) picks the device's document feeder as
// source, whatever the device calls it.
using TScanOptionList = QList<QPair<QString, QString>>;
constexpr const char *KFeederOption = ":feeder";

// Scans on the calling thread from scanner number SourceIndex (the order
// ScannerSources lists). With a document feeder as source every page of the
// feeder is scanned, otherwise one page. Each page goes to OnPage as a 32-bit
// bitmap. Returns an empty text on success, else the reason (pages already
// delivered stay delivered). Stop, when set, ends the scan at the next read.
// OnOutcome, when given, hears the same result once, before the device is
// closed (closing can leave a backend's process unable to go on). OnData,
// when given, hears of every part of a page the scanner delivers.
QString ScanPages(int SourceIndex, const TScanOptionList &Options, const std::function<void(const QImage &)> &OnPage,
                  const std::atomic_bool *Stop = nullptr, const std::function<void(const QString &)> &OnOutcome = {},
                  const std::function<void()> &OnData = {});

// The value of a feeder among a source option's values: the first naming a
// document feeder ("ADF", "Automatic Document Feeder"); empty when none.
QString FeederSourceValue(const QStringList &SourceValues);

// Scans in a process of its own (halvero-scan), so that no call into a
// scanner's backend can block the window: a scan that hangs is ended, and
// ending the scanner never waits for the device. Pages come back as QImages
// on the thread that started the scan.
class TSaneScanner : public QObject {
    Q_OBJECT
public:
    explicit TSaneScanner(QObject *Parent = nullptr);
    ~TSaneScanner() override; // ends a running scan without waiting for it

    // Starts a scan; refused (false) while one runs.
    bool Start(int SourceIndex, const TScanOptionList &Options);
    bool Busy() const { return FProcess != nullptr; }
    // Asks the scan to stop at the scanner's next read; a scan that has not
    // ended a few seconds later is ended by force.
    void Stop();
    // The longest the scanner may go without delivering anything (a part
    // of a page, a page, its end; 0: no limit). A scan silent for longer is
    // ended, with TimedOut set.
    void SetTimeLimit(int Ms) { FTimeLimitMs = Ms; }
    bool TimedOut() const { return FTimedOut; }

signals:
    void PageScanned(const QImage &Page);
    // Once per scan, after its last page: Error is empty when all went well.
    void Finished(const QString &Error);

private:
    void ReadAnswers();
    void ProcessEnded();
    void Finish(); // says Finished; the process is left to end by itself

    QProcess *FProcess = nullptr;
    QTemporaryDir *FFolder = nullptr; // pages on their way from the scanner's process
    QByteArray FPending;
    QString FError;
    bool FStopAsked = false;
    bool FTimedOut = false;
    int FTimeLimitMs = 0;
    QTimer *FSilence;
};

// Ends a process of the scanner's (or any helper) without blocking: asks it
// to stop, and kills it when it has not ended after GraceMs. The process
// object deletes itself once the process has ended.
void EndProcessLater(QProcess *P, int GraceMs = 3000);
