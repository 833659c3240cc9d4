// A sample form of the generation-6 controls, drawn in English and in
// Arabic; the pictures land in HV_TEST_OUTPUT/K60 for a person to look at.

#include "Library/K11/K11.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/K60/K60_DBGrid.h"
#include "Library/K90/K90.h"
#include "Platform/Data/Field.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace K60;

// One form carries the sample controls, with a single data source behind the combo, grid,
// navigator and the two data buttons. The test sets everything up, then switches the same form to
// Arabic and to English, checking captions, fields and positions before it saves each picture.
// FDir is a member, so the folder named in initTestCase lasts for the whole run.
class tst_K60Form : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void initTestCase()
    {
        // Comes before the library start, so that whatever the start derives from the program's
        // file name lies in the temporary folder.
        SetProgramFileName(FDir.filePath("halvero"));
        K90::InitializeLibrary(&K11Initialize);
    }

    void sampleFormInBothLanguages()
    {
        TDataSet kinds;
        kinds.FieldDefs().Add("KindId", ftInteger);
        kinds.FieldDefs().Add("KindName", ftWideString, 20);
        kinds.CreateDataSet();
        TDataSet ds;
        ds.FieldDefs().Add("Id", ftInteger);
        ds.FieldDefs().Add("Name_a", ftWideString, 30);
        ds.FieldDefs().Add("Name_e", ftWideString, 30);
        ds.FieldDefs().Add("Kind", ftInteger);
        ds.FieldDefs().Add("Posted", ftBoolean);
        ds.CreateDataSet();
        // Each record holds the name twice, Arabic in Name_a and English in Name_e, so a language
        // switch must show in the grid. Only record 2 is posted, and so only it can get the
        // special cell colour.
        ds.AppendRecord({1, QString::fromUtf8("أحمد علي"), "Ahmed Ali", 1, false});
        ds.AppendRecord({2, QString::fromUtf8("سارة محمد"), "Sara Mohammed", 2, true});
        ds.AppendRecord({3, QString::fromUtf8("خالد يوسف"), "Khaled Yousef", 1, false});
        ds.First();
        // Declared after ds and before form. Locals go in reverse order, so the form and the
        // controls it owns are freed first, then the source, then the data set they read.
        TDataSource src;
        src.SetDataSet(&ds);

        QWidget form;
        form.setObjectName("FormSample");
        form.resize(560, 400);
        Tk11Form mgr(&form);
        mgr.Set_Caption_a(QString::fromUtf8("نموذج الموظفين"));
        mgr.Set_Caption_e("Employees");

        auto *title = new Tk60Panel(&form);
        title->setGeometry(0, 0, 560, 40);
        title->SetColor(QColor(0x2F, 0x4F, 0x7F));
        title->Set_TextStyle(TkShadow);
        QPalette tp = title->palette();
        tp.setColor(QPalette::WindowText, Qt::white);
        title->setPalette(tp);
        // One font serves both languages, so the order counts: the Arabic caption gets it at 13
        // points before bold is switched on, the English one after.
        QFont tf = title->font();
        tf.setPointSize(13);
        title->Set_Font_a(tf);
        tf.setBold(true);
        title->Set_Font_e(tf);
        title->Set_Caption_a(QString::fromUtf8("بيانات الموظفين"));
        title->Set_Caption_e("Employee data");

        auto *lblKind = new Tk60Label(&form);
        lblKind->setGeometry(16, 56, 90, 20);
        lblKind->Set_Caption_a(QString::fromUtf8("النوع:"));
        lblKind->Set_Caption_e("Kind:");
        auto *combo = new Tk60DBFixedLookupCombo(&form);
        combo->setGeometry(110, 54, 150, 25);
        combo->addItems({"Full time", "Part time"});
        // The values pair with the items by position: "1" belongs to "Full time" and "2" to "Part
        // time". Record 1 has Kind 1, the first pair.
        combo->Set_Values({"1", "2"});
        combo->Set_DataSource(&src);
        combo->Set_DataField("Kind");

        auto *note = new QLineEdit(&form);
        // Covers x 300 to 540 of a form 560 wide. Mirrored, its left edge falls at 560 - 300 - 240
        // = 20, so comparing x with the middle, 280, tells the two layouts apart.
        note->setGeometry(300, 54, 240, 25);
        auto *chk = new Tk60CheckBox(&form);
        chk->setGeometry(300, 86, 240, 22);
        chk->Set_Caption_a(QString::fromUtf8("السماح بالملاحظات"));
        chk->Set_Caption_e("Allow notes");
        chk->setChecked(true);
        // The box is already ticked when it is tied to the note field, and the field is expected
        // to be enabled in both languages.
        chk->Set_Control(note);
        auto *chk2 = new Tk60CheckBox(&form);
        chk2->setGeometry(16, 86, 240, 22);
        chk2->Set_Caption_a(QString::fromUtf8("طباعة البطاقة"));
        chk2->Set_Caption_e("Print the card");

        auto *grid = new Tk60DBGrid(&form);
        grid->setGeometry(16, 116, 528, 190);
        // Each row gives the Arabic and English field names, the two titles and the width. Only
        // the name column changes its field with the language; the others change at most their
        // title. The widths add up to 480, which fits the grid's 528.
        const struct { const char *a, *e, *ta, *te; int w; } cols[] = {
            {"Id", "Id", "الرقم", "No.", 50},
            {"Name_a", "Name_e", "الاسم", "Name", 300},
            {"Kind", "Kind", "النوع", "Kind", 60},
            {"Posted", "Posted", "مرحل", "Posted", 70},
        };
        for (const auto &c : cols) {
            Tk60Column *col = grid->Columns()->Add();
            col->SetWidth(c.w);
            col->BiDiField()->SetFieldName_a(c.a);
            col->BiDiField()->SetFieldName_e(c.e);
            col->Title()->SetCaption_a(QString::fromUtf8(c.ta));
            col->Title()->SetCaption_e(c.te);
        }
        // The handler is given a column but no row, so it reads the record current in ds. The
        // colour is right only while the grid has ds on the row it is painting. Column 3 is
        // Posted, counted from 0. Holding ds by reference works because ds outlives the grid.
        grid->_OnCellColor = [&ds](QObject *, int column, QColor &fontColor, QColor &cell) {
            if (column == 3 && ds.FieldByName("Posted")->AsBoolean()) {
                cell = QColor(0xFF, 0xF0, 0xC0);
                fontColor = QColor(0x90, 0x30, 0x00);
            }
        };
        grid->SetDataSource(&src);
        // Called by hand once the columns and the source are set; the navigator, the colour
        // button, the data buttons and the form manager get the same call after their own set-up.
        grid->Loaded();

        auto *nav = new Tk60dbNavigator(&form);
        nav->setGeometry(16, 316, 160, 28);
        nav->SetDataSource(&src);
        nav->Loaded();

        auto *colour = new Tk60ColorButton(&form);
        colour->setGeometry(200, 316, 120, 28);
        colour->SetBackColor(QColor(0xE8, 0xD8, 0xA8));
        colour->SetForeColor(QColor(0x40, 0x20, 0x00));
        colour->Set_Caption_a(QString::fromUtf8("الألوان"));
        colour->Set_Caption_e("Colours");
        colour->Loaded();

        auto *save = new Tk60DBBitBtn(&form);
        save->setGeometry(340, 316, 95, 28);
        save->Set_Caption_a(QString::fromUtf8("حفظ"));
        save->Set_Caption_e("Save");
        save->Set_DataAction(at_Save);
        save->Set_DataSource(&src);
        save->_ChangeAnchors = true;
        auto *edit = new Tk60DBBitBtn(&form);
        edit->setGeometry(445, 316, 95, 28);
        edit->Set_Caption_a(QString::fromUtf8("تعديل"));
        edit->Set_Caption_e("Edit");
        edit->Set_DataAction(at_Edit);
        edit->Set_DataSource(&src);
        save->Loaded();
        edit->Loaded();
        // Both buttons are loaded by now, so detaching and attaching the data set reaches them
        // with their actions and source in place.
        src.SetDataSet(nullptr);
        src.SetDataSet(&ds); // a state report enables the buttons by state

        auto *status = new Tk60Label(&form);
        status->setGeometry(16, 356, 528, 24);
        status->Set_TextStyle(Tk3D);
        status->Set_Caption_a(QString::fromUtf8("جاهز"));
        status->Set_Caption_e("Ready");

        // The pictures go to the system's temporary folder when the variable is not set. FDir
        // would not do, since it is deleted with the test object and nobody could look at them
        // afterwards.
        const QString out = qEnvironmentVariable("HV_TEST_OUTPUT", QDir::tempPath()) + "/K60";
        QDir().mkpath(out);
        // Waits until every child control exists, and comes before the window is shown.
        mgr.Loaded();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Both languages are applied by the controls' own switch.
        for (Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
            mgr.SetLanguage(dir);
            // These buttons, the two check boxes and the colour button are told the direction one
            // by one. The grid and the title panel get no call of their own, so the checks on them
            // show that the form manager's switch reaches them.
            for (Tk60BitBtn *b : {static_cast<Tk60BitBtn *>(save), static_cast<Tk60BitBtn *>(edit)})
                b->SetBiDiMode(dir);
            chk->SetBiDiMode(dir);
            chk2->SetBiDiMode(dir);
            colour->SetBiDiMode(dir);
            // Lets pending layout and paint events run, so that the checks and the picture see the
            // switched form.
            QApplication::processEvents();
            const bool ar = dir == Qt::RightToLeft;
            QCOMPARE(grid->BiDiMode(), ar ? bdRightToLeft : bdLeftToRight);
            // Row 0, column 1 is the name of record 1, so this proves that the column changed its
            // field and not just its title.
            QCOMPARE(grid->model()->index(0, 1).data().toString(),
                     ar ? QString::fromUtf8("أحمد علي") : QString("Ahmed Ali"));
            QCOMPARE(save->text(), ar ? QString::fromUtf8("حفظ") : QString("Save"));
            QCOMPARE(chk->text(), ar ? QString::fromUtf8("السماح بالملاحظات") : QString("Allow notes"));
            QCOMPARE(title->Caption(), ar ? QString::fromUtf8("بيانات الموظفين") : QString("Employee data"));
            QVERIFY(note->isEnabled());
            // The form mirrors: the note box moves to the other side.
            QCOMPARE(note->x() < 280, ar);
            const QString file = out + (ar ? "/k60_sample_ar.png" : "/k60_sample_en.png");
            QVERIFY(form.grab().save(file));
            QVERIFY(QFileInfo(file).size() > 0);
        }
        // The records were only appended and browsed, never left in edit, so Edit is on offer and
        // Save is not.
        QVERIFY(edit->isEnabled());
        QVERIFY(!save->isEnabled());
    }
};

QTEST_MAIN(tst_K60Form)
#include "tst_K60Form.moc"
