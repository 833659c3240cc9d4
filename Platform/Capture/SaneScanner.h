#pragma once
// Scanning pages through SANE. A scan runs on a worker thread so the window
// stays responsive while the device works; pages come back as QImages on
// the thread that started the scan.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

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
QString ScanPages(int SourceIndex, const TScanOptionList &Options, const std::function<void(const QImage &)> &OnPage,
                  const std::atomic_bool *Stop = nullptr);

// The value of a feeder among a source option's values: the first naming a
// document feeder ("ADF", "Automatic Document Feeder"); empty when none.
QString FeederSourceValue(const QStringList &SourceValues);

class TSaneScanner : public QObject {
    Q_OBJECT
public:
    explicit TSaneScanner(QObject *Parent = nullptr);
    ~TSaneScanner() override; // stops and waits for a running scan

    // Starts a scan; refused (false) while one runs.
    bool Start(int SourceIndex, const TScanOptionList &Options);
    bool Busy() const { return FWorker != nullptr; }
    void Stop();

signals:
    void PageScanned(const QImage &Page);
    // Once per scan, after its last page: Error is empty when all went well.
    void Finished(const QString &Error);

private:
    QObject *FWorker = nullptr;
    std::shared_ptr<std::atomic_bool> FStop;
};
