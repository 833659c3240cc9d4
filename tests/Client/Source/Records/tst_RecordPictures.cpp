// Picture fields of the data-entry form against a real halvero-server: a
// picture browsed into a BLOB column and into an archived column comes back
// after the form is reopened; resizing, clear, copy and paste, files that are
// no pictures, and the cache fetching a removed file again.
#include "../Core/SecurityTestSupport.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Support/RawClient.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest>

namespace {

const QString Table = QStringLiteral("Pics");

QByteArray FieldList(bool WithArchive)
{
    QByteArray X = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
                   "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/><FIELD attrname=\"ISIMAge\" fieldtype=\"boolean\"/>"
                   "<FIELD attrname=\"Design_order\" fieldtype=\"i4\"/><FIELD attrname=\"AllowNull\" fieldtype=\"boolean\"/>"
                   "<FIELD attrname=\"ISList\" fieldtype=\"boolean\"/><FIELD attrname=\"List_ID\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"IsParentF\" fieldtype=\"boolean\"/><FIELD attrname=\"ISColor\" fieldtype=\"boolean\"/>"
                   "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const char *Row = "<ROW Field_id=\"%1\" Data_type=\"%2\" Duplicate=\"1\" Field_name=\"%3\" FSize=\"%4\" ISIMAge=\"%5\" "
                      "Design_order=\"%1\" AllowNull=\"TRUE\" ISList=\"FALSE\" List_ID=\"0\" IsParentF=\"FALSE\" ISColor=\"FALSE\"/>";
    X += QString::fromLatin1(Row).arg(1).arg(1).arg(QStringLiteral("AutoNo")).arg(4).arg(QStringLiteral("FALSE")).toUtf8();
    X += QString::fromLatin1(Row).arg(2).arg(0).arg(QStringLiteral("Name")).arg(50).arg(QStringLiteral("FALSE")).toUtf8();
    X += QString::fromLatin1(Row).arg(3).arg(6).arg(QStringLiteral("Photo")).arg(0).arg(QStringLiteral("TRUE")).toUtf8();
    if (WithArchive)
        X += QString::fromLatin1(Row).arg(4).arg(0).arg(QStringLiteral("PImage")).arg(2048).arg(QStringLiteral("TRUE")).toUtf8();
    return X + "</ROWDATA></DATAPACKET>";
}

// A picture with a colour that tells it apart after a round trip.
QString MakePicture(const QString &Name, QColor Colour, QSize Size = QSize(64, 48))
{
    QImage I(Size, QImage::Format_RGB32);
    I.fill(Colour);
    const QString File = TempPath() + Name;
    I.save(File, "PNG");
    return File;
}

bool NearColour(const QImage &I, QColor C)
{
    const QColor P = I.pixelColor(I.width() / 2, I.height() / 2);
    return qAbs(P.red() - C.red()) < 12 && qAbs(P.green() - C.green()) < 12 && qAbs(P.blue() - C.blue()) < 12;
}

} // namespace

class tst_RecordPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void browsedPicturesComeBackFromBothKindsOfColumn();
    void resizedUnlessFromTheCamera_data();
    void resizedUnlessFromTheCamera();
    void clearAsksFirst();
    void copyAndPasteBetweenFields();
    void filesThatAreNoPicturesAreRefused_data();
    void filesThatAreNoPicturesAreRefused();
    void cacheFetchesARemovedFileAgain();
    void failedPostTakesTheUploadBack();

private:
    TGeneralTableForm *Open();
    int NewRecord(const QString &Name);
    Tk11BitBtn *Button(const QString &Field, int N) { return F->findChild<Tk11BitBtn *>(Field + QStringLiteral("_btn%1").arg(N)); }
    QLabel *Image(const QString &Field) { return F->findChild<QLabel *>(Field + QStringLiteral("_pnl")); }
    void Browse(const QString &Field, const QString &File)
    {
        F->ChoosePictureFile = [File] { return File; };
        QVERIFY(Button(Field, 2)->isEnabled());
        emit Button(Field, 2)->OnClick();
    }
    TField *Fld(const QString &Name) { return F->dbTable->FieldByName(Name); }
    // The server's archive as files: what a failed store must not leave behind.
    int ArchiveFiles() { return int(QDir(S.Server->DataDir() + QStringLiteral("/archive")).entryList(QDir::Files).size()); }
    bool Archived(const QString &Ref) { return QFile::exists(S.Server->DataDir() + QStringLiteral("/archive/") + Ref); }
    TSecurityServer S;
    TRawClient Other; // a second workstation
    std::unique_ptr<TMsgRecorder> FBoxes;
    QString FSchema;
    QPointer<TGeneralTableForm> F;
};

void tst_RecordPictures::initTestCase()
{
    FBoxes = std::make_unique<TMsgRecorder>();
    QVERIFY2(S.Start(), S.Server ? qPrintable(S.Server->Error()) : "no server");
    auto *Stream = new QBuffer;
    Stream->setData(FieldList(false));
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(Table, Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    QDir().mkpath(TempPath());
    // The form's field list also shows the archived system picture column.
    FSchema = TempPath() + QStringLiteral("pics-schema.Xml");
    QFile Out(FSchema);
    QVERIFY(Out.open(QIODevice::WriteOnly));
    Out.write(FieldList(true));
    Out.close();
    ClientSetup.ShowallTableField = true;
    QVERIFY(Other.Connect(S.Server->TcpPort()));
    QVERIFY(Other.Call(QStringLiteral("TUserSecurity.Login_User"),
                       {UrlLetterEnc(QStringLiteral("admin")), UrlLetterEnc(S.Server->AdminPassword())})
                .value(QLatin1String("result")).toBool());
}

void tst_RecordPictures::cleanupTestCase()
{
    S.Stop();
    FBoxes.reset();
}

void tst_RecordPictures::init()
{
    QVERIFY(S.LoginAdmin());
    WriteIniValue(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns1"), QStringLiteral("*"));
    ResizeImageBeforeSave = false;
    ImageTypeIndex = 1;
    ImageFileExt = QStringLiteral(".png");
    FBoxes->Clear();
}

void tst_RecordPictures::cleanup()
{
    if (F) {
        if (F->dbTable->Active() && F->dbTable->State() != dsBrowse)
            F->dbTable->Cancel();
        delete F.data();
    }
}

TGeneralTableForm *tst_RecordPictures::Open()
{
    const QString Copy = TempPath() + QStringLiteral("pics-schema-copy.Xml");
    QFile::remove(Copy);
    QFile::copy(FSchema, Copy);
    F = OpenGeneralTableForm(1, Table, QString(), Copy);
    return F;
}

int tst_RecordPictures::NewRecord(const QString &Name)
{
    F->AddClick();
    const int No = Fld(QStringLiteral("AutoNo"))->AsInteger();
    Fld(QStringLiteral("Name"))->SetAsString(Name);
    return F->SaveClick() ? No : 0;
}

void tst_RecordPictures::browsedPicturesComeBackFromBothKindsOfColumn()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("both"));
    QVERIFY(No > 0);
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("red.png"), Qt::red));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("blue.png"), Qt::blue));
    QCOMPARE(FBoxes->Count(), 0);
    const QString Ref = MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No));
    QVERIFY(!Ref.isEmpty());
    QCOMPARE(MethodAdminClient->DCount(Table, QStringLiteral("AutoNo=%1 AND Photo IS NOT NULL").arg(No)), 1);
    delete F.data();

    // A new form, with an empty cache: both come from the server.
    QVERIFY(Open());
    F->btnSearchClick();
    F->cbFieldName2->setCurrentRow(F->cbFieldName2->row(F->cbFieldName2->findItems(QStringLiteral("AutoNo"), Qt::MatchExactly).value(0)));
    F->cmbOperator->setCurrentText(QStringLiteral("="));
    F->xSearchField->setText(QString::number(No));
    F->btn3Click();
    QCOMPARE(F->dbTable->RecordCount(), 1);
    const QImage Blob = QImage::fromData(Fld(QStringLiteral("Photo"))->AsBytes(), "PNG");
    QVERIFY(NearColour(Blob, Qt::red));
    QVERIFY(NearColour(Image(QStringLiteral("Photo"))->pixmap().toImage(), Qt::red));
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::blue));
    QCOMPARE(F->ImageList.size(), 1);
    QCOMPARE(F->ImageList[0].AutoNo, No);
    QCOMPARE(F->ImageList[0].DocRef, Ref);
}

void tst_RecordPictures::resizedUnlessFromTheCamera_data()
{
    QTest::addColumn<bool>("Resize");
    QTest::addColumn<QString>("Source");
    QTest::addColumn<QSize>("Stored");
    QTest::newRow("option off") << false << QString() << QSize(64, 48);
    QTest::newRow("browsed, option on") << true << QString() << QSize(40, 30);
    QTest::newRow("camera, option on") << true << QStringLiteral("Camera") << QSize(64, 48);
}

void tst_RecordPictures::resizedUnlessFromTheCamera()
{
    QFETCH(bool, Resize);
    QFETCH(QString, Source);
    QFETCH(QSize, Stored);
    QVERIFY(Open());
    QVERIFY(NewRecord(QStringLiteral("size")) > 0);
    ResizeImageBeforeSave = Resize;
    ImageWidth = 40;
    ImageHeight = 30;
    ImageTypeIndex = 2;
    ImageFileExt = QStringLiteral(".jpg");
    QVERIFY(F->Upload_Image(MakePicture(QStringLiteral("size.png"), Qt::green), Source, QStringLiteral("Photo")));
    const QByteArray Bytes = Fld(QStringLiteral("Photo"))->AsBytes();
    QVERIFY(Bytes.startsWith("\xFF\xD8")); // stored in the configured type
    QCOMPARE(QImage::fromData(Bytes).size(), Stored);
}

void tst_RecordPictures::clearAsksFirst()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("clear"));
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("c.png"), Qt::red));
    const QString Has = QStringLiteral("AutoNo=%1 AND Photo IS NOT NULL").arg(No);
    QCOMPARE(MethodAdminClient->DCount(Table, Has), 1);
    FBoxes->Answers = {false};
    emit Button(QStringLiteral("Photo"), 4)->OnClick();
    QVERIFY(FBoxes->LastText().startsWith(QLatin1String("Clear Image")));
    QCOMPARE(MethodAdminClient->DCount(Table, Has), 1);
    QVERIFY(!Image(QStringLiteral("Photo"))->pixmap().isNull());
    FBoxes->Answers = {true};
    emit Button(QStringLiteral("Photo"), 4)->OnClick();
    QCOMPARE(MethodAdminClient->DCount(Table, Has), 0);
    QVERIFY(Image(QStringLiteral("Photo"))->pixmap().isNull());
}

void tst_RecordPictures::copyAndPasteBetweenFields()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("copy"));
    // Paste with nothing copied does nothing.
    F->CurrentImageField = QStringLiteral("PImage");
    F->PasteImageClick();
    QVERIFY(Fld(QStringLiteral("PImage"))->IsNull() || Fld(QStringLiteral("PImage"))->AsString().isEmpty());
    // BLOB to archive, then archive (from the cache) back to the cleared BLOB.
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("p.png"), Qt::magenta));
    F->CurrentImageField = QStringLiteral("Photo");
    F->CopyImageClick();
    QVERIFY(!F->CopiedImageFile.isEmpty());
    F->CurrentImageField = QStringLiteral("PImage");
    F->PasteImageClick();
    QVERIFY(F->CopiedImageFile.isEmpty());
    QVERIFY(!MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No)).isEmpty());
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::magenta));
    FBoxes->Answers = {true};
    emit Button(QStringLiteral("Photo"), 4)->OnClick();
    F->CopyImageClick();
    F->CurrentImageField = QStringLiteral("Photo");
    F->PasteImageClick();
    QVERIFY(NearColour(QImage::fromData(Fld(QStringLiteral("Photo"))->AsBytes()), Qt::magenta));
}

void tst_RecordPictures::filesThatAreNoPicturesAreRefused_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    QImage(200, 200, QImage::Format_RGB32).save(&B, "PNG");
    QTest::newRow("text") << QByteArray("not a picture at all");
    QTest::newRow("truncated PNG") << Png.left(60);
    QTest::newRow("empty") << QByteArray();
}

void tst_RecordPictures::filesThatAreNoPicturesAreRefused()
{
    QFETCH(QByteArray, Bytes);
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("bad"));
    const QString File = TempPath() + QStringLiteral("bad.png");
    QFile Out(File);
    QVERIFY(Out.open(QIODevice::WriteOnly));
    Out.write(Bytes);
    Out.close();
    const int Docs = ArchiveFiles();
    for (const QString &Field : {QStringLiteral("Photo"), QStringLiteral("PImage")}) {
        FBoxes->Clear();
        Browse(Field, File);
        QCOMPARE(FBoxes->Count(), 1);
        QVERIFY(FBoxes->LastText().startsWith(QLatin1String("The picture cannot be read")));
        QCOMPARE(F->dbTable->State(), dsBrowse);
    }
    QCOMPARE(MethodAdminClient->DCount(Table, QStringLiteral("AutoNo=%1 AND (Photo IS NOT NULL OR PImage <> '')").arg(No)), 0);
    QCOMPARE(ArchiveFiles(), Docs);
}

void tst_RecordPictures::cacheFetchesARemovedFileAgain()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("cache"));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("k.png"), Qt::cyan));
    QCOMPARE(F->ImageList.size(), 1);
    const QString First = F->ImageList[0].LocalFile;
    QVERIFY(QFile::exists(First));
    int Index = -1;
    QString Local;
    const QString Ref = Fld(QStringLiteral("PImage"))->AsString();
    QVERIFY(F->FindImageInList(QString(), 0, Index, Local, No, Ref));
    // Same reference, another record: no hit.
    QVERIFY(!F->FindImageInList(QString(), 0, Index, Local, No + 1, Ref));
    QCOMPARE(Index, -1);
    QVERIFY(QFile::remove(First));
    F->LoadImages();
    QCOMPARE(F->ImageList.size(), 2);
    QVERIFY(F->FindImageInList(QString(), 0, Index, Local, No, Ref));
    QCOMPARE(Index, 1);
    QVERIFY(Local != First && QFile::exists(Local));
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::cyan));
}

void tst_RecordPictures::failedPostTakesTheUploadBack()
{
    QVERIFY(Open());
    const int Kept = NewRecord(QStringLiteral("kept"));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("kept.png"), Qt::yellow));
    const QString KeptRef = Fld(QStringLiteral("PImage"))->AsString();
    QVERIFY(!KeptRef.isEmpty());
    // Only the session that checked a document in may take it back.
    QCOMPARE(Other.Call(QStringLiteral("TMethodAdmin.DocDiscard"), {KeptRef}).value(QLatin1String("result")).toBool(), false);
    QVERIFY(Archived(KeptRef));

    // Another workstation deletes the record while it is on screen: the
    // picture reaches the archive, the post that would name it is refused.
    const int No = NewRecord(QStringLiteral("gone"));
    Other.Call(QStringLiteral("TMethodAdmin.DeleteRecord"), {Table, QStringLiteral("AutoNo=%1").arg(No)});
    const int Docs = ArchiveFiles();
    FBoxes->Clear();
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("gone.png"), Qt::yellow));
    QCOMPARE(FBoxes->Count(), 1); // the server's reason
    QCOMPARE(ArchiveFiles(), Docs);
    QCOMPARE(F->dbTable->State(), dsBrowse);
    QVERIFY(Fld(QStringLiteral("PImage"))->AsString().isEmpty());
    QVERIFY(Archived(KeptRef));
    QCOMPARE(MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(Kept)), KeptRef);
}

QTEST_MAIN(tst_RecordPictures)
#include "tst_RecordPictures.moc"
