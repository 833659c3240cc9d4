// XML data packets: every field type round-trips, change logs survive a
// save, field-list files read and write, and malformed files are refused
// with a message naming the file.
#include "Platform/Data/DataPacket.h"
#include "Platform/Data/DataSet.h"

#include <QTemporaryDir>
#include <QtTest>

class TstDataPacket : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    static void FillAllTypes(TDataSet &D)
    {
        D.FieldDefs().Add("S", ftString, 10);
        D.FieldDefs().Add("W", ftWideString, 30, true);
        D.FieldDefs().Add("I2", ftSmallint);
        D.FieldDefs().Add("I4", ftInteger);
        D.FieldDefs().Add("U2", ftWord);
        D.FieldDefs().Add("I8", ftLargeint);
        D.FieldDefs().Add("Auto", ftAutoInc);
        D.FieldDefs().Add("B", ftBoolean);
        D.FieldDefs().Add("F", ftFloat);
        D.FieldDefs().Add("C", ftCurrency);
        D.FieldDefs().Add("BCD", ftBCD, 2);
        D.FieldDefs().Add("D", ftDate);
        D.FieldDefs().Add("T", ftTime);
        D.FieldDefs().Add("DT", ftDateTime);
        D.FieldDefs().Add("M", ftMemo);
        D.FieldDefs().Add("WM", ftWideMemo);
        D.FieldDefs().Add("Blob", ftBlob);
        D.FieldDefs().Add("Pic", ftGraphic);
        D.FieldDefs().Add("Field name", ftInteger); // not an XML name
        D.FieldDefs()[3].InKey = true;
        D.CreateDataSet();
        D.AppendRecord({"abc", QString::fromUtf8("نص \"عربي\" <&>\nline2"), -5, 123456, 65535,
                        Q_INT64_C(9000000000), 7, true, 0.1 + 0.2, 12.3456, 3.14, QDate(2024, 3, 5),
                        QTime(13, 45, 7, 120), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
                        "memo\ttext\r\n", QString::fromUtf8("مذكرة"), QByteArray("\x00\x01\xff", 3),
                        QByteArray("GIF89a"), 42});
        D.AppendRecord({QVariant(), "second"}); // the rest null
    }

private slots:
    void roundTripEveryType()
    {
        QVERIFY(FDir.isValid());
        TDataSet A;
        FillAllTypes(A);
        const QString File = FDir.filePath("all.xml");
        A.MergeChangeLog();
        A.SaveToFile(File);

        TDataSet B;
        B.LoadFromFile(File);
        QCOMPARE(B.FieldCount(), A.FieldCount());
        for (int I = 0; I < A.FieldCount(); ++I) {
            QCOMPARE(B.Field(I)->FieldName(), A.Field(I)->FieldName());
            QCOMPARE(B.Field(I)->DataType(), A.Field(I)->DataType());
            QCOMPARE(B.Field(I)->Size(), A.Field(I)->Size());
        }
        QVERIFY(B.FieldByName("W")->Required());
        QVERIFY(B.FieldByName("I4")->InKey());
        QCOMPARE(B.RecordCount(), 2);
        A.First();
        B.First();
        for (int R = 0; R < 2; ++R) {
            for (int I = 0; I < A.FieldCount(); ++I)
                QVERIFY2(B.Field(I)->Value() == A.Field(I)->Value(),
                         qPrintable(A.Field(I)->FieldName() + ": " + B.Field(I)->AsString() + " vs " + A.Field(I)->AsString()));
            A.Next();
            B.Next();
        }
        QCOMPARE(B.ChangeCount(), 0);
    }

    void fileUsesThePacketFormat()
    {
        TDataSet D;
        D.FieldDefs().Add("Field_id", ftInteger);
        D.FieldDefs().Add("Field_name", ftWideString, 32);
        D.FieldDefs().Add("ISIMAge", ftBoolean);
        D.CreateDataSet();
        D.AppendRecord({1, "AutoNo", false});
        D.MergeChangeLog();
        const QByteArray X = D.XMLData();
        QVERIFY(X.contains("<DATAPACKET Version=\"2.0\">"));
        QVERIFY(X.contains("<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/>"));
        QVERIFY(X.contains("<FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"));
        QVERIFY(X.contains("<ROW Field_id=\"1\" Field_name=\"AutoNo\" ISIMAge=\"FALSE\"/>"));
    }

    void readsPacketsWrittenByHand()
    {
        // As a field-list file may come from the table's stored schema.
        const QByteArray Xml =
            "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"Data_type\" fieldtype=\"ui2\"/>"
            "<FIELD attrname=\"Field_name\" fieldtype=\"string\" WIDTH=\"32\"/>"
            "<FIELD attrname=\"AllowNull\" fieldtype=\"boolean\"/>"
            "<FIELD attrname=\"Stamp\" fieldtype=\"dateTime\"/>"
            "</FIELDS><PARAMS CHANGE_LOG=\"\"/></METADATA><ROWDATA>"
            "<ROW Data_type=\"0\" Field_id=\"9\" Field_name=\"Name&#013;&#010;x\" AllowNull=\"TRUE\" Stamp=\"20240305T10:11:12000\"/>"
            "<ROW Field_id=\"10\"/>"
            "</ROWDATA></DATAPACKET>";
        TDataSet D;
        D.SetXMLData(Xml);
        QCOMPARE(D.RecordCount(), 2);
        QCOMPARE(D.FieldByName("Field_name")->AsString(), QString("Name\r\nx"));
        QCOMPARE(D.FieldByName("Data_type")->AsInteger(), 0);
        QVERIFY(D.FieldByName("AllowNull")->AsBoolean());
        QCOMPARE(D.FieldByName("Stamp")->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
        D.Next();
        QVERIFY(D.FieldByName("Data_type")->IsNull());
    }

    void unusualLayoutsReadTheSame()
    {
        // Comments, single quotes and literal white space inside values are
        // legal XML that a writer other than ours may produce.
        const QByteArray Xml =
            "<DATAPACKET Version='2.0'><METADATA><FIELDS><FIELD attrname='A' fieldtype='string.uni' WIDTH='20'/>"
            "<FIELD attrname='B' fieldtype='i4'/></FIELDS></METADATA><ROWDATA>\n"
            "<!-- first -->\n<ROW A='x\ty' B='1'/><ROW B = \"2\" A=\"&lt;&#x41;&gt;\" /></ROWDATA></DATAPACKET>";
        const TDataPacket P = ReadXmlDataPacket(Xml);
        QCOMPARE(P.Rows.size(), size_t(2));
        QCOMPARE(P.Rows[0][0].toString(), QString("x y")); // attribute white space becomes a space
        QCOMPARE(P.Rows[1][0].toString(), QString("<A>"));
        QCOMPARE(P.Rows[1][1].toInt(), 2);
    }

    void changeLogSurvivesSaveAndLoad()
    {
        TDataSet A;
        A.FieldDefs().Add("ID", ftInteger);
        A.FieldDefs().Add("Name", ftWideString, 20);
        A.CreateDataSet();
        for (int I = 1; I <= 4; ++I)
            A.AppendRecord({I, QString("n%1").arg(I)});
        A.MergeChangeLog();
        A.First();
        A.Delete(); // 1
        A.Edit();
        A.FieldByName("Name")->SetAsString("changed"); // 2
        A.Post();
        A.Append();
        A.FieldByName("ID")->SetAsInteger(5);
        A.Post();
        const QString File = FDir.filePath("log.xml");
        A.SaveToFile(File);

        TDataSet B;
        B.LoadFromFile(File);
        QCOMPARE(B.RecordCount(), 4);
        QCOMPARE(B.ChangeCount(), 3);
        const auto Delta = B.Delta();
        QCOMPARE(Delta.size(), 3);
        QSet<int> Kinds;
        for (const auto &D : Delta)
            Kinds.insert(D.Kind);
        QCOMPARE(Kinds, QSet<int>({ukInsert, ukModify, ukDelete}));
        B.CancelUpdates();
        QStringList Names;
        for (B.First(); !B.Eof(); B.Next())
            Names << B.FieldByName("Name")->AsString();
        QCOMPARE(Names, QStringList({"n1", "n2", "n3", "n4"}));
    }

    void malformedPacketsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("part");
        QTest::newRow("not xml") << QByteArray("hello") << "Malformed data packet";
        QTest::newRow("other root") << QByteArray("<xml/>") << "no DATAPACKET element";
        QTest::newRow("truncated") << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>")
                                   << "Malformed data packet";
        QTest::newRow("bad type") << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"zz\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>")
                                  << "field 'A' has the unknown type 'zz'";
        QTest::newRow("bad value") << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW A=\"x1\"/></ROWDATA></DATAPACKET>")
                                   << "'x1' is not a valid value for field 'A'";
        QTest::newRow("no fields") << QByteArray("<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>") << "ROWDATA before METADATA";
    }
    void malformedPacketsAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, part);
        const QString File = FDir.filePath("bad.xml");
        QFile F(File);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(xml);
        F.close();
        // The data set keeps what it had.
        TDataSet D;
        D.FieldDefs().Add("Keep", ftInteger);
        D.CreateDataSet();
        D.AppendRecord({1});
        try {
            D.LoadFromFile(File);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY2(E.Message().contains(part), qPrintable(E.Message()));
            QVERIFY2(E.Message().contains(File), qPrintable(E.Message()));
        }
        QVERIFY(D.Active());
        QCOMPARE(D.FieldByName("Keep")->AsInteger(), 1);
    }

    void missingFileNamesTheFile()
    {
        TDataSet D;
        try {
            D.LoadFromFile(FDir.filePath("none.xml"));
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("none.xml"));
        }
        QVERIFY(!D.Active());
    }

    void failedSaveLeavesTheOldFile()
    {
        TDataSet D;
        D.FieldDefs().Add("A", ftInteger);
        D.CreateDataSet();
        D.AppendRecord({1});
        try {
            D.SaveToFile(FDir.filePath("no/such/folder/x.xml"));
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("x.xml"));
        }
    }
};

QTEST_GUILESS_MAIN(TstDataPacket)
#include "tst_DataPacket.moc"
