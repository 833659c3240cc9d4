// Client data sets against a provider: fetch, apply the change log (all or
// nothing beyond MaxErrors), refresh, and keep the user's changes when the
// provider refuses them.
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/LocalProvider.h"

#include <QtTest>

// Drives a TClientDataSet against a TLocalProvider and checks both ends after each step: what is
// left in the data set's change log and what the provider's table now holds. Each test builds its
// own provider and data set, so no state passes from one to the next. The usual path is OpenUsers,
// edits closed by Post, then ApplyUpdates, whose result is the number of refused changes. Some
// tests alter the provider's table behind the open data set to stage a conflict or a refresh.
class TstClientDataSet : public QObject {
    Q_OBJECT

    static TDataPacket Users()
    {
        TDataPacket P;
        TFieldDef Id{"User_ID", ftInteger};
        Id.InKey = true;
        P.Fields << Id << TFieldDef{"User_name", ftWideString, 50} << TFieldDef{"Expires", ftSmallint};
        P.Rows = {{1, "admin", 0}, {2, "ali", 1}, {3, "sara", 0}};
        return P;
    }

    // D opened on Prov's "secUsers" table (filled with Users() unless the
    // test filled it first).
    static void OpenUsers(TLocalProvider &Prov, TClientDataSet &D)
    {
        if (!Prov.HasTable("secUsers"))
            Prov.SetTable("secUsers", Users());
        D.SetRemoteServer(&Prov);
        D.SetProviderName("secUsers");
        D.Open();
    }

    // Reads column 1 by position, so User_name must stay the second field of any table passed
    // here.
    static QStringList NamesOf(const TDataPacket &P)
    {
        QStringList L;
        for (const auto &R : P.Rows)
            L << R.value(1).toString();
        return L;
    }

private slots:
    void opensFromTheProvider()
    {
        TLocalProvider Prov;
        Prov.SetTable("secUsers", Users());
        TClientDataSet D;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.Open()); // no provider, no data
        D.SetRemoteServer(&Prov);
        // Differs from "secUsers" in case only, so the provider's table lookup has to ignore case.
        D.SetProviderName("SECUSERS");
        D.Open();
        QCOMPARE(D.RecordCount(), 3);
        QVERIFY(D.FieldByName("user_id")->InKey());
        QCOMPARE(D.FieldByName("User_name")->AsString(), QString("admin"));
        // The new name is not looked up until the next Open. An error raised here would fall
        // outside the try block and fail the test.
        D.SetProviderName("Nothing");
        D.Close();
        try {
            D.Open();
            QFAIL("unknown provider");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("Provider 'Nothing' not found"));
        }
        QVERIFY(!D.Active());
    }

    void applyUpdatesSendsTheLogAndMergesIt()
    {
        // Declared before D, which is given a pointer to it: locals are destroyed in reverse
        // order, so the provider outlives the data set.
        TLocalProvider Prov;
        TClientDataSet D;
        OpenUsers(Prov, D);
        D.Locate("User_ID", 2);
        D.Edit();
        D.FieldByName("User_name")->SetAsString("Ali");
        D.Post();
        D.Locate("User_ID", 3);
        D.Delete();
        D.Append();
        D.FieldByName("User_ID")->SetAsInteger(4);
        D.FieldByName("User_name")->SetAsString("nour");
        D.Post();
        QCOMPARE(D.ApplyUpdates(0), 0);
        QCOMPARE(D.ChangeCount(), 0);
        // The modified row keeps its place, the deleted one is gone and the inserted one comes
        // last.
        QCOMPARE(NamesOf(Prov.Table("secUsers")), QStringList({"admin", "Ali", "nour"}));
        QCOMPARE(D.ApplyUpdates(0), 0); // nothing left to send
        // The second ApplyUpdates had an empty log, so it must return without calling the
        // provider.
        QCOMPARE(Prov.ApplyCalls, 1);
    }

    void pendingEditIsPostedBeforeApplying()
    {
        TLocalProvider Prov;
        TClientDataSet D;
        OpenUsers(Prov, D);
        // Left without a Post on purpose: ApplyUpdates has to close the edit itself, or the change
        // would not be in the log it sends.
        D.Edit();
        D.FieldByName("User_name")->SetAsString("root");
        D.ApplyUpdates(0);
        QCOMPARE(D.State(), dsBrowse);
        QCOMPARE(NamesOf(Prov.Table("secUsers")).first(), QString("root"));
    }

    void refusedUpdatesKeepTheLog()
    {
        TLocalProvider Prov;
        Prov.SetTable("secUsers", Users());
        // A non-empty result refuses the row and becomes the error text; an empty one lets it
        // through.
        Prov.RowCheck = [](const QString &, const TDeltaItem &I) {
            return I.NewValues.value("User_name").toString() == "bad" ? QString("User name refused") : QString();
        };
        TClientDataSet D;
        OpenUsers(Prov, D);
        D.Edit();
        D.FieldByName("User_name")->SetAsString("good");
        D.Post();
        // Puts the refused edit on row 2 and leaves the cursor there, which the later reads of
        // User_name rely on.
        D.Next();
        D.Edit();
        D.FieldByName("User_name")->SetAsString("bad");
        D.Post();
        // MaxErrors 0: nothing is applied, the whole log stays.
        try {
            D.ApplyUpdates(0);
            QFAIL("no error");
        } catch (const EDatabaseError &E) {
            QCOMPARE(E.Message(), QString("User name refused"));
        }
        QCOMPARE(D.ChangeCount(), 2);
        QCOMPARE(NamesOf(Prov.Table("secUsers")), QStringList({"admin", "ali", "sara"}));
        QCOMPARE(D.FieldByName("User_name")->AsString(), QString("bad"));
        // Refreshing with pending changes is refused rather than losing them.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, D.Refresh());
        // MaxErrors -1: the good row goes through, the bad one stays pending.
        QCOMPARE(D.ApplyUpdates(-1), 1);
        QCOMPARE(D.LastApplyErrors().size(), 1);
        QCOMPARE(D.ChangeCount(), 1);
        QCOMPARE(NamesOf(Prov.Table("secUsers")), QStringList({"good", "ali", "sara"}));
        D.CancelUpdates();
        QCOMPARE(D.FieldByName("User_name")->AsString(), QString("ali"));
    }

    void conflictsAreReported()
    {
        TLocalProvider Prov;
        TClientDataSet D;
        OpenUsers(Prov, D);
        // Someone else deletes the row we edit.
        TDataPacket T = Prov.Table("secUsers");
        // T is a copy, so the erase reaches the provider only through SetTable. D still holds the
        // row it fetched earlier.
        T.Rows.erase(T.Rows.begin());
        Prov.SetTable("secUsers", T);
        D.Edit();
        D.FieldByName("User_name")->SetAsString("x");
        D.Post();
        D.Append();
        // D itself already holds a row with key 2, and Post still accepts this one; the duplicate
        // is reported when the provider applies it.
        D.FieldByName("User_ID")->SetAsInteger(2); // key taken on the server
        D.Post();
        // With -1 there is no error limit, so both changes are tried and the errors come back in
        // log order: the edit, then the insertion.
        QCOMPARE(D.ApplyUpdates(-1), 2);
        QCOMPARE(D.LastApplyErrors()[0].Message, QString("Record not found or changed by another user"));
        QCOMPARE(D.LastApplyErrors()[1].Message, QString("Key violation."));
        QCOMPARE(D.ChangeCount(), 2);
    }

    void refreshRefetchesAndKeepsThePosition()
    {
        TLocalProvider Prov;
        TClientDataSet D;
        OpenUsers(Prov, D);
        // Record numbers start at 1, so this is "ali", the same row as Rows[1] below.
        D.SetRecNo(2);
        TDataPacket T = Prov.Table("secUsers");
        T.Rows[1][1] = "ALI";
        T.Rows.push_back({5, "new", 0});
        Prov.SetTable("secUsers", T);
        D.Refresh();
        QCOMPARE(D.RecordCount(), 4);
        QCOMPARE(D.RecNo(), 2);
        QCOMPARE(D.FieldByName("User_name")->AsString(), QString("ALI"));
    }
};

// Generates a main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_ClientDataSet.moc"
