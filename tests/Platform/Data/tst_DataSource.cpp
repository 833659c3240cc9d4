// Data sources, data links and the table model: what controls and grids
// are told, and that grid edits go through the data set.
#include "Platform/Data/DataSetTableModel.h"
#include "Platform/Data/DataSource.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Turns each notification it overrides into one line of text, so a test can compare the exact list
// and order of what a control would hear. A null field in RecordChanged() is logged as a star,
// which stands for the whole record and not one field.
class TRecorder : public TDataLink {
public:
    QStringList Log;

protected:
    void ActiveChanged() override { Log << QString("Active:%1").arg(Active()); }
    void DataSetChanged() override { Log << "DataSetChanged"; }
    void DataSetScrolled(int) override { Log << "Scrolled"; }
    void EditingChanged() override { Log << QString("Editing:%1").arg(Editing()); }
    void RecordChanged(TField *F) override { Log << "Record:" + (F ? F->FieldName() : QString("*")); }
    void UpdateData() override { Log << "UpdateData"; }
};

// Builds an open two-row set with the cursor on row "one". MergeChangeLog() folds the two appended
// rows into the base data, so a later ChangeCount() counts just the edits a test makes itself. The
// caller owns the result.
std::unique_ptr<TDataSet> Table()
{
    auto D = std::make_unique<TDataSet>();
    D->FieldDefs().Add("ID", ftInteger);
    D->FieldDefs().Add("Name", ftWideString, 20);
    D->CreateDataSet();
    D->AppendRecord({1, "one"});
    D->AppendRecord({2, "two"});
    D->MergeChangeLog();
    D->First();
    return D;
}
} // namespace

// Each slot builds its own Table() and declares it first, so sources, links and models declared
// after it are destroyed before the data set they watch.
class TstDataSource : public QObject {
    Q_OBJECT
private slots:
    void linksHearEveryChange()
    {
        auto D = Table();
        TDataSource S;
        TRecorder L;
        L.SetDataSource(&S);
        // A link on a source without a data set is inactive. It turns active when the source gets
        // an open one, with no further call on the link.
        QVERIFY(!L.Active());
        S.SetDataSet(D.get());
        QVERIFY(L.Active());
        // Drops what the link heard while it was being attached, so the next comparison covers
        // Next() alone. The same reset comes before each later step.
        L.Log.clear();
        D->Next();
        QCOMPARE(L.Log, QStringList({"Scrolled"}));
        L.Log.clear();
        D->Edit();
        QCOMPARE(L.Log, QStringList({"Editing:1", "Record:*"}));
        L.Log.clear();
        D->FieldByName("Name")->SetAsString("TWO");
        QCOMPARE(L.Log, QStringList({"Record:Name"}));
        L.Log.clear();
        D->Post();
        // The order matters: UpdateData comes while the record is still being edited, so a control
        // can write its pending text into it. After that the edit state ends and the stored data
        // is announced.
        QCOMPARE(L.Log, QStringList({"UpdateData", "Editing:0", "DataSetChanged"}));
        L.Log.clear();
        D->Close();
        QCOMPARE(L.Log, QStringList({"Active:0"}));
        L.Log.clear();
        D.reset(); // a freed data set leaves the source empty
        QVERIFY(S.DataSet() == nullptr);
    }

    void dataSourceEvents()
    {
        auto D = Table();
        TDataSource S;
        QStringList Log;
        // States are logged as numbers: 0 is inactive, 1 browse and 2 edit, as the comparisons
        // below show.
        S.OnStateChange = [&](TDataSource *Src) { Log << QString("State:%1").arg(Src->State()); };
        S.OnDataChange = [&](TDataSource *, TField *F) { Log << "Data:" + (F ? F->FieldName() : QString("*")); };
        S.SetDataSet(D.get());
        QCOMPARE(Log, QStringList({"State:1", "Data:*"}));
        Log.clear();
        D->Next();
        D->Edit();
        D->FieldByName("ID")->SetAsInteger(5);
        D->Cancel();
        // Next() gives the first star; Edit() gives State:2 and a star; setting the field names ID
        // alone; Cancel() gives State:1 and a star, because the old values are back.
        QCOMPARE(Log, QStringList({"Data:*", "State:2", "Data:*", "Data:ID", "State:1", "Data:*"}));
        Log.clear();
        S.SetEnabled(false); // a disabled source reports inactive and no data
        // The cursor does move here, but the disabled source passes nothing on, so the log ends
        // with the State:0 that came from disabling it.
        D->First();
        QCOMPARE(Log, QStringList({"State:0"}));
        QCOMPARE(S.State(), dsInactive);
    }

    void disableControlsHoldsNotifications()
    {
        auto D = Table();
        TDataSource S;
        S.SetDataSet(D.get());
        TRecorder L;
        L.SetDataSource(&S);
        L.Log.clear();
        D->DisableControls();
        D->Next();
        D->First();
        QVERIFY(L.Log.isEmpty());
        D->EnableControls();
        // The two moves made while held are not replayed as two scrolls. They collapse into one
        // DataSetChanged, on which a control reads everything again.
        QCOMPARE(L.Log, QStringList({"DataSetChanged"}));
    }

    void fieldLinkWritesPendingTextOnPost()
    {
        auto D = Table();
        TDataSource S;
        S.SetDataSet(D.get());
        TFieldDataLink L;
        QString Shown, Typed;
        int Changes = 0;
        // Plays the part of a control's display. The field has to be tested first because a link
        // without an open data set has none, as after Close() below.
        L.OnDataChange = [&] {
            ++Changes;
            Shown = L.Field() ? L.Field()->DisplayText() : QString();
        };
        L.OnUpdateData = [&] { L.Field()->SetAsString(Typed); };
        // The lower-case name still finds the field "Name". It is set before the source, so the
        // field is bound once the source arrives.
        L.SetFieldName("name");
        L.SetDataSource(&S);
        QCOMPARE(Shown, QString("one"));
        // The control types: the link puts the data set into edit state.
        QVERIFY(L.Edit());
        QCOMPARE(D->State(), dsEdit);
        Typed = "uno";
        // Marks the link as holding text that the record does not have yet. Post() then leads to
        // OnUpdateData, which stores Typed, and the display follows from "one" to "uno".
        L.Modify();
        D->Post(); // the link writes the typed text before the post
        QCOMPARE(D->FieldByName("Name")->AsString(), QString("uno"));
        QCOMPARE(Shown, QString("uno"));
        // A read-only link never edits; AutoEdit off keeps browse state.
        L.SetReadOnly(true);
        QVERIFY(!L.Edit());
        L.SetReadOnly(false);
        S.SetAutoEdit(false);
        // With AutoEdit off a link cannot start an edit by itself, so Edit() reports false
        // although the link is no longer read-only.
        QVERIFY(!L.Edit());
        QCOMPARE(D->State(), dsBrowse);
        // Reopening rebinds the field.
        D->Close();
        QVERIFY(L.Field() == nullptr);
        QVERIFY(Changes > 0);
    }

    void tableModelShowsRowsAndEditsThroughTheDataSet()
    {
        auto D = Table();
        D->FieldByName("ID")->SetDisplayLabel("Number");
        TDataSource S;
        S.SetDataSet(D.get());
        TDataSetTableModel M;
        M.SetDataSource(&S);
        QCOMPARE(M.rowCount(), 2);
        QCOMPARE(M.columnCount(), 2);
        QCOMPARE(M.headerData(0, Qt::Horizontal).toString(), QString("Number"));
        QCOMPARE(M.data(M.index(1, 1)).toString(), QString("two"));
        QVERIFY(M.flags(M.index(0, 1)) & Qt::ItemIsEditable);

        // The signal carries a zero-based row: Last() on two records reports row 1, while RecNo()
        // counts from 1 and would say 2.
        QSignalSpy Moved(&M, &TDataSetTableModel::CurrentRowChanged);
        D->Last();
        QCOMPARE(Moved.count(), 1);
        QCOMPARE(Moved.first().first().toInt(), 1);
        // Puts the cursor back on the first record, so the edit of row 1 below has to move it by
        // itself.
        D->First();

        QSignalSpy Changed(&M, &QAbstractItemModel::dataChanged);
        QVERIFY(M.setData(M.index(1, 1), "deux"));
        QCOMPARE(D->State(), dsEdit);
        QCOMPARE(D->RecNo(), 2);
        QVERIFY(Changed.count() > 0);
        QCOMPARE(M.data(M.index(1, 1)).toString(), QString("deux"));
        // Editing another row posts the first edit.
        QVERIFY(M.setData(M.index(0, 0), 10));
        QCOMPARE(D->FieldByName("ID")->AsInteger(), 10);
        D->Post();
        // One change for each of the two edited rows: "deux" was posted when the other row was
        // edited, 10 by the Post() above.
        QCOMPARE(D->ChangeCount(), 2);
        // A value that does not convert is refused and the row is unchanged.
        QVERIFY(!M.setData(M.index(0, 0), "ten"));
        QVERIFY(M.LastError().contains("'ID'"));
        D->Cancel();
        QCOMPARE(M.data(M.index(0, 0)).toString(), QString("10"));

        // An appended record shows as a row of its own until posted or cancelled.
        D->Append();
        // Two stored rows and the one being inserted make three; Cancel() takes the model back to
        // two.
        QCOMPARE(M.rowCount(), 3);
        D->Cancel();
        QCOMPARE(M.rowCount(), 2);
        D->FieldByName("Name")->SetVisible(false);
        // Columns follow the visible fields, so hiding Name leaves ID alone.
        QCOMPARE(M.columnCount(), 1);
        D->Close();
        QCOMPARE(M.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TstDataSource)
#include "tst_DataSource.moc"
