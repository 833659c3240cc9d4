// The data-set, text and keyboard routines of the client core.
#include "Client/Source/Core/DataSetRoutines.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>

// Most tests build their own in-memory data set, so they share no rows and can run in any order.
// IsAccess lies outside the class and keeps its value after a test, so a test whose result depends
// on it must set it first. The keyboard tests also change process-wide state, the environment and
// the layout hook, and put it back before they end.
class TstDataSetRoutines : public QObject {
    Q_OBJECT

    static std::unique_ptr<TDataSet> Log()
    {
        // The rows go in as 2, 3, 1 on purpose: a sorted result can then come from an index and
        // not from the order of appending.
        auto D = std::make_unique<TDataSet>();
        D->AddField("Op_Table", ftInteger);
        D->AddField("User_name", ftWideString, 50);
        D->AddField("Pic", ftBlob);
        TField *L = D->AddField("Same", ftWideString, 50, fkLookup);
        // The set looks values up in itself: for the row with Op_Table 2, Same finds that same row
        // and shows its User_name, "b". Ownership stays with the unique_ptr, so the set must live
        // as long as the field.
        L->SetLookupDataSet(D.get());
        L->SetKeyFields("Op_Table");
        L->SetLookupKeyFields("Op_Table");
        L->SetLookupResultField("User_name");
        D->CreateDataSet();
        D->AppendRecord({2, "b"});
        D->AppendRecord({3, "c"});
        D->AppendRecord({1, "a"});
        D->First();
        return D;
    }

    // Puts the named variables back as they were, however the test ends: an
    // unset XDG_CONFIG_HOME sends Qt's own settings to the user's ~/.config.
    struct TEnvKeep {
        // The optional keeps an unset variable apart from one set to an empty text, which qgetenv
        // alone would both return as an empty array.
        QList<QPair<QByteArray, std::optional<QByteArray>>> Saved;
        explicit TEnvKeep(std::initializer_list<const char *> Names)
        {
            for (const char *N : Names)
                Saved.append({N, qEnvironmentVariableIsSet(N) ? std::optional(qgetenv(N)) : std::nullopt});
        }
        ~TEnvKeep()
        {
            // Used as a statement, the conditional works because qputenv and qunsetenv both return
            // bool.
            for (const auto &[Name, Value] : Saved)
                Value ? qputenv(Name.constData(), *Value) : qunsetenv(Name.constData());
        }
    };

    // Reads the names in the order of the active index. It moves the cursor and leaves the set at
    // its end, so a caller that needs a current row must position it again.
    static QStringList Order(TDataSet *D)
    {
        QStringList L;
        for (D->First(); !D->Eof(); D->Next())
            L << D->FieldByName("User_name")->AsString();
        return L;
    }

private slots:
    void addDataSetFieldFollowsTheDatabase_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<QString>("accessClass");
        QTest::addColumn<QString>("otherClass");
        QTest::addColumn<int>("type"); // -1: no field
        QTest::newRow("wide on Access") << true << "TWideStringField" << "" << int(ftWideString);
        // With no class given for other databases, a wide string falls back to a narrow one. The
        // integer row below has no such fallback and gets no field.
        QTest::newRow("narrow elsewhere") << false << "TWideStringField" << "" << int(ftString);
        QTest::newRow("explicit narrow") << false << "TWideStringField" << "TStringField" << int(ftString);
        QTest::newRow("integer on Access") << true << "TIntegerField" << "" << int(ftInteger);
        QTest::newRow("integer elsewhere: nothing") << false << "TIntegerField" << "" << -1;
        // The class is not one the routine creates, so even on Access the call adds nothing.
        QTest::newRow("unknown class") << true << "TDateField" << "" << -1;
        QTest::newRow("class name case") << true << "tbooleanfield" << "" << int(ftBoolean);
    }
    void addDataSetFieldFollowsTheDatabase()
    {
        QFETCH(bool, access);
        QFETCH(QString, accessClass);
        QFETCH(QString, otherClass);
        QFETCH(int, type);
        IsAccess = access;
        TDataSet D;
        // The result is true in the rows without a field too, so it does not tell whether a field
        // was added; the FindField below does.
        QVERIFY(AddDataSetField(&D, "secUsers", "User_name", accessClass, otherClass, 50));
        TField *F = D.FindField("User_name");
        if (type < 0) {
            QVERIFY(F == nullptr);
            return;
        }
        QVERIFY(F);
        QCOMPARE(int(F->DataType()), type);
        // The component name is the prefix joined to the field name without a separator, while the
        // field is still found as "User_name".
        QCOMPARE(F->Name(), QString("secUsersUser_name"));
        // The size 50 is passed for integers and booleans as well, but it is checked just for text
        // fields.
        if (IsStringType(F->DataType()))
            QCOMPARE(F->Size(), 50);
    }

    void addDataSetFieldRefusesOpenSetsAndTakenNames()
    {
        IsAccess = true;
        TDataSet D;
        // This first call must succeed: it takes the name "A" that the next call collides with.
        AddDataSetField(&D, "x", "A", "TIntegerField", "", 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, AddDataSetField(&D, "x", "A", "TIntegerField", "", 0));
        // Opening the set is what makes the next call fail, since "B" itself is still a free name.
        D.CreateDataSet();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, AddDataSetField(&D, "x", "B", "TIntegerField", "", 0));
    }

    void titleClicksToggleTheOrder()
    {
        auto D = Log();
        QVERIFY(ToggleSortIndex(D.get(), "User_name"));
        // The index name carries the state: the suffix tells the next click on the same column
        // which direction to take.
        QCOMPARE(D->IndexName(), QString("User_name__IdxA"));
        QCOMPARE(Order(D.get()), QStringList({"a", "b", "c"}));
        QVERIFY(ToggleSortIndex(D.get(), "User_name"));
        QCOMPARE(D->IndexName(), QString("User_name__IdxD"));
        QCOMPARE(Order(D.get()), QStringList({"c", "b", "a"}));
        QVERIFY(ToggleSortIndex(D.get(), "User_name"));
        QCOMPARE(Order(D.get()), QStringList({"a", "b", "c"}));
        QCOMPARE(D->IndexDefs().Count(), 2); // reused, not added again
        // Another column starts ascending.
        QVERIFY(ToggleSortIndex(D.get(), "Op_Table"));
        QCOMPARE(D->IndexName(), QString("Op_Table__IdxA"));
        // A BLOB column or a missing field changes nothing.
        QVERIFY(!ToggleSortIndex(D.get(), "Pic"));
        // Same is a lookup field, whose values are worked out from another field, so it is refused
        // like the BLOB.
        QVERIFY(!ToggleSortIndex(D.get(), "Same"));
        QVERIFY(!ToggleSortIndex(D.get(), "Nothing"));
        QCOMPARE(D->IndexName(), QString("Op_Table__IdxA"));
    }

    void uniqueIndexRefusesDuplicates()
    {
        auto D = Log();
        QVERIFY(!SetUniqueIndex(D.get(), "Nothing"));
        // The index can be built because the present keys 2, 3 and 1 differ.
        QVERIFY(SetUniqueIndex(D.get(), "Op_Table"));
        QCOMPARE(D->IndexName(), QString("Op_Table__IdxUnique"));
        QVERIFY(SetUniqueIndex(D.get(), "Op_Table")); // again: reused
        D->Append();
        // Row "c" already holds 3, so the Post below breaks the unique index.
        D->FieldByName("Op_Table")->SetAsInteger(3);
        try {
            D->Post();
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Key violation."));
        }
        // A failed Post keeps the new row pending in insert state, where it could be corrected and
        // posted again; Cancel drops it.
        QCOMPARE(D->State(), dsInsert);
        D->Cancel();
    }

    void readersNeverRaise()
    {
        TDataSet D;
        D.FieldDefs().Add("N", ftInteger);
        D.FieldDefs().Add("S", ftWideString, 10);
        D.FieldDefs().Add("B", ftBoolean);
        D.CreateDataSet();
        // An invalid QVariant stores a null, so N and B start out null while S holds text that is
        // no number.
        D.AppendRecord({QVariant(), "abc", QVariant()});
        TField *N = D.FieldByName("N"), *S = D.FieldByName("S"), *B = D.FieldByName("B");
        QCOMPARE(GetFieldInteger(N, false), 0);
        QCOMPARE(GetFieldInteger(S, false), 0); // "abc" does not convert
        // The second argument makes no difference for text that does not convert: both calls fall
        // back to 0.
        QCOMPARE(GetFieldInteger(S, true), 0);
        QCOMPARE(GetFieldInteger(nullptr, false), 0);
        QVERIFY(!GetFieldBoolean(S));
        QVERIFY(!GetFieldBoolean(B));
        QCOMPARE(GetFieldText(N), QString());
        QCOMPARE(GetFieldString(S), QString("abc"));
        D.Edit();
        S->SetAsString(" 12");
        N->SetAsInteger(7);
        B->SetAsBoolean(true);
        D.Post();
        QCOMPARE(GetFieldInteger(S, true), 12);
        QCOMPARE(GetFieldInteger(N, false), 7);
        QVERIFY(GetFieldBoolean(B));
        QCOMPARE(GetFieldText(N), QString("7"));
        D.Close();
        QCOMPARE(GetFieldString(S), QString()); // stale field of a closed set
    }

    void variantsAndIntegers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12" << true << 12;
        QTest::newRow("leading blanks") << "  12" << true << 12;
        QTest::newRow("negative") << "-12" << true << -12;
        // Both hex forms give 1 x 16 + 15 = 31, and the digits may be in either case.
        QTest::newRow("hex $") << "$1F" << true << 31;
        QTest::newRow("hex 0x") << "0x1f" << true << 31;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // The LL suffix is there because 2147483648 does not fit an int before the minus is
        // applied. This is the lowest 32-bit value; the next row is one past the highest and
        // counts as no integer.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("too big") << "2147483648" << false << 0;
        // Blanks are accepted in front but not behind, so trimming the text first would change the
        // result.
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("text") << "abc" << false << 0;
    }
    void variantsAndIntegers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isInteger);
        QFETCH(int, value);
        QCOMPARE(IsInteger(text), isInteger);
        QCOMPARE(VariantToInt(text), value);
        // The text is made from the converted number and not copied from the input: "$1F" gives
        // "31" and "abc" gives "0".
        QCOMPARE(VariantToIntText(text), QString::number(value));
    }

    void otherVariants()
    {
        QCOMPARE(VariantToInt(QVariant()), 0);
        QCOMPARE(VariantToInt(QVariant(42)), 42);
        QCOMPARE(VariantToInt(QVariant(3.0)), 3);
        // A fraction gives 0 and is not rounded or cut to 3; the whole double above does convert.
        QCOMPARE(VariantToInt(QVariant(3.5)), 0);
        // A boolean does not count as a number here, so true gives 0 and not 1.
        QCOMPARE(VariantToInt(QVariant(true)), 0);
        QCOMPARE(VariantToIntText(QVariant()), QString("0"));
    }

    void textRoutines()
    {
        // The digits are read as year, month and day: 2024, 03, 05 come out as 05/03/2024.
        QCOMPARE(FormatIntDate(20240305), QString("05/03/2024"));
        // Zero is padded with zeros like any other number and not turned into an empty text.
        QCOMPARE(FormatIntDate(0), QString("00/00/0000"));
        // Case is ignored and the first match wins: "ABC" at 1 comes before the exact "abc" at 2.
        QCOMPARE(IndexOfText({"x", "ABC", "abc"}, "abc"), 1);
        QCOMPARE(IndexOfText({}, "abc"), -1);
        DoNothing();
    }

    // Offscreen and not on GNOME: the layout is only remembered. The Arabic
    // layout counts as Arabic, which the table designer's name filter needs.
    void keyboardLayoutsRemembered()
    {
        const TEnvKeep Keep{"XDG_CURRENT_DESKTOP"};
        qunsetenv("XDG_CURRENT_DESKTOP");
        QStringList Applied;
        SetKeyboardLayoutHook([&](const QString &L) { Applied << L; });
        SetInstalledKeyboardLayouts({"00000409", "00000401"});
        QCOMPARE(KeyboardService(), TKeyboardService::Remembered);
        QVERIFY(SetActiveKeyboardLayout("00000401"));
        QVERIFY(IsArabicKeyboard());
        // The active layout is the last of the two installed ones, so switching wraps round to the
        // first.
        SwitchKeyboardLayout();
        QCOMPARE(ActiveKeyboardLayout(), QString("00000409"));
        QVERIFY(!IsArabicKeyboard());
        QVERIFY(!SetActiveKeyboardLayout("xkb:fr"));
        SwitchKeyboardLayout();
        QCOMPARE(ActiveKeyboardLayout(), QString("00000401"));
        // Two switches and one accepted setting reach the hook; the refused "xkb:fr" leaves no
        // entry.
        QCOMPARE(Applied, QStringList({"00000401", "00000409", "00000401"}));
        // The hook refers to the local Applied, so it has to be removed before that list goes
        // away.
        SetKeyboardLayoutHook(nullptr);
    }

    // On GNOME without X11 the input-sources setting is read and written on
    // every call; gsettings keeps it in a key file of the test's own.
    void keyboardLayoutsOfGnome()
    {
        // Declared before Conf, so the variables are restored after the temporary folder has been
        // removed.
        const TEnvKeep Keep{"XDG_CONFIG_HOME", "GSETTINGS_BACKEND", "XDG_CURRENT_DESKTOP"};
        QTemporaryDir Conf;
        qputenv("XDG_CONFIG_HOME", Conf.path().toLocal8Bit());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        // A child process inherits the environment set above, so gsettings writes to the temporary
        // key file. The exit status and code mean something just after the process has finished,
        // hence the order of the checks.
        const auto Gsettings = [](const QString &Key, const QString &Value) {
            QProcess P;
            P.start("gsettings", {"set", "org.gnome.desktop.input-sources", Key, Value});
            return P.waitForFinished(10000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
        };
        // The source 'us' maps to 00000409 and 'ara' to 00000401, in the order of the list.
        QVERIFY2(Gsettings("sources", "[('xkb', 'us'), ('xkb', 'ara')]"), "gsettings with the GNOME schemas is needed");
        QCOMPARE(KeyboardService(), TKeyboardService::Gnome);
        QCOMPARE(InstalledKeyboardLayouts(), QStringList({"00000409", "00000401"}));
        QVERIFY(!IsArabicKeyboard());
        SwitchKeyboardLayout();
        QVERIFY(IsArabicKeyboard());
        // The user picks English from the desktop's menu.
        QVERIFY(Gsettings("mru-sources", "[('xkb', 'us'), ('xkb', 'ara')]"));
        QCOMPARE(ActiveKeyboardLayout(), QString("00000409"));
        QVERIFY(SetActiveKeyboardLayout("00000401"));
        QVERIFY(IsArabicKeyboard());
    }

    void openFileDialog()
    {
        QString Name = "before";
        // Answers the dialog once it shows.
        const auto WhenShown = [](std::function<void(QFileDialog *)> Answer) {
            auto *Poll = new QTimer;
            QObject::connect(Poll, &QTimer::timeout, [Poll, Answer] {
                if (auto *D = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                    Poll->stop();
                    // The timer is freed with deleteLater because this code runs from its own
                    // timeout signal.
                    Poll->deleteLater();
                    Answer(D);
                }
            });
            Poll->start(20);
        };
        QStringList Filters;
        WhenShown([&](QFileDialog *D) {
            Filters = D->nameFilters();
            D->reject();
        });
        QVERIFY(!PromptOpenFile(Name, ".jpg", "Pictures|*.jpg;*.png|All|*.*"));
        QVERIFY(Name.isEmpty()); // emptied even though the user chose nothing
        // The filter text is pairs of caption and patterns split by "|"; the semicolons between
        // patterns become blanks in Qt's form.
        QCOMPARE(Filters, QStringList({"Pictures (*.jpg *.png)", "All (*.*)"}));
    }
};

// The file dialog needs a QApplication, which QTEST_MAIN creates when the widgets module is in
// use.
QTEST_MAIN(TstDataSetRoutines)
#include "tst_DataSetRoutines.moc"
