// Drawing prepared pages on any paint device: the preview, printers, PDF
// files and images.
#include "Platform/Report/Report.h"
#include "Platform/Report/PdfPageSize.h"
#include "Platform/Report/ReportPreview.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <memory>
#include <cmath>

namespace {

// Fits the vowel signs of the print dialog and of the dialogs it opens
// once they show, when Qt has filled in their texts (the printer's
// location, the page sizes with their units).
class TSignFitter : public QObject {
public:
    explicit TSignFitter(QWidget *Owner) : FOwner(Owner) {}
    // Installed on the application, so it sees the events of every object and has to pick out the
    // owner and the dialogs parented directly to it. Returning false lets each event go on to its
    // receiver.
    bool eventFilter(QObject *O, QEvent *E) override
    {
        if (E->type() == QEvent::Show)
            if (auto *D = qobject_cast<QDialog *>(O); D && (D == FOwner || D->parentWidget() == FOwner) &&
                                                      !D->property("hvSignsFitted").toBool()) {
                // The mark is set before the fitting runs, so a dialog that is hidden and shown
                // again is not fitted twice.
                D->setProperty("hvSignsFitted", true);
                // A zero timer runs once control is back in the event loop, after the show has
                // been handled. With D as its context, the call is dropped if the dialog is
                // destroyed first.
                QTimer::singleShot(0, D, [D] { FitTextsToTheirSigns(D); });
            }
        return false;
    }

private:
    QWidget *FOwner;
};

} // namespace

// Adjusts Qt's own dialog by looking up its child widgets by object name; where a widget is not
// found, its step is skipped and the dialog still runs. True only when the user accepted.
bool ExecPrintDialog(QPrintDialog &Dialog, QPrinter &Printer, const QString &Base, bool OneCopy)
{
    Dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (OneCopy) {
        Printer.setCopyCount(1);
        if (auto *Copies = Dialog.findChild<QSpinBox *>(QStringLiteral("copies"))) {
            Copies->setRange(1, 1);
            Copies->setEnabled(false);
        }
    }
    if (auto *File = Dialog.findChild<QLineEdit *>(QStringLiteral("filename"))) {
        File->setText(QDir(StartFolder(fkDocument)).filePath(DatedFileName(Base, QStringLiteral("pdf"))));
        // The proposed file shows whole, up to half the screen's width.
        const int Room = Dialog.screen() ? Dialog.screen()->availableGeometry().width() / 2 : 600;
        // The 24 pixels leave room around the text: on a screen 1920 wide, a text of 500 asks for
        // 524, and one of 1200 is held at 960.
        File->setMinimumWidth(qMin(Room, File->fontMetrics().horizontalAdvance(File->text()) + 24));
        if (auto *Browse = Dialog.findChild<QAbstractButton *>(QStringLiteral("fileBrowser"))) {
            // Qt's own handler has to go first, or one click would open its file dialog as well as
            // the one connected below.
            QObject::disconnect(Browse, &QAbstractButton::clicked, nullptr, nullptr);
            // The question starts from what the field holds at the click, so a name or folder
            // typed by hand is kept as the proposal. A cancelled question leaves the field as it
            // was.
            QObject::connect(Browse, &QAbstractButton::clicked, &Dialog, [&Dialog, File] {
                TFileAsk Ask(fkDocument, QStringLiteral("PDF (*.pdf)"), QString(), true);
                Ask.ProposedName = QFileInfo(File->text()).fileName();
                Ask.StartIn = QFileInfo(File->text()).absolutePath();
                Ask.DefaultSuffix = QStringLiteral("pdf");
                Ask.ObjectName = QStringLiteral("PrintPdfDialog");
                const QString Chosen = AskFileName(&Dialog, Ask);
                if (!Chosen.isEmpty())
                    File->setText(Chosen);
            });
        }
    }
    // Qt makes the properties dialog when it is asked for.
    TSignFitter Fitter(&Dialog);
    // The filter sits on the application because dialogs opened from this one do not exist yet.
    // Fitter is a local object, so it is taken off again as soon as the dialog closes.
    qApp->installEventFilter(&Fitter);
    const int Answer = Dialog.exec();
    qApp->removeEventFilter(&Fitter);
    // Set again because accepting the dialog can store its own copy count in the printer.
    if (OneCopy)
        Printer.setCopyCount(1);
    return Answer == QDialog::Accepted;
}

// Relies on PrintTo having put the chosen file name back into the printer; otherwise the folder of
// the temporary part would be remembered.
void RememberPdfFolder(const QPrinter &Printer)
{
    if (Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty())
        RememberFolder(fkDocument, Printer.outputFileName());
}

namespace {

// The page's paper for a printer: its laid-out size, its own orientation and
// no margins. The paper is given upright, so that with the orientation
// applied the printable area is exactly the laid-out page.
QPageLayout PageLayoutFor(const TfrxPreparedPage &P)
{
    const bool Landscape = P.Orientation == poLandscape;
    // A landscape A4 page is laid out 297 by 210; swapped, it gives an upright sheet of 210 by
    // 297, which the landscape orientation turns back to 297 wide.
    const QSizeF Upright = Landscape ? QSizeF(P.PaperHeight, P.PaperWidth) : QSizeF(P.PaperWidth, P.PaperHeight);
    // ExactMatch keeps Qt from replacing the size with a standard one that is merely close.
    const QPageSize Size(Upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(Size, Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// A page without a duplex wish of its own leaves the printer's current setting alone.
QPrinter::DuplexMode DuplexFor(TfrxDuplexMode D, QPrinter::DuplexMode Current)
{
    switch (D) {
    case dmVertical: return QPrinter::DuplexLongSide;
    case dmHorizontal: return QPrinter::DuplexShortSide;
    case dmSimplex: return QPrinter::DuplexNone;
    default: return Current;
    }
}

}  // namespace

void TfrxPreparedPage::Draw(QPainter &P, double Scale, const QPointF &Offset, bool FillPaper) const
{
    P.save();
    // Moved before scaling, so Offset counts in device pixels: with an offset of 10 and a scale of
    // 2, an object at 5 units lands on pixel 20.
    P.translate(Offset);
    P.scale(Scale, Scale);
    const QRectF Paper(0, 0, Width(), Height());
    if (FillPaper)
        P.fillRect(Paper, Qt::white);
    if (Color != clNone)
        P.fillRect(Paper, ColorToQColor(Color));
    // Drawn in list order, so a later object covers an earlier one.
    for (const auto &O : Objects)
        O->Draw(P);
    P.restore();
}

QStringList TfrxPreparedPage::Texts() const
{
    QStringList Out;
    for (const auto &O : Objects)
        if (auto *M = dynamic_cast<const TfrxMemoView *>(O.get()))
            Out << M->PrintText;
    return Out;
}

// Gives a null image for an index out of range, a resolution that is not positive or a page too
// large, so callers test isNull.
QImage TfrxReport::RenderPage(int Index, double Dpi) const
{
    if (Index < 0 || Index >= PreparedPageCount())
        return QImage();
    const TfrxPreparedPage &Page = PreparedPage(Index);
    const double Scale = Dpi / 96.0;
    // Rounded up so that a partly covered last pixel is kept: 793.7 units at 96 dpi become 794
    // pixels. A unit is 1/96 inch, hence the scale of 1 at that resolution.
    const double W = std::ceil(Page.Width() * Scale), H = std::ceil(Page.Height() * Scale);
    // Written as a negation so that a NaN resolution is refused too. The product is taken in
    // doubles, where it cannot overflow as an int would.
    if (!(Dpi > 0) || W * H > double(1 << 28))  // past a gigabyte of pixels
        return QImage();
    QImage Img(std::max(1, int(W)), std::max(1, int(H)), QImage::Format_RGB32);
    // Dots per inch to dots per metre: 96 / 0.0254 rounds to 3780.
    Img.setDotsPerMeterX(qRound(Dpi / 0.0254));
    Img.setDotsPerMeterY(qRound(Dpi / 0.0254));
    Img.fill(Qt::white);
    QPainter P(&Img);
    P.setRenderHint(QPainter::TextAntialiasing, true);
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Page.Draw(P, Scale, QPointF(), true);
    P.end();
    return Img;
}

// Only the last suffix is cut from the file name, so "a.b.fr3" gives "a.b". Empty when all three
// names are empty.
QString TfrxReport::PdfBaseName() const
{
    return !ExportName.isEmpty()   ? ExportName
           : !ReportName.isEmpty() ? ReportName
                                   : QFileInfo(FileName).completeBaseName();
}

namespace {

// Texts of the output's failures: Arabic when the interface reads right to
// left, a path kept left to right inside it.
QString OutputText(const char *English, const char *Arabic, const QString &Name)
{
    const bool Rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    // U+2066 and U+2069 isolate the path as left to right, so its separators and drive letter do
    // not get reordered within the Arabic sentence.
    const QString Shown = Rtl ? QChar(0x2066) + QDir::toNativeSeparators(Name) + QChar(0x2069) : QDir::toNativeSeparators(Name);
    return QString::fromUtf8(Rtl ? Arabic : English).arg(Shown);
}

QString FileNotWrittenText(const QString &File)
{
    return OutputText("The file %1 cannot be written", "تعذر كتابة الملف %1", File);
}

} // namespace

// The error is stored before the hook runs, so the hook can already read it from the report. A
// success stores an empty text and so clears an earlier failure.
void TfrxReport::OutputEnded(bool Written, const QString &Error) const
{
    LastOutputError = Error;
    if (OnAfterOutput)
        OnAfterOutput(Written, Error);
}

// Writes the pages to a part file, sets their exact sizes, asks OnBeforeOutput and only then
// commits. An empty report or a refusal by the hook returns false without calling OutputEnded.
bool TfrxReport::ExportToPDF(const QString &AFileName) const
{
    if (FPrepared.empty())
        return false;
    TPdfPart Part(AFileName);
    bool Written = !Part.Name().isEmpty();
    // The block closes the painter and the writer before the finished file is opened again to set
    // its page sizes.
    if (Written) {
        QPdfWriter W(Part.Name());
        W.setResolution(600);
        W.setCreator(QStringLiteral("Halvero"));
        // The same title as a PDF printed through the print dialog.
        W.setTitle(PdfBaseName());
        // A layout applies to the page started next, so the first is set before the painter begins
        // and the others before newPage.
        W.setPageLayout(PageLayoutFor(*FPrepared.front()));
        QPainter P;
        Written = P.begin(&W);
        const double Scale = W.resolution() / 96.0;
        for (size_t I = 0; Written && I < FPrepared.size(); ++I) {
            if (I > 0) {
                W.setPageLayout(PageLayoutFor(*FPrepared[I]));
                Written = W.newPage();
            }
            if (Written)
                FPrepared[I]->Draw(P, Scale, QPointF(), false);
        }
        // P.end() stands first in the condition so that the painter is ended even when a page has
        // already failed.
        if (P.isActive())
            Written = P.end() && Written;
    }
    QList<QSizeF> Sizes;
    for (const auto &Page : FPrepared)
        Sizes << QSizeF(Page->PaperWidth, Page->PaperHeight);
    if (!Written || !SetExactPdfPageSizes(Part.Name(), Sizes)) {
        OutputEnded(false, FileNotWrittenText(AFileName));
        return false;
    }
    // Whole: now it may leave (a card is counted here), and only then
    // takes the chosen file's place.
    if (OnBeforeOutput && !OnBeforeOutput())
        return false;
    if (!Part.Commit()) {
        OutputEnded(false, FileNotWrittenText(AFileName));
        return false;
    }
    OutputEnded(true, QString());
    return true;
}

// Pages count from 0 and both ends are included; a negative or too large ToPage means the last
// page. FromPage is clamped to that: of 5 pages, from 7 to -1 prints only page 4.
bool TfrxReport::PrintTo(QPrinter &Printer, int FromPage, int ToPage)
{
    if (FPrepared.empty())
        return false;
    const int Last = (ToPage < 0 || ToPage >= PreparedPageCount()) ? PreparedPageCount() - 1 : ToPage;
    const int First = std::clamp(FromPage, 0, Last);
    // Into a PDF file: written beside it first, as ExportToPDF does.
    const QString Target = Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName() : QString();
    std::unique_ptr<TPdfPart> Part;
    const QString Failed = Target.isEmpty() ? OutputText("The printer %1 did not take the document",
                                                         "لم تستلم الطابعة %1 المستند", Printer.printerName())
                                            : FileNotWrittenText(Target);
    // Restores the chosen file name on every way out. The painter is declared after Keep and so is
    // destroyed before it, while the printer still points at the part file.
    struct TKeepName {
        QPrinter &P;
        QString Name;
        ~TKeepName()
        {
            if (!Name.isEmpty())
                P.setOutputFileName(Name);
        }
    } Keep{Printer, Target};
    if (!Target.isEmpty()) {
        Part = std::make_unique<TPdfPart>(Target);
        if (Part->Name().isEmpty()) {
            OutputEnded(false, Failed);
            return false;
        }
        Printer.setOutputFileName(Part->Name());
    }
    // Puts the origin at the paper's corner instead of the printable area's, as the page positions
    // expect.
    Printer.setFullPage(true);
    // The first printed page decides the duplex mode for the whole job.
    Printer.setDuplex(DuplexFor(FPrepared[size_t(First)]->Duplex, Printer.duplex()));
    Printer.setPageLayout(PageLayoutFor(*FPrepared[size_t(First)]));
    QPainter P;
    if (!P.begin(&Printer)) {
        OutputEnded(false, Failed);
        return false;
    }
    for (int I = First; I <= Last; ++I) {
        if (I > First) {
            Printer.setPageLayout(PageLayoutFor(*FPrepared[size_t(I)]));
            if (!Printer.newPage()) {
                // Aborted before the painter ends, since ending it would hand over the incomplete
                // job.
                Printer.abort();
                P.end();
                OutputEnded(false, Failed);
                return false;
            }
        }
        const double Scale = Printer.resolution() / 96.0;
        FPrepared[size_t(I)]->Draw(P, Scale, QPointF(), false);
    }
    if (!Part) {
        // A printer gets the document when the painter ends: it is asked
        // before, and a refused document is thrown away.
        if (OnBeforeOutput && !OnBeforeOutput()) {
            Printer.abort();
            P.end();
            return false;
        }
        if (!P.end()) {
            OutputEnded(false, Failed);
            return false;
        }
        OutputEnded(true, QString());
        return true;
    }
    // Covers the printed range only, so the sizes match the pages in the file one to one.
    QList<QSizeF> Sizes;
    for (int I = First; I <= Last; ++I)
        Sizes << QSizeF(FPrepared[size_t(I)]->PaperWidth, FPrepared[size_t(I)]->PaperHeight);
    // The painter has to end first: only then is the PDF complete and can its page sizes be set.
    if (!P.end() || !SetExactPdfPageSizes(Part->Name(), Sizes)) {
        OutputEnded(false, Failed);
        return false;
    }
    if (OnBeforeOutput && !OnBeforeOutput())
        return false;
    if (!Part->Commit()) {
        OutputEnded(false, Failed);
        return false;
    }
    OutputEnded(true, QString());
    return true;
}

bool TfrxReport::Print()
{
    if (FPrepared.empty())
        return false;
    QPrinter Printer(QPrinter::HighResolution);
    if (!PrintOptions.Printer.isEmpty())
        Printer.setPrinterName(PrintOptions.Printer);
    // OneCopy wins over Copies, and a count below 1 becomes 1.
    Printer.setCopyCount(PrintOptions.OneCopy ? 1 : std::max(1, PrintOptions.Copies));
    Printer.setCollateCopies(PrintOptions.Collate);
    // A PDF printed here is titled as one exported from the preview.
    const QString Title = PdfBaseName();
    Printer.setDocName(Title.isEmpty() ? QStringLiteral("Halvero") : Title);
    // 0 and -1 stand for the whole report and stay so unless the dialog returns a page range.
    int From = 0, To = -1;
    if (PrintOptions.ShowDialog) {
        Printer.setFromTo(1, PreparedPageCount());
        QPrintDialog Dlg(&Printer);
        Dlg.setMinMax(1, PreparedPageCount());
        if (!ExecPrintDialog(Dlg, Printer, PdfBaseName(), PrintOptions.OneCopy))
            return false;
        if (Printer.printRange() == QPrinter::PageRange) {
            // The dialog counts from 1 and PrintTo from 0: pages 2 to 4 become 1 to 3. An unset
            // range of 0 to 0 becomes -1 to -1, which PrintTo takes as all pages.
            From = Printer.fromPage() - 1;
            To = Printer.toPage() - 1;
        }
    }
    if (!PrintTo(Printer, From, To))
        return false;
    RememberPdfFolder(Printer);
    return true;
}

// With a preview already attached, it is handed this report and the call returns at once;
// otherwise a modal form is opened and the call lasts until it is closed.
void TfrxReport::ShowPreparedReport(QWidget *Parent)
{
    if (TfrxPreview *P = Preview()) {
        P->SetReport(this);
        return;
    }
    TfrxPreviewForm Form(this, Parent);
    Form.exec();
}
