#pragma once
// The card-print list's layout, generated from the columns of its query: a
// title with the logo, the table's name and the record count, a yellow
// header row, one data row per record (a picture for a BLOB column, a text
// otherwise) and a footer with the time of generation, on A4 portrait.
#include <QDateTime>
#include <QList>
#include <QString>

class TfrxReport;
class TfrxView;

struct TListColumn {
    QString Name;
    bool IsBlob = false;
};

// The data set name the layout's bands and views read.
extern const QString ListDataSetName;
// The Description that marks a column's header in the layout.
extern const QString ListHeaderTag;

// Height of a data row that holds photos (20 mm): a photo prints large
// enough to make out; rows without photos are one line high.
constexpr double ListPhotoRowHeight = 76;

// Width of each of N columns across the 700 units of the data row.
int ListColumnWidth(int N);

// Builds the layout into R (cleared first). LogoFile: a picture for the
// title, none when empty or unreadable; Generated: the time the footer shows.
void BuildListLayout(TfrxReport &R, const QString &TableName, const QList<TListColumn> &Columns,
                     const QString &LogoFile, const QDateTime &Generated);

// The list's before-print hook: a text whose word is wider than its cell
// prints smaller, so no value is cut (a value of several words wraps and
// its row grows); a column's header shows its whole name, broken only after
// a "_" or a blank.
void FitListText(TfrxView *View);
