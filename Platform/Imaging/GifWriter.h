#pragma once
// GIF files (Qt reads GIF but cannot write it): one frame, a palette of at
// most 256 colours (see PaletteQuantizer), one transparent entry when the
// picture has transparent pixels.
#include <QImage>
#include <QString>

// Throws EImageWriteError (removing any partial file) when writing fails.
void WriteGif(const QImage &Image, const QString &FileName);
