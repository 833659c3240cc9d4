/*
 * Turns picture files into new files in the Temp folder. ConvertImageFile checks the format and
 * quality first, then reads the source whole through FileToMemoryStream, decodes it and saves it
 * under a name from GuidTempFileName. The output name is filled only as the last step, so a caller
 * who catches an error finds it empty.
 */
#include "Client/Source/ImageCtrl/ImageConvert.h"

#include "Platform/Base/Exceptions.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QDir>
#include <QFile>
#include <QUuid>

void GuidTempFileName(const QString &Extension, bool InTempFolder, QString &Name)
{
    Name.clear();
    const QUuid Id = QUuid::createUuid();
    // The GUID as it lies in memory: the 32-bit and the two 16-bit fields low
    // byte first, then the eight remaining bytes.
    uchar Bytes[16];
    // Shifts fix the byte order whatever the processor: data1 = 0x12345678 gives the bytes 78 56
    // 34 12, so the name starts with 78563412.
    for (int I = 0; I < 4; ++I)
        Bytes[I] = uchar(Id.data1 >> (8 * I));
    Bytes[4] = uchar(Id.data2);
    Bytes[5] = uchar(Id.data2 >> 8);
    Bytes[6] = uchar(Id.data3);
    Bytes[7] = uchar(Id.data3 >> 8);
    for (int I = 0; I < 8; ++I)
        Bytes[8 + I] = Id.data4[I];
    const QString Hex = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(Bytes), 16).toHex().toUpper());
    Name = (InTempFolder ? TempPath() : QString()) + Hex + Extension;
}

std::unique_ptr<QBuffer> FileToMemoryStream(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    auto Stream = std::make_unique<QBuffer>();
    QByteArray Data = F.readAll();
    // readAll returns what it got before an error, so only this check tells a truncated read from
    // a complete one.
    if (F.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, F.errorString()));
    // The data must be set before open, because QBuffer ignores setData while it is open.
    Stream->setData(Data);
    Stream->open(QIODevice::ReadOnly);
    return Stream;
}

void ConvertImageFile(const QString &FileName, int Quality, int Format, QString &NewFileName)
{
    // Cleared before anything can throw; FileName and NewFileName must therefore be two different
    // strings.
    NewFileName.clear();
    const QString Ext = PictureFormatExtension(Format);
    if (Ext.isEmpty())
        throw EInvalidGraphicOperation(QStringLiteral("Unknown picture format %1").arg(Format));
    if (Format == pfJpeg && Quality > 100)
        throw EInvalidGraphicOperation(QStringLiteral("JPEG quality %1 is out of range (0 to 100)").arg(Quality));

    const std::unique_ptr<QBuffer> Stream = FileToMemoryStream(FileName);
    QString Why;
    const QImage Picture = DecodePicture(Stream->data(), &Why);
    if (Picture.isNull())
        throw EInvalidGraphic(QStringLiteral("Cannot convert \"%1\". %2").arg(FileName, Why));

    QString Name;
    GuidTempFileName(Ext, true, Name);
    // A fresh installation has no Temp folder until something makes one.
    QDir().mkpath(TempPath());
    try {
        SavePicture(Picture, Name, Format, Quality);
    } catch (...) {
        QFile::remove(Name); // e.g. out of memory half way: no partial file
        throw;
    }
    NewFileName = Name;
}
