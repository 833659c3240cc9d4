#pragma once
// The scanners SANE can reach, in the order SANE lists them (the position is
// what the program options store as the scanner index).
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QRecursiveMutex;

// SANE is not safe to enter from two threads at once: every SANE call is
// made under this lock.
QRecursiveMutex &SaneLock();

struct TScannerSource {
    QString Name;    // SANE's device name, e.g. "test:0"
    QString Vendor;
    QString Model;
    QString Type;
    // What the user picks from: vendor and model, and the device name that
    // tells two scanners of one model apart.
    QString ProductName() const;
};

// Keeps SANE initialised while it lives; sessions may nest.
class TSaneSession {
public:
    TSaneSession();
    ~TSaneSession();
    TSaneSession(const TSaneSession &) = delete;
    TSaneSession &operator=(const TSaneSession &) = delete;
    // False when SANE could not be started (no scanner support at all).
    bool Ok() const { return FOk; }

private:
    bool FOk = false;
};

// Lists the scanners. Ok is false when SANE could not be started or listed;
// the list is then empty.
QList<TScannerSource> ScannerSources(bool *Ok = nullptr);

// Lists the scanners in the scanner's own process (halvero-scan), so that a
// backend that takes long (network scanners, a scanner server that does not
// answer) never freezes the window. Listed comes once per Start, on the
// lister's own thread: with the list, or empty with Ok false when SANE
// failed or the time limit passed first; a listing that overstays is ended.
class TScannerLister : public QObject {
    Q_OBJECT
public:
    explicit TScannerLister(QObject *Parent = nullptr);
    void Start(int TimeLimitMs);
    bool Busy() const { return FBusy; }

signals:
    void Listed(const QList<TScannerSource> &Sources, bool Ok);

private:
    void Finish(const QList<TScannerSource> &Sources, bool Ok);
    QTimer FLimit;
    bool FBusy = false;
    quint64 FRun = 0;
};
