// The table designer's grid as a screen reader reads it: every cell, the
// field's type among them, is in the accessibility tree with its value, and
// a ticked option says so.
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Remote/WireEncoding.h"
#include "Support/ServerFixture.h"

#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// Drives the migration form's field grid against a server started for the whole run, then reads
// the grid back through Qt's accessibility interface. Two fields are added and the second is given
// another type, so the names read from the type column can be compared with the combo boxes in it.
// A check item is then ticked and unticked to see that the reported state follows.
class tst_DesignerAccessibility : public QObject {
    Q_OBJECT
    TSecurityServer FS;

private slots:
    void initTestCase()
    {
        K11Initialize();
        // FS.Server may still be null when the start fails, so the message falls back to an empty
        // string.
        QVERIFY2(FS.Start(), qPrintable(FS.Server ? FS.Server->Error() : QString()));
    }
    void cleanupTestCase() { FS.Stop(); }

    void typeCellsAreRead()
    {
        TMsgRecorder Rec;
        TMigrateDb F;
        F.show();
        F.rbNewTable->click();
        F.btnAddField->click();
        F.btnAddField->click();
        auto *Box = qobject_cast<QComboBox *>(F.Grid->cellWidget(1, 1));
        QVERIFY(Box);
        Box->setCurrentIndex(Box->findData(4));
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand for whatever listens to it.
        emit Box->activated(Box->currentIndex());

        QAccessibleInterface *Grid = QAccessible::queryAccessibleInterface(F.Grid);
        QVERIFY(Grid && Grid->tableInterface());
        QAccessibleTableInterface *T = Grid->tableInterface();
        QCOMPARE(T->rowCount(), 2);
        QCOMPARE(T->columnCount(), F.Grid->columnCount());
        const auto Cell = [T](int Row, int Column) { return T->cellAt(Row, Column); };
        // The type column: its title, and what each row holds.
        QCOMPARE(T->columnDescription(1), F.Grid->horizontalHeaderItem(1)->text());
        for (int Row = 0; Row < 2; ++Row) {
            auto *Type = qobject_cast<QComboBox *>(F.Grid->cellWidget(Row, 1));
            QAccessibleInterface *C = Cell(Row, 1);
            QVERIFY2(C, qPrintable(QString::number(Row)));
            // A cell widget puts no text of its own into the table's model, so the cell's name has
            // to match the combo box itself.
            QCOMPARE(C->text(QAccessible::Name), Type->currentText());
            // Without this, two empty strings would pass the comparison above.
            QVERIFY(!Type->currentText().isEmpty());
        }
        QCOMPARE(Cell(1, 1)->text(QAccessible::Name), Box->itemText(Box->findData(4)));
        // A check cell: checkable, and its state as ticked.
        QTableWidgetItem *Null = F.Grid->item(0, 6);
        QVERIFY(Null && (Null->flags() & Qt::ItemIsUserCheckable));
        Null->setCheckState(Qt::Checked);
        QVERIFY(Cell(0, 6)->state().checkable);
        QVERIFY(Cell(0, 6)->state().checked);
        Null->setCheckState(Qt::Unchecked);
        QVERIFY(!Cell(0, 6)->state().checked);
    }
};

QTEST_MAIN(tst_DesignerAccessibility)
#include "tst_DesignerAccessibility.moc"
