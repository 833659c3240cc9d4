#pragma once
// One SANE frame's bytes as a picture; apart from the scan loop so that what
// a device reports about its frame can be checked without a device.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <sane/sane.h>

// Lines rows of Data, each P.bytes_per_line long, as a 32-bit picture.
// 16-bit samples keep their high byte; line art has 1 for black, as SANE
// defines it. A null picture with Error set when the frame cannot be shown.
QImage SaneFrameToImage(const SANE_Parameters &P, const QByteArray &Data, int Lines, QString &Error);
