/*
 * Moves program pictures between local files and the server's document archive and keeps a list of
 * the local copies. Upload_APPImage converts a picture, sends it and records a copy under the name
 * the server returns. ShowImage asks LoadImages for a local file, which looks in the list through
 * FindImage and downloads only when no usable copy is there. Most failures in a transfer are
 * logged rather than thrown, so callers judge by an empty name or path, while an EAbort passes
 * through.
 */
#include "Client/Source/Core/List_Image.h"
#include "Platform/Imaging/PictureCodec.h"

#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Client/Source/ImageCtrl/Img_Ctrl.h"
#include "Library/K11/K11.h"
#include "Platform/Base/LetterCode.h"
#include "Platform/Imaging/ImagingErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <memory>

namespace {

// Swallows every exception, because it is called from catch blocks, where a failing log would
// otherwise replace the error being handled.
void LogLine(const QString &Text)
{
    try {
        AppendLogLine(Text);
    } catch (...) {
    }
}

// The library's Exception carries its text as a QString; for other exceptions what() is read as
// UTF-8.
QString ErrorText(const std::exception &E)
{
    if (auto *X = dynamic_cast<const Exception *>(&E))
        return X->Message();
    return QString::fromUtf8(E.what());
}

// Why the server refused the last call (its own text), for the log.
QString ServerReason()
{
    // Asking for the reason is a call that can fail too; its own error text is then used as the
    // reason.
    try {
        return MethodAdminClient->ErrorMessage();
    } catch (const std::exception &E) {
        return ErrorText(E);
    }
}

} // namespace

QString UploadPassPhrase()
{
    return ReadIniValue(QStringLiteral("Connection"), QStringLiteral("UploadPassPhrase"), QString()).toString();
}

void TList_Image::AddImage(const QVariant &Key, const QString &StoredName, const QString &LocalFile, int,
                           const QString &Note)
{
    // No check for duplicates: a second entry with the same name and key is simply added, and
    // FindImage prefers the later one.
    FEntries.append(TImages_List{Key, StoredName, LocalFile, Note});
}

bool TList_Image::FindImage(const QString &StoredName, const QVariant &Key, int &Index, QString &LocalFile)
{
    Index = -1;
    bool Found = false;
    // The loop goes on after a hit, so the last match wins and stale entries are cleared on the
    // way. If entries 0, 1 and 2 all match and only the file of 1 is gone, Index ends as 2 and
    // entry 1 loses its name. LocalFile is left alone when nothing is found.
    for (int I = 0; I < FEntries.size(); ++I) {
        TImages_List &E = FEntries[I];
        if (E.StoredName != StoredName || E.Key != Key)
            continue;
        if (QFileInfo::exists(E.LocalFile)) {
            Index = I;
            LocalFile = E.LocalFile;
            Found = true;
        } else {
            E.StoredName.clear();
        }
    }
    return Found;
}

void TList_Image::Upload_APPImage(QProgressBar *ProgressBar, QLabel *, const QString &FileName, const QString &Source,
                                  const QVariant &Key, bool Resize, QString &StoredName)
{
    StoredName.clear();
    std::unique_ptr<TImgCtrl> ImgCtrl(TImgCtrl::CreateVisible(false));
    QString Picture = FileName;
    if (Resize) {
        const QString Section = QStringLiteral("GenSetting");
        int W = ReadIniValue(Section, QStringLiteral("ImageWidth"), 0).toInt();
        int H = ReadIniValue(Section, QStringLiteral("ImageHeight"), 0).toInt();
        // One missing dimension is enough to replace both, and the default of 800 by 600 is
        // written back so that the setting exists from then on.
        if (W == 0 || H == 0) {
            W = 800;
            H = 600;
            WriteIniValue(Section, QStringLiteral("ImageWidth"), W);
            WriteIniValue(Section, QStringLiteral("ImageHeight"), H);
        }
        // Picture changes only if the rendering takes place; a camera picture keeps its own size
        // even with Resize.
        if (Source != QLatin1String("Camera"))
            ImgCtrl->RenderToBitmap(FileName, H, W, 0, false, Picture);
    }
    try {
        QString Gif;
        // The third argument picks the format: 0 gives the GIF that is sent, 3 the BMP kept
        // locally.
        ConvertImageFile(Picture, 100, 0, Gif);
        // A plain pointer, because ownership passes to the connection layer with the upload. Only
        // a file that failed to open is deleted here, after its error text has been copied.
        auto *Stream = new QFile(Gif);
        if (!Stream->open(QIODevice::ReadOnly)) {
            const QString Why = Stream->errorString();
            delete Stream;
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(Gif, Why));
        }
        if (ProgressBar) {
            // The bar counts in int, so a larger file size is capped at INT_MAX.
            ProgressBar->setMaximum(int(qMin<qint64>(Stream->size(), INT_MAX)));
            ProgressBar->setValue(ProgressBar->minimum());
        }
        TMyCallBack Callback(ProgressBar);
        // The connection layer takes the stream and frees it.
        StoredName = MethodAdminClient->DocCheckIn_2(CurrentUserInfo.UserId, EncodeLetters(UploadPassPhrase()), Stream,
                                                     &Callback);
        if (ProgressBar)
            ProgressBar->setValue(ProgressBar->maximum());
        if (StoredName.isEmpty())
            LogLine(QStringLiteral("Upload_APPImage:") + ServerReason());
        if (!StoredName.isEmpty()) {
            int Index;
            QString Existing;
            // The server may return a name already cached under this key. That entry is then
            // updated with a fresh copy instead of a second one being added.
            if (FindImage(StoredName, Key, Index, Existing)) {
                QString Copy;
                ConvertImageFile(Existing, 100, 3, Copy);
                FEntries[Index].Key = Key;
                FEntries[Index].StoredName = StoredName;
                FEntries[Index].LocalFile = Copy;
            } else {
                QString Copy;
                ConvertImageFile(Gif, 100, 3, Copy);
                AddImage(Key, StoredName, Copy, 0, QString());
            }
        }
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        // If the upload worked and only the local copy failed, StoredName still holds the server's
        // name.
        LogLine(QStringLiteral("Upload_APPImage:") + ErrorText(E));
    }
    ImgCtrl->close();
}

void TList_Image::LoadImages(const QVariant &Key, const QString &StoredName, QString &LocalFile)
{
    LocalFile.clear();
    if (StoredName.isEmpty())
        return;
    try {
        int Index;
        QString Found;
        if (FindImage(StoredName, Key, Index, Found)) {
            LocalFile = Found;
        } else {
            const QString Temp = NewTempFileName(QStringLiteral(".gif"), true);
            int ListId = 0;
            QIODevice *Stream = MethodAdminClient->DocCopyOutForPreview_2(CurrentUserInfo.UserId, StoredName, ListId);
            if (Stream) {
                QFile Out(Temp);
                if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(Temp, Out.errorString()));
                // The stream may arrive unopened or positioned elsewhere, so it is opened if
                // needed and rewound before copying.
                if (!Stream->isOpen())
                    Stream->open(QIODevice::ReadOnly);
                Stream->seek(0);
                char Block[2048];
                for (;;) {
                    // Copies in blocks: 5000 bytes arrive as 2048, 2048 and 904, and the next read
                    // returns 0 and ends the loop.
                    const qint64 N = Stream->read(Block, sizeof Block);
                    if (N <= 0)
                        break;
                    if (Out.write(Block, N) != N)
                        throw EInOutError(QStringLiteral("Error writing \"%1\". %2").arg(Temp, Out.errorString()));
                }
                Out.close();
                // The picture is already on disk, so a failure to release the server's file list
                // is logged and does not cost the result.
                try {
                    MethodAdminClient->FreeFileList(ListId);
                } catch (const EAbort &) {
                    throw;
                } catch (const std::exception &E) {
                    LogLine(QStringLiteral("Metho_FreeF_List:") + ErrorText(E));
                }
                // Set only after the whole file is written, so an error in the copy loop leaves
                // the caller with an empty path.
                LocalFile = Temp;
                AddImage(Key, StoredName, LocalFile, 0, QString());
            } else {
                LogLine(QStringLiteral("LoadImages:") + ServerReason());
            }
        }
        // Pending events are handled here, so other handlers may run before this call returns.
        QCoreApplication::processEvents();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        LogLine(QStringLiteral("LoadImages:") + ErrorText(E));
    }
}

void TList_Image::ShowImage(QLabel *Image, const QVariant &Key, const QString &StoredName)
{
    if (!Image)
        return;
    // Cleared first, so that a picture that cannot be loaded leaves the label empty instead of
    // showing the previous one.
    Image->clear();
    if (StoredName.isEmpty())
        return;
    try {
        QString Local;
        LoadImages(Key, StoredName, Local);
        if (Local.isEmpty())
            return;
        const std::unique_ptr<QBuffer> Data = ReadFileToStream(Local);
        const QImage Picture = DecodePicture(Data->data());
        // The exception is caught below, which logs the file name and leaves the label cleared.
        if (Picture.isNull())
            throw EInvalidGraphic(QStringLiteral("The picture \"%1\" cannot be read").arg(Local));
        Image->setPixmap(QPixmap::fromImage(Picture));
        Image->raise();
        Image->update();
        // Paints at once instead of waiting for the event loop, so the picture shows even while
        // the caller stays busy.
        Image->repaint();
        QCoreApplication::processEvents();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        LogLine(QStringLiteral("LoadImages:") + ErrorText(E));
    }
}
