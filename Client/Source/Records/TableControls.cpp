/*
 * Computes where the columns and rows of the data-entry form stand, and settles small questions
 * about field names, list texts and typed keys. The functions keep no state between calls.
 * ColumnPosition gives the base coordinates, EntryColumnPosition replaces one case, and
 * ColumnRoomEnd and OtherCalendarRect build on the result. ScrollWidthNeeded repeats the same
 * offsets as sums, so a changed coordinate must be carried into it as well; ColumnsThatFit chooses
 * the column count from those sums.
 */
#include "Client/Source/Records/TableControls.h"
#include "Platform/Base/FormatSettings.h"
#include "Platform/Data/DataFormat.h"

#include <algorithm>

TColumnX ColumnPosition(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth)
{
    const int S = ScrollWidth;
    switch (Column) {
    case 0: return RightToLeft ? TColumnX{S - W1 - 20, S - W1 - W2 - 30} : TColumnX{5, W1 + 10};
    case 1: return RightToLeft ? TColumnX{S - 4 * W1 - 5, S - 5 * W1 - 20} : TColumnX{3 * W1 + 10, 4 * W1 + 20};
    default: return RightToLeft ? TColumnX{S - 6 * W1 - 25, S - 7 * W1 - 30} : TColumnX{6 * W1 - 25, 7 * W1 - 20};
    }
}

int RowTop(int Row) { return Row == 0 ? 5 : 30 * Row; }

// With W1 100, W2 150 and a ScrollWidth of 1000, the right-to-left third column has its label at
// 325 instead of 375 and its control at 170 instead of 270.
TColumnX EntryColumnPosition(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth)
{
    // Right to left, the third column mirrors the left-to-right one: nearer,
    // its label would lie on the other-calendar date of the second column.
    if (RightToLeft && Column == 2)
        return TColumnX{ScrollWidth - 7 * W1 + 25, ScrollWidth - 7 * W1 + 20 - W2};
    return ColumnPosition(Column, RightToLeft, W1, W2, ScrollWidth);
}

int ColumnRoomEnd(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth, int Columns)
{
    if (Column >= std::min(Columns, 3) - 1)
        return RightToLeft ? 5 : ScrollWidth - 5;
    // Label is a left x and the label is W1 wide, so right to left the bound lies 5 pixels past
    // its right edge: with W1 100 and ScrollWidth 1000, column 0 ends at 595 + 100 + 5 = 700.
    const int NextLabel = EntryColumnPosition(Column + 1, RightToLeft, W1, W2, ScrollWidth).Label;
    return RightToLeft ? NextLabel + W1 + 5 : NextLabel - 5;
}

// From the date box to the end of its column's room, at most W1 wide.
QRect OtherCalendarRect(int Column, bool RightToLeft, int W1, int W2, int ScrollWidth, const QRect &DateBox, int Columns)
{
    const int Bound = ColumnRoomEnd(Column, RightToLeft, W1, W2, ScrollWidth, Columns);
    if (RightToLeft) {
        const int Right = DateBox.left() - 4;
        const int W = std::max(0, std::min(W1, Right - Bound));
        return QRect(Right - W, DateBox.top(), W, DateBox.height());
    }
    // QRect::right() is the last pixel inside the box, hence the 1 added before the gap of 4.
    // Without room the width becomes 0, not negative.
    const int Left = DateBox.right() + 1 + 4;
    return QRect(Left, DateBox.top(), std::max(0, std::min(W1, Bound - Left)), DateBox.height());
}

int ScrollWidthNeeded(int W1, int W2, int DateWidth, int Columns)
{
    // The last column's boxes, and its date box with the other-calendar date
    // beside it, fit whole in either reading direction.
    if (Columns <= 1)
        return std::max(W1 + W2 + 40, 2 * W1 + DateWidth + 39);
    // The second sum is the left-to-right date: 4 * W1 + 20 to the box, DateWidth, a gap of 4, W1
    // and 5 to the edge. The third is its right-to-left counterpart.
    if (Columns == 2)
        return std::max({4 * W1 + W2 + 40, 5 * W1 + DateWidth + 29, 6 * W1 + DateWidth - W2 + 29});
    return std::max(7 * W1 + W2 + 40, 8 * W1 + DateWidth + 9 - 20);
}

int ColumnsThatFit(int W1, int W2, int DateWidth, int Room)
{
    // With W1 100, W2 150 and DateWidth 110, three columns need 899 and two need 639, so a Room of
    // 700 gives two. One column is returned even when it does not fit.
    for (int Columns = 3; Columns > 1; --Columns)
        if (ScrollWidthNeeded(W1, W2, DateWidth, Columns) <= Room)
            return Columns;
    return 1;
}

QString SafeControlName(const QString &FieldName)
{
    QString S = FieldName;
    S.replace(u' ', u'_');
    S.replace(u'#', u'_');
    return S;
}

QStringList FixedListItems(const QString &Text)
{
    QStringList Out;
    for (const QString &Raw : Text.split(u'|')) {
        const QString Item = Raw.trimmed();
        const int Dot = Item.indexOf(u'.');
        if (Dot < 0)
            continue;
        const int Next = Item.indexOf(u'.', Dot + 1);
        // "1.Red.255" has Dot 1 and Next 5, so three characters are taken from position 2. Blanks
        // around the text are kept.
        const QString Part = Item.mid(Dot + 1, Next < 0 ? -1 : Next - Dot - 1);
        if (!Part.trimmed().isEmpty())
            Out << Part;
    }
    return Out;
}

QString ColorListText()
{
    return QStringLiteral("1.None|1.Black|1.Maroon|1.Green|1.Olive|1.Navy|1.Purple|1.Teal|1.Gray|1.Silver|1.Red|1.Lime|"
                          "1.Yellow|1.Blue|1.Fuchsia|1.Aqua|1.White|1.MoneyGreen|1.SkyBlue|1.Cream|1.MedGray");
}

bool IsDecimalPointKey(QChar Key)
{
    // The Arabic decimal separator (U+066B) is what an Arabic keyboard types.
    return Key == u'.' || Key == QChar(0x066B) || Key == FormatSettings().DecimalSeparator;
}

bool KeyAllowed(TKeyFilter Filter, QChar Key)
{
    if (Key == QChar(8) || DataFormat::IsDigitKey(Key))
        return true;
    return (Filter == kfDate && Key == u'/') || (Filter == kfTime && Key == u':') ||
           (Filter == kfDecimal && IsDecimalPointKey(Key));
}

TFieldDirection FieldDirection(const QString &FieldName)
{
    if (FieldName.startsWith(QLatin1String("A_"), Qt::CaseInsensitive))
        return fdArabic;
    if (FieldName.startsWith(QLatin1String("E_"), Qt::CaseInsensitive))
        return fdEnglish;
    return fdProgram;
}

bool IsSystemField(const QString &FieldName)
{
    // TTableDesign::SystemNames lists the same eight names; the two lists must stay alike.
    static const QStringList Names = {QStringLiteral("AutoNo"),    QStringLiteral("User_ID"),
                                      QStringLiteral("Card_Date"), QStringLiteral("Print_Card_Before_Expire"),
                                      QStringLiteral("Exp_date"),  QStringLiteral("Print_count"),
                                      QStringLiteral("PImage"),    QStringLiteral("PImage2")};
    return Names.contains(FieldName.trimmed(), Qt::CaseInsensitive);
}

QStringList ShownColumnList(const QString &IniValue)
{
    const QString V = IniValue.trimmed();
    if (V.isEmpty() || V == QLatin1String("*") || V == QLatin1String("-1"))
        return {};
    QStringList Out;
    for (const QString &N : V.split(u'|'))
        if (!N.trimmed().isEmpty())
            Out << N.trimmed();
    // A value of bars and blanks alone also gives an empty list, which stands for every column.
    return Out;
}
