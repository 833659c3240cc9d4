// The data-entry form's controls, built from the table's field list: one
// group per field in three columns, laid out for the reading direction, then
// handed to the movable-controls base with the table's saved layout.
#include "Client/Source/Core/Calendar.h"
#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/MyCallBack.h"
#include "Client/Source/Core/TableOperation.h"
#include "Client/Source/Records/FieldListReader.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/RecordMemo.h"
#include "Client/Source/Records/TableControls.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Dates.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_ListFit.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/K60/K60_Ctrls.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Platform/Base/Exceptions.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/DataFormat.h"
#include "Platform/Data/Field.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

namespace {

int IniWidth(const char *Key, const char *WriteKey, int Default)
{
    int V = ReadIniValue(QStringLiteral("GenSetting"), QLatin1String(Key), Default).toInt();
    if (V <= 0) {
        V = Default;
        WriteIniValue(QStringLiteral("GenSetting"), QLatin1String(WriteKey), V);
    }
    return V;
}

QFont SizedFont(QWidget *W, int Size)
{
    QFont F = W->font();
    F.setPointSize(Size);
    return F;
}

// A field list of the search or update panel as wide as its longest name
// (a column name may have up to 64 characters): the panel grows by as much
// and its other controls move along, so none of them is covered.
void FitFieldList(QListWidget *List, int BaseWidth)
{
    QWidget *Panel = List->parentWidget();
    const int Shift = std::max(BaseWidth, TkListWidthNeeded(List)) - List->width();
    if (!Panel || Shift == 0)
        return;
    // Right to left the panel's children are already mirrored: the list
    // stands at the right and grows with the panel, the others stay.
    if (!Panel->isRightToLeft())
        for (QWidget *W : Panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (W != List && !W->isWindow())
                W->move(W->x() + Shift, W->y());
    List->resize(List->width() + Shift, List->height());
    Panel->resize(Panel->width() + Shift, Panel->height());
}

} // namespace

void TGeneralTableForm::ReadFieldList() { ReadTableFieldList(DB, SchemaFile, TableName, pb1, FTempDir); }

void TGeneralTableForm::CreateTableControls(const QStringList &ShownColumns, bool &IsValueList)
{
    IsValueList = false;
    ColorFields.clear();
    RequiredFields.clear();
    UniqueFields.clear();
    cbFieldName2->clear();
    cbFieldName3->clear();
    FListItems.clear();
    ReadFieldList();
    if (!DB->Active())
        return;

    QList<TFieldRow> Rows = FieldRowsOf(DB);
    std::stable_sort(Rows.begin(), Rows.end(), [](const TFieldRow &A, const TFieldRow &B) { return A.Order < B.Order; });

    // Names the stored list keeps but the table no longer has get nothing.
    QStringList Missing;
    if (!FColumns.isEmpty())
        for (int I = int(Rows.size()) - 1; I >= 0; --I)
            if (!FColumns.contains(Rows[I].Name, Qt::CaseInsensitive)) {
                Missing.prepend(Rows[I].Name);
                Rows.removeAt(I);
            }
    if (!ClientSetup.ShowallTableField)
        Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const TFieldRow &R) { return IsSystemField(R.Name); }), Rows.end());

    const int W1 = IniWidth("iFirstWidth", "iFirstWidth", 120);
    const int W2 = IniWidth("iSecondWidth", "iSecondWidth", 120);
    const int FontSize = IniWidth("FontSize", "fontSize", 10);
    const bool Rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    ScrollBox1->setLayoutDirection(QApplication::layoutDirection());
    // A date box holds a whole date and its "..." button at the interface's font.
    const int DateW = std::max(86, QFontMetrics(ScrollArea->font()).horizontalAdvance(QStringLiteral("00/00/0000")) + 31);
    // The boxes are laid out for the room they have once the form shows:
    // beside the card panel (and the value list), with room for a vertical
    // scroll bar. As many columns as show every box whole there, so the
    // form opens with nothing cut at the far side.
    const bool ValueList = std::any_of(Rows.begin(), Rows.end(), [](const TFieldRow &R) { return R.IsParent && R.ListId > 0; });
    const int Room = width() - (pnl3->width() + 2) - (ValueList ? G1->width() + 2 : 0) - 2 * ScrollBox1->frameWidth() -
                     ScrollBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int Columns = ColumnsThatFit(W1, W2, DateW, Room);
    const int SBW = std::max(Room, ScrollWidthNeeded(W1, W2, DateW, Columns));
    ScrollArea->resize(SBW, ScrollArea->height());
    int Column = 0;
    int RowOf[3] = {0, 0, 0};
    int Bottom = 0;

    for (const TFieldRow &R : Rows) {
        if (R.IsColor)
            ColorFields << R.Name;
        if (R.Required)
            RequiredFields << R.Name;
        if (R.NoDuplicates)
            UniqueFields << R.Name;
        if (R.IsParent) {
            ValueListId = R.ListId;
            IsValueList = true;
        }
        if (!ShownColumns.isEmpty() && !ShownColumns.contains(R.Name, Qt::CaseInsensitive))
            continue;
        for (QListWidget *L : {cbFieldName2, cbFieldName3}) {
            auto *Item = new QListWidgetItem(R.Name, L);
            Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
            Item->setCheckState(Qt::Unchecked);
        }
        const TFieldDirection Dir = FieldDirection(R.Name);
        const Qt::LayoutDirection FieldDir =
            Dir == fdArabic ? Qt::RightToLeft : Dir == fdEnglish ? Qt::LeftToRight : QApplication::layoutDirection();
        const int T = RowTop(RowOf[Column]);
        const TColumnX X = EntryColumnPosition(Column, Rtl, W1, W2, SBW);
        const QString Base = SafeControlName(R.Name);
        QWidget *Made = nullptr;
        if (R.Type == 6 || R.IsImage) {
            NewLabelPanel(Base + QStringLiteral("_Lbl"), R.Name, X.Label, T, W1, FontSize);
            auto *Frame = new QFrame(ScrollArea);
            Frame->setObjectName(Base + QStringLiteral("_Lbl1"));
            Frame->setFrameShape(QFrame::Panel);
            Frame->setLineWidth(3);
            Frame->setGeometry(X.Control, T + 25, W2, 105);
            Frame->setProperty("FieldName", R.Name);
            auto *Img = new QLabel(Frame);
            Img->setObjectName(Base + QStringLiteral("_pnl"));
            Img->setGeometry(Frame->contentsRect());
            Img->setAlignment(Qt::AlignCenter);
            Img->setProperty("FieldName", R.Name);
            const struct { const char *Suffix; const char *A; const char *E; int Row; int H; } Buttons[] = {
                {"_btn1", "كاميرا", "Camera", 1, 25}, {"_btn2", "ملف", "Browse", 2, 25},
                {"_btn3", "مسح ضوئى", "Scanner", 3, 25}, {"_btn4", "مسح", "Clear", 4, 22}};
            for (const auto &B : Buttons) {
                auto *Btn = new Tk11BitBtn(ScrollArea);
                Btn->setObjectName(Base + QLatin1String(B.Suffix));
                Btn->Set_Caption_a(QString::fromUtf8(B.A));
                Btn->Set_Caption_e(QLatin1String(B.E));
                // Below the block's label, not on its lower edge.
                Btn->setGeometry(X.Label, T + 25 + 30 * (B.Row - 1), W1, B.H);
                Btn->setProperty("FieldName", R.Name);
            }
            Bottom = std::max(Bottom, T + 130);
            RowOf[Column] += 5;
        } else if (R.Type == 1 || R.Type == 11) {
            NewLabelPanel(Base + QStringLiteral("_lbl"), R.Name, X.Label, T, W1, FontSize);
            auto *E = new Tk11dbEdit(ScrollArea);
            E->setObjectName(Base + QStringLiteral("_text"));
            E->Set_FixedSize(0);
            E->setFont(SizedFont(E, FontSize));
            // A big number's box shows all its 18 digits and a sign.
            const int NW = R.Type == 11 ? std::max(W2, E->fontMetrics().horizontalAdvance(QString(19, u'0')) + 14) : W2;
            E->setGeometry(Rtl ? X.Control + W2 - NW : X.Control, T, NW, 25);
            E->SetDataSource(DataSource1);
            E->SetDataField(R.Name);
            // A field that holds fractions takes the decimal separator.
            const TField *NF = dbTable->FindField(R.Name);
            const bool Fractions = NF ? NF->DataType() == ftFloat || NF->DataType() == ftCurrency || NF->DataType() == ftBCD : R.Type == 11;
            E->setProperty("KeyFilter", int(Fractions ? kfDecimal : kfNumber));
            E->installEventFilter(this);
            if (R.Name.compare(QLatin1String("Print_count"), Qt::CaseInsensitive) == 0 ||
                R.Name.compare(QLatin1String("User_ID"), Qt::CaseInsensitive) == 0)
                E->SetReadonly(true);
            Made = E;
        } else if (R.Type == 2) {
            NewLabelPanel(Base + QStringLiteral("_lbl"), R.Name, X.Label, T, W1, FontSize);
            auto *E = new Tk11dbEditButton(ScrollArea);
            E->setObjectName(Base + QStringLiteral("_Date"));
            E->Set_FixedSize(0);
            E->setLayoutDirection(Qt::LeftToRight);
            const int DW = DateW;
            E->setGeometry(Rtl ? X.Control + W2 - DW : X.Control, T, DW, 25);
            E->setAlignment(Rtl ? Qt::AlignCenter : Qt::AlignLeft);
            E->SetDataSource(DataSource1);
            E->SetDataField(R.Name);
            E->setProperty("KeyFilter", int(kfDate));
            E->installEventFilter(this);
            const QString Name = R.Name;
            E->_OnButtonClick = [this, Name](QObject *) { GuardSlot([&] { DateButtonClick(Name); }); };
            connect(E, &QLineEdit::textChanged, this, [this, E, Name] { DateChanged(E, Name); });
            auto *P = new QLabel(ScrollArea);
            P->setObjectName(Base + QStringLiteral("_lbl2"));
            P->setText(QStringLiteral("_"));
            P->setFont(SizedFont(P, FontSize));
            // Against its date box whatever the text's own direction: a date
            // of digits reads left to right and would otherwise drift across
            // its room onto the next column's title.
            P->setAlignment((Rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
            P->setGeometry(OtherCalendarRect(Column, Rtl, W1, W2, SBW, E->geometry(), Columns));
            P->setProperty("FieldName", R.Name);
            Made = E;
        } else if (R.Type == 3) {
            NewLabelPanel(Base + QStringLiteral("_lbl"), R.Name, X.Label, T, W1, FontSize);
            auto *E = new Tk11dbEdit(ScrollArea);
            E->setObjectName(Base + QStringLiteral("_Time"));
            E->Set_FixedSize(0);
            E->setGeometry(X.Control, T, W2, 25);
            E->SetDataSource(DataSource1);
            E->SetDataField(R.Name);
            E->setProperty("KeyFilter", int(kfTime));
            E->installEventFilter(this);
            Made = E;
        } else if (R.Type == 4) {
            auto *C = new Tk11dbCheckBox(ScrollArea);
            C->setObjectName(Base + QStringLiteral("_check"));
            C->Set_Caption_a(R.Name);
            C->Set_Caption_e(R.Name);
            if (Rtl) {
                // Its left end stops before the next column's label.
                const int L = std::max(X.Control - 100, ColumnRoomEnd(Column, true, W1, W2, SBW, Columns));
                C->setGeometry(L, T, X.Control - 100 + 2 * W1 - L, 25);
            } else {
                C->setGeometry(X.Label, T, 2 * W1, 25);
            }
            C->SetDataSource(DataSource1);
            C->SetDataField(R.Name);
            Made = C;
        } else if (R.Type == 8) {
            auto *P = new QFrame(ScrollArea);
            P->setObjectName(Base + QStringLiteral("P_lbl"));
            P->setFrameShape(QFrame::StyledPanel);
            P->setGeometry(Rtl ? X.Control : X.Label, T, W1 + W2 + 10, 25);
            P->setFont(SizedFont(P, FontSize));
            auto *L = new QLabel(R.Name, P);
            L->setObjectName(Base + QStringLiteral("_lbl"));
            L->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            auto *Combo = new Tk60DBFixedLookupCombo(P);
            Combo->setObjectName(Base + QStringLiteral("_FixedList"));
            Combo->setLayoutDirection(FieldDir);
            Combo->setProperty("FieldName", R.Name);
            // Left-to-right: label at the left, list at the right; mirrored for Arabic.
            const int LX = Rtl ? W2 + 10 : 0, CX = Rtl ? 0 : W1 + 10;
            L->setGeometry(LX, 0, W1, 25);
            Combo->setGeometry(CX, 0, W2, 25);
            const QStringList Texts = ListFieldItems(R);
            FListItems.insert(R.Name.toLower(), Texts);
            Combo->addItems(Texts);
            Combo->Values() = Texts;
            Combo->Set_DataSource(DataSource1);
            Combo->Set_DataField(R.Name);
            P->setProperty("FieldName", R.Name);
        } else if (R.Type == 0) {
            NewLabelPanel(Base + QStringLiteral("_lbl"), R.Name, X.Label, T, W1, FontSize);
            auto *M = new TRecordMemo(ScrollArea);
            M->setObjectName(Base + QStringLiteral("_Memo"));
            M->setGeometry(X.Control, T, W2, 25);
            M->setFont(SizedFont(M, FontSize));
            M->setLayoutDirection(FieldDir);
            M->Bind(DataSource1, R.Name);
            Made = M;
        }
        if (Made) {
            Made->setProperty("FieldName", R.Name);
            // A screen reader names the box by its field, as its label does
            // on screen (a check box says its own caption).
            if (!qobject_cast<Tk11CheckBox *>(Made))
                Made->setAccessibleName(R.Name);
        }
        Bottom = std::max(Bottom, T + 30);
        RowOf[Column] += 1;
        Column = (Column + 1) % Columns;
    }
    ScrollArea->resize(SBW, std::max(Bottom + 20, ScrollBox1->viewport()->height()));

    // The layout is written only by "Lock Controls"; its file is named by the
    // table's number, never by its name.
    SaveOnDestroy = false;
    FitFieldList(cbFieldName2, 200);
    FitFieldList(cbFieldName3, 170);
    // Made after the form was shown: they show only when told.
    for (QWidget *W : ScrollArea->findChildren<QWidget *>())
        if (!Nodes.contains(W) && !W->isWindow())
            W->setVisible(true);
    WirePictureControls();
    ScrollBox1->hide();
    InitFitting(QStringLiteral("GenTable%1").arg(TableId), ScrollArea, true);
    FitEnabled = !cbLockControl->Checked();
    ScrollBox1->show();
    if (!Missing.isEmpty())
        ShowError(PickLangText(QStringLiteral("الحقول التالية غير موجودة فى الجدول: "),
                               QStringLiteral("These fields are not in the table: ")) + Missing.join(QStringLiteral(", ")));
}

QWidget *TGeneralTableForm::NewLabelPanel(const QString &Name, const QString &Caption, int X, int Y, int W1, int FontSize)
{
    auto *L = new QLabel(Caption, ScrollArea);
    L->setObjectName(Name);
    L->setGeometry(X, Y, W1, 25);
    L->setFont(SizedFont(L, FontSize));
    L->setLayoutDirection(QApplication::layoutDirection());
    L->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A name longer than the label's room is read whole from its hint.
    if (L->fontMetrics().horizontalAdvance(Caption) > W1)
        L->setToolTip(Caption);
    return L;
}

void TGeneralTableForm::DateButtonClick(const QString &FieldName)
{
    try {
        TField *F = dbTable->FindField(FieldName);
        if (!F || !dbTable->Active())
            return;
        int Date = DateToDateInt(QDate::currentDate());
        const bool Hijri = FieldDirection(FieldName) == fdArabic;
        if (Hijri)
            Date = ConvertDateInt(Date);
        if (!ShowCalendar(Date, Hijri))
            return;
        if (dbTable->State() != dsEdit && dbTable->State() != dsInsert)
            dbTable->Edit();
        F->SetAsDateTime(DateTimeToQDateTime(DateIntToDate(Date)));
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("editbutton:") + QString::fromUtf8(E.what()));
    }
}

namespace {
QString OtherCalendarText(const QDate &D)
{
    return D.isValid() ? DateIntToStr(ConvertDateInt(DateToDateInt(D))) : QStringLiteral("-");
}
} // namespace

void TGeneralTableForm::DateChanged(QLineEdit *Edit, const QString &FieldName)
{
    const QString Text = DataFormat::LatinDigits(Edit->text()).trimmed();
    if (Text.size() != 10)
        return;
    try {
        QDate D = QDate::fromString(Text, QStringLiteral("dd/MM/yyyy"));
        if (!D.isValid())
            D = QDate::fromString(Text, Qt::ISODate);
        if (!D.isValid())
            return;
        for (QLabel *P : ScrollArea->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (P->objectName().endsWith(QLatin1String("_lbl2")) && P->property("FieldName").toString() == FieldName)
                P->setText(OtherCalendarText(D));
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("DataChange:") + QString::fromUtf8(E.what()));
    }
}

void TGeneralTableForm::RefreshCalendarPanels()
{
    if (!dbTable->Active())
        return;
    try {
        for (QLabel *P : ScrollArea->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!P->objectName().endsWith(QLatin1String("_lbl2")))
                continue;
            TField *F = dbTable->FindField(P->property("FieldName").toString());
            if (!F || (F->DataType() != ftDate && F->DataType() != ftDateTime))
                continue;
            P->setText(F->IsNull() || dbTable->IsEmpty() ? QStringLiteral("-") : OtherCalendarText(F->AsDate()));
        }
    } catch (const std::exception &E) {
        AppendLogLine(QStringLiteral("DataChange:") + QString::fromUtf8(E.what()));
    }
}
