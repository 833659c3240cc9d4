// The program's file dialogs start in the user's Pictures or Documents
// folder, come back to the folder the user last used for the same kind of
// file (kept in the INI file), and a PDF export proposes "<table> <date>.pdf".
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Base/ProgramPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_FileDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsInTheUsersFolders();
    void remembersTheLastFolderPerKind();
    void exportProposesTableAndDate();
    void qtTextsKeepPathsLeftToRight();
    void qtDialogsShowTheirArabicWhole();

private:
    // Runs Ask; when its dialog shows, notes where it starts and what its
    // name box holds, then takes Choose (empty: cancels).
    QString Run(const TFileAsk &Ask, const QString &Choose);
    QTemporaryDir FUser;
    QString FPictures, FDocuments;
    QString FShownFolder, FShownName;
};

void tst_FileDialogs::initTestCase()
{
    // The user's folders, named as the desktop names them.
    FPictures = FUser.filePath(QStringLiteral("Bilder"));
    FDocuments = FUser.filePath(QStringLiteral("Dokumente"));
    QVERIFY(QDir().mkpath(FPictures + QStringLiteral("/Trip")) && QDir().mkpath(FDocuments));
    const QString Config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(Config));
    QFile Dirs(Config + QStringLiteral("/user-dirs.dirs"));
    QVERIFY(Dirs.open(QIODevice::WriteOnly));
    Dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"%1\"\nXDG_DOCUMENTS_DIR=\"%2\"\n").arg(FPictures, FDocuments).toUtf8());
    Dirs.close();
    QFile::remove(IniFileName());
    QFile Pic(FPictures + QStringLiteral("/Trip/face.png"));
    QVERIFY(Pic.open(QIODevice::WriteOnly));
    Pic.write("png");
}

QString tst_FileDialogs::Run(const TFileAsk &Ask, const QString &Choose)
{
    FShownFolder.clear();
    FShownName.clear();
    QTimer::singleShot(0, this, [this, Choose] {
        auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!D)
            return;
        FShownFolder = D->directory().absolutePath();
        if (auto *Name = D->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            FShownName = Name->text();
        if (Choose.isEmpty()) {
            D->reject();
            return;
        }
        D->selectFile(Choose);
        QMetaObject::invokeMethod(D, "accept", Qt::DirectConnection);
    });
    return AskFileName(nullptr, Ask);
}

void tst_FileDialogs::startsInTheUsersFolders()
{
    QCOMPARE(StartFolder(fkPicture), FPictures);
    for (TFileKind K : {fkDocument, fkWorkbook, fkReport})
        QCOMPARE(StartFolder(K), FDocuments);
    QCOMPARE(Run(TFileAsk(fkPicture), QString()), QString());
    QCOMPARE(FShownFolder, FPictures);
    QCOMPARE(Run(TFileAsk(fkWorkbook), QString()), QString());
    QCOMPARE(FShownFolder, FDocuments);
    // Cancelling remembers nothing.
    QCOMPARE(StartFolder(fkPicture), FPictures);
}

void tst_FileDialogs::remembersTheLastFolderPerKind()
{
    const QString Chosen = FPictures + QStringLiteral("/Trip/face.png");
    QCOMPARE(Run(TFileAsk(fkPicture), Chosen), Chosen);
    QCOMPARE(TIniFile(IniFileName()).ReadString(QStringLiteral("FileFolders"), QStringLiteral("Pictures"), QString()),
             FPictures + QStringLiteral("/Trip"));
    Run(TFileAsk(fkPicture), QString());
    QCOMPARE(FShownFolder, FPictures + QStringLiteral("/Trip"));
    // Other kinds keep their own folder.
    Run(TFileAsk(fkDocument), QString());
    QCOMPARE(FShownFolder, FDocuments);
    // A remembered folder that is gone gives the user's folder back.
    QVERIFY(QDir(FPictures + QStringLiteral("/Trip")).removeRecursively());
    QCOMPARE(StartFolder(fkPicture), FPictures);
}

void tst_FileDialogs::exportProposesTableAndDate()
{
    const QString Today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(DatedFileName(QStringLiteral("Staff"), QStringLiteral("pdf")), QStringLiteral("Staff %1.pdf").arg(Today));
    QCOMPARE(DatedFileName(QStringLiteral("a/b:c"), QStringLiteral("pdf")), QStringLiteral("a_b_c %1.pdf").arg(Today));
    TFileAsk Ask(fkDocument, QStringLiteral("PDF (*.pdf)"), QString(), true);
    Ask.ProposedName = DatedFileName(QStringLiteral("Staff"), QStringLiteral("pdf"));
    const QString Chosen = FDocuments + QStringLiteral("/Staff %1.pdf").arg(Today);
    QCOMPARE(Run(Ask, Chosen), Chosen);
    QCOMPARE(FShownFolder, FDocuments);
    QCOMPARE(FShownName, QStringLiteral("Staff %1.pdf").arg(Today));
}

void tst_FileDialogs::qtTextsKeepPathsLeftToRight()
{
    // The dialogs' Arabic questions name the file as one left-to-right run;
    // texts of other contexts are left as they are.
    auto Texts = std::make_unique<QTranslator>();
    QVERIFY(Texts->load(QLocale(QLocale::Arabic), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    TPathTextTranslator T(std::move(Texts));
    const QString Asked = T.translate("QPrintDialog", "%1 already exists.\nDo you want to overwrite it?")
                              .arg(QStringLiteral("/home/user/Documents/Staff 2026-12-18.pdf"));
    QVERIFY2(Asked.contains(QStringLiteral("\u2066/home/user/Documents/Staff 2026-12-18.pdf\u2069")) &&
                 Asked.contains(QStringLiteral("موجود")),
             qPrintable(Asked));
    QVERIFY(T.translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").contains(QStringLiteral("\u2066%1\u2069")));
    QCOMPARE(T.translate("QMessageBox", "Show Details..."), QStringLiteral("أظهر التّفاصيل..."));
}

void tst_FileDialogs::qtDialogsShowTheirArabicWhole()
{
    // The Arabic interface, as the program sets it up.
    auto Texts = std::make_unique<QTranslator>();
    QVERIFY(Texts->load(QLocale(QLocale::Arabic), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    TPathTextTranslator T(std::move(Texts));
    TQtDialogFitter Fitter;
    QApplication::setLayoutDirection(Qt::RightToLeft);
    qApp->installTranslator(&T);
    qApp->installEventFilter(&Fitter);
    auto Restore = qScopeGuard([&] {
        qApp->removeEventFilter(&Fitter);
        qApp->removeTranslator(&T);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    });
    // The print dialog, its options shown: no English word on it (the PDF
    // printer's name aside).
    {
        QPrinter P;
        QPrintDialog D(&P);
        QStringList English;
        QTimer::singleShot(200, &D, [&] {
            const QRegularExpression Word(QStringLiteral("[A-Za-z]{2,}"));
            for (QWidget *W : D.findChildren<QWidget *>()) {
                QStringList Shown;
                if (auto *B = qobject_cast<QAbstractButton *>(W))
                    Shown << B->text() << B->toolTip();
                else if (auto *L = qobject_cast<QLabel *>(W))
                    Shown << L->text();
                else if (auto *G = qobject_cast<QGroupBox *>(W))
                    Shown << G->title();
                else if (auto *Tabs = qobject_cast<QTabWidget *>(W))
                    for (int I = 0; I < Tabs->count(); ++I)
                        Shown << Tabs->tabText(I);
                for (QString Text : Shown)
                    if (Word.match(Text.remove(QStringLiteral("PDF"))).hasMatch())
                        English << Text;
            }
            D.reject();
        });
        D.exec();
        QVERIFY2(English.isEmpty(), qPrintable(English.join(u'|')));
    }
    // The colour dialog, opened the way any form opens it: its Cancel
    // ("ألغِ", a vowel sign below the line) gets the height it needs.
    {
        QColorDialog D;
        D.setOption(QColorDialog::DontUseNativeDialog);
        int Height = 0, Usual = 0;
        QTimer::singleShot(200, &D, [&] {
            for (QPushButton *B : D.findChildren<QPushButton *>())
                if (B->text() == QStringLiteral("ألغِ")) {
                    Height = B->height();
                    Usual = B->sizeHint().height();
                }
            D.reject();
        });
        D.exec();
        QVERIFY(Usual > 0);
        QVERIFY2(Height > Usual, qPrintable(QStringLiteral("%1 of %2").arg(Height).arg(Usual)));
    }
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_FileDialogs.moc"
