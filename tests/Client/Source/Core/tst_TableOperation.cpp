// The table-schema holder: the server's column recordset and stored field
// lists become field-list files.
#include "Client/Source/Core/TableOperation.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/AdoXmlRecordset.h"
#include "Platform/Data/TableSchema.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The loading tests write an input file into a temporary directory, name it to a TTable_Operation,
// and let LoadSchemaFields or LoadStoredFields turn it into a field-list file. The path of that
// file comes back in the last argument, while the data set passed in is left closed. A test
// therefore loads the path into that data set before it checks any rows. On failure the loader
// raises EDatabaseError and must leave an empty path and a closed data set. The metatype declared
// here lets a TSchemaColumn travel through the QVariant cells of a test table.
Q_DECLARE_METATYPE(TSchemaColumn)

class TstTableOperation : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // The field list as the data-entry form defines it.
    static std::unique_ptr<TClientDataSet> FieldList()
    {
        // Fields the loader does not fill stay null, apart from Duplicate, which has a default.
        // The tests on missing columns depend on that difference.
        auto D = std::make_unique<TClientDataSet>();
        D->AddField("Field_id", ftInteger);
        D->AddField("Data_type", ftWord);
        // 1 means duplicates are allowed and is what a row gets when the source says nothing about
        // uniqueness; a unique column must store 0.
        D->AddField("Duplicate", ftWord)->SetDefaultExpression(1);
        D->AddField("Field_name", ftWideString, 32);
        D->AddField("FSize", ftInteger);
        D->AddField("ISIMAge", ftBoolean);
        D->AddField("AllowNull", ftBoolean);
        D->AddField("Design_order", ftInteger);
        D->AddField("ISList", ftBoolean);
        D->AddField("List_ID", ftSmallint);
        D->AddField("IsParentF", ftBoolean);
        D->AddField("ISColor", ftBoolean);
        return D;
    }

    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        // F is destroyed on return, which flushes and closes the file before the caller hands the
        // name to a loader. A failed open ends the run through qFatal, because QVERIFY returns
        // without a value and cannot be used in a function that returns a string.
        const QString File = FDir.filePath(Name);
        QFile F(File);
        if (!F.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(File));
        F.write(Bytes);
        return File;
    }

    static TSchemaColumn Col(const QString &Name, int Type, int Length = 0, const QString &Domain = QString())
    {
        // The unique, list and list-id members keep their TSchemaColumn defaults; rows that need
        // them set them on the returned value.
        TSchemaColumn C;
        C.ColumnName = Name;
        C.DataType = Type;
        C.CharacterMaximumLength = Length;
        C.DomainName = Domain;
        return C;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // AppPath follows the program file name, so the name must be set before any loader runs.
        // The field-list files are expected below that path, here inside the temporary directory.
        SetProgramFileName(FDir.filePath("halvero"));
    }

    void dataTypeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "Empty";
        QTest::newRow("5") << 5 << "numeric";
        QTest::newRow("135") << 135 << "Time";
        QTest::newRow("140") << 140 << "AutoInc";
        QTest::newRow("205") << 205 << "varbinary(max)";
        // A code without a name, negative ones included, gives a visible marker and not an empty
        // string.
        QTest::newRow("99") << 99 << "<Unknown>";
        QTest::newRow("-1") << -1 << "<Unknown>";
    }
    void dataTypeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(TTable_Operation::DataTypeName(qint16(code)), name);
    }

    void schemaRecordsetBecomesTheFieldList_data()
    {
        QTest::addColumn<TSchemaColumn>("column");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<bool>("isImage");
        QTest::addColumn<int>("duplicate");
        TSchemaColumn Unique = Col("AutoNo", adInteger);
        Unique.IsUnique = true;
        TSchemaColumn List = Col("Job", adInteger);
        List.IsList = true;
        List.ListId = 5;
        QTest::newRow("wide text 50") << Col("Name", 202, 50) << 0 << false << 1;
        // The type stays 0, as for the plain 50-character text above; the image flag alone tells
        // the picture columns apart.
        QTest::newRow("picture name 254") << Col("PImage", 202, 254) << 0 << true << 1;
        QTest::newRow("picture name 2048") << Col("PImage2", 202, 2048) << 0 << true << 1;
        // Type code 135 covers both dates and times, and the domain decides: with DBDate it
        // becomes 2, without a domain it becomes 3.
        QTest::newRow("date by domain") << Col("Card_Date", 135, 0, "DBDate") << 2 << false << 1;
        QTest::newRow("time without domain") << Col("At", 135) << 3 << false << 1;
        QTest::newRow("numeric 5") << Col("N5", 5) << 11 << false << 1;
        QTest::newRow("numeric 131") << Col("N131", 131) << 11 << false << 1;
        QTest::newRow("long wide text") << Col("Memo", 203) << 100 << false << 1;
        QTest::newRow("auto increment") << Col("Id", 140) << 5 << false << 1;
        QTest::newRow("boolean") << Col("Ok", 11) << 4 << false << 1;
        // A code the mapping does not know ends as 100, the same result as long wide text, and is
        // not an error.
        QTest::newRow("unknown code") << Col("X", 99) << 100 << false << 1;
        // Uniqueness is stored inverted: IsUnique true becomes Duplicate 0.
        QTest::newRow("unique integer") << Unique << 1 << false << 0;
        // The list flag outranks the type code: the same adInteger gives 1 in the row above and 8
        // here.
        QTest::newRow("list of integers") << List << 8 << false << 1;
    }
    void schemaRecordsetBecomesTheFieldList()
    {
        QFETCH(TSchemaColumn, column);
        QFETCH(int, dataType);
        QFETCH(bool, isImage);
        QFETCH(int, duplicate);
        TTable_Operation Op(false);
        // A fixed column goes first so that the tested one is second. Field_id and Design_order
        // must then both be 2, which a constant 1 would not satisfy.
        Op.FileName = Write("schema.Xml", TableSchemaBytes({Col("First", 202, 10), column}));
        auto L = FieldList();
        QString ListFile;
        Op.LoadSchemaFields(L.get(), ListFile);
        QVERIFY(!L->Active());
        // The name is 32 upper-case hexadecimal digits that differ between runs, so its form is
        // checked and not its value.
        QVERIFY(QRegularExpression("/Temp/[0-9A-F]{32}\\.Xml$").match(ListFile).hasMatch());
        QVERIFY(ListFile.startsWith(AppPath()));
        L->LoadFromFile(ListFile);
        QCOMPARE(L->RecordCount(), 2);
        // Locate also moves the cursor, so the comparisons below read the tested column's row and
        // not that of "First".
        QVERIFY(L->Locate("Field_name", column.ColumnName));
        QCOMPARE(L->FieldByName("Data_type")->AsInteger(), dataType);
        QCOMPARE(L->FieldByName("ISIMAge")->AsBoolean(), isImage);
        QCOMPARE(L->FieldByName("Duplicate")->AsInteger(), duplicate);
        QCOMPARE(L->FieldByName("FSize")->AsInteger(), column.CharacterMaximumLength);
        QCOMPARE(L->FieldByName("Design_order")->AsInteger(), 2);
        QCOMPARE(L->FieldByName("Field_id")->AsInteger(), 2);
        QCOMPARE(L->FieldByName("List_ID")->AsInteger(), column.ListId);
    }

    void missingUniqueAndColourColumnsAreTolerated()
    {
        TDataPacket P;
        P.Fields = {{"COLUMN_NAME", ftWideString, 30}, {"DATA_TYPE", ftInteger}, {"DOMAIN_NAME", ftWideString, 60},
                    {"CHARACTER_MAXIMUM_LENGTH", ftInteger}, {"ISList", ftBoolean}, {"List_ID", ftSmallint},
                    {"IsParentF", ftBoolean}};
        // The values follow the order of P.Fields: the null is DOMAIN_NAME, 40 the length, and the
        // last true IsParentF.
        P.Rows = {{"Name", 202, QVariant(), 40, false, 0, true}};
        TTable_Operation Op;
        Op.FileName = Write("old.Xml", AdoXmlRecordsetBytes(P));
        auto L = FieldList();
        QString ListFile;
        Op.LoadSchemaFields(L.get(), ListFile);
        L->LoadFromFile(ListFile);
        QCOMPARE(L->FieldByName("Duplicate")->AsInteger(), 1); // the field list's default
        // A missing colour column leaves null and not false, since FieldList gives ISColor no
        // default.
        QVERIFY(L->FieldByName("ISColor")->IsNull());
        QVERIFY(L->FieldByName("IsParentF")->AsBoolean());

        // Any other missing column is an error naming it; nothing is left behind.
        P.Fields.removeLast();
        // The value goes together with its field, so the row still has one value per field.
        P.Rows[0].removeLast();
        // L is still open and ListFile still holds the path of the first load, so the checks after
        // the error prove that both are reset.
        Op.FileName = Write("older.Xml", AdoXmlRecordsetBytes(P));
        try {
            Op.LoadSchemaFields(L.get(), ListFile);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY2(E.Message().contains("Field 'IsParentF' not found"), qPrintable(E.Message()));
        }
        QVERIFY(ListFile.isEmpty());
        QVERIFY(!L->Active());
    }

    void clientDataSetFileIsTheFallback()
    {
        // The same columns saved as a client data set (not an ADO recordset).
        TTable_Operation Op;
        // The type code is held as text here; "135" with the domain DBDate must still come out as
        // 2.
        Op.SchemaSet()->AppendRecord({1, "DBDate", "Born", "135", 0, 0, 0, false, true, false, 0, false, false});
        const QString File = FDir.filePath("cds.Xml");
        Op.SchemaSet()->SaveToFile(File);
        Op.FileName = File;
        auto L = FieldList();
        QString ListFile;
        Op.LoadSchemaFields(L.get(), ListFile);
        L->LoadFromFile(ListFile);
        QCOMPARE(L->RecordCount(), 1);
        QCOMPARE(L->FieldByName("Data_type")->AsInteger(), 2);
        QCOMPARE(L->FieldByName("Duplicate")->AsInteger(), 0);
    }

    void fileOfNeitherKindFails()
    {
        TTable_Operation Op(false);
        Op.FileName = Write("junk.Xml", "not a schema at all");
        auto L = FieldList();
        // An open list with an old row and a non-empty path are set up on purpose: the failed load
        // has to clear both, or a caller could go on with stale fields.
        L->CreateDataSet();
        L->AppendRecord({1, 0, 1, "old"});
        QString ListFile = "previous";
        try {
            Op.LoadSchemaFields(L.get(), ListFile);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("junk.Xml"));
        }
        QVERIFY(ListFile.isEmpty());
        QVERIFY(!L->Active());
    }

    void storedFieldListIsCopiedFieldByField()
    {
        // A stored list with a column the field list lacks and a value it
        // cannot take.
        TDataSet Stored;
        Stored.FieldDefs().Add("Field_id", ftInteger);
        Stored.FieldDefs().Add("Field_name", ftWideString, 32);
        Stored.FieldDefs().Add("Data_type", ftWideString, 10);
        Stored.FieldDefs().Add("Extra", ftWideString, 10);
        Stored.FieldDefs().Add("AllowNull", ftBoolean);
        Stored.CreateDataSet();
        // Data_type is text in the stored list and an integer in the field list, so "7" has to be
        // converted to 7.
        Stored.AppendRecord({1, "AutoNo", "7", "x", false});
        Stored.AppendRecord({2, "Name", "abc", "y", true});
        const QString File = FDir.filePath("stored.Xml");
        Stored.SaveToFile(File);

        TTable_Operation Op(false);
        auto L = FieldList();
        QString ListFile;
        Op.LoadStoredFields(File, L.get(), ListFile);
        QVERIFY(!ListFile.isEmpty());
        L->LoadFromFile(ListFile);
        // Both rows arrive, in stored order, although the second holds a value that cannot be
        // converted.
        QCOMPARE(L->RecordCount(), 2);
        QCOMPARE(L->FieldByName("Field_name")->AsString(), QString("AutoNo"));
        QCOMPARE(L->FieldByName("Data_type")->AsInteger(), 7);
        QVERIFY(!L->FieldByName("AllowNull")->AsBoolean());
        L->Next();
        QVERIFY(L->FieldByName("Data_type")->IsNull()); // "abc" skipped
        // One unusable value costs that field alone; the rest of the row is still copied.
        QCOMPARE(L->FieldByName("Field_name")->AsString(), QString("Name"));

        // ListFile holds the path of the successful load at this point, so a missing file must
        // empty it as well as raise.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Op.LoadStoredFields(FDir.filePath("missing.Xml"), L.get(), ListFile));
        QVERIFY(ListFile.isEmpty());
    }
};

// No widgets are used, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TstTableOperation)
#include "tst_TableOperation.moc"
