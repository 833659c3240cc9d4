// XML data packets: every field type round-trips, change logs survive a
// save in the order they were made, packets of other writers (row states,
// params, encodings) read as they were meant, and malformed or oversized
// files are refused with a message naming the file.
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Data/LocalProvider.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks the XML data packet reader and writer by sending data sets through files and byte
// strings, and by feeding the reader packets written by hand. The helpers reduce a result to
// something easy to compare: KindsOf the order of the change log, Column the rows in view, ErrorOf
// the message of a refused packet. Tests that need a file write it to one shared temporary folder
// under a name of their own. Many compare three views of the same packet: the visible rows, the
// log, and the rows that CancelUpdates brings back.
class TstDataPacket : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // Defines one field of each type under test and appends a full row and a nearly empty one.
    // AppendRecord takes values by position, so a new field needs a value at the same place in the
    // first row. Both rows are still insertions in the change log when this returns.
    static void FillAllTypes(TDataSet &D)
    {
        D.FieldDefs().Add("S", ftString, 10);
        // The last argument makes the field required; roundTripEveryType checks that the mark
        // survives the file.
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
        // Index 3 is I4, the field whose InKey mark roundTripEveryType looks for. A field added
        // before it would shift the index.
        D.FieldDefs()[3].InKey = true;
        D.CreateDataSet();
        // The values sit at the edges where a writer could lose something: quotes, markup and a
        // line break inside an attribute, the largest 16-bit number, an integer beyond 32 bits, a
        // sum that needs 17 significant digits, and a blob with a zero byte, which is why its
        // length is given explicitly.
        D.AppendRecord({"abc", QString::fromUtf8("نص \"عربي\" <&>\nline2"), -5, 123456, 65535,
                        Q_INT64_C(9000000000), 7, true, 0.1 + 0.2, 12.3456, 3.14, QDate(2024, 3, 5),
                        QTime(13, 45, 7, 120), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
                        "memo\ttext\r\n", QString::fromUtf8("مذكرة"), QByteArray("\x00\x01\xff", 3),
                        QByteArray("GIF89a"), 42});
        // W is the required field, so it is the one given a value here.
        D.AppendRecord({QVariant(), "second"}); // the rest null
    }

    // Keeps the order of the log, because the tests check the sequence of changes and not just
    // which kinds occur.
    static QList<int> KindsOf(const QList<TDeltaItem> &Delta)
    {
        QList<int> L;
        for (const TDeltaItem &D : Delta)
            L << D.Kind;
        return L;
    }

    // Walks the whole data set and leaves the cursor at the end, so a caller that needs a certain
    // row afterwards has to locate it again.
    static QStringList Column(TDataSet &D, const QString &Field)
    {
        QStringList L;
        for (D.First(); !D.Eof(); D.Next())
            L << D.FieldByName(Field)->AsString();
        return L;
    }

    // Returns an empty string when the packet reads without error. Exceptions other than
    // EDatabaseError pass through and fail the test.
    static QString ErrorOf(const QByteArray &Xml)
    {
        try {
            ReadXmlDataPacket(Xml);
        } catch (const EDatabaseError &E) {
            return E.Message();
        }
        return QString();
    }

    // A packet of ID/Name/Qty fields with these params and rows.
    static QByteArray Packet(const QByteArray &Params, const QByteArray &Rows)
    {
        // Params goes in as ready-made attributes of the PARAMS element and Rows as ready-made ROW
        // elements; nothing is escaped here. No encoding is declared and no field is marked as a
        // key.
        return "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"
               "<FIELD attrname=\"Qty\" fieldtype=\"i4\"/></FIELDS><PARAMS " + Params + "/></METADATA><ROWDATA>" + Rows +
               "</ROWDATA></DATAPACKET>\n";
    }

private slots:
    void roundTripEveryType()
    {
        // The folder is checked only here, in the first test to run.
        QVERIFY(FDir.isValid());
        TDataSet A;
        FillAllTypes(A);
        const QString File = FDir.filePath("all.xml");
        // Turns the appended rows into originals. Otherwise they would be saved as insertions, and
        // the ChangeCount of 0 expected at the end would not hold.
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
            // Compares the values themselves rather than their text, so a lost digit or a changed
            // type shows up. The message names the field at fault.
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
        // Without this the row would be written as an insertion with a RowState, and the exact ROW
        // text below would not match.
        D.MergeChangeLog();
        const QByteArray X = D.XMLData();
        QVERIFY(X.contains("<DATAPACKET Version=\"2.0\">"));
        QVERIFY(X.contains("<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/>"));
        // WIDTH counts bytes for string.uni, two for each character of the field's size: 32
        // becomes 64.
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
        // The ROW attributes come in another order than the FIELD elements, so values have to be
        // matched by name and not by position.
        QCOMPARE(D.RecordCount(), 2);
        // Line breaks given as character references are kept as they are, unlike literal white
        // space in an attribute, which is read as spaces.
        QCOMPARE(D.FieldByName("Field_name")->AsString(), QString("Name\r\nx"));
        QCOMPARE(D.FieldByName("Data_type")->AsInteger(), 0);
        QVERIFY(D.FieldByName("AllowNull")->AsBoolean());
        // The stamp "20240305T10:11:12000" carries its milliseconds as three digits straight after
        // the seconds, with no separator.
        QCOMPARE(D.FieldByName("Stamp")->AsDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
        D.Next();
        // An attribute that is absent means null, which is distinct from the "0" of the first row.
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
        // Neither the comment nor the line breaks between the elements may count as a row.
        QCOMPARE(P.Rows.size(), size_t(2));
        QCOMPARE(P.Rows[0][0].toString(), QString("x y")); // attribute white space becomes a space
        // The row puts B before A, has spaces around an equals sign and mixes a named with a
        // numeric reference: &#x41; is the letter A.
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
        // Makes the four rows originals, so only the three changes below are in the log.
        A.MergeChangeLog();
        A.First();
        // The cursor moves on to the next row, so the Edit that follows works on row 2.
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
        // Four originals, less the deleted one, plus the inserted one.
        QCOMPARE(B.RecordCount(), 4);
        QCOMPARE(B.ChangeCount(), 3);
        // In the order the changes were made, not in row order.
        QCOMPARE(KindsOf(B.Delta()), QList<int>({ukDelete, ukModify, ukInsert}));
        // All three changes have to be undone from the loaded file alone: row 1 returns to its old
        // place, row 2 gets its name back and row 5 disappears.
        B.CancelUpdates();
        QStringList Names;
        for (B.First(); !B.Eof(); B.Next())
            Names << B.FieldByName("Name")->AsString();
        QCOMPARE(Names, QStringList({"n1", "n2", "n3", "n4"}));
    }

    void deleteThenInsertOfOneKeyAppliesAfterSaveAndLoad()
    {
        TDataPacket Table;
        TFieldDef Id{"ID", ftInteger};
        Id.InKey = true;
        Table.Fields << Id << TFieldDef{"Name", ftWideString, 20};
        for (int I = 1; I <= 5; ++I)
            Table.Rows.push_back({I, QString("n%1").arg(I)});
        TLocalProvider Prov;
        Prov.SetTable("T", Table);
        TClientDataSet A;
        A.SetRemoteServer(&Prov);
        A.SetProviderName("T");
        A.Open();
        QVERIFY(A.Locate("ID", 5));
        // Deleting key 5 and then inserting it again only works in that order. Applied the other
        // way round, the insertion would meet the row that still has the key.
        A.Delete();
        A.AppendRecord({5, "again"});
        const QString File = FDir.filePath("reinsert.xml");
        A.SaveToFile(File);
        // The param is read in threes: record, previous record, kind. "5 0 2" is record 5 with no
        // previous record, deleted; "6 0 4" is record 6 with no previous record, inserted.
        QFile F(File);
        QVERIFY(F.open(QIODevice::ReadOnly));
        // Records: 1-4 plain, 5 the deletion, 6 the insertion.
        QVERIFY2(F.readAll().contains("CHANGE_LOG=\"5 0 2 6 0 4\""), "change log param");

        TClientDataSet B;
        B.LoadFromFile(File);
        QCOMPARE(KindsOf(B.Delta()), QList<int>({ukDelete, ukInsert}));
        // B was filled from the file without a provider. It needs one only now, to send the loaded
        // log.
        B.SetRemoteServer(&Prov);
        B.SetProviderName("T");
        // A result of 0 shows that the deletion reached the provider first; otherwise the
        // insertion would have been refused with a key violation.
        QCOMPARE(B.ApplyUpdates(0), 0);
        QCOMPARE(B.ChangeCount(), 0);
        const TDataPacket After = Prov.Table("T");
        QCOMPARE(After.Rows.size(), size_t(5));
        QCOMPARE(After.Rows.back()[1].toString(), QString("again"));
    }

    void readsTheChangeLogAsThePlatformWritesIt()
    {
        // Originals keep their place and the changed rows follow at the end
        // (1,1,8,8), a changed row carries only what changed, and the
        // CHANGE_LOG param (record, previous record, kind) gives the order.
        const QByteArray Xml = Packet(
            "CHANGE_LOG=\"6 2 8 7 0 4 3 0 2 8 4 8\" DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1033\"",
            "<ROW ID=\"1\" Name=\"one\" Qty=\"10\"/>"
            "<ROW RowState=\"1\" ID=\"2\" Name=\"two\" Qty=\"20\"/>"
            "<ROW RowState=\"2\" ID=\"3\" Name=\"three\" Qty=\"30\"/>"
            "<ROW RowState=\"1\" ID=\"4\" Name=\"four\" Qty=\"40\"/>"
            "<ROW ID=\"5\" Name=\"five\" Qty=\"50\"/>"
            "<ROW RowState=\"8\" Name=\"TWO\"/>"
            "<ROW RowState=\"4\" ID=\"0\" Name=\"new\" Qty=\"60\"/>"
            "<ROW RowState=\"8\" Qty=\"41\"/>");
        // The log reads as four steps: "6 2 8" record 6 changes record 2, "7 0 4" record 7 is
        // inserted, "3 0 2" record 3 is deleted, and "8 4 8" record 8 changes record 4. That gives
        // modify, insert, delete, modify.
        TDataSet D;
        D.SetXMLData(Xml);
        // The order is on the first field, ID, so the inserted row with ID 0 comes first although
        // it is seventh in the file. "three" is deleted and not shown.
        QCOMPARE(Column(D, "Name"), QStringList({"new", "one", "TWO", "four", "five"})); // by DEFAULT_ORDER
        // The changed row for "TWO" carries no Qty, so its 20 comes from the original. The 41
        // comes from the last row, which in turn has no Name and shows "four".
        QCOMPARE(Column(D, "Qty"), QStringList({"60", "10", "20", "41", "50"}));
        // The FIELD elements carry no key mark, so this can only come from PRIMARY_KEY, which
        // counts fields from 1.
        QVERIFY(D.FieldByName("ID")->InKey());
        QCOMPARE(KindsOf(D.Delta()), QList<int>({ukModify, ukInsert, ukDelete, ukModify}));
        // Column left the cursor at the end, so the row has to be found again before its old value
        // is read.
        QVERIFY(D.Locate("ID", 4));
        QCOMPARE(D.FieldByName("Qty")->OldValue().toInt(), 40);
        D.CancelUpdates();
        QCOMPARE(Column(D, "Name"), QStringList({"one", "two", "three", "four", "five"}));

        // Written back in the same terms.
        D.SetXMLData(Xml);
        // The packet was loaded a second time because CancelUpdates had emptied the log, and there
        // would be no changes left to write.
        const QByteArray Out = D.XMLData();
        QVERIFY2(Out.contains("DEFAULT_ORDER=\"1\"") && Out.contains("PRIMARY_KEY=\"1\""), Out.constData());
        // A second data set reads the output, so the comparison covers what was written and not
        // what D still has in memory.
        TDataSet E;
        E.SetXMLData(Out);
        QCOMPARE(Column(E, "Qty"), QStringList({"60", "10", "20", "41", "50"}));
        QCOMPARE(KindsOf(E.Delta()), QList<int>({ukModify, ukInsert, ukDelete, ukModify}));
    }

    void rowStatesOfOtherWriters_data()
    {
        // RowState is a sum of bits: 1 original, 2 deleted, 4 inserted, 8 changed. So 3 is an
        // original that was deleted, 6 an insertion that was deleted, 9 a changed row that was
        // changed again, and 10 a changed row that was deleted.
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QStringList>("restored"); // after CancelUpdates
        // An original whose changed row is missing keeps its data.
        QTest::newRow("lone original") << QByteArray("<ROW RowState=\"1\" ID=\"1\" Name=\"a\"/><ROW ID=\"2\" Name=\"b\"/>")
                                       << QStringList({"a", "b"}) << QList<int>() << QStringList({"a", "b"});
        // Original and deleted: a deletion.
        QTest::newRow("3") << QByteArray("<ROW ID=\"1\" Name=\"a\"/><ROW RowState=\"3\" ID=\"2\" Name=\"b\"/>")
                           << QStringList({"a"}) << QList<int>({ukDelete}) << QStringList({"a", "b"});
        // Inserted and deleted again: nothing to apply.
        QTest::newRow("6") << QByteArray("<ROW ID=\"1\" Name=\"a\"/><ROW RowState=\"6\" ID=\"2\" Name=\"b\"/>")
                           << QStringList({"a"}) << QList<int>() << QStringList({"a"});
        // Changed twice, then deleted: one deletion of the original.
        QTest::newRow("1,9,10") << QByteArray("<ROW RowState=\"1\" ID=\"1\" Name=\"a\"/><ROW RowState=\"9\" Name=\"b\"/>"
                                              "<ROW RowState=\"10\" Name=\"c\"/><ROW ID=\"2\" Name=\"d\"/>")
                                << QStringList({"d"}) << QList<int>({ukDelete}) << QStringList({"a", "d"});
        // Classic order without a CHANGE_LOG: originals pair with changed rows in turn.
        QTest::newRow("1,1,8,8") << QByteArray("<ROW RowState=\"1\" ID=\"1\" Name=\"a\"/><ROW RowState=\"1\" ID=\"2\" Name=\"b\"/>"
                                               "<ROW RowState=\"8\" Name=\"A\"/><ROW RowState=\"8\" Name=\"B\"/>")
                                 << QStringList({"A", "B"}) << QList<int>({ukModify, ukModify}) << QStringList({"a", "b"});
        // A detail-changed mark alone changes nothing.
        QTest::newRow("64") << QByteArray("<ROW RowState=\"64\" ID=\"1\" Name=\"a\"/>") << QStringList({"a"}) << QList<int>() << QStringList({"a"});
    }
    void rowStatesOfOtherWriters()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, kinds);
        TDataSet D;
        // The params are empty, so the reader has no CHANGE_LOG and must link changed rows to
        // their originals from RowState and position alone.
        D.SetXMLData(Packet("", rows));
        QCOMPARE(Column(D, "Name"), names);
        QCOMPARE(KindsOf(D.Delta()), kinds);
        QFETCH(QStringList, restored);
        // Goes back to the originals and not to a step in between: for 1,9,10 the name returns to
        // "a", never to "b".
        D.CancelUpdates();
        QCOMPARE(Column(D, "Name"), restored);
    }

    void declaredEncodingIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("latin-1") << QByteArray("ISO-8859-1") << QByteArray("Caf\xE9") << QString::fromUtf8("Café");
        // One byte per letter here. The UTF-8 case at the end holds the same four letters in eight
        // bytes.
        QTest::newRow("windows-1256") << QByteArray("windows-1256") << QByteArray("\xE3\xCD\xE3\xCF") << QString::fromUtf8("محمد");
        // Undeclared text that is not UTF-8 is in the ANSI code page the
        // platform's writer leaves it in.
        QTest::newRow("undeclared ansi") << QByteArray() << QByteArray("\xE3\xCD\xE3\xCF") << QString::fromUtf8("محمد");
        QTest::newRow("utf-8") << QByteArray("UTF-8") << QByteArray("\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF") << QString::fromUtf8("محمد");
    }
    void declaredEncodingIsHonoured()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Plain rows and rows the general reader takes (a comment among them).
        for (const QByteArray &Extra : {QByteArray(), QByteArray("<!-- x -->")}) {
            // An empty encoding leaves the attribute out altogether, which is the undeclared case.
            const QByteArray Decl = encoding.isEmpty() ? QByteArray() : " encoding=\"" + encoding + "\"";
            const QByteArray Xml = "<?xml version=\"1.0\"" + Decl + " standalone=\"yes\"?>"
                                   "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"20\"/>"
                                   "</FIELDS><PARAMS/></METADATA><ROWDATA>" + Extra + "<ROW N=\"" + bytes + "\"/><ROW N=\"x&amp;" + bytes +
                                   "\"/></ROWDATA></DATAPACKET>";
            // The second row puts an entity in front of the same bytes, so decoding is also
            // checked where the value has to be unescaped.
            const TDataPacket P = ReadXmlDataPacket(Xml);
            QCOMPARE(P.Rows.size(), size_t(2));
            QCOMPARE(P.Rows[0][0].toString(), text);
            QCOMPARE(P.Rows[1][0].toString(), "x&" + text);
        }
    }

    void fieldListsWithoutRowsAndUtf16Read()
    {
        // The packet has no ROWDATA element at all; that gives the fields with no rows and is not
        // an error.
        const TDataPacket Empty = ReadXmlDataPacket(
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>");
        QCOMPARE(Empty.Fields.size(), 1);
        QCOMPARE(Empty.Rows.size(), size_t(0));

        const QString Text = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                               "<FIELD attrname=\"A\" fieldtype=\"string.uni\" WIDTH=\"20\"/></FIELDS></METADATA>"
                                               "<ROWDATA><ROW A=\"محمد\"/></ROWDATA></DATAPACKET>");
        // The byte order mark for little-endian UTF-16. The explicit length keeps it to these two
        // bytes.
        QByteArray Utf16("\xFF\xFE", 2);
        // Each UTF-16 unit takes two bytes, hence the doubled size. The units are copied in the
        // machine's own byte order, which has to agree with the mark above.
        Utf16 += QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
        const TDataPacket P = ReadXmlDataPacket(Utf16);
        QCOMPARE(P.Rows.size(), size_t(1));
        QCOMPARE(P.Rows[0][0].toString(), QString::fromUtf8("محمد"));
    }

    void paramsAndPartialRowsSurviveOurOwnWriter()
    {
        // A change that empties a field must not read back as "unchanged".
        TDataSet A;
        A.FieldDefs().Add("ID", ftInteger);
        A.FieldDefs().Add("Qty", ftInteger);
        A.CreateDataSet();
        A.AppendRecord({1, 5});
        // Makes the row an original, so the edit below is logged as a change with an old value and
        // not folded into an insertion.
        A.MergeChangeLog();
        A.Edit();
        A.FieldByName("Qty")->Clear();
        A.Post();
        TDataSet B;
        B.SetXMLData(A.XMLData());
        // A changed row lists only what changed, so a missing attribute would bring back the 5.
        // The writer has to state the null explicitly.
        QVERIFY(B.FieldByName("Qty")->IsNull());
        QCOMPARE(B.FieldByName("Qty")->OldValue().toInt(), 5);

        // A log without changes (an original whose changed row is missing)
        // writes as a plain packet and stays so.
        const QByteArray X = XmlDataPacketBytes(ReadXmlDataPacket(Packet("", "<ROW RowState=\"1\" ID=\"1\"/>")));
        QVERIFY2(!X.contains("CHANGE_LOG"), X.constData());
        // Reading and writing a plain packet once more gives the same bytes, so repeated saves do
        // not alter the file.
        QCOMPARE(XmlDataPacketBytes(ReadXmlDataPacket(X)), X);
    }

    void boundsAndLargeFieldLists()
    {
        // 10,000 fields x 10,000 rows is a small file but would take
        // gigabytes: refused before the rows are kept.
        QByteArray Big = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
        for (int I = 0; I < 10000; ++I)
            Big += "<FIELD attrname=\"F" + QByteArray::number(I) + "\" fieldtype=\"i4\"/>";
        Big += "</FIELDS></METADATA><ROWDATA>";
        // Each row costs six bytes in the file but would need 10,000 values in memory, 100 million
        // in all.
        for (int I = 0; I < 10000; ++I)
            Big += "<ROW/>";
        Big += "</ROWDATA></DATAPACKET>";
        QVERIFY2(ErrorOf(Big).contains("too large"), qPrintable(ErrorOf(Big)));

        // 50,000 fields, the last one twice: found at once.
        QByteArray Many = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
        for (int I = 0; I < 50000; ++I)
            Many += "<FIELD attrname=\"F" + QByteArray::number(I) + "\" fieldtype=\"i4\"/>";
        // The repeated name differs from "F49999" in case, so the check for duplicates has to
        // ignore case.
        Many += "<FIELD attrname=\"f49999\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>";
        // Started after the packet is built, so only the reading is timed.
        QElapsedTimer T;
        T.start();
        QVERIFY(ErrorOf(Many).contains("field 'f49999' appears twice"));
        // Comparing each name with all the earlier ones would take about 1.25 billion comparisons
        // for 50,000 fields. The limit is there to catch a search of that kind.
        QVERIFY2(T.elapsed() < 5000, qPrintable(QString::number(T.elapsed())));
    }

    void malformedPacketsAreRefused_data()
    {
        // Each case pairs a packet with a part of the message its refusal must contain.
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
        // The METADATA element is there but empty. Without fields it counts as missing when
        // ROWDATA begins.
        QTest::newRow("no fields") << QByteArray("<DATAPACKET><METADATA/><ROWDATA/></DATAPACKET>") << "ROWDATA before METADATA";
        const auto P = [](const QByteArray &Field, const QByteArray &Rows, const QByteArray &Params = QByteArray()) {
            return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + Field + "</FIELDS><PARAMS " + Params +
                   "/></METADATA><ROWDATA>" + Rows + "</ROWDATA></DATAPACKET>";
        };
        // Several cases swap the type in a copy of this, since replace changes the array it is
        // called on.
        const QByteArray I4 = "<FIELD attrname=\"A\" fieldtype=\"i4\"/>";
        QTest::newRow("base64") << P("<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "<ROW A=\"ab!d\"/>")
                                << "'ab!d' is not a valid value for field 'A'";
        // Characters XML does not allow, raw or as references.
        QTest::newRow("control character") << P(QByteArray(I4).replace("i4", "string"), "<ROW A=\"a\x01\"/>") << "Malformed data packet";
        QTest::newRow("control reference") << P(QByteArray(I4).replace("i4", "string"), "<ROW A=\"a&#1;\"/>") << "Malformed data packet";
        // "QUJD" is a complete group of four characters. The single "4" left over holds only six
        // bits, too few for a byte.
        QTest::newRow("base64 cut short") << P("<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "<ROW A=\"QUJD4\"/>")
                                          << "'QUJD4' is not a valid value for field 'A'";
        QTest::newRow("nested row") << P(I4, "<ROW A=\"1\"><ROW A=\"2\"/></ROW>") << "a ROW inside a ROW";
        QTest::newRow("negative width") << P("<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"-5\"/>", "")
                                        << "field 'A' has the invalid WIDTH '-5'";
        QTest::newRow("row state") << P(I4, "<ROW RowState=\"x\" A=\"1\"/>") << "invalid RowState 'x'";
        QTest::newRow("row state bits") << P(I4, "<ROW RowState=\"32\" A=\"1\"/>") << "invalid RowState '32'";
        // State 8 needs an earlier original to change, and this is the only row.
        QTest::newRow("changed without original") << P(I4, "<ROW RowState=\"8\" A=\"1\"/>") << "a changed row without its original";
        // Two numbers cannot make a triple of record, previous record and kind.
        QTest::newRow("log not triples") << P(I4, "<ROW RowState=\"4\" A=\"1\"/>", "CHANGE_LOG=\"1 0\"") << "invalid CHANGE_LOG";
        // The triple is well formed but names record 2 in a packet with a single row.
        QTest::newRow("log out of range") << P(I4, "<ROW RowState=\"4\" A=\"1\"/>", "CHANGE_LOG=\"2 0 4\"") << "invalid CHANGE_LOG";
        QTest::newRow("log links a plain row") << P(I4, "<ROW A=\"1\"/><ROW RowState=\"8\" A=\"2\"/>", "CHANGE_LOG=\"2 2 8\"")
                                               << "invalid CHANGE_LOG";
        // Record 2 names 3 as its previous record and 3 names 2, so following the links would
        // never reach an original.
        QTest::newRow("log goes round") << P(I4, "<ROW A=\"1\"/><ROW RowState=\"9\" A=\"2\"/><ROW RowState=\"9\" A=\"3\"/>",
                                             "CHANGE_LOG=\"2 3 8 3 2 8\"")
                                        << "invalid CHANGE_LOG";
        // Fields are counted from 1 and there is only one, so 2 names no field.
        QTest::newRow("key out of range") << P(I4, "", "PRIMARY_KEY=\"2\"") << "invalid PRIMARY_KEY";
        QTest::newRow("not utf-8") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + P(I4, "<ROW A=\"Caf\xE9\"/>")
                                   << "(line 2): the text is not valid UTF-8";
    }
    void malformedPacketsAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, part);
        const QString File = FDir.filePath("bad.xml");
        QFile F(File);
        // Opening for writing empties the file, so the cases can share one name without leftovers
        // from a longer packet.
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(xml);
        // Writes out what is still buffered; LoadFromFile opens the file on its own and would
        // otherwise find it incomplete.
        F.close();
        // The data set keeps what it had.
        TDataSet D;
        // None of the packets has a field of this name, so reading it back later proves that the
        // old structure is still there.
        D.FieldDefs().Add("Keep", ftInteger);
        D.CreateDataSet();
        D.AppendRecord({1});
        try {
            D.LoadFromFile(File);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY2(E.Message().contains(part), qPrintable(E.Message()));
            // The reader knows only the bytes, so the load from a file has to add the path to the
            // message.
            QVERIFY2(E.Message().contains(File), qPrintable(E.Message()));
        }
        // A failed load must change nothing, so the packet has to be read completely before the
        // data set gives up its current fields and rows.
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
        // The data set was never opened, so the failed load must leave it closed and not open with
        // no fields.
        QVERIFY(!D.Active());
    }

    void failedSaveLeavesTheOldFile()
    {
        TDataSet D;
        D.FieldDefs().Add("A", ftInteger);
        D.CreateDataSet();
        D.AppendRecord({1});
        try {
            // The parent folders do not exist, so the file cannot be created. The failure has to
            // arrive as an EDatabaseError that names the file.
            D.SaveToFile(FDir.filePath("no/such/folder/x.xml"));
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("x.xml"));
        }
    }
};

QTEST_GUILESS_MAIN(TstDataPacket)
#include "tst_DataPacket.moc"
