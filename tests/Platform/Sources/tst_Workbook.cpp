// Cell references of an Excel 2007 workbook: a sheet that names columns
// beyond the last one is refused, however many letters the reference has.
#include "Platform/Base/Exceptions.h"
#include "Platform/Sources/Workbook.h"

#include <QTemporaryDir>
#include <QtTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

class tst_Workbook : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    QString Book(const QString &CellRef)
    {
        const QString File = FDir.filePath(CellRef + QStringLiteral(".xlsx"));
        const QByteArray Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QList<QPair<QString, QByteArray>> Parts = {
            {"xl/workbook.xml", "<workbook " + Ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {"xl/worksheets/sheet1.xml", "<worksheet " + Ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"" +
                                             CellRef.toLatin1() + "\"><v>2</v></c></row></sheetData></worksheet>"},
        };
        QuaZip Zip(File);
        if (!Zip.open(QuaZip::mdCreate))
            return QString();
        for (const auto &[Name, Data] : Parts) {
            QuaZipFile F(&Zip);
            if (!F.open(QIODevice::WriteOnly, QuaZipNewInfo(Name)))
                return QString();
            F.write(Data);
            F.close();
        }
        Zip.close();
        return File;
    }

private slots:
    void lastColumnIsRead()
    {
        const QString File = Book(QStringLiteral("XFD1"));
        QVERIFY(!File.isEmpty());
        TWorkbookData B;
        try {
            B = ReadXlsxWorkbook(File);
        } catch (const Exception &E) {
            QFAIL(qPrintable(E.Message()));
        }
        QCOMPARE(B.size(), 1);
        const QVariantList Row = B[0].Rows.value(0);
        QCOMPARE(Row.size(), 16384);
        QCOMPARE(Row.first().toInt(), 1);
        QCOMPARE(Row.last().toInt(), 2);
    }

    void columnsBeyondTheLastAreRefused_data()
    {
        QTest::addColumn<QString>("Ref");
        QTest::newRow("one past the last") << "XFE1";
        // Letters enough to run past any whole number if counted on.
        QTest::newRow("long run of letters") << "ZZZZZZZZZZZZ1";
        QTest::newRow("eight letters") << "AAAAAAAB1";
    }
    void columnsBeyondTheLastAreRefused()
    {
        QFETCH(QString, Ref);
        const QString File = Book(Ref);
        QVERIFY(!File.isEmpty());
        try {
            ReadXlsxWorkbook(File);
            QFAIL("read without error");
        } catch (const Exception &E) {
            QVERIFY2(E.Message().contains(QLatin1String("too many columns")), qPrintable(E.Message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_Workbook)
#include "tst_Workbook.moc"
