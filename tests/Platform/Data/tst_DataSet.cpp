// The in-memory data set: fields, states, navigation, indexes, filters,
// bookmarks, required and unique rules, calculated and lookup fields.
#include "Platform/Base/FormatSettings.h"
#include "Platform/Data/DataSet.h"
#include "Platform/Data/DataSetTableModel.h"

#include <QtTest>

// QCOMPARE and QVERIFY report a failure and then run a bare return, so they do not compile in a
// helper that returns a value, as People() does. This macro calls qFatal instead, which ends the
// whole test program, because no test result means anything once the shared fixture is wrong.
#define QCOMPARE_EQ_RET(A, B) \
    do { \
        if ((A) != (B)) \
            qFatal("fixture: %s != %s", #A, #B); \
    } while (false)

// Each private slot is one test, and a slot paired with one ending in _data runs once per row of
// that table. The data tests build their own set, mostly through People(), so no records or
// handlers pass from one test to the next. The global format settings are the shared state, and
// init() resets them.
class TstDataSet : public QObject {
    Q_OBJECT

    // A small people table: ID, Name, Age, Born, Active, Salary.
    std::unique_ptr<TDataSet> People()
    {
        auto D = std::make_unique<TDataSet>();
        // The last argument makes ID a required field, so any record that is changed and posted
        // without an ID is refused. That is why tests that append rows set ID even where they look
        // at something else.
        D->FieldDefs().Add("ID", ftInteger, 0, true);
        D->FieldDefs().Add("Name", ftWideString, 20);
        D->FieldDefs().Add("Age", ftSmallint);
        D->FieldDefs().Add("Born", ftDate);
        D->FieldDefs().Add("Active", ftBoolean);
        D->FieldDefs().Add("Salary", ftFloat);
        D->CreateDataSet();
        // The gaps are deliberate: Basma has no salary, and Zaid has no age, birth date or active
        // flag. The null rules for sorting, filtering, Locate and unique indexes are tested
        // against these rows, and many expected lists depend on the values and on this row order.
        const QVariantList Rows[] = {
            {1, "Sami", 30, QDate(1994, 5, 1), true, 1500.5},
            {2, "ali", 25, QDate(1999, 1, 2), false, 900.0},
            {3, "Basma", 41, QDate(1983, 7, 9), true, QVariant()},
            {4, "Zaid", QVariant(), QVariant(), QVariant(), 100.25},
        };
        for (const auto &R : Rows)
            D->AppendRecord(R);
        QCOMPARE_EQ_RET(D->ChangeCount(), 4); // rows added here are logged as inserts
        // Merging makes the four rows the unchanged baseline. Without it ChangeCount would start
        // at 4, the rows would report as inserted, and CancelUpdates would take them away instead
        // of going back to them.
        D->MergeChangeLog();
        // Appending leaves the cursor on the last row added, so this puts it on Sami, where the
        // tests expect to start.
        D->First();
        return D;
    }

    // Collects the names in the current order, with the filter applied, by walking from First to
    // Eof. It moves the cursor and leaves it on the last record, so a caller that goes on working
    // with a certain row has to position itself again.
    static QStringList Names(TDataSet *D)
    {
        QStringList L;
        D->First();
        while (!D->Eof()) {
            L << D->FieldByName("name")->AsString();
            D->Next();
        }
        return L;
    }

private slots:
    // Qt Test calls this before each test and before each data row. Parsing and printing of dates
    // and numbers read these global settings, so the expected texts, such as 05/03/2024 for 5
    // March, hold only with the defaults in place.
    void init()
    {
        FormatSettings() = TFormatSettings();
    }

    void fieldsFoundWithoutRegardToCase()
    {
        auto D = People();
        // Compares the two pointers: both calls must return the same field object, not just fields
        // with equal content. FindField answers null for an unknown name, while FieldByName
        // throws.
        QCOMPARE(D->FieldByName("NAME"), D->FindField("name"));
        QCOMPARE(D->FieldByName("id")->AsInteger(), 1);
        QCOMPARE(D->FieldCount(), 6);
        QVERIFY(D->FindField("Missing") == nullptr);
        try {
            D->FieldByName("Missing");
            // Reached only if the line above did not throw. QFAIL marks the test failed and
            // returns, so a missing exception cannot pass unnoticed. The other try blocks here use
            // the same pattern.
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Field 'Missing' not found"));
        }
    }

    void navigation()
    {
        auto D = People();
        QCOMPARE(D->RecordCount(), 4);
        QVERIFY(D->Bof());
        QCOMPARE(D->RecNo(), 1);
        D->Next();
        D->Next();
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 3);
        D->Last();
        // Last sets Eof at once, without a further Next, just as First sets Bof at once.
        QVERIFY(D->Eof());
        QCOMPARE(D->RecNo(), 4);
        D->Next(); // past the end stays on the last record
        QVERIFY(D->Eof());
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 4);
        D->Prior();
        QVERIFY(!D->Eof());
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 3);
        D->SetRecNo(2);
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("ali"));
        // MoveBy returns the distance really moved. From record 2 a request for -5 can go back one
        // row only, so the result is -1 and Bof is set.
        QCOMPARE(D->MoveBy(-5), -1);
        QVERIFY(D->Bof());
        QCOMPARE(Names(D.get()), QStringList({"Sami", "ali", "Basma", "Zaid"}));
    }

    void typedAccessAndConversion_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("asString");
        // The blanks around the number are dropped when the text is parsed, so the field gives
        // back 42 without them.
        QTest::newRow("int from text") << "ID" << " 42 " << "42";
        QTest::newRow("bool prefix") << "Active" << "t" << "True";
        QTest::newRow("bool false") << "Active" << "FALSE" << "False";
        // Read day first, this is 5 March, the same day as the ISO text in the next row. Both come
        // back in the short format, which shows that the input format is not kept.
        QTest::newRow("date short format") << "Born" << "05/03/2024" << "05/03/2024";
        QTest::newRow("date iso") << "Born" << "2024-03-05" << "05/03/2024";
        QTest::newRow("float") << "Salary" << "12.5" << "12.5";
        QTest::newRow("empty is null") << "Name" << "" << "";
        // Name holds 20 characters, so of the 26 letters those up to t are kept. Text that is too
        // long is cut without an error.
        QTest::newRow("string truncated to size") << "Name" << "abcdefghijklmnopqrstuvwxyz" << "abcdefghijklmnopqrst";
    }
    void typedAccessAndConversion()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, asString);
        auto D = People();
        // Setting a field outside edit or insert mode throws, so the record is opened for editing
        // first.
        D->Edit();
        D->FieldByName(field)->SetAsString(text);
        QCOMPARE(D->FieldByName(field)->AsString(), asString);
        // The one row that expects empty text also expects null: setting the empty text through
        // SetAsString clears the field.
        QCOMPARE(D->FieldByName(field)->IsNull(), asString.isEmpty());
        D->Post();
        // The same check after Post shows that the stored record holds what the edit buffer
        // showed.
        QCOMPARE(D->FieldByName(field)->AsString(), asString);
    }

    // A big-number field keeps a whole number's 18 digits and a fraction as
    // given, from text (Arabic-keyboard digits too) and from numbers, and its
    // unique index tells apart numbers a double would take as one.
    void exactNumbersKeepEveryDigit_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("asString");
        // Numbers this large are past 2^53, where doubles are 2 apart. As a double,
        // 12345678901234567 becomes 12345678901234568, so its last digit survives only if the
        // value never passes through one.
        QTest::newRow("17 digits") << QVariant(QStringLiteral("12345678901234567")) << "12345678901234567";
        QTest::newRow("18 digits") << QVariant(QStringLiteral("-123456789012345678")) << "-123456789012345678";
        // The last digit comes from the extended Arabic-Indic set and the others from the plain
        // Arabic-Indic one, so both sets have to be understood, even mixed in one number.
        QTest::newRow("arabic digits") << QVariant(QStringLiteral("١٢٣٤٥۶")) << "123456";
        QTest::newRow("fraction") << QVariant(QStringLiteral("5894.03")) << "5894.03";
        QTest::newRow("qlonglong") << QVariant(qlonglong(1234567890123456)) << "1234567890123456";
        QTest::newRow("whole double") << QVariant(3000.0) << "3000";
        QTest::newRow("double fraction") << QVariant(11407.5) << "11407.5";
    }
    // Stores the value, reads it back, then posts a close neighbour under a unique index. If keys
    // were compared as doubles, 12345678901234567 and 12345678901234568 would be equal and the
    // second Post would throw a key violation.
    void exactNumbersKeepEveryDigit()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, asString);
        TDataSet D;
        D.FieldDefs().Add("Big", ftBCD);
        D.CreateDataSet();
        D.AddIndex("Big__IdxUnique", "Big", ixUnique);
        // Makes the unique index the current order, so the First call near the end of the test
        // lands on the smaller key, whichever record was posted first.
        D.SetIndexName("Big__IdxUnique");
        D.Append();
        D.FieldByName("Big")->SetValue(value);
        D.Post();
        QCOMPARE(D.FieldByName("Big")->AsString(), asString);
        // AsLargeInt is checked for whole numbers only, since toLongLong cannot read a text with a
        // decimal point.
        if (!asString.contains(u'.'))
            QCOMPARE(D.FieldByName("Big")->AsLargeInt(), asString.toLongLong());
        // The neighbour a double cannot tell apart is another key.
        D.Append();
        // Both branches make a slightly larger number in size order, such as 5894.030000000001
        // after 5894.03, or -123456789012345677 after -123456789012345678. The original value
        // therefore stays first in the index.
        if (asString.contains(u'.'))
            D.FieldByName("Big")->SetAsString(asString + QStringLiteral("0000000001"));
        else
            D.FieldByName("Big")->SetAsLargeInt(asString.toLongLong() + 1);
        D.Post();
        QCOMPARE(D.RecordCount(), 2);
        D.First();
        QCOMPARE(D.FieldByName("Big")->AsString(), asString);
    }
    void exactNumbersRefuseMoreThan18Digits()
    {
        TDataSet D;
        D.FieldDefs().Add("Big", ftBCD);
        D.CreateDataSet();
        D.Append();
        // Nineteen digits are refused outright instead of being rounded. The error comes while the
        // value is being set, so the field stays null and nothing wrong is left to post.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.FieldByName("Big")->SetAsString(QStringLiteral("1234567890123456789")));
        QVERIFY(D.FieldByName("Big")->IsNull());
    }

    void badValuesNameTheFieldAndKeepTheRecord_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("int") << "ID" << QVariant("12x") << "'12x' is not a valid integer value for field 'ID'";
        // Age is a 16-bit field. 70000 is a proper integer but does not fit, so the message names
        // the range instead of calling the value no integer.
        QTest::newRow("smallint range") << "Age" << QVariant(70000)
                                        << "70000 is not a valid value for field 'Age'. The allowed range is -32768 to 32767";
        // The text has the right shape, but February has no 31st day. It must be refused, not
        // rolled over into March.
        QTest::newRow("date") << "Born" << QVariant("31/02/2024") << "'31/02/2024' is not a valid date value for field 'Born'";
        QTest::newRow("bool") << "Active" << QVariant("maybe") << "'maybe' is not a valid boolean value for field 'Active'";
        QTest::newRow("float") << "Salary" << QVariant("1,5x") << "'1,5x' is not a valid floating point value for field 'Salary'";
    }
    void badValuesNameTheFieldAndKeepTheRecord()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        auto D = People();
        // Taken before the edit, so that the test can show the refused value changed neither the
        // edit buffer nor, after Post, the stored record.
        const QVariant Before = D->FieldByName(field)->Value();
        D->Edit();
        try {
            // The conversion is checked here and not at Post. The error therefore reaches the
            // caller while the field at fault is known, and the data set stays in edit mode for
            // another try.
            D->FieldByName(field)->SetValue(value);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), message);
        }
        QCOMPARE(D->FieldByName(field)->Value(), Before);
        QCOMPARE(D->State(), dsEdit);
        D->Post();
        QCOMPARE(D->FieldByName(field)->Value(), Before);
    }

    void readingAsAnotherTypeFailsClearly()
    {
        auto D = People();
        D->Edit();
        // Text may be stored in a text field whatever it says. The failure comes only when it is
        // read as a number, and the message has to name the field.
        D->FieldByName("Name")->SetAsString("abc");
        try {
            D->FieldByName("Name")->AsInteger();
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("'Name'"));
        }
        // A number field can be read as another number type: the small integer 30 comes back as
        // the double 30.0.
        QCOMPARE(D->FieldByName("Age")->AsFloat(), 30.0);
        QCOMPARE(D->FieldByName("Salary")->AsInteger(), 1500); // 1500.5 rounds half to even
        D->Cancel();
    }

    void statesAndEditing()
    {
        auto D = People();
        QCOMPARE(D->State(), dsBrowse);
        try {
            D->FieldByName("Name")->SetAsString("x");
            QFAIL("edit without Edit()");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Dataset not in edit or insert mode"));
        }
        D->SetRecNo(2);
        D->Edit();
        QCOMPARE(D->State(), dsEdit);
        D->FieldByName("Name")->SetAsString("Ali");
        QVERIFY(D->Modified());
        D->Cancel();
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("ali"));

        D->Insert(); // before the current (second) record
        QCOMPARE(D->State(), dsInsert);
        // A record that is being inserted has no position yet, so RecNo is -1 until Post puts it
        // among the others. The new row then takes number 2 and pushes ali to 3.
        QCOMPARE(D->RecNo(), -1);
        D->FieldByName("ID")->SetAsInteger(9);
        D->FieldByName("Name")->SetAsString("Nour");
        D->Post();
        QCOMPARE(D->RecNo(), 2);
        QCOMPARE(D->RecordCount(), 5);
        QCOMPARE(Names(D.get()), QStringList({"Sami", "Nour", "ali", "Basma", "Zaid"}));

        // Names() has left the cursor at the end, but the position is set outright, so the delete
        // does not depend on that.
        D->SetRecNo(5);
        D->Delete();
        QCOMPARE(D->RecordCount(), 4);
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Basma")); // the new last record

        // Moving away posts a modified record.
        D->First();
        D->Edit();
        D->FieldByName("Age")->SetAsInteger(31);
        D->Next();
        QCOMPARE(D->State(), dsBrowse);
        D->First();
        QCOMPARE(D->FieldByName("Age")->AsInteger(), 31);

        // Insert that is left unchanged is dropped.
        D->Append();
        // Moving away from an untouched insert cancels it instead of posting it. A post would
        // throw here, because ID is required and still empty.
        D->First();
        QCOMPARE(D->RecordCount(), 4);
    }

    void emptyDataSetRules()
    {
        TDataSet D;
        D.FieldDefs().Add("A", ftInteger);
        D.CreateDataSet();
        QVERIFY(D.IsEmpty());
        // With no records both ends are true at once, so a loop that tests Eof before its first
        // step, as Names() does, runs no times.
        QVERIFY(D.Bof() && D.Eof());
        QCOMPARE(D.RecNo(), -1);
        try {
            D.Delete();
            QFAIL("delete on empty");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Cannot perform this operation on an empty dataset"));
        }
        D.Edit(); // on an empty data set this inserts
        QCOMPARE(D.State(), dsInsert);
        D.FieldByName("A")->SetAsInteger(1);
        D.Post();
        QCOMPARE(D.RecordCount(), 1);
        D.Close();
        // Asking whether the set is active is allowed while it is closed, but moving in it throws.
        // The closed and the empty set have different messages.
        QVERIFY(!D.Active());
        try {
            D.First();
            QFAIL("closed");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Cannot perform this operation on a closed dataset"));
        }
    }

    // A Before handler stops an operation by throwing. The exception goes on to the caller, the
    // matching After handler does not run, and the data set keeps the state and the records it
    // had.
    void beforeHandlersVetoByThrowing()
    {
        auto D = People();
        int AfterPost = 0, AfterDelete = 0;
        // Refuses one certain name only, so the same edit can first fail and then be corrected and
        // posted without calling Edit again.
        D->BeforePost = [](TDataSet *DS) {
            if (DS->FieldByName("Name")->AsString() == "bad")
                throw EDatabaseError("refused");
        };
        D->AfterPost = [&](TDataSet *) { ++AfterPost; };
        // EAbort passes through Delete like any other exception. The data set does not swallow it,
        // so the caller has to catch it.
        D->BeforeDelete = [](TDataSet *) { throw EAbort(); };
        D->AfterDelete = [&](TDataSet *) { ++AfterDelete; };
        D->Edit();
        D->FieldByName("Name")->SetAsString("bad");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Post());
        QCOMPARE(D->State(), dsEdit); // still editing, nothing written
        QCOMPARE(AfterPost, 0);
        D->FieldByName("Name")->SetAsString("good");
        D->Post();
        QCOMPARE(AfterPost, 1);
        QVERIFY_THROWS_EXCEPTION(EAbort, D->Delete());
        QCOMPARE(D->RecordCount(), 4);
        QCOMPARE(AfterDelete, 0);

        D->BeforeInsert = [](TDataSet *) { throw EAbort(); };
        QVERIFY_THROWS_EXCEPTION(EAbort, D->Append());
        // The veto comes before the state changes, so a refused Append leaves the set browsing,
        // with no half-made record to cancel. The same holds for Edit below.
        QCOMPARE(D->State(), dsBrowse);
        D->BeforeEdit = [](TDataSet *) { throw EAbort(); };
        QVERIFY_THROWS_EXCEPTION(EAbort, D->Edit());
        QCOMPARE(D->State(), dsBrowse);
    }

    void eventOrder()
    {
        // The handlers are set after the fixture is built, so the log holds only the events of the
        // one Append and Post below.
        auto D = People();
        QStringList Log;
        D->BeforeInsert = [&](TDataSet *) { Log << "BeforeInsert"; };
        D->OnNewRecord = [&](TDataSet *DS) {
            Log << "OnNewRecord";
            // The record is already open for input when OnNewRecord runs, so defaults can be set
            // there without calling Edit. AfterInsert comes later and sees them.
            DS->FieldByName("ID")->SetAsInteger(77);
        };
        D->AfterInsert = [&](TDataSet *) { Log << "AfterInsert"; };
        D->BeforeScroll = [&](TDataSet *) { Log << "BeforeScroll"; };
        D->AfterScroll = [&](TDataSet *) { Log << "AfterScroll"; };
        D->BeforePost = [&](TDataSet *) { Log << "BeforePost"; };
        D->AfterPost = [&](TDataSet *) { Log << "AfterPost"; };
        D->Append();
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 77);
        QVERIFY(D->Modified()); // OnNewRecord set a value
        D->Post();
        // The scroll pair belongs to the Append, because the cursor leaves the old record for the
        // new one. BeforeScroll comes before OnNewRecord and AfterScroll after AfterInsert. The
        // Post itself does not scroll.
        QCOMPARE(Log, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforePost", "AfterPost"}));
    }

    // The required rule is checked at Post, so fields may be filled in any order. After the
    // refusal the new record is still open with its name kept, and filling in the ID is enough to
    // post it.
    void requiredFieldsRefusePost()
    {
        auto D = People();
        D->Append();
        D->FieldByName("Name")->SetAsString("No id");
        try {
            D->Post();
            QFAIL("required");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Field 'ID' must have a value"));
        }
        QCOMPARE(D->State(), dsInsert);
        QCOMPARE(D->RecordCount(), 4);
        D->FieldByName("ID")->SetAsInteger(5);
        D->Post();
        QCOMPARE(D->RecordCount(), 5);
    }

    void indexesAscendingDescendingUnique()
    {
        auto D = People();
        D->AddIndex("ByName", "Name", ixCaseInsensitive);
        D->AddIndex("ByAgeDesc", "Age", ixDescending);
        D->SetIndexName("ByName");
        // Ignoring case puts ali before Basma. By plain character codes the capitals come first
        // and ali would be last.
        QCOMPARE(Names(D.get()), QStringList({"ali", "Basma", "Sami", "Zaid"}));
        D->SetIndexName("ByAgeDesc");
        QCOMPARE(Names(D.get()), QStringList({"Basma", "Sami", "ali", "Zaid"})); // null last when descending
        D->SetIndexFieldNames("Salary");
        // Null sorts as the smallest value, so Basma without a salary leads, followed by 100.25,
        // 900 and 1500.5. The descending age index above puts Zaid's null last by the same rule.
        QCOMPARE(Names(D.get()), QStringList({"Basma", "Zaid", "ali", "Sami"}));

        // A posted record takes its place in the order.
        D->SetIndexName("ByName");
        D->Append();
        D->FieldByName("ID")->SetAsInteger(5);
        D->FieldByName("Name")->SetAsString("Carim");
        D->Post();
        QCOMPARE(D->RecNo(), 3);
        QCOMPARE(Names(D.get()), QStringList({"ali", "Basma", "Carim", "Sami", "Zaid"}));

        // Unique index: a duplicate post is refused; the record stays in edit.
        D->AddIndex("IDUnique", "ID", ixUnique);
        D->SetIndexName("IDUnique");
        // Names() left the cursor on another record and the order has changed since, so Carim is
        // looked up by his ID. Changing that ID to 1 then clashes with Sami.
        D->Locate("ID", 5);
        D->Edit();
        D->FieldByName("ID")->SetAsInteger(1);
        try {
            D->Post();
            QFAIL("key violation");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Key violation."));
        }
        QCOMPARE(D->State(), dsEdit);
        D->Cancel();
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 5);
        QCOMPARE(D->RecordCount(), 5);

        // A unique index over data that repeats cannot be made.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->AddIndex("ActiveUnique", "Active", ixUnique));
        // Sami and Basma are both active, so the index cannot be built. The failed AddIndex must
        // also leave no definition behind.
        QVERIFY(D->IndexDefs().IndexOf("ActiveUnique") < 0);
    }

    void uniqueIndexIsKeptWhenNotCurrent()
    {
        auto D = People();
        D->AddIndex("IDUnique", "ID", ixUnique);
        // Clears the current index. The unique one still exists and still guards each Post, so a
        // second record with ID 2 is refused although the rows are no longer ordered by ID.
        D->SetIndexName(QString());
        D->Append();
        D->FieldByName("ID")->SetAsInteger(2);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Post());
        D->Cancel();
        QCOMPARE(D->RecordCount(), 4);
    }

    void emptyValuesAreNoDuplicates()
    {
        // A field that must be unique may be empty in many records, as in
        // the server's tables: null and the empty text clash with nothing.
        auto D = People();
        // Short rows leave the remaining fields null. Together with Zaid that gives four records
        // without an age, and names that are null once and empty twice, before the unique indexes
        // are built over them.
        for (const QVariantList &R : {QVariantList{5, QVariant()}, QVariantList{6, QString("")}, QVariantList{7, QString("")}})
            D->AppendRecord(R);
        D->AddIndex("NameUnique", "Name", ixUnique);
        D->AddIndex("AgeUnique", "Age", ixUnique); // Age is null in four records
        D->Append();
        D->FieldByName("ID")->SetAsInteger(8);
        D->FieldByName("Name")->SetAsString("");
        D->Post();
        // Four rows from the fixture, three short ones and the one just posted, whose empty name
        // clashed with none of the others.
        QCOMPARE(D->RecordCount(), 8);
        // A value that is there is still refused.
        D->Append();
        D->FieldByName("ID")->SetAsInteger(9);
        D->FieldByName("Name")->SetAsString("Sami");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Post());
        D->Cancel();
        D->Append();
        D->FieldByName("ID")->SetAsInteger(9);
        // Name is left null here, so the refusal can come only from the age index, where Sami
        // already has 30. The case before it tested the name index in the same way.
        D->FieldByName("Age")->SetAsInteger(30);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Post());
        D->Cancel();
        QCOMPARE(D->RecordCount(), 8);
    }

    void postKeepsItsPlaceAmongEqualKeys()
    {
        // Rows with equal keys stay in the order a rebuild of the index
        // gives them, so a plain edit does not move the record.
        auto D = People();
        D->SetIndexFieldNames("Active");
        const QStringList Before = Names(D.get());
        // Null comes first, then false, then true. Sami and Basma share the key true and stand in
        // their natural order, Sami first.
        QCOMPARE(Before, QStringList({"Zaid", "ali", "Sami", "Basma"}));
        QVERIFY(D->Locate("Name", "Sami"));
        D->Edit();
        // Salary is not part of the sort key, so posting it must leave the record where it was and
        // the cursor on it.
        D->FieldByName("Salary")->SetAsFloat(1);
        D->Post();
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Sami"));
        QCOMPARE(Names(D.get()), Before);
        QVERIFY(D->Locate("Name", "ali"));
        D->Insert(); // before "ali" in the natural order too
        D->FieldByName("ID")->SetAsInteger(5);
        D->FieldByName("Name")->SetAsString("Huda");
        D->FieldByName("Active")->SetAsBoolean(true);
        D->Post();
        // The order as Post placed the new row, to be compared with the order after the sort is
        // dropped and asked for again. In natural order Huda stands between Sami and ali, so among
        // the active rows she belongs between Sami and Basma.
        const QStringList Posted = Names(D.get());
        D->SetIndexFieldNames(QString());
        D->SetIndexFieldNames("Active");
        QCOMPARE(Names(D.get()), Posted);
    }

    // The unique index has to follow posts, edits, deletes and CancelUpdates. A key left behind
    // would refuse a free name, and a key that got lost would let a duplicate in, so each step
    // here is followed by a post that would show either.
    void uniqueIndexFollowsEveryChange()
    {
        auto D = People();
        D->AddIndex("U", "Name", TIndexOptions(ixUnique | ixCaseInsensitive));
        int Id = 10;
        // Tries to add a record with this name and tells whether the index let it in. A key
        // violation is cancelled, so the set is browsing again for the next step. Any other error
        // is thrown on, since it would not be an answer about uniqueness.
        auto Posts = [&](const QString &Name) {
            D->Append();
            D->FieldByName("ID")->SetAsInteger(Id++);
            D->FieldByName("Name")->SetAsString(Name);
            try {
                D->Post();
                return true;
            } catch (const EDatabaseError &E) {
                if (E.Message() != QLatin1String("Key violation."))
                    throw;
                D->Cancel();
                return false;
            }
        };
        QVERIFY(!Posts("SAMI"));
        QVERIFY(Posts("Nour"));
        QVERIFY(!Posts("nour"));
        QVERIFY(D->Locate("Name", "Nour"));
        D->Edit();
        D->FieldByName("Name")->SetAsString("NOUR"); // its own key
        D->Post();
        QVERIFY(D->Locate("Name", "Zaid"));
        D->Delete();
        QVERIFY(Posts("zaid")); // a deleted row frees its key
        D->CancelUpdates();     // Zaid is back, zaid and Nour are gone
        // Zaid, restored by CancelUpdates, holds his key again, so ZAID is refused. Nour was only
        // an insert and went away with her key, so nour is accepted next.
        QVERIFY(!Posts("ZAID"));
        QVERIFY(Posts("nour"));
        QVERIFY(D->Locate("Name", "ali"));
        D->Edit();
        D->FieldByName("Name")->SetAsString("basma");
        // The check covers edits as well as inserts: ali cannot be renamed to basma while Basma
        // exists.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Post());
        D->Cancel();
        D->DeleteIndex("U");
        D->AddIndex("U", "Name", ixUnique); // made again, now minding case
        // SAMI was refused at the start of this test. The new index tells it apart from Sami,
        // which shows that the options of the deleted index are gone too.
        QVERIFY(Posts("SAMI"));
    }

    void largeSetsPostAndSortBookmarksQuickly()
    {
        // Each post with a unique index and each bookmark comparison used to
        // look at every row: 20,000 of each took minutes.
        TDataSet D;
        D.FieldDefs().Add("ID", ftInteger);
        D.CreateDataSet();
        D.AddIndex("U", "ID", ixUnique);
        QElapsedTimer T;
        T.start();
        // 7919 and 20000 have no common factor, so the products modulo 20000 give each number from
        // 0 to 19999 once, in mixed order: 0, 7919, 15838, 3757 and so on. No post clashes, and
        // the rows do not arrive already sorted.
        for (int I = 0; I < 20000; ++I)
            D.AppendRecord({(I * 7919) % 20000});
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.AppendRecord({5}));
        // The refused AppendRecord leaves its record open. Without the cancel, the Last call below
        // would try to post it again and throw.
        D.Cancel();
        QList<TBookmark> Marks;
        // Reaching the first row with Prior does not yet set Bof; only the next Prior does. The
        // first row is therefore bookmarked too, and the count comes to 20000.
        for (D.Last(); !D.Bof(); D.Prior())
            Marks << D.GetBookmark();
        D.SetIndexName("U");
        const TBookmarkList List(&D, Marks);
        // The limit covers the posts, the bookmark walk and the sort together. It is wide enough
        // for a slow machine, yet out of reach if each step looked at every row.
        QVERIFY2(T.elapsed() < 5000, qPrintable(QString::number(T.elapsed())));
        QCOMPARE(List.Count(), 20000);
        // Checks 21 spread positions, from 0 to 19940, instead of all 20000. Find must give back
        // the position that Item was asked for.
        for (int I = 0; I < List.Count(); I += 997) {
            D.GotoBookmark(List.Item(I));
            QCOMPARE(D.FieldByName("ID")->AsInteger(), I);
            QCOMPARE(List.Find(List.Item(I)), I);
        }
    }

    void locateAndLookup()
    {
        auto D = People();
        QVERIFY(D->Locate("name", "ALI", loCaseInsensitive));
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 2);
        QVERIFY(D->Locate("Name", "Bas", loPartialKey));
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 3);
        QVERIFY(!D->Locate("Name", "ALI")); // case matters without the option
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 3); // not moved
        // Several fields are parted by semicolons, and the values are matched to them in the same
        // order. Basma is active too, but she is 41, so the pair finds Sami.
        QVERIFY(D->Locate("Active;Age", QVariantList{true, 30}));
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Sami"));
        QVERIFY(D->Locate("ID", "4")); // text key converted to the field's type
        QVERIFY(D->Locate("Age", QVariant())); // null matches null
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 4);
        // A key that cannot be turned into the field's type is an error, not a search that finds
        // nothing. The caller gets an exception here instead of false.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->Locate("ID", "four"));
        QCOMPARE(D->Lookup("ID", 3, "Name").toString(), QString("Basma"));
        // An invalid QVariant means that no record matched.
        QVERIFY(!D->Lookup("ID", 99, "Name").isValid());
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 4); // Lookup does not move
    }

    void bookmarks()
    {
        auto D = People();
        D->SetRecNo(3);
        const TBookmark B = D->GetBookmark();
        // The bookmark was taken in natural order, where Basma is third. By name she is second, so
        // finding her again shows that a bookmark stands for a record and not for a position.
        D->AddIndex("ByName", "Name", ixCaseInsensitive);
        D->SetIndexName("ByName");
        D->First();
        D->GotoBookmark(B);
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Basma"));
        QVERIFY(D->BookmarkValid(B));
        D->Delete();
        // Deleting the record ends its bookmark. BookmarkValid is the way to ask without an
        // exception, as GotoBookmark throws.
        QVERIFY(!D->BookmarkValid(B));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->GotoBookmark(B));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("equal") << "Name = 'Sami'" << QStringList{"Sami"};
        // Sami and Basma pass on age and on the active flag. Zaid has no age, and a comparison
        // with null does not hold, so he is left out.
        QTest::newRow("and/or") << "Age >= 30 and (Active = True or Salary > 1000)" << QStringList{"Sami", "Basma"};
        QTest::newRow("is null") << "Age is null" << QStringList{"Zaid"};
        QTest::newRow("is not null") << "not (Salary is null)" << QStringList{"Sami", "ali", "Zaid"};
        // A star at the end of the text in an equality matches any name that begins with B.
        QTest::newRow("partial") << "Name = 'B*'" << QStringList{"Basma"};
        QTest::newRow("like") << "Name like '%a%'" << QStringList{"Sami", "ali", "Basma", "Zaid"};
        QTest::newRow("in") << "ID in (1, 4)" << QStringList{"Sami", "Zaid"};
        // A date is written as quoted ISO text and compared as a date. Zaid has no birth date and
        // so does not pass.
        QTest::newRow("date") << "Born < '1995-01-01'" << QStringList{"Sami", "Basma"};
        // Two quotes in a row stand for one quote inside the text, so the value compared is
        // O'Neil.
        QTest::newRow("quote in text") << "Name <> 'O''Neil'" << QStringList{"Sami", "ali", "Basma", "Zaid"};
        QTest::newRow("bracketed name") << "[Age] < 30" << QStringList{"ali"};
    }
    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        auto D = People();
        D->SetFilter(filter);
        D->SetFiltered(true);
        QCOMPARE(Names(D.get()), names);
        // RecordCount counts only the rows that pass the filter. Switching the filter off brings
        // the full count back, so filtering hides rows without removing them.
        QCOMPARE(D->RecordCount(), names.size());
        D->SetFiltered(false);
        QCOMPARE(D->RecordCount(), 4);
    }

    void filterRecordEventAndPostedRowsLeaveTheFilter()
    {
        auto D = People();
        // The handler reads the row under test through the data set's own fields. Zaid's flag is
        // null, which reads as false, so he is hidden along with ali.
        D->OnFilterRecord = [](TDataSet *DS, bool &Accept) { Accept = DS->FieldByName("Active")->AsBoolean(); };
        D->SetFiltered(true);
        QCOMPARE(Names(D.get()), QStringList({"Sami", "Basma"}));
        D->First();
        D->Edit();
        D->FieldByName("Active")->SetAsBoolean(false);
        D->Post();
        QCOMPARE(D->RecordCount(), 1);
        // Sami no longer passes once his flag is posted as false. He drops out of view, and the
        // cursor goes to the next visible row.
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Basma"));
    }

    void malformedFilterIsRefused()
    {
        auto D = People();
        // The filter text is parsed and its field names are looked up as soon as it is set, so
        // mistakes show here and not when filtering is switched on.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D->SetFilter("Name = "));
        try {
            D->SetFilter("Nmae = 'x'");
            QFAIL("unknown field");
        } catch (const EDatabaseError &E) {
            QVERIFY(E.Message().contains("Field 'Nmae' not found"));
        }
        // A refused text is not kept, so the filter is still empty, as it was before both tries.
        QCOMPARE(D->Filter(), QString());
    }

    void calculatedAndLookupFields()
    {
        // Declared before the set that looks things up in it, so it is destroyed after it. The
        // lookup field keeps a pointer to this set.
        TDataSet Types;
        Types.FieldDefs().Add("Code", ftInteger);
        Types.FieldDefs().Add("Caption", ftWideString, 30);
        Types.CreateDataSet();
        Types.AppendRecord({0, "Text"});
        Types.AppendRecord({1, "Number"});

        TDataSet D;
        D.AddField("Name", ftWideString, 20);
        D.AddField("Data_type", ftWord);
        TField *Calc = D.AddField("Upper", ftWideString, 20, fkCalculated);
        TField *Look = D.AddField("DataType", ftWideString, 30, fkLookup);
        // The lookup field stores nothing itself. It takes Data_type from the current row, finds
        // the row here whose Code is equal, and shows its Caption: 1 gives Number and 0 gives
        // Text.
        Look->SetLookupDataSet(&Types);
        Look->SetKeyFields("Data_type");
        Look->SetLookupKeyFields("Code");
        Look->SetLookupResultField("Caption");
        D.OnCalcFields = [](TDataSet *DS) {
            DS->FieldByName("Upper")->SetAsString(DS->FieldByName("Name")->AsString().toUpper());
        };
        D.CreateDataSet();
        // Values are given for the two stored fields only; the calculated and the lookup field
        // work out their own.
        D.AppendRecord({"id", 1});
        D.AppendRecord({"title", 0});
        D.First();
        QCOMPARE(Calc->AsString(), QString("ID"));
        QCOMPARE(Look->AsString(), QString("Number"));
        D.Next();
        QCOMPARE(Look->AsString(), QString("Text"));
        // Calculated values follow edits at once; calculated fields refuse input.
        D.Edit();
        D.FieldByName("Name")->SetAsString("caption");
        QCOMPARE(Calc->AsString(), QString("CAPTION"));
        // Choosing a lookup caption sets the key field.
        Look->SetAsString("Number");
        // The lookup also works backwards: the caption Number is found in the type table and its
        // code 1 is written to Data_type, which held 0.
        QCOMPARE(D.FieldByName("Data_type")->AsInteger(), 1);
        D.Post();
        QCOMPARE(Calc->AsString(), QString("CAPTION"));
        QCOMPARE(Look->AsString(), QString("Number"));
        // Sorting on a calculated field.
        D.SetIndexFieldNames("Upper");
        D.First();
        // The edited row is second in natural order, but CAPTION sorts before ID, so it comes
        // first. The sort therefore uses the calculated value as it stands after the edit.
        QCOMPARE(Calc->AsString(), QString("CAPTION"));
    }

    void failingCalculationLeavesTheSetClosed()
    {
        TDataSet D;
        D.AddField("A", ftInteger);
        D.AddField("C", ftInteger, 0, fkCalculated);
        D.OnCalcFields = [](TDataSet *DS) {
            // Fails on the second row only, so the first has already been worked out when the load
            // breaks off. The set must not stay open with half of its rows.
            if (DS->FieldByName("A")->AsInteger() == 2)
                throw EDatabaseError("bad row");
        };
        TDataPacket P;
        // The packet carries A alone. The calculated field C need not be in it, while a missing
        // data field is an error, as the next test shows.
        P.Fields.append({"A", ftInteger});
        P.Rows = {{1}, {2}};
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.LoadFromPacket(P));
        QVERIFY(!D.Active());
        QCOMPARE(D.RecordCount(), 0);
    }

    void persistentFieldsMustExistInTheData()
    {
        TDataSet D;
        D.AddField("A", ftInteger);
        D.AddField("Missing", ftWideString, 10);
        TDataPacket P;
        P.Fields.append({"A", ftInteger});
        P.Rows.push_back({1});
        try {
            D.LoadFromPacket(P);
            QFAIL("missing field");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Field 'Missing' not found"));
        }
        QVERIFY(!D.Active());
        // Narrow and wide text (and the integer kinds) bind to each other.
        TDataSet W;
        // The packet calls this field NAME and has it as wide text. The binding ignores case and
        // accepts the other text kind.
        W.AddField("Name", ftString, 50);
        TDataPacket Q;
        Q.Fields.append({"NAME", ftWideString, 50});
        Q.Rows.push_back({QString("x")});
        W.LoadFromPacket(Q);
        QCOMPARE(W.FieldByName("name")->AsString(), QString("x"));
    }

    void autoIncrementFieldsNumberNewRecords()
    {
        TDataSet D;
        D.FieldDefs().Add("No", ftAutoInc);
        D.FieldDefs().Add("Name", ftWideString, 10);
        D.CreateDataSet();
        D.AppendRecord({QVariant(), "a"});
        D.AppendRecord({10, "b"}); // a given value is kept
        D.AppendRecord({QVariant(), "c"});
        // The given 10 moves the counter on, so the next free number is 11 and not 2.
        QCOMPARE(D.FieldByName("No")->AsInteger(), 11);
        D.First();
        QCOMPARE(D.FieldByName("No")->AsInteger(), 1);
    }

    void addFieldOfClass()
    {
        TDataSet D;
        // The class name is matched without regard to case. The last argument is the name of the
        // field object, apart from the field name used to find its data.
        QVERIFY(D.AddFieldOfClass("twidestringfield", "User_name", 50, "secUsersUser_name"));
        QCOMPARE(D.FieldByName("User_name")->DataType(), ftWideString);
        QCOMPARE(D.FieldByName("User_name")->Size(), 50);
        QCOMPARE(D.FieldByName("User_name")->Name(), QString("secUsersUser_name"));
        // An unsupported class gives a null result the caller can test, while an object name
        // already in use, as below, throws.
        QVERIFY(!D.AddFieldOfClass("TVariantField", "X", 0));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.AddFieldOfClass("TIntegerField", "Y", 0, "secUsersUser_name"));
        D.CreateDataSet();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.AddField("Z", ftInteger)); // open
    }

    void displayTextFormatsAndMasks()
    {
        TDataSet D;
        TField *Date = D.AddField("Contarct_Date", ftWideString, 10);
        TField *Born = D.AddField("Born", ftDate);
        TField *Pay = D.AddField("Pay", ftFloat);
        TField *Flag = D.AddField("Flag", ftBoolean);
        // The mask puts its dashes in for display only. The stored text and the text for editing
        // remain the bare digits, 20240305.
        Date->SetEditMask("####-##-##");
        Born->SetDisplayFormat("yyyy/mm/dd");
        Pay->SetDisplayFormat("#,##0.00");
        Flag->SetDisplayValues("Yes;No");
        D.CreateDataSet();
        D.AppendRecord({"20240305", QDate(2024, 3, 5), 1234567.891, true});
        QCOMPARE(Date->DisplayText(), QString("2024-03-05"));
        QCOMPARE(Date->Text(), QString("20240305"));
        QCOMPARE(Born->DisplayText(), QString("2024/03/05"));
        // The display format affects DisplayText alone. AsString keeps to the general short date
        // format, so code that reads it does not depend on how a field is shown.
        QCOMPARE(Born->AsString(), QString("05/03/2024"));
        QCOMPARE(Pay->DisplayText(), QString("1,234,567.89"));
        QCOMPARE(Pay->AsString(), QString("1234567.891"));
        QCOMPARE(Flag->DisplayText(), QString("Yes"));
        D.Edit();
        // Input is matched against the field's own words, and a beginning is enough: n stands for
        // No, the second word, which means false.
        Flag->SetAsString("n");
        QVERIFY(!Flag->AsBoolean());
        Date->SetAsString("2024-03-06"); // already with its literals
        QCOMPARE(Date->DisplayText(), QString("2024-03-06"));
        // The handler takes over both texts, and its flag tells which one is wanted: true for
        // DisplayText, false for Text. The mask has no say any more.
        Date->OnGetText = [](TField *, QString &T, bool Display) { T = Display ? "shown" : "edited"; };
        QCOMPARE(Date->DisplayText(), QString("shown"));
        QCOMPARE(Date->Text(), QString("edited"));
    }

    void oldValuesAndUpdateStatus()
    {
        auto D = People();
        QCOMPARE(D->UpdateStatus(), usUnmodified);
        D->Edit();
        D->FieldByName("Name")->SetAsString("Samir");
        QCOMPARE(D->FieldByName("Name")->OldValue().toString(), QString("Sami"));
        D->Post();
        QCOMPARE(D->UpdateStatus(), usModified);
        // Post does not make the new name the old value. The original stays until the changes are
        // merged or cancelled, because the change log has to tell what to go back to.
        QCOMPARE(D->FieldByName("Name")->OldValue().toString(), QString("Sami"));
        D->Edit();
        D->FieldByName("Name")->SetAsString("Samira");
        D->Post();
        QCOMPARE(D->FieldByName("Name")->OldValue().toString(), QString("Sami")); // the first original stays
        D->Append();
        D->FieldByName("ID")->SetAsInteger(10);
        D->Post();
        QCOMPARE(D->UpdateStatus(), usInserted);
        // A new record has no earlier state, so its old value is invalid.
        QVERIFY(!D->FieldByName("ID")->OldValue().isValid());
        // Two posts on the same row count as one change, and the appended record is the second.
        QCOMPARE(D->ChangeCount(), 2);
        D->CancelUpdates();
        QCOMPARE(D->ChangeCount(), 0);
        QCOMPARE(D->RecordCount(), 4);
        D->First();
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Sami"));
    }

    void changeLogAndCancelUpdatesRestoreDeletedRows()
    {
        auto D = People();
        D->SetRecNo(2);
        D->Delete(); // ali
        // With ali gone the rows have moved up, so record 2 is now Basma.
        D->SetRecNo(2);
        D->Edit();
        D->FieldByName("Age")->SetAsInteger(42);
        D->Post(); // Basma modified
        D->Append();
        D->FieldByName("ID")->SetAsInteger(5);
        D->Post();
        D->Append();
        D->FieldByName("ID")->SetAsInteger(6);
        D->Post();
        D->Delete(); // an inserted row deleted leaves no trace
        QCOMPARE(D->ChangeCount(), 3);
        const QList<TDeltaItem> Delta = D->Delta();
        QCOMPARE(Delta.size(), 3);
        QCOMPARE(Delta[0].Kind, ukDelete);
        QCOMPARE(Delta[0].OldValues.value("Name").toString(), QString("ali"));
        QCOMPARE(Delta[1].Kind, ukModify);
        QCOMPARE(Delta[1].OldValues.value("Age").toInt(), 41);
        // A modified row lists only the fields whose value really changed, here Age from 41 to 42.
        QCOMPARE(Delta[1].NewValues.keys(), QStringList({"Age"}));
        QCOMPARE(Delta[2].Kind, ukInsert);
        QCOMPARE(Delta[2].NewValues.value("ID").toInt(), 5);
        D->CancelUpdates();
        QCOMPARE(Names(D.get()), QStringList({"Sami", "ali", "Basma", "Zaid"}));
        // Names() has moved the cursor, so Basma is found again by ID to check that her age is
        // back to 41.
        D->Locate("ID", 3);
        QCOMPARE(D->FieldByName("Age")->AsInteger(), 41);
    }

    void mergeChangeLogKeepsData()
    {
        auto D = People();
        D->Delete();
        // After Sami is deleted the cursor stands on ali, the row that took his place, so this
        // edit renames ali.
        D->Edit();
        D->FieldByName("Name")->SetAsString("Ali");
        D->Post();
        D->MergeChangeLog();
        QCOMPARE(D->ChangeCount(), 0);
        QCOMPARE(D->UpdateStatus(), usUnmodified);
        // The merge made the present rows the baseline, so there is nothing left to cancel: Sami
        // stays deleted and the new spelling stays.
        D->CancelUpdates();
        QCOMPARE(Names(D.get()), QStringList({"Ali", "Basma", "Zaid"}));
    }

    void disableControlsAndRowScopes()
    {
        auto D = People();
        {
            // Rows count from 0 here, so 2 is the third record. While the scope lives, fields read
            // from that row; when it ends they read from the current one again, which is why each
            // scope has its own braces.
            TDataSet::TRowScope S(D.get(), 2);
            QCOMPARE(D->FieldByName("Name")->AsString(), QString("Basma"));
        }
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("Sami"));
        D->Append();
        D->FieldByName("Name")->SetAsString("New");
        // The record being inserted is counted among the rows to show: four stored ones and the
        // new one, at index 4.
        QCOMPARE(D->DisplayRowCount(), 5);
        QCOMPARE(D->DisplayCurrentRow(), 4);
        {
            TDataSet::TRowScope S(D.get(), 4);
            // Row 4 is not posted yet, so its values come from the edit buffer. Row 3 below still
            // reads the stored Zaid while the insert is open.
            QCOMPARE(D->FieldByName("Name")->AsString(), QString("New"));
        }
        {
            TDataSet::TRowScope S(D.get(), 3);
            QCOMPARE(D->FieldByName("Name")->AsString(), QString("Zaid"));
        }
        D->Cancel();
    }
};

// Makes a main function with an event loop but no GUI, so the tests run without a display. The
// generated file below has to be included because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_DataSet.moc"
