#pragma once
// TfrxReport: one report document (data sets, variables, pages), its reader
// and writer, the preparation over data, and the prepared pages that the
// preview, the printer and the PDF export draw.
//
// Scripts a document carries are kept and written back but never run.
#include "Platform/Report/ReportObjects.h"
#include "Platform/Report/ReportDataSet.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPrintDialog;
class QPrinter;

class TfrxPreview;
class QPrinter;

struct TfrxVariable {
    QString Name;
    QString Value;  // an expression: 'text', a number, a data field, another variable
};

class TfrxVariables {
public:
    int Count() const { return int(FItems.size()); }
    const TfrxVariable &Item(int I) const { return FItems[size_t(I)]; }
    int IndexOf(const QString &Name) const;  // ignoring case
    bool Contains(const QString &Name) const { return IndexOf(Name) >= 0; }
    // Adds the variable or replaces its value.
    void SetValue(const QString &Name, const QString &Value);
    QString Value(const QString &Name) const;
    void Remove(const QString &Name);
    void Clear() { FItems.clear(); }

private:
    std::vector<TfrxVariable> FItems;
};

// One page of a prepared report: its paper and the objects on it, with their
// content filled and their positions absolute (report units).
struct TfrxPreparedPage {
    double PaperWidth = 210, PaperHeight = 297;  // mm, as laid out
    int PaperSize = DMPAPER_A4;
    TPrinterOrientation Orientation = poPortrait;
    TfrxDuplexMode Duplex = dmNone;
    TColor Color = clNone;
    int SourcePage = 0;  // index of the report page it came from
    std::vector<std::unique_ptr<TfrxView>> Objects;

    double Width() const { return PaperWidth * fr1mm; }
    double Height() const { return PaperHeight * fr1mm; }
    // Draws the page; Scale is device pixels per report unit.
    void Draw(QPainter &P, double Scale, const QPointF &Offset = QPointF(), bool FillPaper = true) const;
    // Text of every memo on the page, in drawing order (tests and search).
    QStringList Texts() const;
};

// Runs Qt's print dialog for Printer. Printing to a PDF file offers
// "<Base> <date>.pdf" in the folder the program's PDF files last went to (the
// user's documents at first), and its browse button is the program's own file
// dialog. OneCopy holds the copies box at 1 (and the printer at one copy
// whatever the dialog did). False when cancelled.
bool ExecPrintDialog(QPrintDialog &Dialog, QPrinter &Printer, const QString &Base, bool OneCopy = false);
// Once a PDF was written through Printer: its folder is where the next one
// is offered. A print that wrote nothing changes no setting.
void RememberPdfFolder(const QPrinter &Printer);

struct TfrxPrintOptions {
    QString Printer;  // empty: the default printer
    int Copies = 1;
    bool Collate = false;
    bool ShowDialog = true;
    QString PageNumbers;  // empty: all pages
    // Every copy of the document is one that must be counted (a card): the
    // print dialog's copies box is held at 1, so another copy is another
    // print, which is asked and counted on its own.
    bool OneCopy = false;
};

// State the engine hands to each object while it takes its data.
struct TfrxPrepareContext {
    TfrxReport *Report = nullptr;
    TfrxDataSet *DataSet = nullptr;  // the data set of the band being printed
    int Page = 1;                    // page number within the prepared report
    int Line = 1;                    // record number within the band
    // Expressions evaluated for the current object; past a budget the rest
    // evaluate to nothing, so variables that refer to each other many times
    // over cannot keep the preparation busy for ever.
    int Evaluations = 0;
    // Expands [expressions] of a text.
    QString ExpandText(const QString &Text, bool HideZeros = false);
    // Evaluates one expression; empty for what it cannot evaluate.
    QVariant Evaluate(const QString &Expression);
    TfrxDataSet *FindDataSet(const QString &Name) const;
};

class TfrxReport : public TfrxComponent {
public:
    // Bounds on what a document can ask for: the text one memo prints (Qt's
    // text layout fails on hundreds of megabytes), the rows a master band
    // without a data set repeats, and the expressions evaluated per object.
    static constexpr int MaxMemoText = 100000;
    static constexpr int MaxRowCount = 10000;
    static constexpr int MaxEvaluations = 20000;

    TfrxReport();
    ~TfrxReport() override;
    QString ClassName() const override { return QStringLiteral("TfrxReport"); }
    std::unique_ptr<TfrxComponent> Clone() const override;
    void VisitProps(TfrxPropVisitor &V) override;

    // ---- document
    QStringList DataSetNames;  // data sets the document refers to, as stored
    TfrxVariables Variables;
    QString ScriptText;        // kept, never run
    QString ReportName;
    // What an export of the prepared report is named after (the table it
    // lists); empty: the report's name.
    QString ExportName;
    // What a PDF of the prepared report is offered under: ExportName, else
    // the report's name, else its file's.
    QString PdfBaseName() const;
    TfrxPrintOptions PrintOptions;

    // Empties the document (pages, variables, data set names) and the prepared
    // pages. Bound data sets stay bound.
    void Clear();
    int PageCount() const { return ObjectCount(); }
    TfrxPage *Page(int I) const;
    // Pages after the data page that are report pages.
    std::vector<TfrxReportPage *> ReportPages() const;
    // Gives the object a name no other object of the report has: its kind
    // ("Page", "MasterData", "Memo", "Picture", ...) and the first free number.
    void CreateUniqueName(TfrxComponent *Object) const;

    // ---- reading and writing
    // Loads a document; raises EReportError for a malformed or truncated one
    // (the report is then left empty).
    void LoadFromBytes(const QByteArray &Data);
    // False (and an empty report) when the file is missing or unreadable.
    bool LoadFromFile(const QString &FileName, QString *Error = nullptr);
    // The same document always gives the same bytes.
    QByteArray SaveToBytes() const;
    bool SaveToFile(const QString &FileName) const;
    QString FileName;  // the file last loaded or saved
    // What the last load read differently from the file or could not use
    // (text taken in the Windows code page, content after the report,
    // pictures that do not decode). Every preparation lists them first
    // among its errors.
    QStringList LoadWarnings;

    // ---- data
    // The data sets the engine reads, looked up by their user name.
    void AddDataSet(TfrxDataSet *DataSet);
    void RemoveDataSet(TfrxDataSet *DataSet);
    void ClearDataSets();
    const std::vector<TfrxDataSet *> &DataSets() const { return FDataSets; }
    TfrxDataSet *FindDataSet(const QString &Name) const;

    // ---- preparation
    // Called for every object's per-record copy just before it goes on the
    // prepared page; it may change the copy (text, picture, colour,
    // visibility). An exception it raises is contained to that object.
    std::function<void(TfrxView *View)> OnBeforePrint;
    // False when there was nothing to prepare (no report page).
    bool PrepareReport(bool ClearLastReport = true);
    int PreparedPageCount() const { return int(FPrepared.size()); }
    const TfrxPreparedPage &PreparedPage(int I) const { return *FPrepared[size_t(I)]; }
    std::vector<std::unique_ptr<TfrxPreparedPage>> &PreparedPages() { return FPrepared; }
    // Problems met while preparing (objects left empty, bands and features
    // not printed), for the trace log. Repeats are listed once, and the list
    // stops growing after a few hundred entries.
    QStringList PrepareErrors;
    void AddPrepareError(const QString &Error);

    // ---- output
    // Asked every time the prepared pages are about to leave the program,
    // printed (once the print dialog was answered) or written to a PDF file:
    // once the document is ready (a PDF whole beside the chosen file, a
    // printer's pages drawn) and before it takes the file's place or goes to
    // the printer; false throws it away. A card uses it to pass the reprint
    // rules and be counted once for each document that leaves, from
    // whichever window it is printed.
    std::function<bool()> OnBeforeOutput;
    // Told when an output the user asked for ended, unless OnBeforeOutput
    // refused it: Written says whether the document was written or handed
    // to the printer, Error why not, in the interface's language (a card
    // takes back a count whose document did not leave, and says why).
    std::function<void(bool Written, const QString &Error)> OnAfterOutput;
    // Why the last output failed; empty after one that was written.
    mutable QString LastOutputError;
    // The side preview the prepared report is shown in (not owned).
    void SetPreview(TfrxPreview *Preview);
    TfrxPreview *Preview() const;
    // Shows the prepared pages in the attached preview, or in a modal preview
    // window when none is attached.
    void ShowPreparedReport(QWidget *Parent = nullptr);
    // Prints the prepared pages with PrintOptions; false when cancelled or
    // when the printer cannot be opened.
    bool Print();
    bool PrintTo(QPrinter &Printer, int FromPage = 0, int ToPage = -1);
    bool ExportToPDF(const QString &FileName) const;
    QImage RenderPage(int Index, double Dpi) const;

private:
    void OutputEnded(bool Written, const QString &Error) const;
    std::vector<TfrxDataSet *> FDataSets;
    std::vector<std::unique_ptr<TfrxPreparedPage>> FPrepared;
    QSet<QString> FErrorsSeen;
    QPointer<TfrxPreview> FPreview;
};
