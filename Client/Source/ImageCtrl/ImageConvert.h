#pragma once
// File-level picture services: unique temporary names, whole-file reads and
// the conversion of any picture file into one of the stored formats. Every
// file they write lands in the program's Temp folder and belongs to the
// caller.
#include "Platform/Imaging/PictureCodec.h" // TPictureFormat: 0 GIF, 1 PNG, 2 JPEG, 3 BMP, 4 TIFF

#include <QBuffer>
#include <QString>
#include <memory>

// Name = 32 upper-case hex digits (the bytes of a fresh GUID in the order they
// lie in memory) + Extension as given. With InTempFolder the name is
// AppPath() + "Temp/" + that; without it the bare name. The folder is not
// created here.
void GuidTempFileName(const QString &Extension, bool InTempFolder, QString &Name);

// The whole file in a new memory stream, open for reading at position 0.
// Throws EFOpenError when the file cannot be opened or read.
std::unique_ptr<QBuffer> FileToMemoryStream(const QString &FileName);

// Loads the picture in FileName (by content, whatever its extension) and
// saves it as Format into a new file in the Temp folder, whose name goes to
// NewFileName. Quality is the JPEG quality (0 to 100; negative for the
// encoder's default); for TIFF a compression code 2 LZW, 3 CCITT group 3,
// 4 CCITT group 4, 5 run-length, 6 none, any other value LZW; GIF, PNG and BMP
// ignore it. The source file is never changed.
// On failure NewFileName stays empty and no file is left behind: EFOpenError
// (unreadable file), EInvalidGraphic (not a picture we can decode),
// EInvalidGraphicOperation (unknown format, JPEG quality above 100),
// EImageWriteError (the new file could not be written).
void ConvertImageFile(const QString &FileName, int Quality, int Format, QString &NewFileName);
