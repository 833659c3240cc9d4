// The data-entry form's picture fields: showing them from the record or the
// server's archive (through the form's cache), storing a picture from a file,
// the scanner, the camera or the quick editor, clearing, and copy and paste
// between picture fields.
#include "Client/Source/Core/Common.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/ImageCtrl/Edit_Image.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Client/Source/ImageCtrl/Form_Scan.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Imaging/PictureCodec.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"

#include <QAction>
#include <exception>
#include <QBuffer>
#include <QRegularExpression>
#include <QApplication>
#include <QFile>
#include <QScopeGuard>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QUuid>
#include <utility>

namespace {

// The image of a picture block: double click opens the quick editor, a
// release sets the field copy and paste work on (and the right button opens
// their menu).
class TPictureEvents : public QObject {
public:
    explicit TPictureEvents(TGeneralTableForm *Form) : QObject(Form), F(Form) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QString Field = Watched->property("FieldName").toString();
        if (Event->type() == QEvent::MouseButtonDblClick) {
            GuardSlot([&] { F->ImageDblClick(Field); });
            return true;
        }
        if (Event->type() == QEvent::MouseButtonRelease) {
            F->CurrentImageField = Field;
            F->mCopy1->setEnabled(F->CopiedImageFile.isEmpty());
            F->mPaste1->setEnabled(!F->CopiedImageFile.isEmpty());
            if (static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton)
                F->pm1->popup(QCursor::pos());
        }
        return false;
    }

private:
    TGeneralTableForm *F;
};

// The file extension of what a picture's bytes hold, so that a viewer that
// picks its decoder by the name (the quick editor) can read the file.
QString ExtensionOfContent(const QByteArray &Bytes)
{
    const QByteArray F = DetectPictureFormat(Bytes);
    if (F == "jpeg")
        return QStringLiteral(".jpg");
    if (F == "png" || F == "bmp" || F == "tiff")
        return u'.' + QString::fromLatin1(F);
    return QStringLiteral(".gif");
}

QString Text(const char *Arabic, const char *English)
{
    return PickLangText(QString::fromUtf8(Arabic), QString::fromUtf8(English));
}

// Why the archive refused a picture, in the user's language; a picture over
// the server's size limit also says what to change.
// A field holds one picture: a file of several pages gives its first.
void SayFirstPageOnly(int Pages)
{
    if (Pages > 1)
        ShowMsg(Text("عدد صفحات الملف %1، وحُفظت صفحته الأولى فقط في الصورة.",
                     "The file holds %1 pages; only its first page was stored as the picture.")
                    .arg(Pages));
}

// The configured image type could not keep the picture's transparency.
void SayAlphaLost(TAlphaLoss Loss)
{
    if (Loss == alphaPartlyLost)
        ShowMsg(Text("حُفظت الصورة بنوع GIF الذي لا يحفظ الأجزاء نصف الشفافة، فصار كل منها معتما أو شفافا تماما. "
                     "اختر في الإعدادات نوع الصورة PNG للإبقاء عليها.",
                     "The picture was stored as GIF, which cannot keep half-transparent parts: each became opaque or fully "
                     "transparent. Choose PNG as the image type in the options to keep them."));
    else if (Loss == alphaLost)
        ShowMsg(Text("حُفظت الصورة بنوع لا يحفظ الشفافية، فصارت أجزاؤها الشفافة معتمة. "
                     "اختر في الإعدادات نوع الصورة PNG للإبقاء عليها.",
                     "The picture was stored in an image type that cannot keep transparency: its transparent parts became "
                     "opaque. Choose PNG as the image type in the options to keep them."));
}

QString TooLargeText(double Bytes, double Max)
{
    const auto Mb = [](double B) { return QString::number(B / (1 << 20), 'f', 1); };
    return Text("لم تحفظ الصورة لأنها كبيرة جدا: %1 ميجابايت، والخادم يقبل %2 ميجابايت على الأكثر. "
                "اختر في الإعدادات نوع صورة آخر مثل JPG أو PNG، أو صورة أصغر.",
                "The picture was not stored because it is too large: %1 MB, the server takes at most %2 MB. "
                "Choose another image type (JPG or PNG) in the options, or a smaller picture.")
        .arg(Mb(Bytes), Mb(Max));
}

QString RefusedPictureText(const QString &ServerText)
{
    static const QRegularExpression TooLarge(QStringLiteral("The document is too large: (\\d+) bytes, at most (\\d+)"));
    const QRegularExpressionMatch M = TooLarge.match(ServerText);
    if (!M.hasMatch() && ServerText.contains(QLatin1String("Request line too long")))
        return Text("لم تحفظ الصورة لأنها أكبر مما يقبله الخادم. اختر في الإعدادات نوع صورة آخر مثل JPG أو PNG، أو صورة أصغر.",
                    "The picture was not stored because it is larger than the server takes. "
                    "Choose another image type (JPG or PNG) in the options, or a smaller picture.");
    if (!M.hasMatch())
        return Text("لم تحفظ الصورة: ", "The picture was not stored: ") + ServerText;
    return TooLargeText(M.captured(1).toDouble(), M.captured(2).toDouble());
}

// The largest picture the server takes, 0 when it does not say (then its
// own refusal is shown).
qint64 DocumentLimit()
{
    try {
        return MethodAdminClient->GetDocumentLimit();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("Upload_Image:") + QString::fromUtf8(E.what()));
        return 0;
    }
}

// Why a picture file could not be read, in the interface's language: the
// decoder's reasons are English texts.
QString ReadFailureText(const QString &Why)
{
    if (!AppIsRightToLeft())
        return QStringLiteral("The picture cannot be read: ") + Why;
    struct TReason {
        const char *English, *Arabic;
    };
    static const TReason Reasons[] = {
        {"The file is empty", "الملف فارغ"},
        {"The file is not a picture in a known format", "الملف ليس صورة بصيغة معروفة"},
        {"The JPEG picture is cut off", "صورة JPEG ناقصة: نهايتها مفقودة"},
        {"The BMP picture is cut off", "صورة BMP ناقصة: صفوفها الأخيرة مفقودة"},
    };
    QString Reason = QString::fromUtf8("تعذر فتح الملف أو فك ترميز الصورة");
    for (const TReason &R : Reasons)
        if (Why.contains(QLatin1String(R.English))) {
            Reason = QString::fromUtf8(R.Arabic);
            break;
        }
    static const QRegularExpression Decoder(QStringLiteral("The (\\w+) picture cannot be read"));
    if (const QRegularExpressionMatch M = Decoder.match(Why); M.hasMatch())
        Reason = QString::fromUtf8("تعذر فك ترميز صورة %1").arg(M.captured(1));
    return QString::fromUtf8("لا يمكن قراءة الصورة: ") + Reason;
}

} // namespace

QString TGeneralTableForm::PictureTempFile(const QString &Ext) const
{
    return FTempDir + QUuid::createUuid().toString(QUuid::Id128).toUpper() + Ext;
}

void TGeneralTableForm::WirePictureControls()
{
    if (!pm1) {
        pm1 = new QMenu(this);
        mCopy1 = pm1->addAction(Text("نسخ", "Copy"));
        mPaste1 = pm1->addAction(Text("لصق", "Paste"));
        connect(mCopy1, &QAction::triggered, this, [this] { GuardSlot([this] { CopyImageClick(); }); });
        connect(mPaste1, &QAction::triggered, this, [this] { GuardSlot([this] { PasteImageClick(); }); });
    }
    // Found by name: the filter class has no meta-object of its own, so a
    // search by type would take any child object for it.
    QObject *Events = findChild<QObject *>(QStringLiteral("PictureEvents"), Qt::FindDirectChildrenOnly);
    if (!Events) {
        Events = new TPictureEvents(this);
        Events->setObjectName(QStringLiteral("PictureEvents"));
    }
    for (QLabel *L : ScrollArea->findChildren<QLabel *>())
        if (L->objectName().endsWith(QLatin1String("_pnl")) && L->property("FieldName").isValid())
            L->installEventFilter(Events);
    for (Tk11BitBtn *B : ScrollArea->findChildren<Tk11BitBtn *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString Field = B->property("FieldName").toString();
        const QString N = B->objectName();
        if (Field.isEmpty() || N.size() < 5 || !N.sliced(N.size() - 5).startsWith(QLatin1String("_btn")))
            continue;
        void (TGeneralTableForm::*Act)(const QString &) = nullptr;
        switch (N.back().unicode()) {
        case '1': Act = &TGeneralTableForm::CameraButtonClick; break;
        case '2': Act = &TGeneralTableForm::BrowseButtonClick; break;
        case '3': Act = &TGeneralTableForm::ScannerButtonClick; break;
        case '4': Act = &TGeneralTableForm::ClearButtonClick; break;
        default: continue;
        }
        connect(B, &Tk11BitBtn::OnClick, this, [this, Act, Field] { GuardSlot([&] { (this->*Act)(Field); }); });
    }
}

void TGeneralTableForm::AddImageToList(int AutoNo, const QString &DocRef, const QString &LocalFile, int RepId,
                                       const QString &Column)
{
    ImageList.append({AutoNo, RepId, Column, DocRef, LocalFile});
}

bool TGeneralTableForm::FindImageInList(const QString &Column, int RepId, int &Index, QString &LocalFile, int AutoNo,
                                        const QString &DocRef) const
{
    Index = -1;
    LocalFile.clear();
    for (int I = 0; I < ImageList.size(); ++I) {
        const TImage_List &E = ImageList[I];
        const bool Match = RepId != 0 ? E.Column == Column && E.Rep_ID == RepId : E.DocRef == DocRef && E.AutoNo == AutoNo;
        // A file removed behind the form's back is no hit: it is fetched again.
        if (Match && QFile::exists(E.LocalFile)) {
            Index = I;
            LocalFile = E.LocalFile;
        }
    }
    return Index >= 0;
}

void TGeneralTableForm::ClearImages()
{
    for (QLabel *L : ScrollArea->findChildren<QLabel *>())
        if (L->objectName().endsWith(QLatin1String("_pnl")) && L->property("FieldName").isValid())
            L->clear();
}

// The picture file of the current record's field: a BLOB's bytes in a new
// file named after what they hold, or the cached copy of the archived picture (fetched on a miss).
QString TGeneralTableForm::PictureFileOf(const QString &FieldName)
{
    TField *F = dbTable->FindField(FieldName);
    if (!F || F->IsNull())
        return QString();
    if (F->IsBlob()) {
        const QByteArray Bytes = F->AsBytes();
        const QString File = PictureTempFile(ExtensionOfContent(Bytes));
        QFile Out(File);
        if (!Out.open(QIODevice::WriteOnly) || Out.write(Bytes) < 0)
            return QString();
        return File;
    }
    const QString Ref = F->AsString();
    if (Ref.isEmpty())
        return QString();
    TField *NoField = dbTable->FindField(QStringLiteral("AutoNo"));
    const int No = NoField ? NoField->AsInteger() : 0;
    int Index = -1;
    QString Local;
    if (FindImageInList(QString(), 0, Index, Local, No, Ref))
        return Local;
    int ListId = 0;
    QIODevice *S = MethodAdminClient->DocCopyOutForPreview(No, CurrentUserInfo.UserId, TableName, FieldName, Ref, ListId);
    if (!S)
        return QString();
    const QString Fetched = PictureTempFile(QStringLiteral(".gif"));
    {
        QFile Out(Fetched);
        if (!Out.open(QIODevice::WriteOnly))
            return QString();
        while (!S->atEnd())
            Out.write(S->read(2048));
    }
    try {
        if (!MethodAdminClient->FreeFileList(ListId))
            AppendLogLine(QStringLiteral("Metho_FreeF_List:") + MethodAdminClient->ErrorMessage());
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("Metho_FreeF_List:") + QString::fromUtf8(E.what()));
    }
    QString Bmp;
    ConvertImageFile(Fetched, 100, 3, Bmp);
    QFile::remove(Fetched);
    // The converter writes into the shared Temp folder; the cache lives in
    // this form's own folder and goes with it.
    Local = PictureTempFile(QStringLiteral(".bmp"));
    if (!QFile::rename(Bmp, Local))
        Local = Bmp;
    AddImageToList(No, Ref, Local, 0, QString());
    return Local;
}

void TGeneralTableForm::LoadImages()
{
    // A closed set has no current record, so no pictures either.
    if (!dbTable->Active()) {
        ClearImages();
        return;
    }
    for (QLabel *L : ScrollArea->findChildren<QLabel *>()) {
        if (!L->objectName().endsWith(QLatin1String("_pnl")) || !L->property("FieldName").isValid())
            continue;
        try {
            L->clear();
            const QString Field = L->property("FieldName").toString();
            TField *F = dbTable->FindField(Field);
            QImage Img;
            // A BLOB is decoded from its bytes (no file per scroll); an archived
            // picture comes from the cache. Either by content, whatever it holds.
            if (F && F->IsBlob()) {
                if (!F->IsNull())
                    Img = DecodePicture(F->AsBytes());
            } else if (FPendingPictures.contains(Field)) {
                // Picked while the record could not be saved: shown until it is stored.
                Img = DecodePicture(FPendingPictures.value(Field));
            } else {
                const QString File = PictureFileOf(Field);
                if (File.isEmpty())
                    continue;
                QFile In(File);
                if (In.open(QIODevice::ReadOnly))
                    Img = DecodePicture(In.readAll());
            }
            if (Img.isNull())
                continue;
            L->setPixmap(QPixmap::fromImage(Img.scaled(L->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
            L->raise();
            L->update();
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("LoadImages:") + QString::fromUtf8(E.what()));
        }
    }
}

bool TGeneralTableForm::Upload_Image(const QString &FileName, const QString &Source, const QString &FieldName)
{
    TField *F = dbTable->FindField(FieldName);
    if (!F || !dbTable->Active())
        return false;
    QString D;
    int Pages = 1;
    TAlphaLoss Loss = alphaKept;
    try {
        QString S = FileName;
        QFile In(FileName);
        if (!In.open(QIODevice::ReadOnly))
            throw EInvalidGraphic(In.errorString());
        QString Why;
        const QByteArray Read = In.readAll();
        const QImage Img = DecodePicture(Read, &Why);
        if (Img.isNull())
            throw EInvalidGraphic(Why);
        Pages = PicturePageCount(Read);
        Loss = AlphaLostBy(Img, ImageTypeIndex, 100);
        if (Source != QLatin1String("Camera") && ResizeImageBeforeSave) {
            // Drawn stretched to the configured size, in this form's folder.
            S = PictureTempFile(QStringLiteral(".bmp"));
            if (!Img.scaled(ImageWidth, ImageHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(S, "BMP"))
                throw EInvalidGraphic(S);
        }
        ConvertImageFile(S, 100, ImageTypeIndex, D);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        ShowError(ReadFailureText(QString::fromUtf8(E.what())));
        return false;
    }
    QFile In(D);
    const bool Read = In.open(QIODevice::ReadOnly);
    const QByteArray Bytes = Read ? In.readAll() : QByteArray();
    In.close();
    QFile::remove(D);
    if (!Read) {
        ShowError(ReadFailureText(D));
        LoadImages();
        return false;
    }
    // A picture the server cannot take is refused here, before the record
    // holds it or shows it, so the record stays as it was and editable.
    if (const qint64 Max = DocumentLimit(); Max > 0 && Bytes.size() > Max) {
        ShowError(TooLargeText(double(Bytes.size()), double(Max)));
        LoadImages();
        return false;
    }
    bool Stored = false;
    if (F->IsBlob()) {
        if (dbTable->State() != dsEdit && dbTable->State() != dsInsert)
            dbTable->Edit();
        F->SetAsBytes(Bytes);
        // A refused save keeps the picture in the record being typed: the
        // next save that goes through stores it with the rest.
        try {
            Stored = SaveClick();
        } catch (const EAbort &) {
        }
        LoadImages();
        SayFirstPageOnly(Pages);
        if (Stored)
            SayAlphaLost(Loss);
        return Stored;
    }
    try {
        TField *NoField = dbTable->FieldByName(QStringLiteral("AutoNo"));
        if (NoField->IsNull() && dbTable->State() != dsEdit && dbTable->State() != dsInsert)
            dbTable->Edit();
        // The archive keeps documents by record: the record is on the server,
        // with its number, before its picture goes up. When that save is
        // refused the picture waits for the next one that goes through.
        if (dbTable->State() == dsEdit || dbTable->State() == dsInsert) {
            bool Saved = false;
            try {
                Saved = SaveClick();
            } catch (const EAbort &) {
            }
            if (!Saved) {
                if (FPendingPictures.isEmpty() || FPendingNo != NoField->Value())
                    FPendingPictures.clear();
                FPendingNo = NoField->Value();
                FPendingPictures.insert(FieldName, Bytes);
                LoadImages();
                SayFirstPageOnly(Pages);
                return false;
            }
        }
        Stored = StoreInArchive(FieldName, Bytes);
    } catch (const EAbort &) {
        // The post's own message was shown.
    } catch (const std::exception &E) {
        // Logged, and said: a picture the server did not store never passes
        // in silence.
        const QString Why = QString::fromUtf8(E.what());
        AppendLogLine(QStringLiteral("Upload_Image:") + Why);
        ShowError(RefusedPictureText(Why));
    }
    LoadImages();
    if (Stored) {
        SayFirstPageOnly(Pages);
        SayAlphaLost(Loss);
    }
    return Stored;
}

bool TGeneralTableForm::StoreInArchive(const QString &FieldName, const QByteArray &Bytes)
{
    TField *F = dbTable->FieldByName(FieldName);
    TField *NoField = dbTable->FieldByName(QStringLiteral("AutoNo"));
    const int N = NoField->AsInteger();
    if (N == 0)
        return false;
    pb1->setMaximum(int(std::min<qint64>(Bytes.size(), INT_MAX)));
    pb1->setValue(0);
    auto *Stream = new QBuffer;
    Stream->setData(Bytes);
    Stream->open(QIODevice::ReadOnly);
    TMyCallBack Callback(pb1);
    const QString R =
        MethodAdminClient->DocCheckIn(N, CurrentUserInfo.UserId, TableName, FieldName, Stream, &Callback, QStringLiteral("GeneralTable"));
    pb1->setValue(pb1->maximum());
    if (R.isEmpty()) {
        const QString Why = MethodAdminClient->ErrorMessage();
        AppendLogLine(QStringLiteral("Upload_Image:") + Why);
        ShowError(RefusedPictureText(Why));
        return false;
    }
    bool Stored = false;
    std::exception_ptr Failure;
    try {
        if (dbTable->Locate(QStringLiteral("AutoNo"), N)) {
            dbTable->Edit();
            F->SetAsString(R);
            Stored = SaveClick();
        }
    } catch (const EAbort &) {
    } catch (...) {
        Failure = std::current_exception();
    }
    if (!Stored) {
        // No record names the picture: the archive does not keep it, and
        // the record goes back to what the server holds, whatever ended
        // the save.
        if (dbTable->State() != dsBrowse)
            dbTable->Cancel();
        if (!MethodAdminClient->DocDiscard(R))
            AppendLogLine(QStringLiteral("Upload_Image:") + MethodAdminClient->ErrorMessage());
        if (Failure)
            std::rethrow_exception(Failure);
        return false;
    }
    // The cache gets the uploaded picture as the server keeps it.
    const QString Picture = PictureTempFile(ExtensionOfContent(Bytes));
    QFile Out(Picture);
    if (Out.open(QIODevice::WriteOnly) && Out.write(Bytes) == Bytes.size()) {
        Out.close();
        QString Bmp;
        ConvertImageFile(Picture, 100, 3, Bmp);
        QFile::remove(Picture);
        const QString Local = PictureTempFile(QStringLiteral(".bmp"));
        const QString Cached = QFile::rename(Bmp, Local) ? Local : Bmp;
        int Index = -1;
        QString Old;
        if (FindImageInList(QString(), 0, Index, Old, N, R))
            ImageList[Index].LocalFile = Cached;
        else
            AddImageToList(N, R, Cached, 0, QString());
    }
    return true;
}

void TGeneralTableForm::StorePendingPictures()
{
    // Taken first: storing saves the record again.
    const QMap<QString, QByteArray> Pending = std::exchange(FPendingPictures, {});
    TField *NoField = dbTable->FindField(QStringLiteral("AutoNo"));
    if (!NoField || NoField->Value() != FPendingNo)
        return;
    for (auto It = Pending.begin(); It != Pending.end(); ++It)
        try {
            StoreInArchive(It.key(), It.value());
        } catch (const EAbort &) {
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("Upload_Image:") + QString::fromUtf8(E.what()));
        }
    LoadImages();
}

void TGeneralTableForm::CameraButtonClick(const QString &FieldName)
{
    QString File;
    if (!ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe"), QString()).toString().isEmpty()) {
        // The camera program's picture keeps its size.
        if (ShowEditImage(File, true)) {
            const auto Remove = qScopeGuard([&File] { RemoveIfTemp(File); });
            Upload_Image(File, QStringLiteral("Camera"), FieldName);
        }
    } else if (CaptureCameraImage(File)) {
        Upload_Image(File, QString(), FieldName);
    }
}

void TGeneralTableForm::BrowseButtonClick(const QString &FieldName)
{
    TFileAsk Ask(fkPicture, Text("الصور", "Pictures") + QStringLiteral(" (*.gif *.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
    Ask.ObjectName = QStringLiteral("PictureFileDialog");
    const QString File = ChoosePictureFile ? ChoosePictureFile() : AskFileName(this, Ask);
    if (!File.isEmpty())
        Upload_Image(File, QString(), FieldName);
}

void TGeneralTableForm::ScannerButtonClick(const QString &FieldName)
{
    QString File;
    if (ScanImage(File)) {
        // The scanned page is Temp's only until it is stored.
        const auto Remove = qScopeGuard([&File] { RemoveIfTemp(File); });
        Upload_Image(File, QString(), FieldName);
    }
}

void TGeneralTableForm::ClearButtonClick(const QString &FieldName)
{
    TField *F = dbTable->FindField(FieldName);
    if (!F || !dbTable->Active() || !Sure(Msg(6), false))
        return;
    // The archived copy stays: the record history may still point at it.
    if (dbTable->State() != dsEdit && dbTable->State() != dsInsert)
        dbTable->Edit();
    F->Clear();
    SaveClick();
    LoadImages();
}

void TGeneralTableForm::ImageDblClick(const QString &FieldName)
{
    try {
        QString File = PictureFileOf(FieldName);
        if (File.isEmpty())
            return;
        // A picture the editor made is Temp's only until it is stored (the
        // fetched copy stays: the form's picture list still names it).
        const QString Fetched = File;
        const auto Remove = qScopeGuard([&] {
            if (File != Fetched)
                RemoveIfTemp(File);
        });
        // Already sized when it was stored.
        if (ShowEditImage(File, false))
            Upload_Image(File, QStringLiteral("Camera"), FieldName);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // A picture that cannot be fetched simply does not open.
    }
}

void TGeneralTableForm::CopyImageClick()
{
    CopiedImageFile.clear();
    if (CurrentImageField.isEmpty() || !dbTable->FindField(CurrentImageField))
        return;
    TField *F = dbTable->FieldByName(CurrentImageField);
    if (F->IsNull())
        return;
    if (F->IsBlob()) {
        CopiedImageFile = PictureFileOf(CurrentImageField);
        return;
    }
    // Only what the cache holds: copying never goes to the server.
    int Index = -1;
    QString Local;
    TField *NoField = dbTable->FindField(QStringLiteral("AutoNo"));
    if (FindImageInList(QString(), 0, Index, Local, NoField ? NoField->AsInteger() : 0, F->AsString()))
        CopiedImageFile = Local;
}

void TGeneralTableForm::PasteImageClick()
{
    const QString File = CopiedImageFile;
    CopiedImageFile.clear();
    if (!CurrentImageField.isEmpty() && !File.isEmpty())
        Upload_Image(File, QString(), CurrentImageField);
}
