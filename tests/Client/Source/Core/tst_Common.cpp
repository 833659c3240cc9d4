/*
 * Checks the shared client helpers: reading account text and permission masks, temporary files,
 * image settings, the log, file streams and closing child windows. Apart from the account, mask
 * and window tests, the cases work on real files below one temporary folder, reached through the
 * program file name. init() sets that name again and removes the ini file and the Temp folder
 * before each test, so a test starts from defaults whatever ran before. The log is not cleared
 * there, so a test that compares the whole log has to remove it first.
 */
#include "Client/Source/Core/Common.h"
#include "Library/K11/K11.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QtTest>

namespace {
// A child window that refuses to close.
class TStubborn : public QWidget {
protected:
    // An ignored close event cancels the close, so the sub window around this widget stays open.
    void closeEvent(QCloseEvent *E) override { E->ignore(); }
};

// Creates the file, or empties and rewrites it if it exists. The folder must be there already.
void Touch(const QString &Path, const QByteArray &Data = "x")
{
    QFile F(Path);
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.write(Data);
}
} // namespace

class tst_Common : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    // The name comes first, because the ini file and the Temp folder are found through it.
    // logLinesAndFileStreams leaves it pointing to a folder that does not exist, and this call
    // undoes that.
    void init()
    {
        SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
        QFile::remove(IniFileName());
        QDir(AppPath() + QStringLiteral("Temp")).removeRecursively();
    }

    void accountText_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("UserId");
        QTest::addColumn<QString>("UserName");
        QTest::addColumn<int>("Account");
        QTest::addColumn<int>("Features");
        QTest::addColumn<int>("OpTable");
        // The values are the user id, name and account number, then the permission flags. True is
        // read in any case, and other words, such as the x here, count as false. The single true
        // flag is the first one, so Features is 1.
        QTest::newRow("six values") << "5|Admin|0|true|FALSE|x" << 5 << "Admin" << 0 << 1 << 0;
        QTest::newRow("bad id") << "x5|Bob|7" << 0 << "Bob" << 7 << 0 << 0;
        // A leading "|" is dropped before the first value is taken, as before
        // every value, so an empty first value shifts the rest.
        QTest::newRow("empty id") << "|Bob|7" << 0 << "7" << 0 << 0 << 0;
        // An empty value in the middle keeps its place: the name is empty and the account is still
        // 7. The x is false and TRUE is the second flag, which gives Features 2.
        QTest::newRow("empty middle") << "4||7|x|TRUE" << 4 << "" << 7 << 2 << 0;
        QTest::newRow("empty name") << "3||9|True" << 3 << "" << 9 << 1 << 0;
        // After the first three values come 14 flags: six for Features, then eight for OpTable.
        // Every second one is true, so bits 0, 2 and 4 are set in the first mask and bits 0, 2, 4
        // and 6 in the second.
        QTest::newRow("all seventeen")
            << "12|مدير|4|True|False|True|False|True|False|True|False|True|False|True|False|True|False" << 12 << "مدير"
            << 4 << (1 | 4 | 16) << (1 | 4 | 16 | 64);
        QTest::newRow("empty") << "" << 0 << "" << 0 << 0 << 0;
    }
    void accountText()
    {
        QFETCH(QString, Text);
        QFETCH(int, UserId);
        QFETCH(QString, UserName);
        QFETCH(int, Account);
        QFETCH(int, Features);
        QFETCH(int, OpTable);
        const TzSecUserInfo U = ParseAccountInfo(Text);
        QCOMPARE(U.UserId, UserId);
        QCOMPARE(U.UserName, UserName);
        QCOMPARE(U.AccountNumber, Account);
        // -1 is not an expected mask, so a mask left unwritten cannot pass as 0.
        int F = -1, O = -1;
        PackPermissions(U, F, O);
        QCOMPARE(F, Features);
        QCOMPARE(O, OpTable);
    }

    void permissionMasks()
    {
        TzSecUserInfo U;
        // 63 is the six Features bits and 255 the eight OpTable bits, so every flag is set.
        UnpackPermissions(63, 255, U);
        int F, O;
        PackPermissions(U, F, O);
        QCOMPARE(F, 63);
        QCOMPARE(O, 255);
        QVERIFY(U.GGAdd && U.GViewUserLog && U.TCreateEditTable && U.ClearUserLog);

        U.UserId = 9;
        // 4095 sets twelve bits, of which the lower six have flags. The 0 must clear the OpTable
        // flags set above, and UserId must not be touched.
        UnpackPermissions(4095, 0, U);
        PackPermissions(U, F, O);
        QCOMPARE(F, 63);  // higher bits carry no flag
        QCOMPARE(O, 0);
        QCOMPARE(U.UserId, 9);
        // Each bit drives exactly one flag.
        for (int Bit = 0; Bit < 8; ++Bit) {
            // A fresh record for each bit, so a flag left over from the round before cannot hide a
            // wrong mapping.
            TzSecUserInfo V;
            UnpackPermissions(0, 1 << Bit, V);
            PackPermissions(V, F, O);
            QCOMPARE(O, 1 << Bit);
            QCOMPARE(F, 0);
        }
        QVERIFY(TzSecUserInfo().Print_Report == false);
        // 64 is bit 6, Print_Report. U still has Features flags set from before, so this also
        // shows that unpacking replaces old flags.
        UnpackPermissions(0, 64, U);
        QVERIFY(U.Print_Report && !U.Edit_Data && !U.ClearUserLog);
    }

    void tempNames()
    {
        const QString Temp = AppPath() + QStringLiteral("Temp");
        QVERIFY(!QFileInfo::exists(Temp));
        const QString A = NewTempFileName(QStringLiteral(".Xml"), true);
        QVERIFY(QFileInfo(Temp).isDir());  // made on first use
        // Escaped, because the temporary path may hold characters that mean something in a
        // pattern.
        const QRegularExpression WithPath(QStringLiteral("^%1/[0-9A-F]{32}\\.Xml$").arg(QRegularExpression::escape(Temp)));
        QVERIFY2(WithPath.match(A).hasMatch(), qPrintable(A));
        // With false the result is the bare name of 32 hex digits: no folder, and the extension is
        // left out although it was given.
        const QString B = NewTempFileName(QStringLiteral(".Xml"), false);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(B).hasMatch(), qPrintable(B));
        // A set drops duplicates, so its size reaches 200 only if no name came up twice.
        QSet<QString> Seen;
        for (int I = 0; I < 200; ++I)
            Seen.insert(NewTempFileName(QString(), false));
        QCOMPARE(Seen.size(), 200);
        // GUID version nibble: byte 7 in memory order carries the high byte of
        // the third part, whose top nibble is the version (4).
        QCOMPARE(B.mid(14, 1), QStringLiteral("4"));
    }

    void clearTempFolderKeepsFoldersAndLinkTargets()
    {
        ClearTempFolder();  // missing folder: nothing happens

        const QString Temp = AppPath() + QStringLiteral("Temp/");
        QDir().mkpath(Temp + QStringLiteral("Sub"));
        Touch(Temp + QStringLiteral("a.xml"));
        Touch(Temp + QStringLiteral(".hidden"));
        Touch(Temp + QStringLiteral("Sub/kept.txt"));
        QTemporaryDir Outside;
        Touch(Outside.filePath(QStringLiteral("precious.txt")));
        // Links to a folder and to a file outside Temp. Clearing must remove the links themselves
        // and leave what they point to, so precious.txt has to survive.
        QVERIFY(QFile::link(Outside.path(), Temp + QStringLiteral("DirLink")));
        QVERIFY(QFile::link(Outside.filePath(QStringLiteral("precious.txt")), Temp + QStringLiteral("FileLink")));
        // The target does not exist, so a check that follows the link would report this entry as
        // missing and leave it behind.
        QVERIFY(QFile::link(Temp + QStringLiteral("gone"), Temp + QStringLiteral("Dangling")));

        ClearTempFolder();
        // Hidden and System are asked for so that a leftover dot file or broken link would be
        // listed and fail the comparison.
        const QStringList Left =
            QDir(Temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(Left, QStringList{QStringLiteral("Sub")});
        QVERIFY(QFileInfo::exists(Temp + QStringLiteral("Sub/kept.txt")));
        QVERIFY(QFileInfo::exists(Outside.filePath(QStringLiteral("precious.txt"))));

        // Any folder, with or without a trailing slash.
        Touch(Outside.filePath(QStringLiteral("b")));
        // Here the folder is named directly, not reached through a link, so precious.txt goes
        // along with b.
        DeleteFolderFiles(Outside.path());
        QVERIFY(QDir(Outside.path()).isEmpty());
        // A missing folder, this time with a trailing slash, is passed over without an error.
        DeleteFolderFiles(FDir.filePath(QStringLiteral("no-such-folder/")));
    }

    void imageSettings()
    {
        const QString S = QStringLiteral("GenSetting");
        // init() has removed the ini file, so these values are the defaults.
        LoadImageSettings();
        QCOMPARE(ImageTypeIndex, 0);
        QCOMPARE(ImageFileExt, QStringLiteral(".gif"));
        QCOMPARE(ImageWidth, 800);
        QCOMPARE(ImageHeight, 600);
        QVERIFY(!ResizeImageBeforeSave);

        // Upper-case JPG is type 2 with the extension .jpg. The height is not written, so it keeps
        // its default.
        WriteIniValue(S, QStringLiteral("ImageType"), QStringLiteral("JPG"));
        WriteIniValue(S, QStringLiteral("ImageWidth"), 640);
        WriteIniValue(S, QStringLiteral("ResizeImageBeforeSave"), true);
        LoadImageSettings();
        QCOMPARE(ImageTypeIndex, 2);
        QCOMPARE(ImageFileExt, QStringLiteral(".jpg"));
        QCOMPARE(ImageWidth, 640);
        QVERIFY(ResizeImageBeforeSave);

        // Lower case is not a known type: the previous choice stays.
        WriteIniValue(S, QStringLiteral("ImageType"), QStringLiteral("png"));
        WriteIniValue(S, QStringLiteral("ImageHeight"), QStringLiteral("tall"));
        LoadImageSettings();
        QCOMPARE(ImageTypeIndex, 2);
        QCOMPARE(ImageFileExt, QStringLiteral(".jpg"));
        QCOMPARE(ImageHeight, 600);  // not a number: the default, and a log line
        QFile Log(LogFileName());
        QVERIFY(Log.open(QIODevice::ReadOnly));
        QVERIFY(Log.readAll().contains("ImageHeight is not a number: tall"));
    }

    void logLinesAndFileStreams()
    {
        // init() leaves the log alone, and the comparison below is with the whole file.
        QFile::remove(LogFileName());
        AppendLogLine(QStringLiteral("Metho_FreeF_List: gone"));
        AppendLogLine(QStringLiteral("second"));
        QFile Log(LogFileName());
        QVERIFY(Log.open(QIODevice::ReadOnly));
        // Each line ends in CR LF on every platform. The file is opened without text mode, so the
        // bytes are compared as stored.
        QCOMPARE(Log.readAll(), QByteArray("Metho_FreeF_List: gone\r\nsecond\r\n"));

        const QString F = FDir.filePath(QStringLiteral("data.bin"));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would already end.
        Touch(F, QByteArray("\x00\x01\x02xyz", 6));
        auto Stream = ReadFileToStream(F);
        QCOMPARE(Stream->data(), QByteArray("\x00\x01\x02xyz", 6));
        // The stream is left at its end, so a caller that reads from the current position must go
        // back to 0 first.
        QCOMPARE(Stream->pos(), qint64(6));
        QVERIFY_THROWS_EXCEPTION(EFOpenError, ReadFileToStream(FDir.filePath(QStringLiteral("missing"))));
        SetProgramFileName(FDir.filePath(QStringLiteral("no/such/dir/halvero")));
        // A log that cannot be written loses the line and nothing else.
        AppendLogLine(QStringLiteral("x"));
        QVERIFY(!QFile::exists(LogFileName()));
    }

    void closeAllChildren()
    {
        QMainWindow Main;
        auto *Area = new QMdiArea;
        Main.setCentralWidget(Area);
        Main.show();
        // A QPointer becomes null when its object is destroyed, so the checks below can tell a
        // deleted window from one that is merely hidden.
        QPointer<QMdiSubWindow> A = Area->addSubWindow(new QWidget);
        QPointer<QMdiSubWindow> B = Area->addSubWindow(new TStubborn);
        QPointer<QMdiSubWindow> C = Area->addSubWindow(new QWidget);
        A->show();
        B->show();
        C->show();
        // One refusal makes the result false but does not end the loop: C, added after the
        // stubborn B, is closed as well.
        QVERIFY(!CloseAllMDIChildren());  // found through the main window
        QVERIFY(!A && !C);
        QVERIFY(B);
        QCOMPARE(Area->subWindowList().size(), 1);

        // Only the content is replaced. B is still the same sub window and now has nothing in it
        // that refuses to close.
        B->setWidget(new QWidget);  // the stubborn one gives way
        SetMainMdiArea(Area);
        QVERIFY(CloseAllMDIChildren());
        QVERIFY(!B);
        // With no child windows left there is nothing that could refuse, so the result is true.
        QVERIFY(CloseAllMDIChildren());  // none at all
    }
};

QTEST_MAIN(tst_Common)
#include "tst_Common.moc"
