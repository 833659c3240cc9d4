/*
 * Lets the user tick which columns of a table are to be shown and stores the ticked names in the
 * program INI file. The constructor reads the column list from the database and builds one check
 * box per column; the open hook then ticks the boxes named in the stored value, and OK writes the
 * ticks back and accepts. Cancel and Escape reject without writing. Saving and ticking both go by
 * the boxes' FieldName property, not by their captions.
 */
#include "Client/Source/Records/Customize_Columns.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Controls.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>

namespace {
const QString ProviderName = QStringLiteral("Customize_Columnsdb");
}

TCustomizeColumns::TCustomizeColumns(int ATableId, const QString &ATableName, QWidget *Owner)
    : QDialog(Owner), TableId(ATableId), TableName(ATableName)
{
    setObjectName(QStringLiteral("CustomizeColumns"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    resize(251, 389);
    NewTitlePanel(this, "pnlCaption", 251, 30, QStringLiteral("البيانات الاضافية"), QStringLiteral("Custom fields"));
    btnOk = NewDialogButton(this, "btnOk", QRect(8, 36, 110, 30), QStringLiteral("موافق"), QStringLiteral("Ok"));
    btnCancel = NewDialogButton(this, "btnCancel", QRect(133, 36, 110, 30), QStringLiteral("الغاء"), QStringLiteral("Cancel"));
    scrCustomColumn = new QScrollArea(this);
    scrCustomColumn->setObjectName(QStringLiteral("scrCustomColumn"));
    scrCustomColumn->setGeometry(0, 72, 251, 317);
    Boxes = new QWidget;
    scrCustomColumn->setWidget(Boxes);
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &Tk11BitBtn::OnClick, this, [this] { reject(); });
    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    // The hook is just stored here. LoadShownColumns ticks boxes that already exist, so
    // BuildFieldChecks has to fill Checks before the hook fires.
    Fx->BeforeOpen = [this](QObject *, bool &) { GuardSlot([this] { StyleForm(this, false); LoadShownColumns(); }); };
    BuildFieldChecks();
    Fx->Loaded();
}

TCustomizeColumns::~TCustomizeColumns()
{
    // An exception that left a destructor would end the program, so a failed close of the provider
    // is swallowed.
    try {
        if (MethodAdminClient)
            MethodAdminClient->CloseProvider(ProviderName);
    } catch (...) {
    }
}

void TCustomizeColumns::BuildFieldChecks()
{
    TClientDataSet D;
    // 1=2 is never true, so the query brings the table's column definitions without a row.
    OpenProviderDataSet(&D, ProviderName, QStringLiteral("Select * from [%1] where 1=2").arg(TableName), QString(), true);
    Boxes->setLayoutDirection(QApplication::layoutDirection());
    // The viewport has no size of its own before the dialog is shown: the
    // width is the area's, less its frame and the scroll bar the rows need.
    const int H = std::max(30 * D.FieldCount() + 8, 10);
    // With a frame 1 pixel wide the inner height is 317 - 2 = 315: ten fields need 308 and fit,
    // eleven need 338 and cost the width of a scroll bar.
    const int Inner = scrCustomColumn->height() - 2 * scrCustomColumn->frameWidth();
    const int W = scrCustomColumn->width() - 2 * scrCustomColumn->frameWidth() -
                  (H > Inner ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    Boxes->resize(W, H);
    for (int I = 0; I < D.FieldCount(); ++I) {
        auto *C = new Tk11CheckBox(Boxes);
        const QString Name = D.Field(I)->FieldName();
        C->setObjectName(QStringLiteral("chk") + QString::number(I));
        C->Set_Caption_a(Name);
        C->Set_Caption_e(Name);
        C->setProperty("FieldName", Name);
        // The whole row: field names are often longer than the design's 121 pixels.
        C->setGeometry(5, 30 * I + 4, W - 10, 22);
        C->setLayoutDirection(QApplication::layoutDirection());
        Checks << C;
    }
    D.Close();
}

void TCustomizeColumns::LoadShownColumns()
{
    // With nothing stored the split yields one empty name, which matches no column, so the boxes
    // start unticked. Names are compared case-sensitively.
    const QStringList Names = ReadIniValue(QStringLiteral("Shown Columns"), IniKey(TableId), QString()).toString().split(u'|');
    for (Tk11CheckBox *C : Checks)
        C->SetChecked(Names.contains(C->property("FieldName").toString()));
}

void TCustomizeColumns::btnOkClick()
{
    QStringList Chosen;
    for (Tk11CheckBox *C : Checks)
        if (C->Checked())
            Chosen << C->property("FieldName").toString();
    // The names go out in the table's column order, because Checks was filled in that order.
    WriteIniValue(QStringLiteral("Shown Columns"), IniKey(TableId), Chosen.isEmpty() ? QStringLiteral("-1") : Chosen.join(u'|'));
    accept();
}

void TCustomizeColumns::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && !(Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool ShowCustomizeColumns(int TableId, const QString &TableName)
{
    // The dialog can be destroyed together with its owner while exec runs; the QPointer is null
    // then, and deleting null does nothing.
    QPointer<TCustomizeColumns> F = new TCustomizeColumns(TableId, TableName, QApplication::activeWindow());
    const bool Ok = F->exec() == QDialog::Accepted;
    delete F.data();
    return Ok;
}
