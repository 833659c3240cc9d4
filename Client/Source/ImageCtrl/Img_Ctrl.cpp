/*
 * Decodes picture files and draws them into bitmaps of a given pixel size, and clears out the Temp
 * folder. RenderToBitmap loads through LoadPicture, which turns errors into a null image, and
 * raises its own exception for that case. Its result has one fixed file name, so each rendering
 * replaces the last, and DeleteTempFiles removes it along with other files there.
 */
#include "Client/Source/ImageCtrl/Img_Ctrl.h"

#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/BmpWriter.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

TImgCtrl::TImgCtrl(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("ImgCtrl"));
}

TImgCtrl *TImgCtrl::CreateVisible(bool Visible)
{
    auto *Form = new TImgCtrl(nullptr);
    if (Visible)
        Form->show();
    return Form;
}

std::unique_ptr<QBuffer> TImgCtrl::FileToStream(const QString &FileName) { return FileToMemoryStream(FileName); }

QImage TImgCtrl::LoadPicture(const QString &FileName)
{
    // A failed read throws while failed decoding gives a null image; the catch makes both look the
    // same to the caller.
    try {
        const std::unique_ptr<QBuffer> Stream = FileToStream(FileName);
        return DecodePicture(Stream->data());
    } catch (const std::exception &) {
        return QImage();
    }
}

void TImgCtrl::RenderToBitmap(const QString &FileName, int Height, int Width, int PixelsPerInch, bool Monochrome,
                              QString &BitmapFile)
{
    BitmapFile.clear();
    if (Width < 1 || Height < 1)
        throw EInvalidGraphicOperation(QStringLiteral("Cannot render a picture into %1 x %2 pixels").arg(Width).arg(Height));
    const QImage Picture = LoadPicture(FileName);
    if (Picture.isNull())
        throw EInvalidGraphic(QStringLiteral("Cannot load the picture \"%1\"").arg(FileName));
    if (PixelsPerInch > 0)
        FPixelsPerInch = PixelsPerInch;

    QImage Bitmap(Width, Height, QImage::Format_ARGB32);
    if (Bitmap.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Not enough memory for a %1 x %2 bitmap").arg(Width).arg(Height));
    // A new QImage holds undefined pixels, so it has to be filled before drawing.
    Bitmap.fill(Qt::white);
    {
        QPainter P(&Bitmap);
        // The frame along the edges shows wherever the picture is transparent.
        P.setPen(QPen(Qt::black, 0));
        P.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one more column and row than the size given, so Width - 1 and
        // Height - 1 put the far edges on the last pixels.
        P.drawRect(0, 0, Width - 1, Height - 1);
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        P.drawImage(QRect(0, 0, Width, Height), Picture);
    }

    // WriteBmp runs after the block above has ended the painter, so drawing is complete by then.
    QDir().mkpath(TempPath());
    const QString Target = TempPath() + QStringLiteral("Temp.bmp");
    WriteBmp(Bitmap, Target, Monochrome ? TBmpDepth::Mono : TBmpDepth::Bits32);
    BitmapFile = Target;
}

void DeleteTempFiles()
{
    try {
        const QDir Temp(TempPath());
        if (!Temp.exists())
            return;
        const QFileInfoList Entries =
            Temp.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &E : Entries) {
            // Files and links (also links to folders) go; real folders stay.
            if (E.isSymLink() || !E.isDir())
                QFile::remove(E.filePath());
        }
    } catch (...) {
    }
}
