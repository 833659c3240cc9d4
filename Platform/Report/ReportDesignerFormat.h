#pragma once
// What documents written by the report designer hold that our own writer
// never produces: kept apart from the main reader so its path stays plain.
#include <QByteArray>
#include <QList>

// The designer writes its files as UTF-8 but copies text it took from older
// files byte for byte, so a file may mix UTF-8 with single bytes of the
// Windows code page. Returns the data with every byte that is not part of a
// valid UTF-8 sequence read as windows-1252 (and re-encoded as UTF-8), and in
// Replaced how many bytes that was (0: the data is returned as it is).
// Data that declares another encoding, or starts with a UTF-16/32 mark, is
// left alone.
QByteArray DesignerTextAsUtf8(const QByteArray &Data, int *Replaced);

// The designer stores a picture as its graphic class streams itself:
//   "\x04Data" 0x0A <32-bit length>   the binary property's header
//   "\x0ATPNGObject" <PNG file>       or "\x07TBitmap" <32-bit size> <BMP file>,
//                                     "\x0ATJPEGImage" <32-bit size> <JPEG file> ...
// and older files start straight at the class name. Returns the picture file
// bytes each reading of Data offers, most specific first, ending with Data
// itself; the caller keeps the first one that decodes.
QList<QByteArray> DesignerPictureCandidates(const QByteArray &Data);
