/*
 * Writes a single-frame GIF through giflib: the picture is reduced to palette indices, then
 * header, colour map, optional transparency extension, image descriptor and rows go out in the
 * fixed order the format demands. Size checks and quantising come before the file is opened, so a
 * refused picture leaves a file already there untouched. Errors up to the last row go through
 * Fail, which closes, deletes and throws.
 */
#include "Platform/Imaging/GifWriter.h"

#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PaletteQuantizer.h"

#include <QFile>
#include <gif_lib.h>

namespace {

// Closes Gif before deleting, because some systems do not remove a file that is still open. Code
// is passed by value, so a caller's Gif->Error is read before the close frees Gif.
[[noreturn]] void Fail(GifFileType *Gif, const QString &FileName, int Code)
{
    int Ignored = 0;
    if (Gif)
        EGifCloseFile(Gif, &Ignored);
    QFile::remove(FileName);
    const char *Text = GifErrorString(Code);
    throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(FileName, Text ? QString::fromLatin1(Text) : QString::number(Code)));
}

} // namespace

void WriteGif(const QImage &Image, const QString &FileName)
{
    if (Image.isNull())
        throw EInvalidGraphicOperation(QStringLiteral("Cannot write an empty picture"));
    // GIF stores width and height in 16 bits each.
    if (Image.width() > 65535 || Image.height() > 65535)
        throw EInvalidGraphicOperation(QStringLiteral("The picture is too large for a GIF file"));

    const TPalettedImage P = QuantizeToPalette(Image, 256);

    int Err = 0;
    GifFileType *Gif = EGifOpenFileName(QFile::encodeName(FileName).constData(), false, &Err);
    if (!Gif)
        Fail(nullptr, FileName, Err);

    // giflib wants a colour map whose size is a power of two. Five colours need 3 bits, hence 8
    // entries, the last three left black; one colour would need 0 bits, so 1 is the floor.
    const int Bits = std::max(1, GifBitSize(int(P.Palette.size())));
    GifColorType Colors[256] = {};
    for (int I = 0; I < int(P.Palette.size()); ++I) {
        Colors[I].Red = GifByteType(qRed(P.Palette[I]));
        Colors[I].Green = GifByteType(qGreen(P.Palette[I]));
        Colors[I].Blue = GifByteType(qBlue(P.Palette[I]));
    }
    ColorMapObject *Map = GifMakeMapObject(1 << Bits, Colors);
    if (!Map)
        Fail(Gif, FileName, E_GIF_ERR_NOT_ENOUGH_MEM);

    const bool Transparent = P.TransparentIndex >= 0;
    // Must precede EGifPutScreenDesc, which writes the version into the header; the transparency
    // extension needs GIF89a.
    EGifSetGifVersion(Gif, Transparent);
    int Rc = EGifPutScreenDesc(Gif, P.Width, P.Height, Bits, 0, Map);
    // giflib keeps its own copy of the map, so ours is freed before the result is checked and no
    // path leaks it.
    GifFreeMapObject(Map);
    if (Rc == GIF_ERROR)
        Fail(Gif, FileName, Gif->Error);

    // The extension applies to the image that follows it, so it goes before the image descriptor.
    if (Transparent) {
        GraphicsControlBlock Gcb{};
        Gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        Gcb.DelayTime = 0;
        Gcb.TransparentColor = P.TransparentIndex;
        GifByteType Ext[4];
        const size_t Len = EGifGCBToExtension(&Gcb, Ext);
        if (EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(Len), Ext) == GIF_ERROR)
            Fail(Gif, FileName, Gif->Error);
    }
    if (EGifPutImageDesc(Gif, 0, 0, P.Width, P.Height, false, nullptr) == GIF_ERROR)
        Fail(Gif, FileName, Gif->Error);
    for (int Y = 0; Y < P.Height; ++Y) {
        auto *Row = const_cast<GifPixelType *>(P.Indices.data() + size_t(Y) * P.Width);
        if (EGifPutLine(Gif, Row, P.Width) == GIF_ERROR)
            Fail(Gif, FileName, Gif->Error);
    }
    // Closing writes the trailer and can fail too. Fail is not used here because it would close
    // the handle a second time.
    if (EGifCloseFile(Gif, &Err) == GIF_ERROR) {
        QFile::remove(FileName);
        const char *Text = GifErrorString(Err);
        throw EImageWriteError(QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(FileName, Text ? QString::fromLatin1(Text) : QString::number(Err)));
    }
}
