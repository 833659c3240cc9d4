#pragma once
// The scanners SANE can reach, in the order SANE lists them (the position is
// what the program options store as the scanner index).
#include <QList>
#include <QString>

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
