// Picture fields of the data-entry form against a real halvero-server: a
// picture browsed into a BLOB column and into an archived column comes back
// after the form is reopened; the scanner button (SANE's test backend), the
// camera button (a frame source drawing real frames) and the quick editor
// opened by a double click store what they hand back; resizing, clear, copy
// and paste, files that are no pictures, a camera setup that is refused, and
// the cache fetching a removed file again.
#include "../Core/SecurityTestSupport.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/ImageCtrl/Edit_Image.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Client/Source/ImageCtrl/Form_Scan.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Platform/Imaging/PictureCodec.h"
#include "ModalSteps.h"
#include "Platform/Capture/FrameSource.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Imaging/TestPictures.h"
#include "Support/RawClient.h"
#include "TableFormTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The SQL in aFractionInANumberFieldTakesAPicture spells this table name out, so a new name has to
// be set there as well.
const QString Table = QStringLiteral("Pics");
// 2 << 20 is 2,097,152 bytes. The server is started with this limit, and both the 2,400,054-byte
// BMP and the "2.0 MB" texts in pictureTooLargeToStoreIsExplained depend on it.
const int MaxUpload = 2 << 20;

// The field description of the test table, used in two ways: without PImage it is what the server
// creates the table from, with PImage it is the form's field list. Both come from the same rows,
// so the columns they share cannot drift apart.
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
    // Each arg() fills the lowest marker still left, so the calls below must keep the order
    // number, type, name, size, image. %1 stands twice, which gives a field the same id and design
    // order. refusedSaveKeepsThePickedPicture searches for part of the finished Name row as text,
    // so the order and spacing of the attributes matter too.
    const char *Row = "<ROW Field_id=\"%1\" Data_type=\"%2\" Duplicate=\"1\" Field_name=\"%3\" FSize=\"%4\" ISIMAge=\"%5\" "
                      "Design_order=\"%1\" AllowNull=\"TRUE\" ISList=\"FALSE\" List_ID=\"0\" IsParentF=\"FALSE\" ISColor=\"FALSE\"/>";
    X += QString::fromLatin1(Row).arg(1).arg(1).arg(QStringLiteral("AutoNo")).arg(4).arg(QStringLiteral("FALSE")).toUtf8();
    X += QString::fromLatin1(Row).arg(2).arg(0).arg(QStringLiteral("Name")).arg(50).arg(QStringLiteral("FALSE")).toUtf8();
    // Photo and PImage are both flagged as images but differ in type: Photo holds the picture's
    // bytes, while PImage has the same type as Name and holds text, the reference of an archived
    // document.
    X += QString::fromLatin1(Row).arg(3).arg(6).arg(QStringLiteral("Photo")).arg(0).arg(QStringLiteral("TRUE")).toUtf8();
    if (WithArchive)
        X += QString::fromLatin1(Row).arg(4).arg(0).arg(QStringLiteral("PImage")).arg(2048).arg(QStringLiteral("TRUE")).toUtf8();
    return X + "</ROWDATA></DATAPACKET>";
}

// A picture with a colour that tells it apart after a round trip.
QString MakePicture(const QString &Name, QColor Colour, QSize Size = QSize(64, 48))
{
    // The contents are PNG whatever the name says, because save() is given the format. A test can
    // therefore make a file whose extension is wrong, such as red.gif. The same name used twice
    // overwrites the earlier file.
    QImage I(Size, QImage::Format_RGB32);
    I.fill(Colour);
    const QString File = TempPath() + Name;
    I.save(File, "PNG");
    return File;
}

// A picture whose four quadrants differ, so a turn or a mirror shows.
QString MakeQuadrants(const QString &Name)
{
    QImage I(64, 48, QImage::Format_RGB32);
    I.fill(Qt::white);
    // Red is upper left, green lower left, blue upper right and yellow lower right. After a turn
    // to the right green is upper left and red upper right, so a turn the wrong way or a mirror
    // gives another picture.
    for (int Y = 0; Y < 48; ++Y)
        for (int X = 0; X < 64; ++X)
            I.setPixel(X, Y, X < 32 ? (Y < 24 ? qRgb(200, 0, 0) : qRgb(0, 160, 0)) : (Y < 24 ? qRgb(0, 0, 220) : qRgb(240, 200, 0)));
    const QString File = TempPath() + Name;
    I.save(File, "PNG");
    return File;
}

// The mean difference of two pictures' channels (255 when their sizes differ).
double MeanDifference(const QImage &A, const QImage &B)
{
    // Two null pictures have equal sizes, so the null test is needed as well: without it two
    // missing pictures would lead to a division by zero below. With it a result of 0.0 also proves
    // that both pictures exist.
    if (A.size() != B.size() || A.isNull())
        return 255;
    // Both sides are brought to one format, so a palette picture can be compared with a
    // true-colour one. Transparency plays no part in the result.
    const QImage X = A.convertToFormat(QImage::Format_RGB32), Y = B.convertToFormat(QImage::Format_RGB32);
    double Sum = 0;
    for (int R = 0; R < X.height(); ++R)
        for (int C = 0; C < X.width(); ++C) {
            const QRgb P = X.pixel(C, R), Q = Y.pixel(C, R);
            Sum += qAbs(qRed(P) - qRed(Q)) + qAbs(qGreen(P) - qGreen(Q)) + qAbs(qBlue(P) - qBlue(Q));
        }
    // The sum runs over three channels a pixel. Two pictures that differ by 30 in red alone, at
    // every pixel, give 30 / 3 = 10.
    return Sum / (3.0 * X.width() * X.height());
}

// Looks at the centre pixel only, which is enough for the one-colour pictures of MakePicture. The
// margin of 11 a channel leaves room for lossy types. A null picture reads as black here, so black
// must not be used as a test colour.
bool NearColour(const QImage &I, QColor C)
{
    const QColor P = I.pixelColor(I.width() / 2, I.height() / 2);
    return qAbs(P.red() - C.red()) < 12 && qAbs(P.green() - C.green()) < 12 && qAbs(P.blue() - C.blue()) < 12;
}

} // namespace

// One server and one table serve all the tests, and records pile up in them, so a test finds its
// own record by the AutoNo that NewRecord returned or by a name no other test uses. A typical test
// opens the form, adds a record, presses a picture button and then checks three places: the form,
// the server's table and the archive folder. Message boxes are recorded by FBoxes instead of
// waiting for a user, so a test can also prove that nothing was said.
class tst_RecordPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void browsedPicturesComeBackFromBothKindsOfColumn();
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once for
    // each row made there, so the two must be renamed together.
    void resizedUnlessFromTheCamera_data();
    void resizedUnlessFromTheCamera();
    void clearAsksFirst();
    void copyAndPasteBetweenFields();
    void filesThatAreNoPicturesAreRefused_data();
    void filesThatAreNoPicturesAreRefused();
    void cacheFetchesARemovedFileAgain();
    void failedPostTakesTheUploadBack();
    void aFractionInANumberFieldTakesAPicture();
    void refusedSaveKeepsThePickedPicture_data();
    void refusedSaveKeepsThePickedPicture();
    void scannerButtonStoresThePageOnScreen();
    void cameraButtonStoresTheFrameTaken();
    void refusedCameraSetupChangesNothing_data();
    void refusedCameraSetupChangesNothing();
    void doubleClickEditsAndStoresThePicture_data();
    void doubleClickEditsAndStoresThePicture();
    void picturesFollowTheCurrentRecord();
    void pictureTooLargeToStoreIsExplained_data();
    void pictureTooLargeToStoreIsExplained();
    void transparencyTheTypeCannotKeepIsSaid_data();
    void transparencyTheTypeCannotKeepIsSaid();

private:
    TGeneralTableForm *Open();
    // Opens the form afresh (an empty cache) on record No.
    void Reopen(int No);
    // The picture of Field as the server holds it, read through a new form.
    QImage Fetched(int No, const QString &Field);
    int NewRecord(const QString &Name);
    // The buttons of a picture field are found by object name: 1 is the camera, 2 browses, 3 is
    // the scanner and 4 clears. An unknown field or number gives null, and the callers use the
    // result at once.
    Tk11BitBtn *Button(const QString &Field, int N) { return F->findChild<Tk11BitBtn *>(Field + QStringLiteral("_btn%1").arg(N)); }
    QLabel *Image(const QString &Field) { return F->findChild<QLabel *>(Field + QStringLiteral("_pnl")); }
    // Picks File for Field as a user would, with the file chooser replaced by a function that
    // returns the path. The checks made after a call rely on the store having ended when the
    // signal returns. A failed QVERIFY in here leaves only this helper, and the test goes on.
    void Browse(const QString &Field, const QString &File)
    {
        F->ChoosePictureFile = [File] { return File; };
        QVERIFY(Button(Field, 2)->isEnabled());
        emit Button(Field, 2)->OnClick();
    }
    // Reads the form's current record, so after a search, a Locate or a Reopen it may speak of
    // another record than before.
    TField *Fld(const QString &Name) { return F->dbTable->FieldByName(Name); }
    // The server's archive as files: what a failed store must not leave behind.
    int ArchiveFiles() { return int(QDir(S.Server->DataDir() + QStringLiteral("/archive")).entryList(QDir::Files).size()); }
    // A reference is the name of the document's file in the archive folder. An empty reference
    // gives the path of the folder itself, so the answer means something only for a reference that
    // is not empty.
    bool Archived(const QString &Ref) { return QFile::exists(S.Server->DataDir() + QStringLiteral("/archive/") + Ref); }
    // SANE_CONFIG_DIR points into this folder, so it has to live as long as the tests scan. Its
    // destructor removes it.
    QTemporaryDir FSaneConfig;
    TSecurityServer S;
    TRawClient Other; // a second workstation
    // Counts the message boxes and keeps the last text. Answers holds the replies to the questions
    // that a test expects.
    std::unique_ptr<TMsgRecorder> FBoxes;
    QString FSchema;
    // Turns null by itself when the form is deleted, whether by a test, by Reopen or by closing.
    // That makes it possible to ask whether there is still a form to delete.
    QPointer<TGeneralTableForm> F;
};

void tst_RecordPictures::initTestCase()
{
    // Only SANE's own test backend: no real scanner or network backend is asked.
    QVERIFY(FSaneConfig.isValid());
    QFile Dll(FSaneConfig.filePath(QStringLiteral("dll.conf")));
    QVERIFY(Dll.open(QIODevice::WriteOnly));
    Dll.write("test\n");
    Dll.close();
    // Set before any scanner window opens, as SANE reads its configuration when it is initialised.
    qputenv("SANE_CONFIG_DIR", FSaneConfig.path().toLocal8Bit());
    FBoxes = std::make_unique<TMsgRecorder>();
    // A small archive limit, so that a picture too large to store is cheap to make.
    QVERIFY2(S.Start(QString(), {QStringLiteral("--max-upload"), QString::number(MaxUpload)}), S.Server ? qPrintable(S.Server->Error()) : "no server");
    auto *Stream = new QBuffer;
    // PImage is left out here, yet the tests can query it on the server: the table gets that
    // column without being asked, and only the form's list has to name it.
    Stream->setData(FieldList(false));
    Stream->open(QIODevice::ReadOnly);
    QVERIFY2(MethodAdminClient->CreateTableSchema(Table, Stream, nullptr, 0), qPrintable(MethodAdminClient->ErrorMessage()));
    // The form's field list also shows the archived system picture column.
    FSchema = WriteSchemaFile(QStringLiteral("pics-schema.Xml"), FieldList(true));
    QVERIFY(!FSchema.isEmpty());
    ClientSetup.ShowallTableField = true;
    // A session of its own beside the form's, used to delete a record behind the form's back and
    // to try to take back a document that another session checked in.
    QVERIFY(Other.Connect(S.Server->TcpPort()));
    QVERIFY(Other.Login(QStringLiteral("admin"), S.Server->AdminPassword()));
}

void tst_RecordPictures::cleanupTestCase()
{
    S.Stop();
    // Goes after the server has stopped, so the recorder is in place during the stop as well.
    FBoxes.reset();
}

void tst_RecordPictures::init()
{
    QVERIFY(S.LoginAdmin());
    WriteIniValue(QStringLiteral("Shown Columns"), QStringLiteral("CustomColumns1"), QStringLiteral("*"));
    // These settings are global to the program and several tests change them, so each test starts
    // from no resizing and PNG. The type index and the extension belong together: 1 with .png, 2
    // with .jpg, 3 with .bmp. ImageWidth and ImageHeight are not reset, as the tests that turn
    // resizing on set them first.
    ResizeImageBeforeSave = false;
    ImageTypeIndex = 1;
    ImageFileExt = QStringLiteral(".png");
    FBoxes->Clear();
}

void tst_RecordPictures::cleanup()
{
    // Qt Test calls this after a failed test too, so a form left open by a check that returned
    // early does not reach the next test.
    CloseTableForm(F);
}

TGeneralTableForm *tst_RecordPictures::Open()
{
    // The form is given a copy of the field list, and FSchema itself stays as written for the next
    // call.
    F = OpenGeneralTableForm(1, Table, QString(), SchemaCopy(FSchema, QStringLiteral("pics-schema-copy.Xml")));
    return F;
}

void tst_RecordPictures::Reopen(int No)
{
    // Open() overwrites F, so the old form has to go first. Its picture cache goes with it, and
    // what the new form shows must have come from the server.
    if (F)
        delete F.data();
    QVERIFY(Open());
    F->btnSearchClick();
    // The record is found through the form's own search: field AutoNo, operator "=", the number as
    // text. The form then holds that one record or none, which is what Fetched checks.
    F->cbFieldName2->setCurrentRow(F->cbFieldName2->row(F->cbFieldName2->findItems(QStringLiteral("AutoNo"), Qt::MatchExactly).value(0)));
    F->cmbOperator->setCurrentText(QStringLiteral("="));
    F->xSearchField->setText(QString::number(No));
    F->btn3Click();
}

QImage tst_RecordPictures::Fetched(int No, const QString &Field)
{
    Reopen(No);
    // A failed check in Reopen returns only from Reopen, so F may be null here. A null picture
    // then makes the caller's comparison fail.
    if (!F || F->dbTable->RecordCount() != 1)
        return QImage();
    TField *Value = Fld(Field);
    // A BLOB column brings the picture with the record. In the archived column the value is only a
    // reference, and the document has to be asked for separately.
    if (Value->IsBlob())
        return QImage::fromData(Value->AsBytes());
    int ListId = 0;
    QIODevice *Stream = MethodAdminClient->DocCopyOutForPreview(No, CurrentUserInfo.UserId, Table, Field, Value->AsString(), ListId);
    if (!Stream)
        return QImage();
    // The stream is read to its end before FreeFileList releases what ListId stands for. The
    // decoded picture has its own memory and outlives both.
    const QImage I = QImage::fromData(Stream->readAll());
    MethodAdminClient->FreeFileList(ListId);
    return I;
}

int tst_RecordPictures::NewRecord(const QString &Name)
{
    // Returns the new record's AutoNo, or 0 when the save is refused. The number is there as soon
    // as the record is added, so it can be read before the save. The form stays on the saved
    // record, and the tests press the picture buttons right after.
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
    // A "GIF" that holds PNG data is read by what it holds.
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("red.gif"), Qt::red));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("blue.png"), Qt::blue));
    QCOMPARE(FBoxes->Count(), 0);
    // Asked of the server and not of the form: the picture button has stored the record by itself,
    // without a press of the save button.
    const QString Ref = MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No));
    QVERIFY(!Ref.isEmpty());
    QCOMPARE(MethodAdminClient->DCount(Table, QStringLiteral("AutoNo=%1 AND Photo IS NOT NULL").arg(No)), 1);
    delete F.data();

    // A new form, with an empty cache: both come from the server.
    Reopen(No);
    QCOMPARE(F->dbTable->RecordCount(), 1);
    const QImage Blob = QImage::fromData(Fld(QStringLiteral("Photo"))->AsBytes(), "PNG");
    QVERIFY(NearColour(Blob, Qt::red));
    QVERIFY(NearColour(Image(QStringLiteral("Photo"))->pixmap().toImage(), Qt::red));
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::blue));
    // Only the archived picture gets an entry in the cache list, since the Photo bytes arrive with
    // the record. The entry carries the record number and the reference, the pair by which it is
    // looked up.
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
    // 64 x 48 and 40 x 30 are both 4:3, so the expected size is the same whether a picture is
    // stretched to the limits or fitted into them.
    QTest::newRow("browsed, option on") << true << QString() << QSize(40, 30);
    // A picture whose source is the camera keeps its size even with the option on.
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
    // The file offered is a PNG, so the JPEG start bytes checked below show that the picture was
    // converted and not just copied.
    ImageTypeIndex = 2;
    ImageFileExt = QStringLiteral(".jpg");
    // Called directly instead of through a button, because the source is an argument here and
    // decides whether the picture is resized.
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
    // Counted on the server, so the checks see the stored record and not just what the form shows.
    const QString Has = QStringLiteral("AutoNo=%1 AND Photo IS NOT NULL").arg(No);
    QCOMPARE(MethodAdminClient->DCount(Table, Has), 1);
    // The question is answered with no: the stored picture and the one on screen must both stay.
    // The second round answers yes, and both must go.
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
    // Null and an empty text both mean that the record has no archived picture.
    QVERIFY(Fld(QStringLiteral("PImage"))->IsNull() || Fld(QStringLiteral("PImage"))->AsString().isEmpty());
    // BLOB to archive, then archive (from the cache) back to the cleared BLOB.
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("p.png"), Qt::magenta));
    // Copy and paste work on the field named here, so it is set before each change of direction.
    F->CurrentImageField = QStringLiteral("Photo");
    F->CopyImageClick();
    QVERIFY(!F->CopiedImageFile.isEmpty());
    F->CurrentImageField = QStringLiteral("PImage");
    F->PasteImageClick();
    // A paste uses the copied file up, so another paste needs another copy.
    QVERIFY(F->CopiedImageFile.isEmpty());
    QVERIFY(!MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No)).isEmpty());
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::magenta));
    FBoxes->Answers = {true};
    emit Button(QStringLiteral("Photo"), 4)->OnClick();
    // CurrentImageField was last set to PImage above. Photo has just been cleared, so the magenta
    // found in it at the end can only have come from the archived picture.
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
    QByteArray Jpeg;
    QBuffer J(&Jpeg);
    J.open(QIODevice::WriteOnly);
    TestPictures::Photo(200, 200).save(&J, "JPEG");
    QTest::newRow("text") << QByteArray("not a picture at all");
    // The PNG signature takes 8 bytes and the header chunk 25, so the first 60 bytes hold a
    // complete header with the size while the pixels are cut off. A check that reads only the
    // header would let this file through.
    QTest::newRow("truncated PNG") << Png.left(60);
    QTest::newRow("truncated JPEG") << Jpeg.left(Jpeg.size() / 3);
    // 30000 x 30000 is 900 million pixels, about 3.6 GB at 32 bits each, so the size the header
    // claims has to be enough to refuse the file.
    QTest::newRow("30000 x 30000") << TestPictures::HugeBmpHeader(30000, 30000);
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
    // Counted before the attempts and again at the end: a refused file must leave no document in
    // the archive.
    const int Docs = ArchiveFiles();
    for (const QString &Field : {QStringLiteral("Photo"), QStringLiteral("PImage")}) {
        FBoxes->Clear();
        Browse(Field, File);
        QCOMPARE(FBoxes->Count(), 1);
        QVERIFY(FBoxes->LastText().startsWith(QLatin1String("The picture cannot be read")));
        // The form must not be left editing after a refusal, or the next move or save would act on
        // a half-made change.
        QCOMPARE(F->dbTable->State(), dsBrowse);
    }
    // In Arabic the reason reads in Arabic too (the format's name aside).
    qApp->setLayoutDirection(Qt::RightToLeft);
    // The messages follow the layout direction. The guard puts it back even when a check below
    // returns early, as later tests expect English texts.
    const auto Back = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    FBoxes->Clear();
    Browse(QStringLiteral("Photo"), File);
    QCOMPARE(FBoxes->Count(), 1);
    QString Said = FBoxes->LastText();
    // The Arabic opening is 22 characters long with its last space, so a size above 24 means that
    // at least three characters of reason follow it.
    QVERIFY2(Said.startsWith(QStringLiteral("لا يمكن قراءة الصورة: ")) && Said.size() > 24, qPrintable(Said));
    // Format names stay in Latin letters in an Arabic text, so they are taken out before the
    // search for leftover English words.
    Said.remove(QRegularExpression(QStringLiteral("JPEG|PNG|BMP")));
    QVERIFY2(!Said.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(Said));
    // In SQL a null PImage is not <> '', so a column that is null and one that is empty both count
    // as having no picture.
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
    // With no file name and 0 as the first arguments, the entry is found by record number and
    // reference. Index and Local are filled in by the call.
    QVERIFY(F->FindImageInList(QString(), 0, Index, Local, No, Ref));
    // Same reference, another record: no hit.
    QVERIFY(!F->FindImageInList(QString(), 0, Index, Local, No + 1, Ref));
    // A miss sets Index back to -1, so a position left from an earlier hit cannot be taken for an
    // answer.
    QCOMPARE(Index, -1);
    // Deletes the cached file behind the form's back while its list entry stays.
    QVERIFY(QFile::remove(First));
    F->LoadImages();
    // The picture is fetched again into a new entry, and the old one stays at position 0 without
    // its file. The lookup has to pass over that entry, although number and reference match, and
    // answer 1.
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
    // The refusal must also have had no effect: the document is still in the archive.
    QVERIFY(Archived(KeptRef));

    // Another workstation deletes the record while it is on screen: the
    // picture reaches the archive, the post that would name it is refused.
    const int No = NewRecord(QStringLiteral("gone"));
    Other.Call(QStringLiteral("TMethodAdmin.DeleteRecord"), {Table, QStringLiteral("AutoNo=%1").arg(No)});
    // Counted after the other session's delete, so that only what the upload adds and takes back
    // can change the number.
    const int Docs = ArchiveFiles();
    FBoxes->Clear();
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("gone.png"), Qt::yellow));
    QCOMPARE(FBoxes->Count(), 1); // the server's reason
    // The same number as before means that the document stored ahead of the refused post was
    // removed again.
    QCOMPARE(ArchiveFiles(), Docs);
    QCOMPARE(F->dbTable->State(), dsBrowse);
    QVERIFY(Fld(QStringLiteral("PImage"))->AsString().isEmpty());
    // The clean-up must hit the new document alone. The other record's file and its reference are
    // still there.
    QVERIFY(Archived(KeptRef));
    QCOMPARE(MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(Kept)), KeptRef);
}

// A picture picked for a new record whose save is refused (a required
// field left empty) stays on screen and is stored with the save that goes
// through, in a BLOB column and in an archived one.
void tst_RecordPictures::refusedSaveKeepsThePickedPicture_data()
{
    QTest::addColumn<QString>("Field");
    QTest::newRow("blob") << QStringLiteral("Photo");
    QTest::newRow("archive") << QStringLiteral("PImage");
}

void tst_RecordPictures::refusedSaveKeepsThePickedPicture()
{
    QFETCH(QString, Field);
    QByteArray List = FieldList(true);
    const QByteArray Name = "Field_name=\"Name\" FSize=\"50\" ISIMAge=\"FALSE\" Design_order=\"2\" AllowNull=\"TRUE\"";
    // Guards the replacement below: if the row in FieldList is written differently one day,
    // replace() would change nothing, Name would stay optional and the refusal would never come.
    QVERIFY(List.contains(Name));
    List.replace(Name, QByteArray(Name).replace("AllowNull=\"TRUE\"", "AllowNull=\"FALSE\""));
    const QString Schema = WriteSchemaFile(QStringLiteral("pics-required.Xml"), List);
    // This field list belongs to this test alone, so the form is opened on it directly and not
    // through Open(). F is set all the same, so cleanup closes the form.
    F = OpenGeneralTableForm(1, Table, QString(), Schema);
    QVERIFY(F);
    // NewRecord is no use here, as it fills Name in and saves. The record has to stay new and
    // incomplete when the picture is picked.
    F->AddClick();
    const int No = Fld(QStringLiteral("AutoNo"))->AsInteger();
    FBoxes->Clear();
    Browse(Field, MakePicture(QStringLiteral("waiting.png"), Qt::cyan));
    // Picking a picture saves the record, and that save is refused because Name is empty. There is
    // one box for it, and the record stays in insert state with the picture waiting.
    QCOMPARE(FBoxes->Count(), 1);
    QCOMPARE(FBoxes->LastText(), QStringLiteral("Field must have value  :Name"));
    QCOMPARE(F->dbTable->State(), dsInsert);
    QVERIFY2(NearColour(Image(Field)->pixmap().toImage(), Qt::cyan), "the picked picture is not shown");
    // The user fills the name in and saves: the picture goes with the record.
    Fld(QStringLiteral("Name"))->SetAsString(QStringLiteral("waited"));
    QVERIFY(F->SaveClick());
    // Still the one box from before, so the second save had nothing to complain about.
    QCOMPARE(FBoxes->Count(), 1);
    QVERIFY(NearColour(Image(Field)->pixmap().toImage(), Qt::cyan));
    QVERIFY(NearColour(Fetched(No, Field), Qt::cyan));
}

// The scanner button opens the scanner window: a scanner that fails in the
// middle of a page says so and stores nothing; a page scanned and turned is
// what the record holds.
void tst_RecordPictures::scannerButtonStoresThePageOnScreen()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("scanned"));
    QVERIFY(No > 0);
    bool Failed = false;
    // The steps are set up before the button is pressed, because the press does not return until
    // the scanner window has closed.
    WhenModal<TScanForm>([&Failed](TScanForm *D) {
        D->ExtraOptions = {{QStringLiteral("read-return-value"), QStringLiteral("SANE_STATUS_IO_ERROR")}};
        // The spy is created before the click, so a scan that ends quickly is not missed. The wait
        // gives up after 20 seconds.
        QSignalSpy Done(D, &TScanForm::ScanFinished);
        D->btnScan->click();
        Failed = Done.wait(20000) && D->Pages().isEmpty();
        // The window has to be closed on every path, or the button press below would never return.
        // For the same reason the outcome is kept in Failed and checked outside: a QVERIFY in here
        // would return before this line.
        D->btnCancel->click();
    });
    emit Button(QStringLiteral("Photo"), 3)->OnClick();
    QVERIFY(Failed);
    QCOMPARE(FBoxes->Count(), 1);
    QVERIFY2(FBoxes->LastText().contains(QLatin1String("middle of a page")), qPrintable(FBoxes->LastText()));
    QVERIFY(Fld(QStringLiteral("Photo"))->IsNull());

    QImage Scanned, Page;
    WhenModal<TScanForm>([&](TScanForm *D) {
        D->ExtraOptions = {{QStringLiteral("mode"), QStringLiteral("Color")},
                           {QStringLiteral("resolution"), QStringLiteral("50")},
                           {QStringLiteral("test-picture"), QStringLiteral("Color pattern")}};
        QSignalSpy Done(D, &TScanForm::ScanFinished);
        D->btnScan->click();
        if (Done.wait(20000) && D->Pages().size() == 1) {
            // Pages() gives file names. Loading the picture now keeps the page as it was before
            // the turn, for the comparison below.
            Scanned = QImage(D->Pages()[0]);
            D->btnRotateRight->click();
            Page = QImage(D->Pages()[0]);
        }
        D->btnOk->click();
    });
    FBoxes->Clear();
    emit Button(QStringLiteral("Photo"), 3)->OnClick();
    QCOMPARE(FBoxes->Count(), 0);
    QVERIFY(!Scanned.isNull());
    QCOMPARE(MeanDifference(Page, Scanned.transformed(QTransform().rotate(90))), 0.0); // the page on screen, turned
    const QImage Stored = Fetched(No, QStringLiteral("Photo"));
    QCOMPARE(Stored.size(), Page.size());
    // An exact match can be asked for because init() set PNG, which loses nothing, and turned
    // resizing off.
    QCOMPARE(MeanDifference(Stored, Page), 0.0);
}

// The camera button, with no camera program set, opens the camera window; the
// frame taken there is what the record's archived picture holds.
void tst_RecordPictures::cameraButtonStoresTheFrameTaken()
{
    // The camera window gets frames of 320 x 240 from a drawn pattern, so no camera is needed. The
    // factory in force before is kept and put back once the window has closed.
    const TFrameSourceFactory Old =
        SetFrameSourceFactory([] { return std::make_unique<TPatternFrameSource>(QSize(320, 240), 50); });
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe"), QString());
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("camera"));
    QImage Frame;
    WhenModal<TCamCaptureForm>([&Frame](TCamCaptureForm *D) {
        // Waits up to 500 times 10 ms, about five seconds, for the first frame. qWait keeps the
        // event loop running, without which no frame could arrive.
        for (int I = 0; I < 500 && D->Source()->LastFrame().isNull(); ++I)
            QTest::qWait(10);
        D->btnCapture->click();
        // Result() names a file, which is loaded while the window is still open.
        Frame = QImage(D->Result());
        D->btnOk->click();
    });
    emit Button(QStringLiteral("PImage"), 1)->OnClick();
    SetFrameSourceFactory(Old);
    QCOMPARE(FBoxes->Count(), 0);
    QCOMPARE(Frame.size(), QSize(320, 240));
    QVERIFY(!Fld(QStringLiteral("PImage"))->AsString().isEmpty());
    const QImage Stored = Fetched(No, QStringLiteral("PImage"));
    // The camera window hands back a GIF: the palette changes colours a little.
    QCOMPARE(Stored.size(), Frame.size());
    // The limit is a mean of 6 out of 255 a channel. A missing picture or one of another size
    // gives 255 and fails as well.
    QVERIFY2(MeanDifference(Stored, Frame) < 6, qPrintable(QString::number(MeanDifference(Stored, Frame))));
}

void tst_RecordPictures::refusedCameraSetupChangesNothing_data()
{
    QTest::addColumn<QString>("Program");
    QTest::addColumn<bool>("FolderIsHome");
    QTest::newRow("camera program missing") << QStringLiteral("/nonexistent/camera") << false;
    // /bin/true exists and can be run, so in this row the refusal must come from the folder. In
    // the row above the folder is acceptable and only the program is missing.
    QTest::newRow("camera folder is the home folder") << QStringLiteral("/bin/true") << true;
}

void tst_RecordPictures::refusedCameraSetupChangesNothing()
{
    QFETCH(QString, Program);
    QFETCH(bool, FolderIsHome);
    QTemporaryDir Home, Camera;
    const QByteArray OldHome = qgetenv("HOME");
    qputenv("HOME", Home.path().toLocal8Bit());
    // The slash at the end makes the folder differ as text from HOME, although it is the same
    // place, so comparing the two strings is not enough to notice it.
    const QString Folder = (FolderIsHome ? Home.path() : Camera.path()) + u'/';
    // One file in the home folder and one in the camera folder stand for what the user already has
    // there. Opening them for writing creates them empty, and both must outlive the refused
    // attempt.
    for (const QString &Keep : {Home.filePath(QStringLiteral("keep.txt")), Camera.filePath(QStringLiteral("old.jpg"))}) {
        QFile K(Keep);
        QVERIFY(K.open(QIODevice::WriteOnly));
    }
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe"), Program);
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraImageFolder"), Folder);
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("nocamera"));
    emit Button(QStringLiteral("Photo"), 1)->OnClick();
    // The setting and HOME are put back before the checks, since a failed check returns at once
    // and would leave them changed for later tests.
    WriteIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe"), QString());
    qputenv("HOME", OldHome);
    QCOMPARE(FBoxes->Count(), 1);
    QVERIFY(!FBoxes->LastText().isEmpty());
    QVERIFY(QFile::exists(Home.filePath(QStringLiteral("keep.txt"))));
    QVERIFY(QFile::exists(Camera.filePath(QStringLiteral("old.jpg"))));
    QCOMPARE(F->dbTable->State(), dsBrowse);
    QCOMPARE(MethodAdminClient->DCount(Table, QStringLiteral("AutoNo=%1 AND Photo IS NULL").arg(No)), 1);
}

void tst_RecordPictures::doubleClickEditsAndStoresThePicture_data()
{
    QTest::addColumn<QString>("Field");
    QTest::newRow("BLOB") << QStringLiteral("Photo");
    QTest::newRow("archive") << QStringLiteral("PImage");
}

// A double click on a picture opens the quick editor on it; turned right and
// taken with OK, the turned picture is stored (and not resized again).
void tst_RecordPictures::doubleClickEditsAndStoresThePicture()
{
    QFETCH(QString, Field);
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("turned"));
    const QString Start = MakeQuadrants(QStringLiteral("quadrants.png"));
    Browse(Field, Start);
    // Turned on only after the first picture is stored, so that one keeps its 64 x 48. From here
    // on a resize would show in the stored size.
    ResizeImageBeforeSave = true;
    ImageWidth = 40;
    ImageHeight = 30;
    bool Opened = false;
    WhenModal<TFormEditImage>([&Opened](TFormEditImage *D) {
        Opened = true;
        D->btnRotateRight->click();
        D->btnOk->click();
    });
    QLabel *Picture = Image(Field);
    // A double click reaches a widget as a press followed by a double-click event, and both are
    // sent here. sendEvent works at once, so the editor has opened and closed before the next line
    // runs.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5), Picture->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent Double(QEvent::MouseButtonDblClick, QPointF(5, 5), Picture->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Picture, &Press);
    QApplication::sendEvent(Picture, &Double);
    QVERIFY2(Opened, qPrintable(FBoxes->LastText()));
    QCOMPARE(FBoxes->Count(), 0);
    const QImage Stored = Fetched(No, Field);
    const QImage Turned = QImage(Start).transformed(QTransform().rotate(90));
    // 64 x 48 turned is 48 x 64. Had the 40 x 30 limits been applied, the size would be another.
    QCOMPARE(Stored.size(), QSize(48, 64));
    QCOMPARE(MeanDifference(Stored, Turned), 0.0);
}

// A fraction in a whole-number column (left by an older change of the
// table's types) comes as stored, so the save of a picked picture finds its
// record.
void tst_RecordPictures::aFractionInANumberFieldTakesAPicture()
{
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("legacy"));
    QVERIFY(No > 0);
    QProcess Db;
    // Written straight into the server's database file with the sqlite3 program, which has to be
    // installed. SQLite keeps 2.5 as it is even in an integer column, because it cannot become a
    // whole number without loss.
    Db.start(QStringLiteral("sqlite3"), {S.Server->DataDir() + QStringLiteral("/halvero.db"),
                                         QStringLiteral("update Pics set Print_count=2.5 where AutoNo=%1").arg(No)});
    QVERIFY(Db.waitForFinished(10000) && Db.exitCode() == 0);
    // The form is closed and opened again so that it reads the changed value from the server and
    // does not keep the one it loaded before.
    CloseTableForm(F);
    QVERIFY(Open());
    for (int I = 0; I < F->cbFieldName2->count(); ++I)
        if (F->cbFieldName2->item(I)->text() == QLatin1String("Name"))
            F->cbFieldName2->setCurrentRow(I);
    F->cmbOperator->setCurrentIndex(TRecordSearch::Operators().indexOf(QStringLiteral("=")));
    F->xSearchField->setText(QStringLiteral("legacy"));
    F->btn3Click();
    // The search is by name, so "legacy" must stay a name that no other test gives to a record.
    QCOMPARE(F->dbTable->RecordCount(), 1);
    // The fraction must not be rounded on its way to the form: with a 2 or a 3 the save could no
    // longer recognise the stored record.
    QCOMPARE(Fld(QStringLiteral("Print_count"))->AsString(), QStringLiteral("2.5"));
    const int Docs = ArchiveFiles();
    FBoxes->Clear();
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("legacy.png"), Qt::green));
    QCOMPARE(FBoxes->Count(), 0);
    // Exactly one new document: the picture is stored, and stored once.
    QCOMPARE(ArchiveFiles(), Docs + 1);
    const QString Ref = Fld(QStringLiteral("PImage"))->AsString();
    QVERIFY(Archived(Ref));
    QCOMPARE(MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No)), Ref);
}


// The pictures on screen are the current record's, or none: after a bulk
// update that ends on a record without pictures, and after a search that
// finds nothing.
void tst_RecordPictures::picturesFollowTheCurrentRecord()
{
    QVERIFY(Open());
    const int A = NewRecord(QStringLiteral("a")), B = NewRecord(QStringLiteral("b"));
    QVERIFY(A > 0 && B > 0);
    // Gives the grid row of a record, or -1 when it is not there. RecNo counts from 1 and rows
    // from 0. Locate also makes the record current, so each call moves the form.
    const auto RowOf = [this](int No) { return F->dbTable->Locate(QStringLiteral("AutoNo"), No) ? F->dbTable->RecNo() - 1 : -1; };
    const int ARow = RowOf(A), BRow = RowOf(B);
    QVERIFY(ARow >= 0 && BRow >= 0);
    // The update walks the selected rows from the top: the pictures go to
    // the upper record, which is current when the update starts.
    const int With = ARow < BRow ? A : B, Without = ARow < BRow ? B : A;
    // Say A is in row 3 and B in row 2: With is then B, WithRow is 2 and WithoutRow is 3. The
    // order of the two rows is worked out because it is not certain that the newer record comes
    // last.
    const int WithRow = qMin(ARow, BRow), WithoutRow = qMax(ARow, BRow);
    // RowOf left the form on B, which need not be the record that gets the pictures.
    QVERIFY(F->dbTable->Locate(QStringLiteral("AutoNo"), With));
    Browse(QStringLiteral("Photo"), MakePicture(QStringLiteral("with.png"), Qt::red));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("withA.png"), Qt::blue));
    QVERIFY(NearColour(Image(QStringLiteral("Photo"))->pixmap().toImage(), Qt::red));
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::blue));
    // Adds both rows to the selection without changing the current one, so the form still stands
    // on the record with pictures when the update starts.
    for (int Row : {WithRow, WithoutRow})
        F->dbgrd1->selectionModel()->select(F->dbgrd1->model()->index(Row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    F->cbFieldName3->setCurrentItem(F->cbFieldName3->findItems(QStringLiteral("Name"), Qt::MatchExactly).value(0));
    F->xEdit->setText(QStringLiteral("bulk"));
    QCOMPARE(F->btnUpdateClick(), 2);
    // The update leaves the form on the last row it changed, the record without pictures. Both
    // labels must have been emptied on the way.
    QCOMPARE(Fld(QStringLiteral("AutoNo"))->AsInteger(), Without);
    QVERIFY2(Image(QStringLiteral("Photo"))->pixmap().isNull(), "the other record's photo is shown");
    QVERIFY2(Image(QStringLiteral("PImage"))->pixmap().isNull(), "the other record's picture is shown");

    // Back to the record with pictures, so that the search that finds nothing has something on
    // screen to take away.
    QVERIFY(F->dbTable->Locate(QStringLiteral("AutoNo"), With));
    QVERIFY(!Image(QStringLiteral("Photo"))->pixmap().isNull());
    F->btnSearchClick();
    F->cbFieldName2->setCurrentItem(F->cbFieldName2->findItems(QStringLiteral("Name"), Qt::MatchExactly).value(0));
    F->cmbOperator->setCurrentText(QStringLiteral("="));
    F->xSearchField->setText(QStringLiteral("nobody by that name"));
    FBoxes->Clear();
    F->btn3Click();
    QVERIFY(F->dbTable->IsEmpty());
    QVERIFY2(Image(QStringLiteral("Photo"))->pixmap().isNull(), "a photo stays over an empty form");
    QVERIFY2(Image(QStringLiteral("PImage"))->pixmap().isNull(), "a picture stays over an empty form");
}

// A picture over the archive's limit in the configured type (a BMP of a
// photo) is refused by the server: the user is told why and what to do, in
// the interface's language, and the record keeps its picture.
void tst_RecordPictures::pictureTooLargeToStoreIsExplained_data()
{
    QTest::addColumn<Qt::LayoutDirection>("Direction");
    QTest::addColumn<QString>("Expected");
    // The numbers in the text are 2,400,054 / 1,048,576 = 2.29, shown as 2.3, and 2,097,152 /
    // 1,048,576 = 2.0. A change to MaxUpload or to the picture's size changes both texts.
    QTest::newRow("en") << Qt::LeftToRight
                        << QStringLiteral("The picture was not stored because it is too large: 2.3 MB, the server takes at most 2.0 MB. "
                                          "Choose another image type (JPG or PNG) in the options, or a smaller picture.");
    QTest::newRow("ar") << Qt::RightToLeft
                        << QStringLiteral("لم تحفظ الصورة لأنها كبيرة جدا: 2.3 ميجابايت، والخادم يقبل 2.0 ميجابايت على الأكثر. "
                                          "اختر في الإعدادات نوع صورة آخر مثل JPG أو PNG، أو صورة أصغر.");
}

void tst_RecordPictures::pictureTooLargeToStoreIsExplained()
{
    QFETCH(Qt::LayoutDirection, Direction);
    QFETCH(QString, Expected);
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("large"));
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("small.png"), Qt::green));
    const QString Ref = Fld(QStringLiteral("PImage"))->AsString();
    QVERIFY(!Ref.isEmpty());
    // The file picked below is a PNG of one colour and small on disk. It crosses the limit only
    // once it is converted to BMP, so the size that counts is that of the converted picture.
    ImageTypeIndex = 3;
    ImageFileExt = QStringLiteral(".bmp");
    qApp->setLayoutDirection(Direction);
    const auto Back = qScopeGuard([] { qApp->setLayoutDirection(Qt::LeftToRight); });
    FBoxes->Clear();
    // 1000 x 800 at 24 bits: 2,400,054 bytes as a BMP.
    Browse(QStringLiteral("PImage"), MakePicture(QStringLiteral("large.png"), Qt::red, QSize(1000, 800)));
    QCOMPARE(FBoxes->Count(), 1);
    QCOMPARE(FBoxes->LastText(), Expected);
    // The record still names the first document, and the form shows its green again and not the
    // refused red.
    QCOMPARE(MethodAdminClient->DLookup(Table, QStringLiteral("PImage"), QStringLiteral("AutoNo=%1").arg(No)), Ref);
    QVERIFY(NearColour(Image(QStringLiteral("PImage"))->pixmap().toImage(), Qt::green));
}
// A picture with half-transparent parts stored as GIF (each part becomes
// opaque or clear) or with any transparency as JPG (all of it goes) is
// stored, and the user is told what the type could not keep; PNG keeps it
// and nothing is said.
void tst_RecordPictures::transparencyTheTypeCannotKeepIsSaid_data()
{
    QTest::addColumn<int>("Type");
    QTest::addColumn<QString>("Said"); // the start of the box's text, empty for none
    QTest::addColumn<int>("Alpha");    // of the half-transparent pixel once stored
    // The half-transparent pixel, with alpha 128, comes back fully opaque from GIF and from JPG,
    // and unchanged from PNG.
    QTest::newRow("GIF") << 0 << QStringLiteral("The picture was stored as GIF") << 255;
    QTest::newRow("JPG") << 2 << QStringLiteral("The picture was stored in an image type that cannot keep transparency") << 255;
    QTest::newRow("PNG") << 1 << QString() << 128;
}

void tst_RecordPictures::transparencyTheTypeCannotKeepIsSaid()
{
    QFETCH(int, Type);
    QFETCH(QString, Said);
    QFETCH(int, Alpha);
    QVERIFY(Open());
    const int No = NewRecord(QStringLiteral("alpha"));
    ImageTypeIndex = Type;
    // The extension is taken from the type index, so the two global settings cannot disagree.
    ImageFileExt = PictureFormatExtension(Type).toLower();
    QImage Logo(40, 30, QImage::Format_ARGB32);
    Logo.fill(qRgba(200, 0, 0, 255));
    // One half-transparent pixel among 1,200 has to be enough for the message to appear.
    Logo.setPixel(10, 10, qRgba(200, 0, 0, 128));
    const QString File = TempPath() + QStringLiteral("logo.png");
    QVERIFY(Logo.save(File));
    for (const QString &Field : {QStringLiteral("Photo"), QStringLiteral("PImage")}) {
        FBoxes->Clear();
        Browse(Field, File);
        QCOMPARE(FBoxes->Count(), Said.isEmpty() ? 0 : 1);
        if (!Said.isEmpty())
            QVERIFY2(FBoxes->LastText().startsWith(Said), qPrintable(FBoxes->LastText()));
        // Fetched replaces the form, so in the second round Browse works on the new one. That form
        // already stands on record No, as its search found nothing else.
        const QImage Stored = Fetched(No, Field).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(Stored.size(), QSize(40, 30));
        QCOMPARE(qAlpha(Stored.pixel(10, 10)), Alpha);
    }
}

// Creates the QApplication that the widgets need and runs the slots. The .moc file is included
// below because the class with Q_OBJECT is declared in a .cpp file and not in a header.
QTEST_MAIN(tst_RecordPictures)
#include "tst_RecordPictures.moc"
