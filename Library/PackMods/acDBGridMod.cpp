/*
 * Shows a data set as a grid with its own titles, cell painting and in-place editing, and adds a
 * plain table that holds on to given colours. The model reads the data set through the column
 * collection, whose positions are also the view's column numbers, hidden columns included. A
 * change of columns goes through ColumnsChanged, which reloads the model, then ApplyColumns, which
 * copies visibility and widths to the view, then LayoutChanged, which works out the title height.
 * When the data set opens, closes or changes its layout, RebuildColumns first renews the default
 * columns. Painting reads columns, fields and skin colours afresh, so many setters just ask for a
 * repaint.
 */
#include "Library/PackMods/acDBGridMod.h"

#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K60/K60.h"
#include "Platform/Base/FormatSettings.h"
#include "Platform/Data/DataFormat.h"
#include "Library/PackMods/SkinManager.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

// ============================================================ helpers

QList<TsTitleCell> MergeTitleCells(const QStringList& Captions, QChar Delimiter, int* Levels)
{
  // Works level by level, from the top row down. With "|" as delimiter, "Sales|Jan", "Sales|Feb"
  // and "Total" give two levels: "Sales" over columns 0 to 1 and "Total" over column 2 on level 0,
  // then "Jan" and "Feb" on level 1. "Total" has no part there and is skipped. Without captions
  // the level count is still 1.
  QList<QStringList> Parts;
  int N = 1;
  for (const QString& C : Captions) {
    Parts << C.split(Delimiter);
    N = qMax(N, int(Parts.last().size()));
  }
  if (Levels) *Levels = N;
  QList<TsTitleCell> Cells;
  // A column whose caption ends at a level fills the rest of the height.
  for (int L = 0; L < N; ++L) {
    int I = 0;
    while (I < Parts.size()) {
      const QStringList& P = Parts[I];
      if (L >= P.size()) {
        ++I;
        continue;
      }
      // The last part of a caption belongs to its own column, so two neighbours both called
      // "Total" stay two cells.
      const bool Last = L == P.size() - 1;
      int J = I;
      if (!Last) {
        // Merge neighbours that share this level's text and go deeper too,
        // and share all the levels above (so cells nest).
        while (J + 1 < Parts.size()) {
          const QStringList& Q = Parts[J + 1];
          // The neighbour must have a part below this level. This also keeps Q[K] within its list
          // for each K up to L.
          if (L >= Q.size() - 1) break;
          bool Same = true;
          for (int K = 0; K <= L && Same; ++K)
            Same = Q[K].compare(P[K], Qt::CaseInsensitive) == 0;
          if (!Same) break;
          ++J;
        }
      }
      // A merged cell shows the text of its first column: "Sales|Jan" beside "SALES|Feb" reads
      // "Sales", as the comparison ignores case.
      Cells.append({L, I, J, P[L], Last});
      I = J + 1;
    }
  }
  return Cells;
}

QString FitCellText(const QString& Text, bool Numeric, const QFontMetrics& Fm, int Width)
{
  if (Fm.horizontalAdvance(Text) <= Width) return Text;
  // A cut number could be read as a smaller one, so a numeric text of digits alone turns into as
  // many "#": "12345" becomes "#####". A sign or separator, as in "-12" or "1,234", makes it an
  // ordinary text that is shortened with dots.
  bool Digits = Numeric && !Text.isEmpty();
  for (const QChar C : Text)
    if (!C.isDigit()) {
      Digits = false;
      break;
    }
  if (Digits) return QString(Text.size(), QLatin1Char('#'));
  return Fm.elidedText(Text, Qt::ElideRight, Width).replace(QChar(0x2026), QStringLiteral("..."));
}

// ============================================================ model

// The shared data-set model with the grid's columns (hidden ones included:
// the view hides them); check-box and memo cells get no in-place editor.
class TsDBGridModel : public TDataSetTableModel
{
public:
  explicit TsDBGridModel(TsDBGridMod* Grid) : TDataSetTableModel(Grid), FGrid(Grid) {}
  TField* FieldAt(int Column) const override
  {
    // An index beyond the model's own column count gives no field even if the collection already
    // has a column there, as between an Add and the reload that follows it.
    TacDBColumnmod* C = FGrid->ColumnAt(Column);
    return C && Column < columnCount() ? C->Field() : nullptr;
  }
  Qt::ItemFlags flags(const QModelIndex& I) const override
  {
    Qt::ItemFlags F = TDataSetTableModel::flags(I);
    TacDBColumnmod* C = FGrid->ColumnAt(I.column());
    // Check boxes are changed by ToggleCheckBox and memos through their button, so neither may
    // open an editor.
    if (!C || FGrid->FReadOnly || C->ReadOnly || FGrid->IsCheckBoxColumn(C) || FGrid->IsMemoColumn(C))
      F &= ~Qt::ItemIsEditable;
    return F;
  }

protected:
  void EditFailed(const std::exception& E) override { FGrid->EditRefused(E); }
  QList<const void*> ColumnKeys() const override
  {
    // Columns are identified by the address of their object. A column that RebuildColumns keeps
    // therefore keeps its key, even when its position changes.
    QList<const void*> Keys;
    for (int I = 0; I < FGrid->FColumns.Count(); ++I) Keys.append(FGrid->FColumns.GetColumn(I));
    return Keys;
  }

private:
  TsDBGridMod* FGrid;
};

// ============================================================ cell painter

class TsDBGridDelegate : public QStyledItemDelegate
{
public:
  explicit TsDBGridDelegate(TsDBGridMod* Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  // The background is settled in steps, the later ones winning: row colour, column colour,
  // selection highlight, then whatever OnGetCellParams leaves in Bg. Text fitting comes last,
  // since the handlers and the memo button affect the text, its font and the room for it.
  void paint(QPainter* P, const QStyleOptionViewItem& Opt, const QModelIndex& I) const override
  {
    TacDBColumnmod* C = FGrid->ColumnAt(I.column());
    if (!C) return;
    TField* F = C->Field();
    TGridDrawState State = 0;
    const bool Selected = Opt.state & QStyle::State_Selected;
    if (Selected) State |= gdSelected;
    if (FGrid->currentIndex() == I) State |= gdFocused;
    QColor Bg = FGrid->RowBackground(I.row());
    // A column's colour gives way when the rows are striped, that is when RowColorEven is set and
    // differs from RowColorOdd; otherwise it would hide the stripes.
    if (C->Color().isValid() && !(FGrid->RowColorEven.isValid() && FGrid->RowColorEven != FGrid->RowColorOdd))
      Bg = C->Color();
    QFont Font = C->Font();
    QColor Fg = FGrid->palette().color(QPalette::Text);
    if (Selected) {
      Bg = FGrid->palette().color(QPalette::Highlight);
      Fg = FGrid->palette().color(QPalette::HighlightedText);
    }
    // Called after the selection colours are chosen, so for a selected cell the handler starts
    // from the highlight colour.
    if (FGrid->OnGetCellParams) FGrid->OnGetCellParams(FGrid, F, Font, Bg, State);
    // The painter is shared with the other cells; pen, font, render hints and layout direction
    // must not leak into them.
    P->save();
    P->fillRect(Opt.rect, Bg);
    P->setPen(QColor(TsSkinManager::CurrentColor("GridLines", QColor(0xd5, 0xdf, 0xeb))));
    // The view's own grid is switched off, so each cell draws its bottom and right line and
    // neighbours share one line.
    P->drawLine(Opt.rect.bottomLeft(), Opt.rect.bottomRight());
    P->drawLine(Opt.rect.topRight(), Opt.rect.bottomRight());
    if (FGrid->DefaultDrawing) {
      if (F && FGrid->IsCheckBoxColumn(C)) {
        const QVariant V = I.data(TDataSetTableModel::FieldValueRole);
        // An invalid value shows as unchecked; for types other than Bool, any non-zero number
        // counts as checked.
        const bool Checked = V.isValid() && (V.typeId() == QMetaType::Bool ? V.toBool() : V.toLongLong() != 0);
        // The box shrinks in low rows: a cell 20 high gets 13 pixels, one 14 high gets 10. The
        // tick is drawn in fractions of S and shrinks with it.
        const int S = qMin(13, Opt.rect.height() - 4);
        const QRect Box(Opt.rect.center().x() - S / 2, Opt.rect.center().y() - S / 2, S, S);
        P->setRenderHint(QPainter::Antialiasing);
        P->setPen(QPen(TsSkinManager::CurrentSection("EDIT").BorderColor.darker(120), 1));
        P->setBrush(Qt::white);
        P->drawRoundedRect(QRectF(Box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (Checked) {
          QPainterPath Tick;
          Tick.moveTo(Box.left() + S * 0.22, Box.top() + S * 0.52);
          Tick.lineTo(Box.left() + S * 0.42, Box.top() + S * 0.74);
          Tick.lineTo(Box.left() + S * 0.80, Box.top() + S * 0.26);
          P->setPen(QPen(TsSkinManager::CurrentColor("Accent", QColor(0x3b, 0x7d, 0xd8)), 2));
          P->setBrush(Qt::NoBrush);
          P->drawPath(Tick);
        }
      } else {
        QString Text = I.data(Qt::DisplayRole).toString();
        if (FGrid->OnGetCellText) FGrid->OnGetCellText(FGrid, F, Text);
        QRect R = Opt.rect.adjusted(2, 0, -2, 0);
        const bool Memo = FGrid->IsMemoColumn(C);
        QRect Btn;
        if (Memo) {
          Btn = TsDBGridMod::MemoButtonRect(Opt.rect);
          // In a cell too narrow for the button the rectangle is empty, and the text keeps the
          // full width.
          if (!Btn.isEmpty()) {
            const bool Down = FGrid->FMemoDown.isValid() && FGrid->FMemoDown == I;
            const TsSkinSection Sk = TsSkinManager::CurrentSection("BUTTON");
            PaintSkinFace(*P, Btn, Down ? Sk.PressedColor1 : Sk.Color1, Down ? Sk.PressedColor2 : Sk.Color2,
                          Sk.BorderColor, 2);
            P->setPen(Sk.FontColor);
            P->drawText(Btn, Qt::AlignCenter, QStringLiteral("..."));
            // Ends the text before the button, so that FitCellText shortens it to the room that is
            // left.
            R.setRight(Btn.left() - 2);
          }
        }
        P->setFont(Font);
        P->setPen(Fg);
        const QFontMetrics Fm(Font);
        const bool Numeric = F && IsNumericType(F->DataType());
        const QString Shown = FitCellText(Text, Numeric, Fm, R.width());
        // The text reads in its own direction, so a cut English name ends in
        // "..." also in a right-to-left grid; its place follows the grid.
        P->setLayoutDirection(Shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        // visualAlignment swaps left and right for a right-to-left grid and marks the result as
        // absolute, so the painter's direction, set for the text just above, does not swap it
        // again.
        P->drawText(R, int(QStyle::visualAlignment(FGrid->layoutDirection(), C->Alignment())) | Qt::AlignVCenter,
                    Shown);
      }
    }
    P->restore();
    // Runs after the painter is restored and draws over the finished cell. With DefaultDrawing off
    // it finds just the background and the two lines.
    if (FGrid->OnDrawColumnCell) FGrid->OnDrawColumnCell(FGrid, Opt.rect, I.column(), C, State);
  }

private:
  TsDBGridMod* FGrid;
};

// ============================================================ titles

class TsDBGridTitle : public QHeaderView
{
public:
  explicit TsDBGridTitle(TsDBGridMod* Grid) : QHeaderView(Qt::Horizontal, Grid), FGrid(Grid)
  {
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    // Qt raises a section to the header's minimum size, which would widen narrow columns beyond
    // their FWidth.
    setMinimumSectionSize(0);
  }
  QSize sizeHint() const override
  {
    QSize S = QHeaderView::sizeHint();
    S.setHeight(FGrid->FTitleHeight);
    return S;
  }

protected:
  // The whole header is painted in one go instead of section by section, because a merged title
  // cell spans several sections.
  void paintEvent(QPaintEvent*) override
  {
    QPainter P(viewport());
    const TsSkinSection Sk = TsSkinManager::CurrentSection("GRIDTITLE");
    P.fillRect(viewport()->rect(), FGrid->FixedColor.isValid() ? FGrid->FixedColor : Sk.Color2);
    // Visible columns in visual order.
    QList<int> Logical;
    QStringList Captions;
    // Hidden columns are left out before merging, so one hidden between two columns of a group
    // does not split the group's cell.
    for (int V = 0; V < count(); ++V) {
      const int L = logicalIndex(V);
      if (isSectionHidden(L)) continue;
      TacDBColumnmod* C = FGrid->ColumnAt(L);
      if (!C) continue;
      Logical << L;
      Captions << C->Title()->Caption();
    }
    int Levels = 1;
    const QList<TsTitleCell> Cells = MergeTitleCells(Captions, FGrid->LevelDelimiterChar, &Levels);
    const int RowH = FGrid->FDefaultRowHeight;
    const int H = viewport()->height();
    for (const TsTitleCell& Cell : Cells) {
      QRect R;
      for (int K = Cell.First; K <= Cell.Last; ++K)
        R |= QRect(sectionViewportPosition(Logical[K]), 0, sectionSize(Logical[K]), H);
      // Title rows lie one pixel more than the row height apart. With rows of 20 and two levels
      // the header is 41 high: level 0 covers 0 to 19, level 1 covers 21 to 40. A caption that
      // ends on level 0 runs from 0 to 40.
      const int Top = Levels > 1 ? Cell.Level * (RowH + 1) : 0;
      R.setTop(Top);
      R.setBottom(Cell.LastLevel ? H - 1 : Top + RowH - 1);
      // A merged cell takes its colours and font from the first of its columns.
      TacColumnTitleMod* T = FGrid->ColumnAt(Logical[Cell.First])->Title();
      const QColor C1 = T->Color().isValid() ? T->Color() : Sk.Color1;
      const QColor C2 = T->Color().isValid() ? T->Color() : Sk.Color2;
      PaintSkinFace(P, R, C1, C2, Sk.BorderColor, 0);
      QRect TextR = R.adjusted(3, 0, -3, 0);
      const TacDBColumnmod* Col = FGrid->ColumnAt(Logical[Cell.First]);
      const bool Rtl = FGrid->layoutDirection() == Qt::RightToLeft;
      // Group cells get no mark, since a sort order belongs to a single column.
      if (Cell.LastLevel && Cell.First == Cell.Last && Col->SortOrder() != csoNone) {
        // Sort mark after the text: right of it left-to-right, left of it right-to-left.
        const int S = 7;
        const QRect M(Rtl ? TextR.left() : TextR.right() - S, R.center().y() - S / 2, S, S);
        QPainterPath Tri;
        if (Col->SortOrder() == csoAsc) {
          Tri.moveTo(M.left(), M.bottom());
          Tri.lineTo(M.right(), M.bottom());
          Tri.lineTo(M.center().x(), M.top());
        } else {
          Tri.moveTo(M.left(), M.top());
          Tri.lineTo(M.right(), M.top());
          Tri.lineTo(M.center().x(), M.bottom());
        }
        P.save();
        P.setRenderHint(QPainter::Antialiasing);
        P.fillPath(Tri, Sk.FontColor);
        P.restore();
        // The mark's room is taken from the text rectangle before the text is measured, so a long
        // title is shortened instead of running under the mark.
        if (Rtl) TextR.setLeft(M.right() + 3);
        else TextR.setRight(M.left() - 3);
      }
      P.setFont(T->Font());
      P.setPen(T->FontColor().isValid() ? T->FontColor() : Sk.FontColor);
      const QFontMetrics Fm(T->Font());
      QString Text = Fm.horizontalAdvance(Cell.Text) > TextR.width()
                         ? Fm.elidedText(Cell.Text, Qt::ElideRight, TextR.width()).replace(QChar(0x2026), "...")
                         : Cell.Text;
      P.drawText(TextR, Qt::AlignCenter, Text);
    }
  }

private:
  TsDBGridMod* FGrid;
};

// Current-record marker: a triangle, or an I-shaped caret while editing.
class TsDBGridIndicator : public QHeaderView
{
public:
  explicit TsDBGridIndicator(TsDBGridMod* Grid) : QHeaderView(Qt::Vertical, Grid), FGrid(Grid)
  {
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(12);
  }

protected:
  void paintSection(QPainter* P, const QRect& R, int Section) const override
  {
    // The face is painted for each row, and a mark goes on top of it if the row has one; a
    // negative mark means none.
    const TsSkinSection Sk = TsSkinManager::CurrentSection("GRIDTITLE");
    // The indicator is a fixed cell, as the title row: the fixed colour when set.
    const QColor Fixed = FGrid->FixedColor;
    PaintSkinFace(*P, R, Fixed.isValid() ? Fixed : Sk.Color1, Fixed.isValid() ? Fixed : Sk.Color2, Sk.BorderColor, 0);
    // The same marks as the generation-6 grid: current, editing, inserting,
    // selected (a dot), selected and current.
    const int Mark = FGrid->IndicatorMark(Section);
    if (Mark < 0) return;
    const QPixmap Pm = TDBGridCore::IndicatorGlyph(Mark, FGrid->layoutDirection() == Qt::RightToLeft);
    if (!Pm.isNull()) P->drawPixmap(R.center().x() - Pm.width() / 2 + 1, R.center().y() - Pm.height() / 2 + 1, Pm);
  }

private:
  TsDBGridMod* FGrid;
};

// ============================================================ title

TacColumnTitleMod::TacColumnTitleMod(TacDBColumnmod* Column) : FColumn(Column)
{
  // The font is copied from the grid once, here; a later SetTitleFont on the grid does not reach
  // this title. A column without a grid gets the default font.
  FFont = Column->Grid() ? Column->Grid()->TitleFont() : QFont();
  InitTitleLanguageFonts(FFont, FFont_a, FFont_e);
}

// A title follows its grid's own reading order.
TGridLanguage TacColumnTitleMod::Language() const
{
  return FColumn->Grid() && FColumn->Grid()->layoutDirection() == Qt::RightToLeft ? glArabic : glEnglish;
}

QString TacColumnTitleMod::Caption() const
{
  // Until a caption is assigned, the title is derived from the field at each call and so follows a
  // change of field or language.
  if (FAssigned) return FCaption;
  return DefaultTitleCaption(FColumn->Field(), FColumn->FieldName());
}

void TacColumnTitleMod::SetCaption(const QString& Value)
{
  if (FAssigned && Value == FCaption) return;
  // Giving an empty text to a title whose default is also empty leaves it unassigned, so a default
  // that appears later can still show. A text equal to a non-empty default does count as assigned
  // and no longer follows the field.
  if (!FAssigned && Value == Caption() && Value.isEmpty()) return;
  FCaption = Value;
  FAssigned = true;
  // A caption may contain level delimiters and so change the title height, hence a new layout and
  // not just a repaint.
  if (FColumn->Grid()) FColumn->Grid()->LayoutChanged();
}

void TacColumnTitleMod::SetCaption_a(const QString& Value)
{
  // The helper gets the stored Arabic caption, the title's current language and SetCaption as the
  // way to put a value on show. The other paired setters of titles and columns work alike; columns
  // pass the application's language instead of the grid's.
  SetLanguageMember(FCaption_a, Value, true, Language(), [this](const QString& V) { SetCaption(V); });
}

void TacColumnTitleMod::SetCaption_e(const QString& Value)
{
  SetLanguageMember(FCaption_e, Value, false, Language(), [this](const QString& V) { SetCaption(V); });
}

void TacColumnTitleMod::SetFont(const QFont& Value)
{
  FFont = Value;
  if (FColumn->Grid()) FColumn->Grid()->FTitle->viewport()->update();
}

void TacColumnTitleMod::SetFont_a(const QFont& Value)
{
  SetLanguageMember(FFont_a, Value, true, Language(), [this](const QFont& V) { SetFont(V); });
}

void TacColumnTitleMod::SetFont_e(const QFont& Value)
{
  SetLanguageMember(FFont_e, Value, false, Language(), [this](const QFont& V) { SetFont(V); });
}

void TacColumnTitleMod::SetColor(const QColor& Value)
{
  FColor = Value;
  if (FColumn->Grid()) FColumn->Grid()->FTitle->viewport()->update();
}

void TacColumnTitleMod::SetFontColor(const QColor& Value)
{
  FFontColor = Value;
  if (FColumn->Grid()) FColumn->Grid()->FTitle->viewport()->update();
}

// ============================================================ column

namespace {
// A column's field and font follow the application's reading order.
TGridLanguage AppLanguage() { return AppIsRightToLeft() ? glArabic : glEnglish; }
}  // namespace

TacDBColumnmod::TacDBColumnmod(TsDBGridMod* Grid) : FGrid(Grid)
{
  FFont = Grid ? Grid->font() : QFont();
  FFont_a = FFont_e = FFont;
  // Must come after FGrid is set: the title's constructor asks this column for its grid to take
  // over the title font.
  FTitle = std::make_unique<TacColumnTitleMod>(this);
}

TacDBColumnmod::~TacDBColumnmod() = default;

int TacDBColumnmod::Index() const
{
  // Searches the list at each call, so the number is right after insertions and removals. It is -1
  // without a grid, or while the column is not in the collection yet.
  return FGrid ? int(FGrid->FColumns.FItems.indexOf(const_cast<TacDBColumnmod*>(this))) : -1;
}

TField* TacDBColumnmod::Field() const
{
  // The field is looked up by name every time and not kept, so no pointer outlives a data set that
  // is closed or exchanged. No data set or an empty name gives nullptr, which callers must expect.
  TDataSet* D = FGrid ? FGrid->DataSet() : nullptr;
  if (!D || FFieldName.isEmpty()) return nullptr;
  return D->FindField(FFieldName);
}

void TacDBColumnmod::Changed()
{
  if (FGrid) FGrid->ColumnsChanged();
}

void TacDBColumnmod::SetFieldName(const QString& Value)
{
  FFieldName = Value;
  Changed();
}

void TacDBColumnmod::SetFieldName_a(const QString& Value)
{
  SetLanguageMember(FFieldName_a, Value, true, AppLanguage(), [this](const QString& V) { SetFieldName(V); });
}

void TacDBColumnmod::SetFieldName_e(const QString& Value)
{
  SetLanguageMember(FFieldName_e, Value, false, AppLanguage(), [this](const QString& V) { SetFieldName(V); });
}

void TacDBColumnmod::SetFont(const QFont& Value)
{
  FFont = Value;
  if (FGrid) FGrid->viewport()->update();
}

void TacDBColumnmod::SetFont_a(const QFont& Value)
{
  SetLanguageMember(FFont_a, Value, true, AppLanguage(), [this](const QFont& V) { SetFont(V); });
}

void TacDBColumnmod::SetFont_e(const QFont& Value)
{
  SetLanguageMember(FFont_e, Value, false, AppLanguage(), [this](const QFont& V) { SetFont(V); });
}

// A hidden column reports -1 but keeps its stored width for when it is shown again.
int TacDBColumnmod::GetWidth() const { return FVisible ? FWidth : -1; }

void TacDBColumnmod::SetWidth(int Value)
{
  // With a MinWidth of 40, a width of 25 becomes 40. The second test keeps the result at 0 or
  // above when MinWidth is negative.
  FWidth = Value > MinWidth ? Value : MinWidth;
  if (FWidth < 0) FWidth = 0;
  Changed();
}

void TacDBColumnmod::SetVisible(bool Value)
{
  FVisible = Value;
  Changed();
}

void TacDBColumnmod::SetColor(const QColor& Value)
{
  FColor = Value;
  if (FGrid) FGrid->viewport()->update();
}

void TacDBColumnmod::SetBoolAsCheckbox(bool Value)
{
  TField* F = Field();
  // An unsuitable field type turns the request off. When the field cannot be found yet the setting
  // is accepted, and IsCheckBoxColumn tests the type again at each use.
  if (Value && F && F->DataType() != ftBoolean && F->DataType() != ftSmallint && F->DataType() != ftInteger)
    Value = false;
  FBoolAsCheckbox = Value;
  Changed();
}

void TacDBColumnmod::SetImmediateToggle(bool Value)
{
  TField* F = Field();
  // Stricter than the check-box setting: without a field that is found and Boolean, the value is
  // stored as false, so set it once the data set has its fields.
  if (Value && (!F || F->DataType() != ftBoolean)) Value = false;
  FImmediateToggle = Value;
}

void TacDBColumnmod::SetSortOrder(TColumnSortOrderMod Value)
{
  FSortOrder = Value;
  if (FGrid) FGrid->FTitle->viewport()->update();
}

// Gives the side for left-to-right reading; the cell painter mirrors it for a right-to-left grid.
Qt::Alignment TacDBColumnmod::Alignment() const
{
  if (TField* F = Field()) {
    switch (F->Alignment()) {
      case taRightJustify: return Qt::AlignRight;
      case taCenter: return Qt::AlignHCenter;
      default: return Qt::AlignLeft;
    }
  }
  return Qt::AlignLeft;
}

void TacDBColumnmod::Assign(const TacDBColumnmod& S)
{
  // The members are copied directly, so the model is reloaded once at the end and not for each of
  // them. Language pairs, sort order and check-box settings are not copied.
  FFieldName = S.FFieldName;
  FFont = S.FFont;
  FWidth = S.FWidth;
  FVisible = S.FVisible;
  FColor = S.FColor;
  ReadOnly = S.ReadOnly;
  MinWidth = S.MinWidth;
  // Copying a derived caption would fix it as assigned, and the title would stop following its
  // field.
  if (S.FTitle->CaptionAssigned()) FTitle->SetCaption(S.FTitle->Caption());
  FTitle->SetFont(S.FTitle->Font());
  FTitle->SetColor(S.FTitle->Color());
  Changed();
}

// ============================================================ collection

TacDBGridColumns::~TacDBGridColumns()
{
  // The grid is being destroyed around its collection: no relayout.
  FGrid = nullptr;
  Clear();
}

TacDBColumnmod* TacDBGridColumns::GetColumn(int Index) const
{
  // Throws on a bad index, where the grid's ColumnAt returns nullptr for the painting and mouse
  // code.
  if (Index < 0 || Index >= FItems.size())
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FItems[Index];
}

TacDBColumnmod* TacDBGridColumns::Add()
{
  // The first column of the grid's own replaces the default ones.
  if (FGrid && FGrid->FDefaultColumns && !FGrid->FRebuilding) {
    // Clearing the flag stops RebuildColumns from generating columns again. The default columns
    // are deleted here, so pointers to them are invalid after the first Add.
    FGrid->FDefaultColumns = false;
    qDeleteAll(FItems);
    FItems.clear();
  }
  // The collection owns the new column and deletes it in Clear or Delete.
  auto* C = new TacDBColumnmod(FGrid);
  FItems.append(C);
  if (FGrid) FGrid->ColumnsChanged();
  return C;
}

void TacDBGridColumns::Clear()
{
  // FDefaultColumns is left as it is: while it is on, the next RebuildColumns fills the list again
  // from the data set.
  qDeleteAll(FItems);
  FItems.clear();
  if (FGrid) FGrid->ColumnsChanged();
}

void TacDBGridColumns::Delete(int Index)
{
  // GetColumn throws on a bad index before anything has been deleted.
  delete GetColumn(Index);
  FItems.removeAt(Index);
  if (FGrid) FGrid->ColumnsChanged();
}

// ============================================================ grid

TsDBGridMod::TsDBGridMod(QWidget* Parent) : TDBGridCore(Parent), FColumns(this)
{
  FTitleFont = font();
  FModel = new TsDBGridModel(this);
  SetGridModel(FModel);
  // New rows or columns, an opened or closed data set: columns and titles anew.
  connect(FModel, &QAbstractItemModel::modelReset, this, [this] { ApplyColumns(); });
  // RebuildColumns returns early when the fields are the same as before, so ApplyColumns is called
  // here as well. Running it twice sets the same values again.
  connect(FModel, &TDataSetTableModel::ActiveChanged, this, [this] {
    RebuildColumns();
    ApplyColumns();
  });
  connect(FModel, &TDataSetTableModel::DataLayoutChanged, this, [this] {
    RebuildColumns();
    ApplyColumns();
  });
  FTitle = new TsDBGridTitle(this);
  setHorizontalHeader(FTitle);
  // setHorizontalHeader has just made this connection, so it can be removed only after that call.
  // Left in place, Qt's own sizing would run besides FitColumn on a double click.
  disconnect(FTitle, &QHeaderView::sectionHandleDoubleClicked, this, &QTableView::resizeColumnToContents);
  connect(FTitle, &QHeaderView::sectionHandleDoubleClicked, this, [this](int S) { FitColumn(S); });
  connect(FTitle, &QHeaderView::sectionClicked, this, [this](int S) {
    if (OnTitleClick && ColumnAt(S)) OnTitleClick(ColumnAt(S));
  });
  connect(FTitle, &QHeaderView::sectionResized, this, [this](int S, int, int New) {
    // Takes over a width dragged by the user. FSyncing keeps out the changes ApplyColumns makes
    // itself, and a hidden column, whose section has size 0, must not lose its stored width.
    if (TacDBColumnmod* C = ColumnAt(S); C && C->FVisible && New != C->FWidth && !FSyncing) {
      C->FWidth = qMax(New, C->MinWidth);
    }
  });
  setVerticalHeader(new TsDBGridIndicator(this));
  setItemDelegate(new TsDBGridDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(false);
  setWordWrap(false);
  setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  verticalHeader()->setDefaultSectionSize(FDefaultRowHeight + 1);
  connect(FModel, &TDataSetTableModel::CurrentRowChanged, this, [this](int) {
    if (RowColorEven != RowColorOdd) viewport()->update();
    if (OnScrollData) OnScrollData(this);
  });
  for (QScrollBar* Bar : {verticalScrollBar(), horizontalScrollBar()})
    connect(Bar, &QAbstractSlider::actionTriggered, this, [this, Bar](int Action) {
      // Dragging the vertical bar moves the current record too. The slider counts from 0 and
      // records from 1, so position 41 goes to record 42, held between 1 and the record count.
      if (Bar == verticalScrollBar() && Action == QAbstractSlider::SliderMove)
        if (TDataSet* D = DataSet(); D && D->Active() && !D->IsEmpty())
          D->SetRecNo(qBound(1, Bar->sliderPosition() + 1, D->RecordCount()));
      if (OnAfterScroll) OnAfterScroll(this, 1);
    });
  LayoutChanged();
}

TsDBGridMod::~TsDBGridMod()
{
  DetachModel();
  // Clear still runs ColumnsChanged, which uses the model and the title. It therefore stands in
  // the destructor's body, before the base class deletes the grid's child objects.
  FColumns.Clear();
}

void TsDBGridMod::SetDataSource(TDataSource* Value)
{
  // The new source must be in place, here and in the model, before RebuildColumns reads its
  // fields. ColumnsChanged follows because RebuildColumns does nothing when the names match or the
  // columns are not default ones.
  FDataSource = Value;
  FModel->SetDataSource(Value);
  RebuildColumns();
  ColumnsChanged();
  SyncCurrentRow();
}

TDataSet* TsDBGridMod::DataSet() const
{
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TsDBGridMod::SetShowTitles(bool Value)
{
  FShowTitles = Value;
  FTitle->setVisible(Value);
  LayoutChanged();
}

void TsDBGridMod::SetDefaultRowHeight(int Value)
{
  FDefaultRowHeight = Value;
  // One pixel more than the row height, for the line at the bottom of each cell.
  verticalHeader()->setDefaultSectionSize(Value + 1);
  LayoutChanged();
}

void TsDBGridMod::SetRowSelect(bool Value)
{
  FRowSelect = Value;
  // Multiple selection also works on whole rows, as SelectedCount counts fully selected rows.
  setSelectionBehavior(Value || FMultiSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  // A grid of whole rows is not edited in place.
  setEditTriggers(Value ? NoEditTriggers : DoubleClicked | EditKeyPressed | AnyKeyPressed);
}

void TsDBGridMod::SetMultiSelect(bool Value)
{
  FMultiSelect = Value;
  setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  // Works out the selection behaviour again, since it depends on both settings.
  SetRowSelect(FRowSelect);
}

int TsDBGridMod::SelectedCount() const
{
  return FMultiSelect && selectionModel() ? int(selectionModel()->selectedRows().size()) : 0;
}

void TsDBGridMod::SetTitleFont(const QFont& Value)
{
  FTitleFont = Value;
  FTitle->viewport()->update();
}

TacDBColumnmod* TsDBGridMod::ColumnAt(int ViewColumn) const
{
  if (ViewColumn < 0 || ViewColumn >= FColumns.FItems.size()) return nullptr;
  return FColumns.FItems[ViewColumn];
}

bool TsDBGridMod::IsCheckBoxColumn(const TacDBColumnmod* C) const
{
  if (!C || !C->BoolAsCheckbox()) return false;
  TField* F = C->Field();
  // The type is tested at each use, because another data set may give the same field name another
  // type.
  return F && (F->DataType() == ftBoolean || F->DataType() == ftSmallint || F->DataType() == ftInteger);
}

bool TsDBGridMod::IsMemoColumn(const TacDBColumnmod* C) const
{
  if (!C || !C->ShowMemoBtn) return false;
  TField* F = C->Field();
  return F && (F->DataType() == ftMemo || F->DataType() == ftWideMemo);
}

QRect TsDBGridMod::MemoButtonRect(const QRect& Cell)
{
  const int S = Cell.height() - 2;
  // Returns an empty rectangle when the cell is narrower than its height plus 5. A cell of 100 by
  // 20 gets an 18-pixel button from x 81 to 98, which leaves the line at 99 free; painting and
  // mouse handling both use this result.
  if (Cell.width() < Cell.height() + 5 || S <= 0) return QRect();
  return QRect(Cell.right() - S, Cell.top() + 1, S, S);
}

QColor TsDBGridMod::RowBackground(int Row) const
{
  const QColor Base = palette().color(QPalette::Base);
  const QColor Even = RowColorEven.isValid() ? RowColorEven : Base;
  const QColor Odd = RowColorOdd.isValid() ? RowColorOdd : Base;
  // Equal colours mean no stripes and give the palette's base colour, even when both are set to
  // the same other colour.
  if (Even == Odd) return Base;
  // With a manager active the skin's RowEven and RowOdd come first and the grid's own colours are
  // their fallbacks. Row 0 counts as even.
  if (TsSkinManager::Current())
    return Row % 2 == 0 ? TsSkinManager::CurrentColor("RowEven", Even) : TsSkinManager::CurrentColor("RowOdd", Odd);
  return Row % 2 == 0 ? Even : Odd;
}

TacDBColumnmod* TsDBGridMod::AddDefaultColumn(const QString& FieldName)
{
  auto* C = new TacDBColumnmod(this);
  // Members are set directly because SetFieldName would reload the model for every column made.
  // The caller adds the result to the list.
  C->FFieldName = FieldName;
  C->FColor = DefaultColumnColor;
  C->Title()->SetColor(DefaultTitleColor);
  C->Title()->SetFontColor(DefaultTitleFontColor);
  if (TField* F = C->Field(); F && (F->DataType() == ftDate || F->DataType() == ftDateTime)) {
    // A whole date at the column's font, with the cell's margins; every
    // digit counted as the widest.
    QString Sample = DataFormat::FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(QDate(2000, 12, 28), QTime()));
    const QFontMetrics Fm(C->Font());
    // Digits may differ in width, so each is counted as the widest one. With digits of 7 pixels
    // and separators of 4, "28/12/2000" takes 8 * 7 + 2 * 4 = 64, which makes MinWidth 70.
    int Widest = 0;
    for (char D = '0'; D <= '9'; ++D) Widest = qMax(Widest, Fm.horizontalAdvance(QLatin1Char(D)));
    int W = 0;
    for (const QChar Ch : Sample) W += Ch.isDigit() ? Widest : Fm.horizontalAdvance(Ch);
    C->MinWidth = W + 6;
    C->FWidth = qMax(C->FWidth, C->MinWidth);
  }
  return C;
}

void TsDBGridMod::RebuildColumns()
{
  // Columns added by the program are never touched, and FRebuilding stops a nested call while the
  // list is half built.
  if (!FDefaultColumns || FRebuilding) return;
  TDataSet* D = DataSet();
  QStringList Want, Have;
  if (D && D->Active())
    for (TField* F : D->Fields())
      if (F->Visible()) Want << F->FieldName();
  for (const TacDBColumnmod* C : FColumns.FItems) Have << C->FFieldName;
  // Names and order are both compared, so moved fields rebuild the list as well.
  if (Want == Have) return;
  FRebuilding = true;
  QList<TacDBColumnmod*> Old = FColumns.FItems;
  FColumns.FItems.clear();
  for (const QString& N : Want) {
    // A column whose field is still there is reused with its width, fonts and title. It leaves Old
    // at once, so it cannot be used twice and is not deleted with the rest below.
    auto Kept = std::find_if(Old.begin(), Old.end(), [&N](const TacDBColumnmod* C) {
      return C->FFieldName.compare(N, Qt::CaseInsensitive) == 0;
    });
    if (Kept != Old.end()) {
      FColumns.FItems.append(*Kept);
      Old.erase(Kept);
    } else {
      FColumns.FItems.append(AddDefaultColumn(N));
    }
  }
  qDeleteAll(Old);
  FRebuilding = false;
  ColumnsChanged();
}

void TsDBGridMod::ColumnsChanged()
{
  // The model must know the new column count before widths and visibility are set on the view.
  FModel->Reload();
  ApplyColumns();
}

void TsDBGridMod::ApplyColumns()
{
  // Marks the width changes below as the grid's own, so that the sectionResized handler does not
  // write them back into the columns.
  FSyncing = true;
  for (int I = 0; I < FColumns.Count(); ++I) {
    TacDBColumnmod* C = FColumns.FItems[I];
    setColumnHidden(I, !C->FVisible);
    if (C->FVisible) setColumnWidth(I, C->FWidth);
  }
  FSyncing = false;
  LayoutChanged();
}

void TsDBGridMod::LayoutChanged()
{
  ++FLayoutCount;
  // Counts the delimiters in assigned captions, those of hidden columns too, so hiding a column
  // does not change the height. Default captions count as one level. With rows of 20, a caption
  // with one delimiter gives (20 + 1) * 2 - 1 = 41.
  int Levels = 1;
  for (const TacDBColumnmod* C : FColumns.FItems)
    if (C->Title()->CaptionAssigned())
      Levels = qMax(Levels, int(C->Title()->Caption().count(LevelDelimiterChar)) + 1);
  TDataSet* D = DataSet();
  const bool Open = D && D->Active();
  // With titles off, or no open data set, the height is that of a single row.
  FTitleHeight = (FShowTitles && Open) ? (FDefaultRowHeight + 1) * Levels - 1 : FDefaultRowHeight;
  FTitle->setFixedHeight(FTitleHeight);
  FTitle->viewport()->update();
  viewport()->update();
}

void TsDBGridMod::FitColumn(int Index)
{
  TacDBColumnmod* C = ColumnAt(Index);
  if (!C) return;
  const QFontMetrics Fm(C->Font());
  int W = 0;
  const int First = rowAt(0), Last = rowAt(viewport()->height() - 1);
  // rowAt gives -1 below the last row, so a grid that is not filled is measured down to its end.
  // Without rows First is -1 too and the loop is skipped.
  const int End = Last < 0 ? FModel->rowCount() - 1 : Last;
  for (int R = qMax(First, 0); R <= End && First >= 0; ++R) {
    QString Text = FModel->index(R, Index).data(Qt::DisplayRole).toString();
    W = qMax(W, Fm.horizontalAdvance(Text));
  }
  // Adds the 2 pixels the cell painter leaves on each side; SetWidth then applies MinWidth.
  C->SetWidth(W + 4);
}

int TsDBGridMod::ValuesWidth(int Index) const
{
  const TacDBColumnmod* C = ColumnAt(Index);
  if (!C) return 0;
  const QFontMetrics Fm(C->Font());
  // Measures every row of the model, not just those in view as FitColumn does, so the cost grows
  // with the number of rows. Returns 0 when there is no such column or its texts take no room.
  int W = 0;
  for (int R = 0; R < FModel->rowCount(); ++R)
    W = qMax(W, Fm.horizontalAdvance(FModel->index(R, Index).data(Qt::DisplayRole).toString()));
  // The text is drawn 2 pixels in from each side, before the cell's line.
  return W > 0 ? W + 6 : 0;
}

void TsDBGridMod::RecordMoveFailed(const std::exception&, const QModelIndex& Previous)
{
  FSyncing = true;
  // Puts the current cell back on the previous index before the error is handled.
  setCurrentIndex(Previous);
  FSyncing = false;
  // Handled here, inside the view's own event: a refusal that aborted was
  // told already, any other failure is shown.
  HandleCurrentException();
}

void TsDBGridMod::ToggleCheckBox(int Row, TacDBColumnmod* C)
{
  TField* F = C->Field();
  TDataSet* D = DataSet();
  if (!F || !D) return;
  // Field values belong to the current record, so the data set is moved to the clicked row first;
  // records count from 1, rows from 0.
  if (D->RecNo() - 1 != Row) D->SetRecNo(Row + 1);
  const bool Editing = D->State() == dsEdit || D->State() == dsInsert;
  if (!Editing) {
    if (!FDataSource || !FDataSource->AutoEdit()) return;
    D->Edit();
    // Without ImmediateToggle the first click just starts editing the record, and the next one
    // changes the value.
    if (!C->ImmediateToggle()) return;
  }
  if (F->DataType() == ftBoolean)
    F->SetAsBoolean(!F->AsBoolean());
  else
    F->SetAsInteger(F->AsInteger() != 0 ? 0 : 1);
  viewport()->update();
}

void TsDBGridMod::keyPressEvent(QKeyEvent* E)
{
  // Other modifiers, such as the one Qt sets for keypad keys, are dropped, so Ctrl+Del on the
  // keypad works too.
  const Qt::KeyboardModifiers Mods = E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (E->key() == Qt::Key_Delete && Mods == Qt::ControlModifier) {
    // Accepted even when the grid is read-only, so the key is not passed on to a parent widget.
    E->accept();
    if (FReadOnly) return;
    GuardSlot([this] { DeleteSelectedRecords(ConfirmDelete); });
    return;
  }
  if (E->key() == Qt::Key_Escape && Mods == Qt::NoModifier) {
    bool Handled = true; // a refused cancel was handled too: its error is shown
    GuardSlot([this, &Handled] { Handled = CancelRecordEdit(); });
    if (Handled) {
      E->accept();
      return;
    }
  }
  // Escape also gets here when there was no record edit to cancel.
  QTableView::keyPressEvent(E);
}

void TsDBGridMod::EditRefused(const std::exception& E)
{
  // Marks the editor being committed so that closeEditor leaves it open with the refused text.
  // Outside a commit FCommitting is null and no editor is kept.
  FKeepEditor = FCommitting;
  // A refusal that aborted was told by whoever refused.
  if (!dynamic_cast<const EAbort*>(&E)) K60::ErrorBox(ExceptionText(E));
}

void TsDBGridMod::commitData(QWidget* Editor)
{
  // The error box takes the focus from the editor, which commits again.
  if (FCommitting) return;
  // While this is set, a second commit caused by a loss of focus is ignored. The mark of an
  // earlier refusal is cleared first, so a commit that succeeds lets the editor close.
  FCommitting = Editor;
  FKeepEditor = nullptr;
  QTableView::commitData(Editor);
  FCommitting = nullptr;
}

void TsDBGridMod::closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint)
{
  // After a refusal the editor stays open. A close request that arrives during the commit is
  // ignored and the mark stays; one after it uses up the mark and returns the focus to the editor.
  // The next request then closes it, unless another commit is refused.
  if (Editor && Editor == FKeepEditor) {
    if (!FCommitting) {
      FKeepEditor = nullptr;
      Editor->setFocus();
    }
    return;
  }
  QTableView::closeEditor(Editor, Hint);
}

void TsDBGridMod::mousePressEvent(QMouseEvent* E)
{
  const QModelIndex I = indexAt(E->position().toPoint());
  TacDBColumnmod* C = I.isValid() ? ColumnAt(I.column()) : nullptr;
  if (E->button() == Qt::LeftButton && C) {
    if (IsCheckBoxColumn(C) && !FReadOnly && !C->ReadOnly) {
      // The base class handles the press first, so the clicked cell can become current before its
      // value is changed.
      QTableView::mousePressEvent(E);
      ToggleCheckBox(I.row(), C);
      return;
    }
    // The button works once its cell is already current; an earlier click selects the cell like
    // any other.
    if (IsMemoColumn(C) && I == currentIndex() && MemoButtonRect(visualRect(I)).contains(E->position().toPoint())) {
      FMemoDown = I;
      viewport()->update(visualRect(I));
      return;
    }
  }
  QTableView::mousePressEvent(E);
}

void TsDBGridMod::mouseReleaseEvent(QMouseEvent* E)
{
  if (FMemoDown.isValid()) {
    const QModelIndex I = FMemoDown;
    // Cleared before the handler runs, so the button is drawn raised again while the handler is at
    // work. A release outside the button, or of another mouse button, cancels the click.
    FMemoDown = QPersistentModelIndex();
    viewport()->update(visualRect(I));
    if (E->button() == Qt::LeftButton && MemoButtonRect(visualRect(I)).contains(E->position().toPoint()) &&
        OnEditButtonClick)
      OnEditButtonClick(this);
    return;
  }
  QTableView::mouseReleaseEvent(E);
}

bool TsDBGridMod::edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event)
{
  TacDBColumnmod* C = ColumnAt(Index.column());
  // Also stops calls that reach edit() without going through the edit triggers, which SetRowSelect
  // switches.
  if (FReadOnly || (C && (IsCheckBoxColumn(C) || IsMemoColumn(C)))) return false;
  return QTableView::edit(Index, Trigger, Event);
}

void TsDBGridMod::scrollContentsBy(int Dx, int Dy)
{
  QTableView::scrollContentsBy(Dx, Dy);
  // The title cells are placed by section position, so a sideways scroll repaints the whole
  // header.
  if (Dx) FTitle->viewport()->update();
}

// ============================================================ table

TsGridTableMod::TsGridTableMod(QWidget* Parent) : TsGridTableMod(0, 0, Parent) {}

TsGridTableMod::TsGridTableMod(int Rows, int Columns, QWidget* Parent) : QTableWidget(Rows, Columns, Parent)
{
  // Qt sends a palette change to the widget concerned, so those of the headers and the cells' area
  // do not reach the table's own changeEvent; the filter catches them.
  horizontalHeader()->installEventFilter(this);
  verticalHeader()->installEventFilter(this);
  viewport()->installEventFilter(this);
}

void TsGridTableMod::SetGridLook(const QColor& Cell, const QColor& Title, const QString& TitleFamily,
                                 const QColor& TitleText)
{
  // The look is kept as well as applied, so it can be restored when a style sheet or skin replaces
  // the palettes. An invalid cell colour makes ApplyLook do nothing.
  FCell = Cell;
  FTitle = Title;
  FTitleFamily = TitleFamily;
  FTitleText = TitleText;
  ApplyLook();
}

void TsGridTableMod::changeEvent(QEvent* E)
{
  QTableWidget::changeEvent(E);
  // ApplyLook changes the palette and so causes this event again; by then the colour matches,
  // which ends the recursion.
  if (E->type() == QEvent::PaletteChange && FCell.isValid() && palette().color(QPalette::Base) != FCell) ApplyLook();
}

bool TsGridTableMod::eventFilter(QObject* O, QEvent* E)
{
  // Compares the base colour for the cells' area and the button colour for a header, again so that
  // the look's own changes do not call it endlessly.
  if (E->type() == QEvent::PaletteChange && FTitle.isValid() &&
      (O == viewport() ? viewport()->palette().color(QPalette::Base) != FCell
                       : static_cast<QWidget*>(O)->palette().color(QPalette::Button) != FTitle))
    ApplyLook();
  return QTableWidget::eventFilter(O, E);
}

void TsGridTableMod::ApplyLook()
{
  if (!FCell.isValid()) return;
  if (palette().color(QPalette::Base) != FCell) {
    QPalette P = palette();
    P.setColor(QPalette::Base, FCell);
    setPalette(P);
  }
  // A style sheet may have given the cells' area a palette of its own once
  // it was polished: the cells' colour is set there too.
  if (viewport()->palette().color(QPalette::Base) != FCell) {
    QPalette P = viewport()->palette();
    P.setColor(QPalette::Base, FCell);
    viewport()->setPalette(P);
  }
  for (QHeaderView* H : {horizontalHeader(), verticalHeader()}) {
    // A header that already has both colours is skipped, so no further palette event is raised for
    // it.
    if (H->palette().color(QPalette::Button) == FTitle && H->palette().color(QPalette::ButtonText) == FTitleText)
      continue;
    QPalette HP = H->palette();
    HP.setColor(QPalette::Button, FTitle);
    HP.setColor(QPalette::Window, FTitle);
    HP.setColor(QPalette::ButtonText, FTitleText);
    H->setPalette(HP);
  }
  // Replaces just the family; the size and weight of the column titles stay as they are.
  QFont F = horizontalHeader()->font();
  F.setFamily(FTitleFamily);
  horizontalHeader()->setFont(F);
  viewport()->update();
}
