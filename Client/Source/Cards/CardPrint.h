#pragma once
// Printing identity cards from a user table's records with one of the
// table's card designs (rows of Table_Reports):
// - GetReportFile keeps the design's document cached in Reports/, named by
//   table and design number, rewritten only when its CRC-32 no longer
//   matches the stored one;
// - TCardFiller fills each card object from the design row and the record
//   while the card prepares (pictures, QR and barcode texts, colour memos);
// - PrintCards prints the chosen records front and back, asking the server
//   before each card whether it may print (the reprint rules live there) and
//   having it counted as it goes to the printer or the preview.
#include "Platform/Data/DB.h"
#include "Platform/Report/ReportTypes.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QStringList>
#include <functional>

class TDataSet;
class TfrxReport;
class TfrxView;
class TfrxPictureView;

// Grows each time card designs may have been changed (the card designer
// closed): windows that keep a table's designs read them again.
int CardDesignsGeneration();
void NoteCardDesignsChanged();

// The cached file name of a design: "Card_<table id>_<design number>.fr3".
QString CardReportFileName(int TableId, int RepId);

// Positions Reports (the table's Table_Reports rows) on the default design
// (ISDefualtRep 1, else the first row) when UseDefault is set, otherwise
// keeps its current row, and makes sure the design's file in Reports/ holds
// the row's document. Returns the file's full path; empty with Error set
// when there is no design, its document is empty, or the stored document
// does not match its own Report_CRC (a damaged row is never cached).
QString GetReportFile(TDataSet &Reports, bool UseDefault, QString *Error = nullptr);

// Why a QR code or barcode view, at its size, cannot print whole on a card
// of size Card (report units); empty when it can, or when View is no code.
// A code takes its own size and moves inside the card where it would cross
// its edge, so only one larger than the card cannot.
QString CardCodeFitProblem(const TfrxView &View, const QSizeF &Card);
// The problems of every code of Report's prepared pages, each said once.
QStringList CardCodeFitProblems(const TfrxReport &Report);

// The design row's own pictures (logo, footers, backgrounds) decoded, by the
// lower-case description that names them in a card.
using TCardDesignPictures = QHash<QString, QImage>;
TCardDesignPictures DecodeCardDesignPictures(TDataSet &Design);

// Fills card objects at print time. Design pictures are decoded once per
// design; archived record pictures once per record and reference (a few
// dozen kept). Problems are collected per record (RecordErrors) and written
// to the trace log, never shown while the card prepares.
class TCardFiller {
public:
    // Design row values (Rep_ID and the picture columns) are read once here;
    // Pictures, when given, are the row's pictures decoded before.
    TCardFiller(TDataSet &Design, TDataSet &Records, const QString &TableName,
                const TCardDesignPictures *Pictures = nullptr);

    // Colour columns: their memos take the fill colour the value names.
    QStringList ColorFields;
    // Fetches an archived picture (column, stored reference) of the current
    // record; the default asks the server (DocCopyOutForPreview).
    std::function<QByteArray(const QString &Field, const QString &Reference)> FetchArchived;

    // Hooks the filling into Report's preparation.
    void Attach(TfrxReport &Report);
    // The report's before-print hook: one object.
    void RepBeforePrint(TfrxView *View);
    // Starts the problems list of a new record.
    void BeginRecord() { RecordErrors.clear(); }
    QStringList RecordErrors;
    // Fills and checks only the codes (no pictures are fetched): the check
    // a run makes of all its cards before the first one leaves.
    bool CodesOnly = false;

private:
    void LaodRepImages(TfrxPictureView &View);
    void FillCodeViews(TfrxView &View);
    void ColorMemoView(TfrxView &View);
    QString FieldText(const QString &Column) const;
    void Problem(const QString &Text);

    TDataSet &FRecords;
    QString FTableName;
    TCardDesignPictures FDesignPictures;
    QHash<QString, QImage> FArchived;        // by AutoNo + "|" + reference
    QList<QString> FArchivedOrder;
};

// The fixed colour names a colour column may hold ("Red", "MoneyGreen",
// "None" ...); false for any other text.
bool CardColorFromName(const QString &Name, TColor &Color);

struct TCardPrintOptions {
    int TableId = 0;
    QString TableName;
    // Show each card in the preview instead of printing it (see
    // TCardPreviewCount): showing counts once, each further print or PDF
    // made from the preview once more.
    bool Preview = false;
    QString PdfFile;              // print into this PDF file instead of a printer
    // The card printer; empty: the print dialog is shown once for the run,
    // on the entry PrinterIndex of the printer list (-1: the default printer).
    QString PrinterName;
    int PrinterIndex = -1;
    QStringList ColorFields;
    // Asks for the reprint password; false when cancelled. Default: the
    // password dialog.
    std::function<bool(QString &Password)> AskPassword;
    // Archived pictures (see TCardFiller); default: the server.
    std::function<QByteArray(const QString &Field, const QString &Reference)> FetchArchived;
    // Called when the run has moved Records to the next record, before its
    // card is prepared or asked about: the form shows that record whole.
    std::function<void()> OnRecord;
    // Called after a card was counted, with the record's AutoNo and new count.
    std::function<void(double AutoNo, int PrintCount)> OnCounted;
};

struct TCardPrintResult {
    int Printed = 0;           // cards counted: sent to the printer, written, or shown
    QStringList Skipped;       // one line per record left out, naming it
    bool Refused = false;      // the run ended on a refusal
    // The print dialog (Error empty) or the password prompt (Error says so)
    // was cancelled: that card and those after it are not printed or counted.
    bool Cancelled = false;
    QString Error;             // why the run could not start or ended early
    bool Told = false;         // Error was already shown (over the preview)
    int SkippedTold = 0;       // the first lines of Skipped were already shown
};

// Prints the card of every selected record (Selected holds bookmarks of
// Records; fewer than two: the current record) with the design on Reports'
// current row. Messages are returned, not shown, except those of prints
// made from the preview, which are shown over it as they happen.
TCardPrintResult PrintCards(TDataSet &Reports, TDataSet &Records, const QList<TBookmark> &Selected,
                            const TCardPrintOptions &Options);

// Lets one card leave the program (to a printer, a file or the preview):
// the server decides the reprint rules and counts and logs the card
// (TMethodAdmin.CountCardPrint; TableId 0: the employee card of employee
// Key). When the server wants the reprint password, AskPassword (default:
// the password dialog) asks for it and the server is asked again. True with
// Count the card's new print count; false with Result.Refused or
// Result.Cancelled and Result.Error saying so in the interface's language.
bool CountCardLeaving(int TableId, double Key, const std::function<bool(QString &Password)> &AskPassword, int &Count,
                      TCardPrintResult &Result);

// CountCardLeaving that also takes a server error (or a server that is
// gone) as a card that may not leave, with Result.Error saying why.
bool LetCardLeave(int TableId, double Key, const std::function<bool(QString &Password)> &AskPassword, int &Count,
                  TCardPrintResult &Result);

// Takes back the count and log row of a card whose document did not leave
// after all (TMethodAdmin.TakeBackCardPrint); the print count after it, -1
// when the server could not take it back (written to the trace log).
int TakeBackCardCount(int TableId, double Key);

// A card shown in the report preview. Showing it counts as printing it: the
// rules are passed and the card counted and logged before it shows (Show).
// The first print or PDF made from the preview is that count's document;
// each further one passes the rules and is counted and logged once it is
// ready to leave, and a refusal is said over the preview. A document that
// could not be written says why, and its own count is taken back.
class TCardPreviewCount {
public:
    TCardPreviewCount(int TableId, double Key, std::function<bool(QString &Password)> AskPassword,
                      std::function<void(int Count)> OnCounted);
    // False with Result saying why (refused, or the password prompt cancelled).
    bool Show(TCardPrintResult &Result);
    // Hooks the counting into the report's outputs while the preview shows.
    void Attach(TfrxReport &Rep);
    void Detach(TfrxReport &Rep);
    int Counted() const { return FCounted; }   // counts that stand, the preview's included
    bool Refused() const { return FRefused; }  // a further document was refused

private:
    void Note(int Count);
    int FTableId;
    double FKey;
    std::function<bool(QString &Password)> FAskPassword;
    std::function<void(int Count)> FOnCounted;
    int FCounted = 0;
    bool FRefused = false;
    bool FCovered = true;    // the preview's count still stands for the next document
    bool FOwnCount = false;  // the output under way was counted on its own
};

// The messages a user sees after a card run: the refusal ("You don't have
// permision to act this task") or the cancelled password prompt, else the
// skipped records and errors in one box.
void ShowCardPrintResult(const TCardPrintResult &R);

// PrintCards followed by the messages a user sees: the refusal ("You don't
// have permision to act this task") or the cancelled password prompt, then
// the skipped records and errors in one box.
TCardPrintResult RunCardPrint(TDataSet &Reports, TDataSet &Records, const QList<TBookmark> &Selected,
                              const TCardPrintOptions &Options);
