// The application picture cache against a real halvero-server: upload with
// and without resizing, the INI image size it fills in, fetching once per
// cache, a vanished local copy, a refused pass phrase and a file that is not
// a picture.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/List_Image.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Imaging/ImagingErrors.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Qt Test runs the slots in the order they are declared, and they share one server, one login and
// one temporary folder. Each test builds its own TList_Image, so cache entries never carry over,
// but INI values and log text do: after the resize test the INI still holds 64 by 48.
class tst_List_Image : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void uploadCachesBmpCopyAndFillsBar();
    void resizeUsesIniSizeUnlessFromCamera();
    void loadFetchesOncePerCache();
    void vanishedCopyIsFetchedAgain();
    void refusedOrBadPictureCachesNothing();
    void showImage();

private:
    // Writes a PNG of one flat colour, since the tests only ever compare sizes. Using the same
    // Name again replaces the earlier file.
    QString Picture(const QString &Name, int W, int H) const
    {
        QImage I(W, H, QImage::Format_RGB32);
        I.fill(QColor(200, 40, 40));
        const QString File = FTmp.filePath(Name);
        I.save(File, "PNG");
        return File;
    }
    // Reads the log afresh on every call, so a test can compare it before and after a step. A log
    // that cannot be opened gives an empty text, and a search in it simply fails.
    QString Log() const
    {
        QFile F(LogFileName());
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
    }
    // The size of the picture as the server holds it. Fresh has no entries, so it cannot answer
    // from the uploader's local copy. If nothing was fetched the QImage is null and the size is 0
    // by 0, which matches no expected size.
    QSize FetchedSize(const QString &StoredName) const
    {
        TList_Image Fresh;
        QString Local;
        Fresh.LoadImages(QStringLiteral("Logo"), StoredName, Local);
        return QImage(Local).size();
    }
    std::unique_ptr<THalveroServerProcess> FServer;
    QTemporaryDir FTmp;
};

void tst_List_Image::initTestCase()
{
    SetProgramFileName(FTmp.filePath("halvero"));
    // The phrase given to the server here must be the same as UploadPassPhrase in the INI below,
    // or the uploads are refused.
    FServer = std::make_unique<THalveroServerProcess>(QString(),
                                                      QStringList{"--upload-passphrase", "Halvero-Logo-Phrase1;"});
    QVERIFY2(FServer->Started(), qPrintable(FServer->Error()));
    DM = new TDM();
    // The port is known only once the server runs, and the connection values have to be in the INI
    // before ServerConnect.
    WriteIniValue("Connection", "TCP", FServer->TcpPort());
    WriteIniValue("Connection", "Type", 0);
    WriteIniValue("Connection", "UploadPassPhrase", "Halvero-Logo-Phrase1;");
    QVERIFY(DM->ServerConnect());
    // Login_User takes the name and the password encoded, while GetAccountInfo takes the plain
    // name.
    QVERIFY(UserSecurityClient->Login_User(UrlAndLetterEncode("admin"), UrlAndLetterEncode(FServer->AdminPassword())));
    CurrentUserInfo = ParseAccountInfo(UserSecurityClient->GetAccountInfo("admin"));
}

void tst_List_Image::cleanupTestCase()
{
    FreeServerProxies();
    delete DM;
    // DM is a global, so it must not keep pointing at the deleted object. FServer goes later, with
    // the test object, so the server is still held while the client side is taken down.
    DM = nullptr;
}

void tst_List_Image::uploadCachesBmpCopyAndFillsBar()
{
    TList_Image Cache;
    QProgressBar Bar;
    // The emptiness check alone would accept this text; the comparison with the entry's StoredName
    // and the fetch under that name show that it was replaced.
    QString Stored = "junk";
    Cache.Upload_APPImage(&Bar, nullptr, Picture("logo.png", 40, 30), QString(), "Logo", false, Stored);
    QVERIFY(!Stored.isEmpty());
    QVERIFY(Bar.maximum() > 0);
    QCOMPARE(Bar.value(), Bar.maximum());
    QCOMPARE(Cache.Entries().size(), 1);
    const TImages_List &E = Cache.Entries().first();
    QCOMPARE(E.Key, QVariant("Logo"));
    QCOMPARE(E.StoredName, Stored);
    QVERIFY(E.Note.isEmpty());
    QVERIFY(E.LocalFile.startsWith(TempPath()));
    // The uploader's own copy is a BMP, although the source was a PNG and the server keeps a GIF.
    QVERIFY(E.LocalFile.endsWith(".bmp", Qt::CaseInsensitive));
    QImage Copy(E.LocalFile);
    QCOMPARE(Copy.size(), QSize(40, 30));
    // The archive holds a GIF of the same picture.
    QString Fetched;
    TList_Image Other;
    Other.LoadImages("Logo", Stored, Fetched);
    QFile F(Fetched);
    QVERIFY(F.open(QIODevice::ReadOnly));
    // Six bytes hold the whole signature, GIF87a or GIF89a; testing for the common start accepts
    // either.
    QVERIFY(F.read(6).startsWith("GIF8"));
    // The bar's range is the byte length of the GIF that was stored, not that of the PNG handed
    // in.
    QCOMPARE(Bar.maximum(), int(F.size()));
}

void tst_List_Image::resizeUsesIniSizeUnlessFromCamera()
{
    TIniFile Ini(IniFileName());
    // Without the two keys the upload has to fall back on its default size and write it to the
    // INI, where the checks below read it.
    Ini.DeleteKey("GenSetting", "ImageWidth");
    Ini.DeleteKey("GenSetting", "ImageHeight");
    TList_Image Cache;
    QString Stored;
    Cache.Upload_APPImage(nullptr, nullptr, Picture("big.png", 50, 20), QString(), "Logo", true, Stored);
    QVERIFY(!Stored.isEmpty());
    QCOMPARE(Ini.ReadString("GenSetting", "ImageWidth", ""), QString("800"));
    QCOMPARE(Ini.ReadString("GenSetting", "ImageHeight", ""), QString("600"));
    // The picture is stretched to exactly the INI size, upwards too, and its proportions are not
    // kept: 50 by 20 becomes 800 by 600.
    QCOMPARE(FetchedSize(Stored), QSize(800, 600));

    Ini.WriteInteger("GenSetting", "ImageWidth", 64);
    Ini.WriteInteger("GenSetting", "ImageHeight", 48);
    Cache.Upload_APPImage(nullptr, nullptr, Picture("big.png", 50, 20), QString(), "Logo", true, Stored);
    QCOMPARE(FetchedSize(Stored), QSize(64, 48));
    // "Camera" outweighs the resize flag: the INI still says 64 by 48, yet the stored picture
    // stays 50 by 20.
    Cache.Upload_APPImage(nullptr, nullptr, Picture("cam.png", 50, 20), "Camera", "Logo", true, Stored);
    QCOMPARE(FetchedSize(Stored), QSize(50, 20));
}

void tst_List_Image::loadFetchesOncePerCache()
{
    TList_Image Up;
    QString Stored;
    Up.Upload_APPImage(nullptr, nullptr, Picture("once.png", 12, 12), QString(), "Logo", false, Stored);
    QVERIFY(!Stored.isEmpty());

    // A second cache, because Up already has an entry from its own upload and would not need to
    // fetch.
    TList_Image Cache;
    QString First, Second, None;
    Cache.LoadImages("Logo", Stored, First);
    QVERIFY(QFile::exists(First));
    QVERIFY(First.endsWith(".gif"));
    // A fetch would write a new temporary file; the second answer is the first.
    Cache.LoadImages("Logo", Stored, Second);
    QCOMPARE(Second, First);
    QCOMPARE(Cache.Entries().size(), 1);
    // Another key is another picture as far as the cache knows.
    Cache.LoadImages("Footer", Stored, None);
    QVERIFY(None != First);
    QCOMPARE(Cache.Entries().size(), 2);
    // An unknown stored name leaves nothing and logs the server's refusal.
    QString Missing = "x";
    Cache.LoadImages("Logo", "NoSuchPicture.gif", Missing);
    QVERIFY(Missing.isEmpty());
    QVERIFY(Log().contains("LoadImages:"));
    Cache.LoadImages("Logo", QString(), Missing);
    QVERIFY(Missing.isEmpty());
}

void tst_List_Image::vanishedCopyIsFetchedAgain()
{
    TList_Image Cache;
    QString Stored;
    Cache.Upload_APPImage(nullptr, nullptr, Picture("gone.png", 10, 10), QString(), "Logo", false, Stored);
    QString Copy = Cache.Entries().first().LocalFile;
    QVERIFY(QFile::remove(Copy));
    // Starts at a value that is neither a hit nor a miss, to show that FindImage sets -1 itself.
    int Index = 5;
    QString Local;
    QVERIFY(!Cache.FindImage(Stored, "Logo", Index, Local));
    QCOMPARE(Index, -1);
    // A search that meets a vanished file blanks the entry's name but leaves the entry in the
    // list. The reload therefore appends: entry 0 is the blank one, the new copy is entry 1, and
    // the count is 2.
    QVERIFY(Cache.Entries().first().StoredName.isEmpty());
    Cache.LoadImages("Logo", Stored, Local);
    QVERIFY(QFile::exists(Local));
    QVERIFY(Local != Copy);
    QCOMPARE(Cache.Entries().size(), 2);
    QVERIFY(Cache.FindImage(Stored, "Logo", Index, Local));
    QCOMPARE(Index, 1);
}

void tst_List_Image::refusedOrBadPictureCachesNothing()
{
    // Has to exist before the first upload: the count of 0 at the end covers every failure in this
    // test, which go to the log or to the caller and not to a message.
    TMsgRecorder Rec;
    TList_Image Cache;
    QString Stored = "old";
    WriteIniValue("Connection", "UploadPassPhrase", "wrong");
    Cache.Upload_APPImage(nullptr, nullptr, Picture("refused.png", 10, 10), QString(), "Logo", false, Stored);
    // Put back before the checks, because a failing QVERIFY leaves the function at once and the
    // later tests would then upload with the wrong phrase.
    WriteIniValue("Connection", "UploadPassPhrase", "Halvero-Logo-Phrase1;");
    QVERIFY(Stored.isEmpty());
    QVERIFY(Cache.Entries().isEmpty());
    QVERIFY(Log().contains("Upload_APPImage:Invalid upload pass phrase"));

    const QString Junk = FTmp.filePath("notes.png");
    QFile J(Junk);
    QVERIFY(J.open(QIODevice::WriteOnly));
    J.write("this is no picture at all");
    J.close();
    // The refusal above has already logged an "Upload_APPImage:" line, so only the text added
    // after this point is searched.
    const int LogSize = Log().size();
    Cache.Upload_APPImage(nullptr, nullptr, Junk, QString(), "Logo", false, Stored);
    QVERIFY(Stored.isEmpty());
    QVERIFY(Cache.Entries().isEmpty());
    QVERIFY(Log().mid(LogSize).contains("Upload_APPImage:"));
    // Rendering to the INI size comes before the guarded steps: the caller sees it.
    QVERIFY_THROWS_EXCEPTION(EInvalidGraphic,
                             Cache.Upload_APPImage(nullptr, nullptr, Junk, QString(), "Logo", true, Stored));
    QCOMPARE(Rec.Count(), 0);
}

void tst_List_Image::showImage()
{
    TList_Image Cache;
    QLabel Image;
    // The label starts with a picture, so a null pixmap afterwards shows that an empty name clears
    // it.
    Image.setPixmap(QPixmap(5, 5));
    Cache.ShowImage(&Image, "Logo", QString());
    QVERIFY(Image.pixmap().isNull());
    QVERIFY(Cache.Entries().isEmpty());

    TList_Image Up;
    QString Stored;
    Up.Upload_APPImage(nullptr, nullptr, Picture("shown.png", 33, 21), QString(), "Logo", false, Stored);
    // Cache did not do the upload, so ShowImage has to fetch the picture itself, and it keeps it
    // as an entry.
    Cache.ShowImage(&Image, "Logo", Stored);
    QCOMPARE(Image.pixmap().size(), QSize(33, 21));
    QCOMPARE(Cache.Entries().size(), 1);
}

QTEST_MAIN(tst_List_Image)
#include "tst_List_Image.moc"
