/*
 * Shows a data set as an editable table. The model maps the grid's visible columns to sections and
 * fields, the delegate paints cells and builds their editors, and the view holds options, layout,
 * keyboard and mouse. All three number sections by position among the visible columns, so a change
 * in that list has to be followed by LayoutChanged, which resets the model and sets widths and
 * heights again. An edited value travels from the editor through the delegate to the model, or for
 * a lookup column straight into the key field. Enter and Tab typed in an editor are committed
 * there and then replayed in the view through SendKey.
 */
#include "Library/K60/K60_DBGrid.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K60/K60.h"
#include "Library/K60/K60_Ctrls.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>

#include <optional>

#include <algorithm>

namespace {

// Takes the exception by reference so that the cast sees its real type; a copy made as
// std::exception would no longer be an EAbort and would bring up a box.
void ShowFailure(const std::exception &e)
{
    // A refusal that aborted silently was already explained by whoever refused.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    K60::ErrorBox(ExceptionText(e));
}

// Gives the horizontal part alone; callers add the vertical flag they need. Any value besides
// right and centre comes out as left.
Qt::Alignment QtAlign(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// TabNext stops only at columns that pass here. The null test on the field has to come before the
// field's own flags, because a column may have no field.
bool IsTabStop(const Tk60Column *c)
{
    TField *f = c->Field();
    return c->Visible() && !c->ReadOnly() && f && !f->Calculated() && !f->ReadOnly();
}

} // namespace

// ---------------------------------------------------------------- model

Tk60GridModel::Tk60GridModel(Tk60GridView *grid) : TDataSetTableModel(grid), FGrid(grid) {}

// The address of a column is its section's key, listed in the order of VisibleColumns. The keys
// are borrowed pointers, so they mean something only as long as the columns live.
QList<const void *> Tk60GridModel::ColumnKeys() const
{
    QList<const void *> keys;
    for (Tk60Column *c : FGrid->VisibleColumns())
        keys.append(c);
    return keys;
}

// The cast back is valid because ColumnKeys puts nothing but Tk60Column addresses into the keys.
// Callers treat a null result as a section without a column.
Tk60Column *Tk60GridModel::ColumnAt(int section) const
{
    return static_cast<Tk60Column *>(const_cast<void *>(ColumnKey(section)));
}

TField *Tk60GridModel::FieldAt(int section) const
{
    Tk60Column *col = ColumnAt(section);
    return col ? col->Field() : nullptr;
}

// Alignment and font come from the column; the other roles go to the base model. Without a column
// or an open data set the answer is empty for every role, so no field is touched.
QVariant Tk60GridModel::data(const QModelIndex &idx, int role) const
{
    Tk60Column *col = ColumnAt(idx.column());
    if (!col || !FGrid->GridDataSet())
        return {};
    switch (role) {
    case Qt::TextAlignmentRole:
        return int(QtAlign(col->Alignment()) | Qt::AlignVCenter);
    case Qt::FontRole:
        return col->Font();
    default:
        return TDataSetTableModel::data(idx, role);
    }
}

// The value is reduced to its text whatever type it arrives in: "12" is passed on as the text
// "12", while "" becomes an invalid QVariant.
bool Tk60GridModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    // An emptied cell clears the field.
    const QString text = value.toString();
    return TDataSetTableModel::setData(idx, text.isEmpty() ? QVariant() : QVariant(text), role);
}

void Tk60GridModel::EditFailed(const std::exception &e) { ShowFailure(e); }

QVariant Tk60GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal) {
        Tk60Column *col = ColumnAt(section);
        if (!col)
            return {};
        switch (role) {
        case Qt::DisplayRole: return col->Title()->Caption();
        case Qt::FontRole: return col->Title()->Font();
        case Qt::BackgroundRole: return col->Title()->Color();
        case Qt::ForegroundRole: return FGrid->TitleFontColor;
        case Qt::TextAlignmentRole: return int(QtAlign(col->Title()->Alignment()) | Qt::AlignVCenter);
        default: return {};
        }
    }
    // The indicator column.
    if (role == Qt::DecorationRole) {
        // For the vertical header the section is a row number, and a negative mark means that the
        // row has no glyph.
        const int mark = FGrid->IndicatorMark(section);
        if (mark < 0)
            return {};
        return TDBGridCore::IndicatorGlyph(mark, FGrid->layoutDirection() == Qt::RightToLeft);
    }
    // The row label is blank text, so the indicator column shows a glyph or nothing and no row
    // numbers.
    if (role == Qt::DisplayRole)
        return QString();
    return {};
}

// Starts from the base model's flags and can only take editing away. A refusal from the base
// therefore stands, whatever the grid's options and the column say.
Qt::ItemFlags Tk60GridModel::flags(const QModelIndex &idx) const
{
    Qt::ItemFlags fl = TDataSetTableModel::flags(idx);
    Tk60Column *col = ColumnAt(idx.column());
    if (!col || !FGrid->GridDataSet() || FGrid->ReadOnly() || !(FGrid->Options() & dgEditing) || col->ReadOnly())
        fl &= ~Qt::ItemIsEditable;
    return fl;
}

// ---------------------------------------------------------------- delegate

Tk60GridDelegate::Tk60GridDelegate(Tk60GridView *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

// Colours are settled first, then background, text, the drawing handlers and last the focus frame,
// so each step paints over the one before. The handlers run even when DefaultDrawing is off and no
// text was drawn.
void Tk60GridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Tk60Column *col = FGrid->FModel->ColumnAt(index.column());
    TDataSet *ds = FGrid->GridDataSet();
    // The data set stands on the painted record while the cell is drawn and
    // its events run; its own record comes back afterwards.
    std::optional<TDataSet::TRowScope> scope;
    // A cell in the current row needs no move, so the scope stays empty and the data set is left
    // where it stands.
    if (ds && index.row() != ds->DisplayCurrentRow())
        scope.emplace(ds, index.row());
    QColor cell = col && col->Color().isValid() ? col->Color() : FGrid->Color();
    QColor text = FGrid->palette().color(QPalette::Text);
    const bool focusedOrShown = FGrid->hasFocus() || (FGrid->Options() & dgAlwaysShowSelection);
    const bool multiSel = (FGrid->Options() & dgMultiSelect) && FGrid->selectionModel()
                          && FGrid->selectionModel()->isRowSelected(index.row(), QModelIndex());
    // With dgRowSelect all cells of the current row count as current, not just the one under
    // currentIndex().
    const bool currentCell = index == FGrid->currentIndex()
                             || ((FGrid->Options() & dgRowSelect) && index.row() == FGrid->currentIndex().row());
    const bool highlighted = multiSel || (currentCell && focusedOrShown);
    if (highlighted) {
        cell = FGrid->palette().color(QPalette::Highlight);
        text = FGrid->palette().color(QPalette::HighlightedText);
    }
    // A disabled grid changes the text colour only; a highlighted cell keeps its highlight
    // background. The colour handler is asked just for cells that are neither disabled nor
    // highlighted, so it cannot override the selection colours.
    if (!FGrid->isEnabled())
        text = FGrid->palette().color(QPalette::Disabled, QPalette::Text);
    else if (!highlighted && FGrid->_OnCellColor && col && ds) {
        try {
            FGrid->_OnCellColor(FGrid, col->Index(), text, cell);
        } catch (const std::exception &) {
            // A colour handler must not break painting.
        }
    }
    p->save();
    p->fillRect(option.rect, cell);
    if (FGrid->DefaultDrawing && col) {
        p->setFont(col->Font());
        p->setPen(text);
        // Leaves a margin around the text: a cell 100 wide and 20 high gives a text area 95 wide
        // and 18 high, starting 2 to the right and 2 down.
        QRect r = option.rect.adjusted(2, 2, -3, 0);
        Qt::Alignment al = QtAlign(col->Alignment());
        // Swaps left and right in a right-to-left grid. The result also carries AlignAbsolute, so
        // drawText does not mirror it a second time.
        al = QStyle::visualAlignment(FGrid->layoutDirection(), al);
        const QString s = index.data(Qt::DisplayRole).toString();
        p->drawText(r, int(al | Qt::AlignTop | Qt::TextSingleLine),
                    QFontMetrics(col->Font()).elidedText(s, Qt::ElideRight, r.width()));
    }
    p->restore();
    if (col) {
        TGridDrawState state = 0;
        if (highlighted)
            state |= gdSelected;
        if (index == FGrid->currentIndex() && FGrid->hasFocus())
            state |= gdFocused;
        try {
            // Each handler gets its own save and restore, so a pen or font set by the first does
            // not reach the second or the focus frame.
            p->save();
            // This handler takes part only while the columns are in the default state;
            // OnDrawColumnCell below has no such condition.
            if (FGrid->OnDrawDataCell && FGrid->Columns()->State() == Tk60DBGridColumns::csDefault)
                FGrid->OnDrawDataCell(FGrid, p, option.rect, col->Field(), state);
            p->restore();
            p->save();
            if (FGrid->OnDrawColumnCell)
                FGrid->OnDrawColumnCell(FGrid, p, option.rect, col->Index(), col, state);
            p->restore();
        } catch (const std::exception &) {
            // An exception here comes from between a save and its restore, so one saved state is
            // still open and has to be closed to keep the painter's stack balanced.
            p->restore();
            // A drawing handler must not break painting.
        }
    }
    scope.reset();
    if (index == FGrid->currentIndex() && FGrid->hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.rect = option.rect.adjusted(0, 0, -1, -1);
        // Some styles draw the focus frame only when this state is set, and would otherwise leave
        // it out after a mouse click.
        fr.state = QStyle::State_KeyboardFocusChange;
        FGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, p, FGrid);
    }
}

// The editor of a column with an ellipsis button: a line edit with a small
// "..." button at its trailing edge.
class Tk60EllipsisEdit : public QLineEdit
{
public:
    Tk60EllipsisEdit(QWidget *parent, Tk60GridView *grid) : QLineEdit(parent), FGrid(grid)
    {
        FButton = new QToolButton(this);
        FButton->setText(QStringLiteral("..."));
        FButton->setCursor(Qt::ArrowCursor);
        // A click on the button leaves the keyboard focus in the line edit, so typing continues
        // where it was.
        FButton->setFocusPolicy(Qt::NoFocus);
        connect(FButton, &QToolButton::clicked, this, [this] { Click(); });
    }
    QToolButton *Button() const { return FButton; }
    // Reached from the button and from Ctrl+Enter in the delegate's event filter. A handler's
    // exception is shown here because it must not travel on through Qt's event dispatch.
    void Click()
    {
        if (!FGrid->OnEditButtonClick)
            return;
        try {
            FGrid->OnEditButtonClick(FGrid);
        } catch (const std::exception &e) {
            ShowFailure(e);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // The button is as wide as the editor is high, but at least 16 and at most half the width:
        // 100 by 20 gives 20, 100 by 12 gives 16, and 30 by 20 gives 15.
        const int w = qMin(width() / 2, qMax(16, height()));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        FButton->setGeometry(rtl ? 0 : width() - w, 0, w, height());
        // The text margin on the button's side equals its width, so the text does not run
        // underneath it.
        setTextMargins(rtl ? w : 0, 0, rtl ? 0 : w, 0);
    }

private:
    Tk60GridView *FGrid;
    QToolButton *FButton;
};

// The kinds of editor are tried in a fixed order: an ellipsis button wins over a lookup field,
// that over a pick list, and a plain line edit is the rest. Returning null for a column without a
// field means that no editor opens.
QWidget *Tk60GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    Tk60Column *col = FGrid->FModel->ColumnAt(index.column());
    TField *f = col ? col->Field() : nullptr;
    if (!f)
        return nullptr;
    QWidget *editor = nullptr;
    if (col->ButtonStyle() == cbsEllipsis) {
        auto *ed = new Tk60EllipsisEdit(parent, FGrid);
        ed->setFrame(false);
        ed->setFont(col->Font());
        ed->setAlignment(QtAlign(col->Alignment()));
        editor = ed;
    } else if (f->Lookup() && f->LookupDataSet()) {
        auto *cb = new QComboBox(parent);
        TDataSet *lk = f->LookupDataSet();
        // With a closed lookup data set or an unknown result field the list simply stays empty.
        if (TField *rf = lk->Active() ? lk->FindField(f->LookupResultField()) : nullptr) {
            for (int r = 0; r < lk->RecordCount(); ++r) {
                // The scope stands on lookup record r for one pass of the loop, so the items come
                // out in record order and the lookup set's own position is restored.
                TDataSet::TRowScope scope(lk, r);
                cb->addItem(rf->DisplayText());
            }
        }
        cb->setMaxVisibleItems(int(col->DropDownRows()));
        editor = cb;
    } else if (!col->PickList().isEmpty()) {
        auto *cb = new QComboBox(parent);
        // A pick list is a suggestion and any text may be typed. The lookup combo above stays
        // non-editable, because its text has to lead back to a key.
        cb->setEditable(true);
        cb->addItems(col->PickList());
        cb->setMaxVisibleItems(int(col->DropDownRows()));
        editor = cb;
    } else {
        auto *ed = new QLineEdit(parent);
        ed->setFrame(false);
        ed->setFont(col->Font());
        ed->setAlignment(QtAlign(col->Alignment()));
        editor = ed;
    }
    // Kept so that currentChanged can commit a pending edit when the column is left; closeEditor
    // clears it again.
    FGrid->FEditor = editor;
    return editor;
}

void Tk60GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *cb = qobject_cast<QComboBox *>(editor)) {
        // A text missing from the list gives -1. That leaves a lookup combo without a choice, and
        // setModelData then writes nothing.
        const int i = cb->findText(text);
        if (cb->isEditable())
            cb->setEditText(text);
        else
            cb->setCurrentIndex(i);
    } else if (auto *le = qobject_cast<QLineEdit *>(editor)) {
        le->setText(text);
    }
}

// Lookup columns write to the data set directly; other editors go through the model, where setData
// turns an emptied text into a cleared field.
void Tk60GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    Tk60Column *col = FGrid->FModel->ColumnAt(index.column());
    TField *f = col ? col->Field() : nullptr;
    TDataSet *ds = FGrid->GridDataSet();
    if (f && ds && f->Lookup() && f->LookupDataSet()) {
        // A lookup column writes the key of the chosen entry into the key field.
        auto *cb = qobject_cast<QComboBox *>(editor);
        // Without a chosen entry the old key stays as it is.
        if (!cb || cb->currentIndex() < 0)
            return;
        try {
            // The key is found before the record is moved or put into edit mode, so a lookup that
            // throws leaves the record untouched.
            const QVariant key = f->LookupDataSet()->Lookup(f->LookupResultField(), cb->currentText(),
                                                            f->LookupKeyFields());
            // Rows count from 0 and record numbers from 1, so row 4 is record 5.
            if (index.row() != ds->DisplayCurrentRow())
                ds->SetRecNo(index.row() + 1);
            // A record already being edited or inserted goes on in that state; Edit is called just
            // from browsing.
            if (ds->State() == dsBrowse)
                ds->Edit();
            ds->FieldByName(f->KeyFields())->SetValue(key);
        } catch (const std::exception &e) {
            ShowFailure(e);
        }
        return;
    }
    if (auto *cb = qobject_cast<QComboBox *>(editor))
        model->setData(index, cb->currentText(), Qt::EditRole);
    else if (auto *le = qobject_cast<QLineEdit *>(editor))
        model->setData(index, le->text(), Qt::EditRole);
}

// Returning true keeps an event from the editor. The order matters: the ellipsis shortcut comes
// first, then the character step, then Enter and Tab, and what is left goes to Qt's own filter.
bool Tk60GridDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease && FGrid->OnKeyUp) {
        // The editor reports its key releases to the grid.
        auto *ke = static_cast<QKeyEvent *>(event);
        int key = ke->key();
        try {
            FGrid->OnKeyUp(FGrid, key, ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        } catch (const std::exception &e) {
            ShowFailure(e);
        }
        // A key-up handler that sets the key to 0 has consumed the release.
        if (key == 0)
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = ke->key();
        // A dynamic_cast is needed because the class has no Q_OBJECT macro, so qobject_cast could
        // not tell it from another line edit.
        if (auto *ell = dynamic_cast<Tk60EllipsisEdit *>(editor))
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ke->modifiers() == Qt::ControlModifier) {
                ell->Click();
                return true;
            }
        // A typed character passes the grid's key-press step first.
        if (!FGrid->FCharPassed && ke->text().size() == 1 && ke->text().at(0).isPrint()) {
            QChar ch = ke->text().at(0);
            if (!FGrid->KeyPress(ch))
                return true;
            if (ch != ke->text().at(0)) {
                // If the handler turns "a" into "A", the original event is dropped and one with
                // the text "A" is sent instead. Its key code is 0, as the editor inserts by the
                // text.
                QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString(ch));
                FGrid->FCharPassed = true;
                QCoreApplication::sendEvent(editor, &changed);
                FGrid->FCharPassed = false;
                return true;
            }
        }
        // While the list is open, Enter belongs to the combo box and picks the entry.
        const bool popupOpen = qobject_cast<QComboBox *>(editor)
                               && static_cast<QComboBox *>(editor)->view()->isVisible();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !popupOpen) {
            // The editor hands Enter to the grid: its value is written first.
            auto *w = static_cast<QWidget *>(editor);
            // The order is commit, close, then replay the key: the value has to be read while the
            // editor is still there, and the grid's key handlers should find it already written.
            emit commitData(w);
            emit closeEditor(w, QAbstractItemDelegate::NoHint);
            FGrid->SendKey(key, ke->modifiers());
            return true;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            auto *w = static_cast<QWidget *>(editor);
            emit commitData(w);
            // NoHint keeps the view from choosing the next cell itself; the replayed key reaches
            // TabNext instead, which skips columns that take no input and moves on to other
            // records.
            emit closeEditor(w, QAbstractItemDelegate::NoHint);
            FGrid->SendKey(key, ke->modifiers());
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

// ---------------------------------------------------------------- view

Tk60GridView::Tk60GridView(QWidget *parent)
    : TDBGridCore(parent), FColumns(std::make_unique<Tk60DBGridColumns>(this))
{
    FModel = new Tk60GridModel(this);
    SetGridModel(FModel);
    setItemDelegate(new Tk60GridDelegate(this));
    // The data link's notifications, after the model and the current row have
    // followed them.
    connect(FModel, &TDataSetTableModel::ActiveChanged, this, [this](bool active) { LinkActive(active); });
    connect(FModel, &TDataSetTableModel::CurrentRowChanged, this, [this](int) {
        viewport()->update();
        verticalHeader()->viewport()->update();
    });
    connect(FModel, &TDataSetTableModel::RecordChanged, this, [this] { viewport()->update(); });
    connect(FModel, &TDataSetTableModel::EditingChanged, this, [this] { verticalHeader()->viewport()->update(); });
    connect(FModel, &TDataSetTableModel::DataLayoutChanged, this, [this] { LayoutChanged(); });
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalHeader()->setFixedWidth(16);
    horizontalHeader()->setHighlightSections(false);
    // Right clicks on titles arrive at the header's viewport and not at this view, so eventFilter
    // has to watch it.
    horizontalHeader()->viewport()->installEventFilter(this);
    // A title wider than its column ends in "..."; Qt's header would cut it
    // at whichever side its alignment leaves, its start in Arabic.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FFixedColor = palette().color(QPalette::Button);
    FColor = palette().color(QPalette::Base);
    FTitleFont = font();
    TitleFontColor = palette().color(QPalette::ButtonText);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (Tk60Column *c = FModel->ColumnAt(section))
            if (OnTitleClick)
                OnTitleClick(c);
    });
    // The signal also comes for setColumnWidth, so a width worked out in LayoutChanged ends up in
    // the column just as a dragged one does.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (Tk60Column *c = FModel->ColumnAt(section))
            c->FWidth = size;
    });
    // A title dragged elsewhere moves its column in Columns; the header itself
    // stays in model order, which follows the columns.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        if (FMovingSection)
            return;
        const QList<Tk60Column *> vis = VisibleColumns();
        Tk60Column *from = vis.value(oldVisual);
        Tk60Column *to = vis.value(newVisual);
        FMovingSection = true;
        // Moving the section back raises sectionMoved again, and FMovingSection makes that nested
        // call return at once. If title 0 is dropped at place 2, it first returns to place 0, and
        // then MoveColumn shifts the columns that stood at visible places 0 and 2.
        horizontalHeader()->moveSection(newVisual, oldVisual);
        FMovingSection = false;
        if (from && to)
            GuardSlot([&] { MoveColumn(from->Index(), to->Index()); });
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &) {
        if (OnCellClick)
            OnCellClick(SelectedColumn());
    });
    // Comes last because SetOptions ends in LayoutChanged, which needs the model, the headers and
    // the column list in place.
    SetOptions(Tk60DBGridOptions(0xCFD));
}

Tk60GridView::~Tk60GridView()
{
    // The model is detached before the columns are destroyed, because its section keys are their
    // addresses.
    DetachModel();
    FColumns.reset();
}

// A missing source, a missing data set and a closed one all come out as null, so callers need a
// single test before they use records.
TDataSet *Tk60GridView::GridDataSet() const
{
    TDataSet *ds = FDataSource ? FDataSource->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

void Tk60GridView::SetDataSource(TDataSource *value)
{
    FDataSource = value;
    FModel->SetDataSource(value);
    // Called directly so that selection, layout and current row follow a new source without
    // relying on an ActiveChanged signal.
    LinkActive(GridDataSet() != nullptr);
}

// Replaces the whole set and derives the Qt settings from it. dgMultiSelect is tested before
// dgRowSelect, and either one makes whole rows the unit of selection.
void Tk60GridView::SetOptions(Tk60DBGridOptions value)
{
    FOptions = value;
    horizontalHeader()->setVisible(value & dgTitles);
    verticalHeader()->setVisible(value & dgIndicator);
    horizontalHeader()->setSectionResizeMode((value & dgColumnResize) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
    // dgColumnResize governs dragging titles to a new place as well as changing their width.
    horizontalHeader()->setSectionsMovable(value & dgColumnResize);
    // QTableView has one switch for both directions, so either option turns on all grid lines.
    setShowGrid((value & dgColLines) || (value & dgRowLines));
    setTabKeyNavigation(value & dgTabs);
    if (value & dgMultiSelect) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    } else {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior((value & dgRowSelect) ? QAbstractItemView::SelectRows
                                                   : QAbstractItemView::SelectItems);
    }
    EditTriggers t = NoEditTriggers;
    // Row selection rules out cell editing even when dgEditing is set. dgAlwaysShowEditor adds
    // CurrentChanged, which opens the editor as soon as a cell becomes current.
    if ((value & dgEditing) && !(value & dgRowSelect))
        t = DoubleClicked | EditKeyPressed | AnyKeyPressed
            | ((value & dgAlwaysShowEditor) ? CurrentChanged : NoEditTriggers);
    setEditTriggers(t);
    LayoutChanged();
}

void Tk60GridView::SetTitleFont(const QFont &value)
{
    FTitleFont = value;
    LayoutChanged();
}

void Tk60GridView::SetColor(const QColor &value)
{
    FColor = value;
    QPalette pal = palette();
    // The Base role fills the part of the viewport that has no cells, so it has to follow the
    // grid's colour.
    pal.setColor(QPalette::Base, value);
    setPalette(pal);
    viewport()->update();
}

// The height holds until the next LayoutChanged, which works it out from the font again.
void Tk60GridView::SetDefaultRowHeight(int value)
{
    FDefaultRowHeight = value;
    verticalHeader()->setDefaultSectionSize(value);
}

// The position in this list is the section number used for widths, titles and model indexes. It
// differs from a column's Index() as soon as a hidden column stands before it.
QList<Tk60Column *> Tk60GridView::VisibleColumns() const
{
    QList<Tk60Column *> out;
    for (Tk60Column *c : FColumns->Items())
        if (c->Visible())
            out.append(c);
    return out;
}

Tk60Column *Tk60GridView::SelectedColumn() const
{
    // While OnColExit runs, the column being left is still the selected one.
    return FModel->ColumnAt(FLeaving.isValid() ? FLeaving.column() : currentIndex().column());
}

int Tk60GridView::SelectedIndex() const
{
    Tk60Column *c = SelectedColumn();
    return c ? c->Index() : -1;
}

// Takes the first visible column at or after the wanted index: if column 2 is hidden and 3 is
// visible, asking for 2 selects 3. With no visible column from there on, the selection stays put.
void Tk60GridView::SetSelectedIndex(int columnIndex)
{
    const QList<Tk60Column *> vis = VisibleColumns();
    for (int i = 0; i < vis.size(); ++i)
        if (vis.at(i)->Index() >= columnIndex) {
            const int row = currentIndex().isValid() ? currentIndex().row()
                                                     : (GridDataSet() ? GridDataSet()->DisplayCurrentRow() : 0);
            setCurrentIndex(FModel->index(row, i));
            return;
        }
}

// A null column stands for a change to the list as a whole and brings a full layout; a single
// column needs only its width and title refreshed. A hidden one has no section, so nothing
// happens.
void Tk60GridView::GridColumnChanged(Tk60Column *column)
{
    if (FLoading)
        return;
    if (!column) {
        LayoutChanged();
        return;
    }
    const int section = int(VisibleColumns().indexOf(column));
    if (section >= 0) {
        if (columnWidth(section) != column->Width())
            setColumnWidth(section, column->Width());
        FModel->headerDataChanged(Qt::Horizontal, section, section);
        viewport()->update();
    }
}

void Tk60GridView::LayoutChanged()
{
    if (FLoading)
        return;
    // The default columns are rebuilt before the model is reset, because the reset has to pick up
    // the new column keys.
    FColumns->RebuildDefault();
    const QModelIndex cur = currentIndex();
    FModel->Reset();
    const QList<Tk60Column *> vis = VisibleColumns();
    for (int i = 0; i < vis.size(); ++i) {
        int w = vis.at(i)->Width();
        if (!vis.at(i)->Stored())
            if (TField *f = vis.at(i)->Field())
                w = qMax(w, QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * qMin(f->DisplayWidth(), 40) + 4);
        setColumnWidth(i, w);
    }
    // Row heights follow the fonts at every layout.
    FDefaultRowHeight = QFontMetrics(font()).boundingRect(QStringLiteral("Wg")).height() + 3
                        + ((FOptions & dgRowLines) ? 1 : 0);
    // Lowers the header's own minimum, which could otherwise make rows taller than the height
    // computed from the font.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    int titleH = 0;
    for (Tk60Column *c : vis)
        titleH = qMax(titleH, QFontMetrics(c->Title()->Font()).boundingRect(QStringLiteral("Wg")).height() + 4);
    // Without columns there are no title fonts to measure, so the grid's title font sets the
    // height.
    if (vis.isEmpty())
        titleH = QFontMetrics(FTitleFont).boundingRect(QStringLiteral("Wg")).height() + 4;
    horizontalHeader()->setFixedHeight(titleH + 2);
    horizontalHeader()->setFont(FTitleFont);
    if (cur.isValid() && cur.column() < FModel->columnCount())
        SyncCurrentRow();
}

void Tk60GridView::SetBiDiMode(TBiDiMode value)
{
    FBiDiMode = value;
    // Changing the direction sends a LayoutDirectionChange back to changeEvent; the flag keeps
    // that from calling this method again.
    FInSetBiDi = true;
    Tk60SetDirection(this, value == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
    FInSetBiDi = false;
    if (FLoading)
        return;
    FLoading = true; // one layout after all columns, not one per column
    for (Tk60Column *c : FColumns->Items()) {
        c->BiDiField()->ApplyLanguage();
        c->Title()->ApplyLanguage();
    }
    FLoading = false;
    LayoutChanged();
}

void Tk60GridView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    // A form that changes language takes its grid along.
    if (event->type() == QEvent::LayoutDirectionChange && !FInSetBiDi) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Any mode but bdLeftToRight counts as right-to-left, so a grid that already reads the
        // right way keeps its exact mode.
        if (rtl != (FBiDiMode != bdLeftToRight))
            SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
    }
}

void Tk60GridView::ExitCancelFailed(const std::exception &e) { ShowFailure(e); }

void Tk60GridView::LinkActive(bool active)
{
    // Has to come before LayoutChanged, whose model reset makes the current index useless for
    // finding the editor.
    if (!active && state() == EditingState)
        closePersistentEditor(currentIndex());
    if (selectionModel())
        selectionModel()->clearSelection();
    LayoutChanged();
    // Runs after LayoutChanged so that columns rebuilt there get their language applied too.
    if (active)
        SetBiDiMode(FBiDiMode);
    SyncCurrentRow();
}

void Tk60GridView::RecordMoveFailed(const std::exception &e, const QModelIndex &)
{
    ShowFailure(e);
}

bool Tk60GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return QTableView::edit(index, trigger, event);
}

void Tk60GridView::Loaded()
{
    // A second run would save the grid's own handler as FSavedKeyDown, and GridKeyDown would then
    // call itself without end.
    if (FKeyHandlerInstalled)
        return;
    FSavedKeyDown = OnKeyDown;
    OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers mods) { GridKeyDown(key, mods); };
    FKeyHandlerInstalled = true;
}

// Runs in front of the handler that was set before Loaded. Setting the key to 0 marks it as
// consumed, and keyPressEvent stops there.
void Tk60GridView::GridKeyDown(int &key, Qt::KeyboardModifiers mods)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier
        && !(FOptions & dgRowSelect)) {
        key = 0;
        const int sel = SelectedIndex();
        bool moved = false;
        // Enter goes one column to the right, past hidden ones: from column 2 with 3 hidden it
        // lands on 4. With nothing selected, the index of -1 leads to the first visible column.
        if (sel + 1 < FColumns->Count()) {
            for (Tk60Column *c : VisibleColumns())
                if (c->Index() >= sel + 1) {
                    SetSelectedIndex(sel + 1);
                    moved = true;
                    break;
                }
        }
        // After the last visible column Enter acts as Tab, which can go on to the next record.
        if (!moved)
            SendKey(Qt::Key_Tab);
    } else if (key == Qt::Key_Space && mods == Qt::NoModifier) {
        Tk60Column *col = SelectedColumn();
        TField *f = col ? col->Field() : nullptr;
        if (f && f->Lookup() && !col->ReadOnly()) {
            key = 0;
            // Open the lookup list of the cell's editor directly.
            QTableView::edit(currentIndex(), AllEditTriggers, nullptr);
            if (auto *cb = findChild<QComboBox *>())
                cb->showPopup();
        }
    }
    // The saved handler is called in any case and sees 0 when the key was used up above.
    if (FSavedKeyDown)
        FSavedKeyDown(this, key, mods);
}

// The selected column is remembered by pointer because its section may change: with A, B, C and A
// selected, a move from 0 to 2 gives B, C, A and the current cell goes from section 0 to 2.
// FMovingSection keeps currentChanged from reporting this as leaving a column.
void Tk60GridView::MoveColumn(int fromIndex, int toIndex)
{
    Tk60Column *selected = SelectedColumn();
    FMovingSection = true;
    try {
        FColumns->Move(fromIndex, toIndex);
        const int section = int(VisibleColumns().indexOf(selected));
        if (selected && section >= 0 && currentIndex().isValid())
            setCurrentIndex(FModel->index(currentIndex().row(), section));
    } catch (...) {
        // The flag must be cleared on a failure too, or later column changes would no longer raise
        // OnColExit and OnColEnter.
        FMovingSection = false;
        throw;
    }
    FMovingSection = false;
    if (fromIndex != toIndex && OnColumnMoved)
        OnColumnMoved(this, fromIndex, toIndex);
}

// A change of column runs in this order: commit the editor, OnColExit, the base class, OnColEnter.
// A move within one column, or from or to an invalid index, raises neither event.
void Tk60GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    const bool columnChanges = !FMovingSection && previous.isValid() && current.isValid()
                               && previous.column() != current.column();
    if (columnChanges) {
        // The pending edit reaches its field before the column is left.
        if (FEditor)
            commitData(FEditor);
        if (OnColExit) {
            // SelectedColumn reads FLeaving while it is valid, so it has to be cleared right after
            // the handler or the old column would stay selected.
            FLeaving = previous;
            GuardSlot([this] { OnColExit(this); });
            FLeaving = QPersistentModelIndex();
        }
    }
    TDBGridCore::currentChanged(current, previous);
    if (columnChanges && OnColEnter)
        GuardSlot([this] { OnColEnter(this); });
}

void Tk60GridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Forgotten before the base class disposes of the editor, so that currentChanged cannot commit
    // to a deleted widget.
    if (editor == FEditor)
        FEditor = nullptr;
    TDBGridCore::closeEditor(editor, hint);
}

// The handler may replace the character, or clear it to a null QChar to consume the key, which is
// what false reports. Exceptions go on to the caller.
bool Tk60GridView::KeyPress(QChar &ch)
{
    if (OnKeyPress)
        OnKeyPress(this, ch);
    return !ch.isNull();
}

void Tk60GridView::keyReleaseEvent(QKeyEvent *event)
{
    int key = event->key();
    if (OnKeyUp) {
        try {
            OnKeyUp(this, key, event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        } catch (const std::exception &e) {
            ShowFailure(e);
        }
    }
    if (key == 0) {
        event->accept();
        return;
    }
    QTableView::keyReleaseEvent(event);
}

void Tk60GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's own handling comes first, so the handler finds the current cell already settled.
    QTableView::mouseDoubleClickEvent(event);
    if (OnDblClick)
        GuardSlot([this] { OnDblClick(this); });
}

// True means that a menu was shown and the event is used up; false lets the caller go on with its
// default. The section is -1 for a click beyond the last title.
bool Tk60GridView::ShowColumnMenu(int section, const QPoint &globalPos)
{
    Tk60Column *c = section >= 0 ? FModel->ColumnAt(section) : nullptr;
    QMenu *menu = c ? c->PopupMenu() : nullptr;
    if (!menu)
        return false;
    menu->popup(globalPos);
    return true;
}

// A right click on a cell shows its column's menu before the grid's own.
void Tk60GridView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid() && ShowColumnMenu(at.column(), event->globalPos())) {
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

// The titles are a widget of their own; a right click there is the column's too.
bool Tk60GridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::ContextMenu) {
        auto *e = static_cast<QContextMenuEvent *>(event);
        if (ShowColumnMenu(horizontalHeader()->logicalIndexAt(e->pos()), e->globalPos())) {
            e->accept();
            return true;
        }
    }
    return TDBGridCore::eventFilter(watched, event);
}

void Tk60GridView::SendKey(int key, Qt::KeyboardModifiers mods)
{
    // The event carries no text, so a replayed key goes through OnKeyDown but not through the
    // key-press step. It is handled at once and not queued.
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    keyPressEvent(&ev);
}

void Tk60GridView::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The character a key makes reaches the key-press step after the
    // key-down, also when the key-down was consumed.
    const QString typed = event->text();
    // Enter produces "\r", which is not printable and has to be admitted by name to reach
    // OnKeyPress.
    const bool isChar = typed.size() == 1 && (typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\r'));
    QChar ch = isChar ? typed.at(0) : QChar();
    try {
        if (OnKeyDown)
            OnKeyDown(this, key, mods);
        // Tested before the check for 0, so the character step runs even when OnKeyDown has used
        // up the key.
        if (isChar && !KeyPress(ch))
            key = 0;
        if (key == 0) {
            event->accept();
            return;
        }
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (FOptions & dgTabs)) {
            TabNext(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
            event->accept();
            return;
        }
        if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
            DeleteSelected();
            event->accept();
            return;
        }
        // Escape ends here only if a record edit was cancelled; otherwise it goes on to Qt.
        if (key == Qt::Key_Escape && CancelRecordEdit()) {
            event->accept();
            return;
        }
    } catch (const std::exception &e) {
        ShowFailure(e);
        event->accept();
        return;
    }
    // A key that starts the editor is handed on with the character already
    // through the key-press step.
    FCharPassed = true;
    // Qt has to see what the handlers made of the key, so a changed key or character travels in a
    // new event.
    if (key != event->key() || (isChar && ch != typed.at(0))) {
        QKeyEvent changed(event->type(), key, event->modifiers(), isChar ? QString(ch) : typed);
        QTableView::keyPressEvent(&changed);
    } else {
        QTableView::keyPressEvent(event);
    }
    FCharPassed = false;
}

// Looks first for a tab stop further along in the same record, then wraps. With stops at sections
// 1 and 2 of four, Tab from 2 finds nothing at 3 and goes to section 1 of the next record.
void Tk60GridView::TabNext(bool backwards)
{
    TDataSet *ds = GridDataSet();
    const QList<Tk60Column *> vis = VisibleColumns();
    if (!ds || vis.isEmpty())
        return;
    // Without a current cell the search starts outside the row: forwards it begins at section 0,
    // and backwards it finds nothing and wraps at once.
    int section = currentIndex().isValid() ? currentIndex().column() : -1;
    const int step = backwards ? -1 : 1;
    for (int s = section + step; s >= 0 && s < vis.size(); s += step)
        if (IsTabStop(vis.at(s))) {
            setCurrentIndex(FModel->index(ds->DisplayCurrentRow(), s));
            return;
        }
    // Wrap to the first (or last) tab stop of the next (or previous) record.
    int target = -1;
    for (int s = backwards ? int(vis.size()) - 1 : 0; s >= 0 && s < vis.size(); s += step)
        if (IsTabStop(vis.at(s))) {
            target = s;
            break;
        }
    // Checked before the record moves, so a grid without tab stops stays where it is.
    if (target < 0)
        return;
    if (backwards) {
        // The first record has no predecessor, but a record being inserted can still be left
        // backwards.
        if (ds->RecNo() <= 1 && ds->State() != dsInsert)
            return;
        ds->Prior();
    } else {
        const bool last = ds->RecNo() >= ds->RecordCount() || ds->State() == dsInsert;
        if (last) {
            // Tab past the last record appends a new one, which needs editing enabled in the grid
            // and a data set that can be modified.
            if (!(FOptions & dgEditing) || FReadOnly || !ds->CanModify())
                return;
            if (ds->State() == dsInsert && !ds->Modified())
                return; // an untouched new record is not followed by another
            ds->Append();
        } else {
            ds->Next();
        }
    }
    // The model is reloaded before an index is made, because an appended record may have added a
    // row it does not yet know.
    FModel->Reload();
    SyncCurrentRow();
    setCurrentIndex(FModel->index(ds->DisplayCurrentRow(), target));
}

// A read-only grid ignores the request; dgConfirmDelete is passed on as the wish for a
// confirmation.
void Tk60GridView::DeleteSelected()
{
    if (!FReadOnly)
        DeleteSelectedRecords(FOptions & dgConfirmDelete);
}

// ---------------------------------------------------------------- Tk60CustomDBGrid

Tk60CustomDBGrid::Tk60CustomDBGrid(QWidget *parent) : Tk60GridView(parent)
{
    SetColor(TkColor(14739692));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    QFont t(QStringLiteral("MS Sans Serif"));
    // Written straight to the field instead of through SetTitleFont, since the LayoutChanged at
    // the end measures both fonts in one pass.
    FTitleFont = t;
    TitleFontColor = TkColor(0x800080);
    LayoutChanged();
}

QString Tk60CustomDBGrid::About() const { return QString::fromLatin1(K60::Tk60AboutText); }
