#pragma once
// The hidden utility form of the image unit: loads pictures and renders them
// into bitmaps of a fixed pixel size (to shrink photos before upload and to
// prepare card pictures). It is never shown; the caller owns it.
#include <QBuffer>
#include <QImage>
#include <QWidget>
#include <memory>

class TImgCtrl : public QWidget {
    Q_OBJECT
public:
    explicit TImgCtrl(QWidget *Owner = nullptr);

    // A new utility form, shown only when Visible (every caller passes false).
    static TImgCtrl *CreateVisible(bool Visible);

    // The whole file in a memory stream; EFOpenError when it cannot be read.
    std::unique_ptr<QBuffer> FileToStream(const QString &FileName);

    // The picture decoded from the file's bytes; a null image when the file
    // cannot be read or decoded (no error reaches the caller).
    QImage LoadPicture(const QString &FileName);

    // Draws the picture stretched to exactly Width x Height (the aspect ratio
    // is not kept) over a white bitmap with a one-pixel black frame, 1 bit per
    // pixel when Monochrome else 32, and saves it as AppPath() + "Temp/Temp.bmp"
    // (replacing the one before), whose full path goes to BitmapFile. A
    // PixelsPerInch above 0 becomes the form's; it does not change the file.
    // Note the order: height before width. Throws EInvalidGraphic when the
    // picture cannot be loaded, EInvalidGraphicOperation for a size below
    // 1 x 1 and EImageWriteError when the file cannot be written; BitmapFile
    // is then empty.
    void RenderToBitmap(const QString &FileName, int Height, int Width, int PixelsPerInch, bool Monochrome,
                        QString &BitmapFile);
    // Calls with the flag before the width would compile through int/bool
    // conversions and draw the wrong size; this overload turns them into
    // build errors.
    void RenderToBitmap(const QString &, int, bool, int, int, QString &) = delete;

    int PixelsPerInch() const { return FPixelsPerInch; }

private:
    int FPixelsPerInch = 96;
};

// Empties the Temp folder as far as it can: deletes the files and links in
// it, leaves ordinary sub-folders and anything it cannot delete, and never
// reports an error.
void DeleteTempFiles();
