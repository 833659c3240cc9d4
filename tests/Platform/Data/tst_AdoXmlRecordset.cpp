// ADO XML recordsets and the table-schema recordset built on them.
#include "Platform/Data/AdoXmlRecordset.h"
#include "Platform/Data/TableSchema.h"

#include <QBuffer>
#include <QtTest>

class TstAdoXmlRecordset : public QObject {
    Q_OBJECT
private slots:
    void readsWhatAdoWrites()
    {
        // The shape ADO's persistence writes (single quotes, tabs, rs:name for
        // a column that is not an XML name).
        const QByteArray Xml =
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
            "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
            "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
            "\txmlns:z='#RowsetSchema'>\n"
            "<s:Schema id='RowsetSchema'>\n"
            "\t<s:ElementType name='row' content='eltOnly'>\n"
            "\t\t<s:AttributeType name='COLUMN_NAME' rs:number='1' rs:nullable='true'>\n"
            "\t\t\t<s:datatype dt:type='string' dt:maxLength='128'/>\n"
            "\t\t</s:AttributeType>\n"
            "\t\t<s:AttributeType name='DATA_TYPE' rs:number='2'>\n"
            "\t\t\t<s:datatype dt:type='ui2' dt:maxLength='2' rs:precision='5' rs:fixedlength='true'/>\n"
            "\t\t</s:AttributeType>\n"
            "\t\t<s:AttributeType name='c2' rs:name='Is List' rs:number='3' rs:nullable='true'>\n"
            "\t\t\t<s:datatype dt:type='boolean'/>\n"
            "\t\t</s:AttributeType>\n"
            "\t\t<s:AttributeType name='Stamp' rs:number='4' rs:nullable='true'>\n"
            "\t\t\t<s:datatype dt:type='dateTime' rs:dbtype='variantdate'/>\n"
            "\t\t</s:AttributeType>\n"
            "\t\t<s:extends type='rs:rowbase'/>\n"
            "\t</s:ElementType>\n"
            "</s:Schema>\n"
            "<rs:data>\n"
            "\t<z:row COLUMN_NAME='Name&apos;s' DATA_TYPE='202' c2='False' Stamp='2024-03-05T10:11:12'/>\n"
            "\t<z:row DATA_TYPE='3' c2='True'/>\n"
            "</rs:data>\n"
            "</xml>\n";
        QBuffer B;
        B.setData(Xml);
        B.open(QIODevice::ReadOnly);
        const TDataPacket P = ReadAdoXmlRecordset(B);
        // Field order follows the schema, and the row values below are indexed by the same
        // positions.
        QCOMPARE(P.Fields.size(), 4);
        QCOMPARE(P.Fields[0].DataType, ftWideString);
        // The size of a text field comes from dt:maxLength.
        QCOMPARE(P.Fields[0].Size, 128);
        QCOMPARE(P.Fields[1].DataType, ftWord);
        // DATA_TYPE is the one column without rs:nullable, and a column not marked nullable is
        // read as required.
        QVERIFY(P.Fields[1].Required);
        // The name shown is rs:name, while the rows still carry the value under the XML name c2.
        // The reader has to keep both, or the value checks on this column fail.
        QCOMPARE(P.Fields[2].Name, QString("Is List"));
        QCOMPARE(P.Fields[3].DataType, ftDateTime);
        QCOMPARE(P.Rows.size(), size_t(2));
        QCOMPARE(P.Rows[0][0].toString(), QString("Name's"));
        QCOMPARE(P.Rows[0][1].toInt(), 202);
        QCOMPARE(P.Rows[0][2].toBool(), false);
        QCOMPARE(P.Rows[0][3].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)));
        // The second row has no COLUMN_NAME attribute. A missing attribute means null, read as an
        // invalid QVariant, which stays distinct from an empty text.
        QVERIFY(!P.Rows[1][0].isValid());
        QCOMPARE(P.Rows[1][2].toBool(), true);
    }

    void roundTrip()
    {
        TDataPacket P;
        // One field for each of six types. "Field name" contains a blank and so cannot be an XML
        // attribute name, which makes the writer use a substitute and keep the real name beside
        // it.
        P.Fields = {{"Name", ftWideString, 50}, {"Count", ftInteger}, {"Pay", ftCurrency},
                    {"Day", ftDate}, {"Pic", ftBlob}, {"Field name", ftBoolean}};
        // The first row holds what XML cannot carry as it stands: markup characters, double quotes
        // and raw bytes. The second is null throughout, so each type is also tested without a
        // value.
        P.Rows = {{QString::fromUtf8("عربي <&> \"x\""), 7, 12.5, QDate(2020, 1, 31), QByteArray("\x01\x02", 2), true},
                  {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
        QByteArray X = AdoXmlRecordsetBytes(P);
        // The buffer works on X itself and does not own it, so X has to stay alive and unchanged
        // while the recordset is read.
        QBuffer B(&X);
        B.open(QIODevice::ReadOnly);
        const TDataPacket Q = ReadAdoXmlRecordset(B);
        QCOMPARE(Q.Fields.size(), P.Fields.size());
        for (int I = 0; I < P.Fields.size(); ++I) {
            QCOMPARE(Q.Fields[I].Name, P.Fields[I].Name);
            QCOMPARE(Q.Fields[I].DataType, P.Fields[I].DataType);
            QCOMPARE(Q.Rows[0][I], P.Rows[0][I]);
            // Nulls must not come back as 0, false or an empty text.
            QVERIFY(!Q.Rows[1][I].isValid());
        }
    }

    // Each column sets a different group of properties, so a property that is lost or lands on the
    // wrong column shows up. The middle one combines a non-Latin name, a length and a list
    // reference.
    void tableSchemaRoundTrip()
    {
        TSchemaColumn A;
        A.ColumnName = "AutoNo";
        A.DataType = adInteger;
        A.IsUnique = true;
        TSchemaColumn B;
        B.ColumnName = QString::fromUtf8("الاسم");
        B.DataType = adVarWChar;
        B.CharacterMaximumLength = 50;
        B.IsList = true;
        B.ListId = 4;
        TSchemaColumn C;
        C.ColumnName = "Card_Date";
        C.DataType = adDBTimeStamp;
        C.DomainName = "DBDate";
        QByteArray X = TableSchemaBytes({A, B, C});
        // The schema is stored as a rowset, not in a format of its own.
        QVERIFY(X.contains("rs:data"));
        QBuffer Buf(&X);
        Buf.open(QIODevice::ReadOnly);
        const QList<TSchemaColumn> L = ReadTableSchema(Buf);
        QCOMPARE(L.size(), 3);
        QCOMPARE(L[0].ColumnName, QString("AutoNo"));
        QVERIFY(L[0].IsUnique);
        QCOMPARE(L[1].ColumnName, B.ColumnName);
        QCOMPARE(L[1].CharacterMaximumLength, 50);
        QCOMPARE(L[1].ListId, 4);
        QVERIFY(L[1].IsList);
        QCOMPARE(L[2].DomainName, QString("DBDate"));
        QCOMPARE(L[2].DataType, int(adDBTimeStamp));
    }

    void malformedRecordsetsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("part");
        // Well-formed XML of another kind: it parses without error, so it has to be refused for
        // lacking a schema.
        QTest::newRow("data packet instead") << QByteArray("<DATAPACKET/>") << "no rowset schema";
        // The text ends inside the open schema element, so here it is the XML parser that fails.
        QTest::newRow("broken") << QByteArray("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'><s:Schema>") << "Malformed recordset";
        // Schema and XML are in order, but the row puts text into an int column. The message must
        // name both the value and the column.
        QTest::newRow("bad value")
            << QByteArray("<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
                          "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><s:Schema><s:ElementType>"
                          "<s:AttributeType name='N'><s:datatype dt:type='int'/></s:AttributeType></s:ElementType></s:Schema>"
                          "<rs:data><z:row N='abc'/></rs:data></xml>")
            << "'abc' is not a valid value for column 'N'";
    }
    void malformedRecordsetsAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, part);
        QBuffer B(&xml);
        B.open(QIODevice::ReadOnly);
        try {
            ReadAdoXmlRecordset(B, "schema.xml");
            // Reached only when the reader returns normally, which would mean the bad input was
            // accepted.
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY2(E.Message().contains(part), qPrintable(E.Message()));
            // The name passed to the reader has to appear in the message whichever way the input
            // fails, so that the user can tell which file is meant.
            QVERIFY(E.Message().contains("schema.xml"));
        }
    }
};

QTEST_GUILESS_MAIN(TstAdoXmlRecordset)
#include "tst_AdoXmlRecordset.moc"
