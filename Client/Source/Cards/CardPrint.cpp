#include "Client/Source/Cards/CardPrint.h"
#include "Platform/Imaging/PictureCodec.h"

#include "Client/Source/Cards/AskForPassword.h"
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ReportRoutines.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/DataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/PdfPageSize.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"
#include "Platform/Report/ReportDBDataset.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QFileInfo>
#include <cmath>
#include <memory>

namespace {

// Verdicts of TMethodAdmin.CountCardPrint.
constexpr int cpAllowed = 0, cpNeedPassword = 1;
// Archived pictures kept decoded between cards.
constexpr int ArchivedCacheSize = 32;

QString NoPermissionText()
{
    return BiText(QStringLiteral("ليس لديك الصلاحية لاداء هذه الوظيفة"),
                  QStringLiteral("You don't have permision to act this task"));
}

QString CancelledText()
{
    return BiText(QStringLiteral("تم إلغاء الطباعة"), QStringLiteral("The print was cancelled"));
}

QString RecordText(double AutoNo)
{
    return BiText(QStringLiteral("السجل %1"), QStringLiteral("Record %1")).arg(AutoNo);
}

QString FieldMissingText(const QString &Column)
{
    return BiText(QStringLiteral("الحقل '%1' غير موجود"), QStringLiteral("Field '%1' not found")).arg(Column);
}

QString NoPictureText(const QString &Record, const QString &Column)
{
    return BiText(QStringLiteral("السجل %1: الحقل %2 لا يحتوى على صورة"), QStringLiteral("record %1: %2 holds no picture"))
        .arg(Record, Column);
}

QString UnfinishedJobText()
{
    return BiText(QStringLiteral("تعذر إتمام أمر الطباعة"), QStringLiteral("The print job could not be finished"));
}

void TraceLog(const QString &Text)
{
    try {
        AppendLogLine(Text);
    } catch (...) {
        // A log that cannot be written loses its line, nothing else.
    }
}

} // namespace

namespace {
int DesignsGeneration = 0;
} // namespace

int CardDesignsGeneration() { return DesignsGeneration; }
void NoteCardDesignsChanged() { ++DesignsGeneration; }

QString CardReportFileName(int TableId, int RepId)
{
    return QStringLiteral("Card_%1_%2.fr3").arg(TableId).arg(RepId);
}

QString GetReportFile(TDataSet &Reports, bool UseDefault, QString *Error)
{
    auto Fail = [&](const QString &Text) {
        if (Error)
            *Error = Text;
        return QString();
    };
    if (!Reports.Active() || Reports.RecordCount() == 0)
        return Fail(BiText(QStringLiteral("لا يوجد تصميم كارت لهذا الجدول"), QStringLiteral("The table has no card design")));
    if (UseDefault && !Reports.Locate(QStringLiteral("ISDefualtRep"), 1))
        Reports.First();
    const QString Name = Reports.FieldByName(QStringLiteral("Report_Name"))->AsString();
    const QByteArray Doc = Reports.FieldByName(QStringLiteral("Report"))->AsBytes();
    if (Doc.isEmpty())
        return Fail(BiText(QStringLiteral("تصميم الكارت \"%1\" فارغ"), QStringLiteral("The card design \"%1\" is empty")).arg(Name));
    const uint32_t Stored = uint32_t(Reports.FieldByName(QStringLiteral("Report_CRC"))->AsInteger());
    if (Crc32Of(Doc) != Stored)
        return Fail(BiText(QStringLiteral("تصميم الكارت \"%1\" تالف: لا يطابق المجموع الاختبارى المحفوظ له"),
                           QStringLiteral("The card design \"%1\" is damaged: its document does not match its check sum"))
                        .arg(Name));
    if (!QDir().mkpath(ReportsPath()))
        return Fail(BiText(QStringLiteral("تعذر إنشاء المجلد %1"), QStringLiteral("The folder %1 cannot be created"))
                        .arg(LtrIsolate(ReportsPath())));
    const QString Path = ReportsPath() + CardReportFileName(Reports.FieldByName(QStringLiteral("Table_id"))->AsInteger(),
                                                            Reports.FieldByName(QStringLiteral("Rep_ID"))->AsInteger());
    if (QFile::exists(Path) && FileCrc32(Path) == Stored)
        return Path;
    QSaveFile F(Path);
    if (!F.open(QIODevice::WriteOnly) || F.write(Doc) != Doc.size() || !F.commit())
        return Fail(BiText(QStringLiteral("تعذر كتابة تصميم الكارت فى %1: %2"), QStringLiteral("The card design cannot be written to %1: %2"))
                        .arg(LtrIsolate(Path), F.errorString()));
    return Path;
}

// ---------------------------------------------------------------- filling

bool CardColorFromName(const QString &Name, TColor &Color)
{
    static const QHash<QString, TColor> Names = {
        {"black", clBlack}, {"maroon", clMaroon}, {"green", clGreen}, {"olive", clOlive}, {"navy", clNavy},
        {"purple", clPurple}, {"teal", clTeal}, {"gray", clGray}, {"silver", clSilver}, {"red", clRed},
        {"lime", clLime}, {"yellow", clYellow}, {"blue", clBlue}, {"fuchsia", clFuchsia}, {"aqua", clAqua},
        {"white", clWhite}, {"moneygreen", 0xC0DCC0}, {"skyblue", 0xF0CAA6}, {"cream", 0xF0FBFF},
        {"medgray", 0xA4A0A0}, {"ltgray", clSilver}, {"dkgray", clGray}, {"none", clNone}};
    const auto It = Names.constFind(Name.trimmed().toLower());
    if (It == Names.constEnd())
        return false;
    Color = It.value();
    return true;
}

TCardDesignPictures DecodeCardDesignPictures(TDataSet &Design)
{
    static const char *const Map[][2] = {{"logo", "Logo_Pict"},          {"footer_page1", "Footer_Page1"},
                                         {"footer_page2", "Footer_Page2"}, {"background1", "Background"},
                                         {"background2", "Background2"}};
    TCardDesignPictures Pictures;
    for (const auto &M : Map) {
        TField *F = Design.FindField(QString::fromLatin1(M[1]));
        if (F && !F->IsNull())
            Pictures.insert(QString::fromLatin1(M[0]), DecodePicture(F->AsBytes()));
    }
    return Pictures;
}

TCardFiller::TCardFiller(TDataSet &Design, TDataSet &Records, const QString &TableName, const TCardDesignPictures *Pictures)
    : FRecords(Records), FTableName(TableName),
      FDesignPictures(Pictures ? *Pictures : DecodeCardDesignPictures(Design))
{
    FetchArchived = [this](const QString &Field, const QString &Reference) {
        QByteArray Data;
        if (!MethodAdminClient)
            return Data;
        int ListId = 0;
        QIODevice *S = MethodAdminClient->DocCopyOutForPreview(FRecords.FieldByName(QStringLiteral("AutoNo"))->AsInteger(),
                                                                CurrentUserInfo.UserId, FTableName, Field, Reference, ListId);
        if (!S)
            return Data;
        while (!S->atEnd())
            Data += S->read(2048);
        try {
            if (!MethodAdminClient->FreeFileList(ListId))
                TraceLog(QStringLiteral("Metho_FreeF_List:") + MethodAdminClient->ErrorMessage());
        } catch (const std::exception &E) {
            TraceLog(QStringLiteral("Metho_FreeF_List:") + QString::fromUtf8(E.what()));
        }
        return Data;
    };
}

void TCardFiller::Attach(TfrxReport &Report)
{
    Report.OnBeforePrint = [this](TfrxView *View) { RepBeforePrint(View); };
}

void TCardFiller::Problem(const QString &Text)
{
    if (!RecordErrors.contains(Text))
        RecordErrors << Text;
    TraceLog(QStringLiteral("LaodRepImages:") + Text);
}

void TCardFiller::RepBeforePrint(TfrxView *View)
{
    // Each part is contained to this object: a problem is noted for the
    // record and the card goes on preparing.
    const std::function<void()> Steps[] = {
        [&] {
            if (auto *P = dynamic_cast<TfrxPictureView *>(View); P && !CodesOnly)
                LaodRepImages(*P);
        },
        [&] { FillCodeViews(*View); },
        [&] {
            if (!CodesOnly)
                ColorMemoView(*View);
        }};
    for (const auto &Step : Steps) {
        try {
            Step();
        } catch (const std::exception &E) {
            Problem(QString::fromUtf8(E.what()));
        }
    }
    if (CodesOnly)
        return;
    if (auto *M = dynamic_cast<TfrxMemoView *>(View); M && !M->ErrorText.isEmpty())
        Problem(M->ErrorText);
}

QString TCardFiller::FieldText(const QString &Column) const
{
    TField *F = FRecords.FindField(Column);
    if (!F)
        throw EReportError(FieldMissingText(Column));
    return F->AsString();
}

void TCardFiller::LaodRepImages(TfrxPictureView &View)
{
    const QString Desc = View.Description.trimmed();
    if (Desc.isEmpty())
        return;
    const QString Key = Desc.toLower();
    if (Key == QLatin1String("logo") || Key.startsWith(QLatin1String("footer_page")) ||
        Key.startsWith(QLatin1String("background"))) {
        const QImage Img = FDesignPictures.value(Key);
        if (Img.isNull())
            View.ClearPicture();
        else
            View.SetPicture(Img);
        return;
    }
    TField *F = FRecords.FindField(Desc);
    if (!F)
        throw EReportError(FieldMissingText(Desc));
    const QString Record = FRecords.FindField(QStringLiteral("AutoNo")) ? FieldText(QStringLiteral("AutoNo")) : QString();
    if (F->IsBlob()) {
        const QByteArray Data = F->AsBytes();
        if (Data.isEmpty()) {
            View.ClearPicture();
            return;
        }
        if (!View.LoadPictureFromData(Data))  // the format is decided by the bytes
            throw EReportError(NoPictureText(Record, Desc));
        return;
    }
    if (F->Size() == 2048 || F->Size() == 254) {
        // A picture in the server's archive; the value is its reference.
        const QString Ref = F->AsString().trimmed();
        if (Ref.isEmpty()) {
            View.ClearPicture();
            return;
        }
        const QString CacheKey = Record + u'|' + Ref;
        QImage Img = FArchived.value(CacheKey);
        if (Img.isNull()) {
            const QByteArray Data = FetchArchived ? FetchArchived(Desc, Ref) : QByteArray();
            if (Data.isEmpty()) {
                View.ClearPicture();
                return;
            }
            Img = DecodePicture(Data);
            if (Img.isNull())
                throw EReportError(NoPictureText(Record, Desc));
            FArchived.insert(CacheKey, Img);
            FArchivedOrder << CacheKey;
            if (FArchivedOrder.size() > ArchivedCacheSize)
                FArchived.remove(FArchivedOrder.takeFirst());
        }
        View.SetPicture(Img);
        return;
    }
    View.ClearPicture();
}

void TCardFiller::FillCodeViews(TfrxView &View)
{
    auto *QR = dynamic_cast<TfrxQRcode *>(&View);
    auto *Bar = dynamic_cast<TfrxBarCodeView *>(&View);
    if ((!QR && !Bar) || View.Description.isEmpty())
        return;
    QString Text;
    for (const QString &Column : View.Description.split(u'|')) {
        if (!Text.isEmpty())
            Text += View.Hint;
        Text += FieldText(Column.trimmed());
    }
    if (QR) {
        QR->Text = Text;
        QR->CalcSize();
    } else {
        Bar->Text = Text;
        if (!Bar->Encode())
            throw EReportError(QStringLiteral("%1: %2").arg(View.Description, Bar->ErrorText));
    }
}

QString CardCodeFitProblem(const TfrxView &View, const QSizeF &Card)
{
    auto *QR = dynamic_cast<const TfrxQRcode *>(&View);
    auto *Bar = dynamic_cast<const TfrxBarCodeView *>(&View);
    if (!View.KeepWholeOnPage())  // no code: nothing to read back
        return QString();
    bool Fits = true;
    KeepRectOnPage(View.Bounds(), Card, &Fits);
    if (Fits)
        return QString();
    const QString Columns = View.Description.isEmpty() ? View.Name : QString(View.Description).replace(u'|', QStringLiteral(", "));
    const QString Needs = QStringLiteral("%1 x %2").arg(std::ceil(View.Width)).arg(std::ceil(View.Height));
    const QString Has = QStringLiteral("%1 x %2").arg(qRound(Card.width())).arg(qRound(Card.height()));
    return (QR ? BiText(QStringLiteral("رمز QR لـ %1 (%2) لا يتسع له الكارت: يحتاج %3 بكسل والكارت %4 بكسل"),
                        QStringLiteral("The QR code of %1 (%2) cannot be whole on the card: it needs %3 px, the card is %4 px"))
               : BiText(QStringLiteral("باركود %1 (%2) لا يتسع له الكارت: يحتاج %3 بكسل والكارت %4 بكسل"),
                        QStringLiteral("The barcode of %1 (%2) cannot be whole on the card: it needs %3 px, the card is %4 px")))
        .arg(Columns, CountedText(int((QR ? QR->Text : Bar->Text.trimmed()).size()), CharactersNoun()), LtrIsolate(Needs),
             LtrIsolate(Has));
}

QStringList CardCodeFitProblems(const TfrxReport &Report)
{
    QStringList Problems;
    for (int I = 0; I < Report.PreparedPageCount(); ++I) {
        const TfrxPreparedPage &Page = Report.PreparedPage(I);
        for (const auto &O : Page.Objects) {
            const QString P = CardCodeFitProblem(*O, QSizeF(Page.Width(), Page.Height()));
            if (!P.isEmpty() && !Problems.contains(P))
                Problems << P;
        }
    }
    return Problems;
}

void TCardFiller::ColorMemoView(TfrxView &View)
{
    auto *M = dynamic_cast<TfrxMemoView *>(&View);
    if (!M || ColorFields.isEmpty() || !ColorFields.contains(M->DataField))
        return;
    TColor C = clNone;
    const QString Value = FieldText(M->DataField);
    if (CardColorFromName(Value, C))
        M->Color = C;
    else
        TraceLog(QStringLiteral("ColorMemoView: \"%1\" names no colour").arg(Value));
}

// ---------------------------------------------------------------- printing

namespace {

QPageLayout CardPageLayout(const TfrxPreparedPage &P)
{
    // The prepared page's width and height are as laid out; the layout keeps
    // them upright so the card is not turned a second time.
    return QPageLayout(QPageSize(QSizeF(P.PaperWidth, P.PaperHeight), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The run's output. A PDF file named by the options, or one chosen in the
// print dialog, holds every card of the run; a printer gets one job per card,
// so each record's card is a job of its own in the printer's queue.
class TCardOutput {
public:
    explicit TCardOutput(const TCardPrintOptions &O) : FOptions(O) {}
    // Opens the output for the run on its first card (the print dialog is
    // shown when no printer is named); false with Error set when it cannot,
    // or with Cancelled set when the user cancelled the dialog.
    bool Open(const TfrxPreparedPage &First, QString &Error, bool &Cancelled)
    {
        if (FDevice)
            return true;
        if (!FOptions.PdfFile.isEmpty()) {
            FTarget = FOptions.PdfFile;
            // It takes the chosen file's place only once a card is in it, so
            // a run that prints nothing leaves that file as it was.
            FPart = std::make_unique<TPdfPart>(FTarget);
            if (FPart->Name().isEmpty()) {
                Error = FileErrorText();
                return false;
            }
            auto *W = new QPdfWriter(FPart->Name());
            W->setResolution(300);
            W->setCreator(QStringLiteral("Halvero"));
            W->setTitle(DocName());
            W->setPageLayout(CardPageLayout(First));
            FDevice.reset(W);
            FDpi = 300;
            FOneDocument = true;
            return true;
        }
        auto *P = new QPrinter(QPrinter::HighResolution);
        FDevice.reset(P);
        P->setFullPage(true);
        const QString Name = DocName();
        P->setDocName(Name);
        P->setCopyCount(1);
        P->setCollateCopies(false);
        P->setPageLayout(CardPageLayout(First));
        switch (First.Duplex) {
        case dmVertical: P->setDuplex(QPrinter::DuplexLongSide); break;
        case dmHorizontal: P->setDuplex(QPrinter::DuplexShortSide); break;
        case dmSimplex: P->setDuplex(QPrinter::DuplexNone); break;
        default: break;
        }
        FPrinterName = FOptions.PrinterName;
        if (FOptions.PrinterName.isEmpty()) {
            // The dialog starts on the configured entry of the printer list.
            const QStringList Names = ReportPrinterNames();
            if (FOptions.PrinterIndex >= 0 && FOptions.PrinterIndex < Names.size())
                P->setPrinterName(Names[FOptions.PrinterIndex]);
            if (!AskPrinter(*P, Name)) {
                Cancelled = true;
                FDevice.reset();
                return false;
            }
            FPrinterName = P->outputFormat() == QPrinter::PdfFormat ? P->outputFileName() : P->printerName();
        } else {
            P->setPrinterName(FOptions.PrinterName);
        }
        if (!P->isValid()) {
            Error = BiText(QStringLiteral("الطابعة \"%1\" غير متاحة"), QStringLiteral("The printer \"%1\" is not available"))
                        .arg(LtrIsolate(FPrinterName));
            return false;
        }
        FOneDocument = P->outputFormat() == QPrinter::PdfFormat;
        if (FOneDocument && !P->outputFileName().isEmpty()) {
            FTarget = P->outputFileName();
            FPart = std::make_unique<TPdfPart>(FTarget);
            if (FPart->Name().isEmpty()) {
                Error = FileErrorText();
                return false;
            }
            P->setOutputFileName(FPart->Name());
        }
        FDpi = P->resolution();
        return true;
    }
    // Starts the card's job (or, into one document, its next page).
    bool BeginCard(const TfrxPreparedPage &First, QString &Error)
    {
        if (FPainter.isActive())
            return true;
        auto *Paged = dynamic_cast<QPagedPaintDevice *>(FDevice.get());
        Paged->setPageLayout(CardPageLayout(First));
        if (!FPainter.begin(FDevice.get())) {
            Error = FTarget.isEmpty()
                        ? BiText(QStringLiteral("تعذر فتح الطابعة \"%1\""), QStringLiteral("The printer \"%1\" cannot be opened"))
                              .arg(LtrIsolate(FPrinterName))
                        : FileErrorText();
            return false;
        }
        FFirstPage = true;
        return true;
    }
    bool Draw(const TfrxReport &R, QString &Error)
    {
        for (int I = 0; I < R.PreparedPageCount(); ++I) {
            const TfrxPreparedPage &P = R.PreparedPage(I);
            if (!FFirstPage) {
                auto *Paged = dynamic_cast<QPagedPaintDevice *>(FDevice.get());
                Paged->setPageLayout(CardPageLayout(P));
                if (!Paged->newPage()) {
                    Error = BiText(QStringLiteral("رفضت الطابعة صفحة جديدة"), QStringLiteral("The printer refused a new page"));
                    return false;
                }
            }
            FFirstPage = false;
            P.Draw(FPainter, FDpi / 96.0, QPointF(), false);
            FPageSizes << QSizeF(P.PaperWidth, P.PaperHeight);
        }
        return true;
    }
    // Ends the card's job; into one document the job goes on.
    bool EndCard() { return FOneDocument || Finish(); }
    // Cards go into one document that is written when the run ends.
    bool OneDocument() const { return FOneDocument; }
    // Why the output could not be finished.
    QString FailText() const { return FTarget.isEmpty() ? UnfinishedJobText() : FileErrorText(); }
    // Ends the job. A job that got no card is thrown away, so a refused or
    // cancelled card prints no blank page and leaves the chosen file alone.
    bool Finish()
    {
        if (!FPainter.isActive())
            return true;
        if (FFirstPage) {
            if (auto *P = dynamic_cast<QPrinter *>(FDevice.get()); P && !FPart)
                P->abort();
            FPainter.end();
            return true;
        }
        if (!FPainter.end())
            return false;
        if (!FPart)
            return true;
        // Pages of the card's exact size, not whole points.
        if (!SetExactPdfPageSizes(FPart->Name(), FPageSizes))
            return false;
        // The finished document replaces the chosen file in one step.
        if (!FPart->Commit())
            return false;
        FPart.reset();
        // A file chosen in the print dialog: the next one is offered there.
        if (dynamic_cast<QPrinter *>(FDevice.get()))
            RememberFolder(fkDocument, FTarget);
        return true;
    }

private:
    static bool AskPrinter(QPrinter &P, const QString &Name);
    // The job's name, and the title of a PDF: the table's, as a PDF from the
    // preview has it.
    QString DocName() const { return FOptions.TableName.isEmpty() ? QStringLiteral("Halvero cards") : FOptions.TableName; }
    QString FileErrorText() const
    {
        return BiText(QStringLiteral("تعذر كتابة الملف %1"), QStringLiteral("The file %1 cannot be written")).arg(LtrIsolate(FTarget));
    }

    const TCardPrintOptions &FOptions;
    std::unique_ptr<QPaintDevice> FDevice;
    QPainter FPainter;
    QString FPrinterName;
    QString FTarget;                  // the PDF file chosen
    std::unique_ptr<TPdfPart> FPart;  // and the file being written
    double FDpi = 300;
    bool FFirstPage = true;
    bool FOneDocument = true;
    QList<QSizeF> FPageSizes;  // of the pages drawn, in millimetres
};

bool TCardOutput::AskPrinter(QPrinter &P, const QString &Name)
{
    // Qt's print dialog: the system's printers and printing to a PDF file.
    QPrintDialog Dlg(&P, QApplication::activeWindow());
    Dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    Dlg.setOption(QAbstractPrintDialog::PrintSelection, false);
    Dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Each card is counted once: a second copy is a second print.
    return ExecPrintDialog(Dlg, P, Name, true);
}

// Every code on the run's cards is filled and checked before the first card
// leaves, so that a code that cannot be whole on its card (and so would not
// read back) is said before anything is printed, not after the cards before
// it. The records whose cards cannot be printed leave Rows for
// Result.Skipped; with others left the user is asked whether to print those.
// False: nothing is to be printed.
bool LeaveOutUnreadableCodes(TfrxReport &Rep, TCardFiller &Filler, TDataSet &Records, QList<TBookmark> &Rows,
                             TCardPrintResult &Result)
{
    QList<TBookmark> Printable;
    QStringList Unreadable;
    Filler.CodesOnly = true;
    for (TBookmark B : Rows) {
        Records.GotoBookmark(B);
        Filler.BeginRecord();
        Rep.PrepareReport();
        Filler.RecordErrors << CardCodeFitProblems(Rep);
        if (Filler.RecordErrors.isEmpty())
            Printable << B;
        else
            Unreadable << QStringLiteral("%1: %2").arg(RecordText(Records.FieldByName(QStringLiteral("AutoNo"))->AsFloat()),
                                                      Filler.RecordErrors.join(QStringLiteral("; ")));
    }
    Filler.CodesOnly = false;
    Filler.BeginRecord();
    if (Unreadable.isEmpty())
        return true;
    Result.Skipped = Unreadable;
    if (Printable.isEmpty())
        return false;
    constexpr int Listed = 8;
    QStringList Lines = Unreadable.mid(0, Listed);
    if (Unreadable.size() > Listed)
        Lines << BiText(QStringLiteral("... و%1 أخرى"), QStringLiteral("... and %1 more")).arg(Unreadable.size() - Listed);
    const QString Ask = BiText(QStringLiteral("لن تطبع هذه الكروت لأن رموزها لا يمكن قراءتها:\n%1\n\nهل تطبع الكروت الأخرى (%2)؟"),
                               QStringLiteral("These cards are not printed, as their codes would not read back:\n%1\n\n"
                                              "Print the other cards (%2)?"))
                            .arg(Lines.join(u'\n'))
                            .arg(Printable.size());
    Result.SkippedTold = int(Unreadable.size());
    if (!SelectYes(Ask, false)) {
        Result.Cancelled = true;
        return false;
    }
    Rows = Printable;
    return true;
}

} // namespace

TCardPrintResult PrintCards(TDataSet &Reports, TDataSet &Records, const QList<TBookmark> &Selected,
                            const TCardPrintOptions &O)
{
    TCardPrintResult Result;
    QString Error;
    const QString File = GetReportFile(Reports, false, &Error);
    if (File.isEmpty()) {
        Result.Error = Error;
        return Result;
    }
    TfrxReport Rep;
    if (!Rep.LoadFromFile(File, &Error)) {
        Result.Error = BiText(QStringLiteral("تعذر تحميل تصميم الكارت: %1"), QStringLiteral("The card design cannot be loaded: %1"))
                           .arg(Error);
        return Result;
    }
    FitOldCardPages(Rep);
    Rep.ExportName = O.TableName;  // the name a PDF from the preview is offered under
    TfrxDBDataset DS(QStringLiteral("dbTable"), &Records);
    DS.RangeBegin = TfrxDataSet::rbCurrent;
    DS.RangeEnd = TfrxDataSet::reCurrent;
    Rep.AddDataSet(&DS);
    TCardFiller Filler(Reports, Records, O.TableName);
    Filler.ColorFields = O.ColorFields;
    if (O.FetchArchived)
        Filler.FetchArchived = O.FetchArchived;
    Filler.Attach(Rep);

    QList<TBookmark> Rows;
    if (Selected.size() < 2)
        Rows << Records.GetBookmark();
    else
        Rows = Selected;
    if (!LeaveOutUnreadableCodes(Rep, Filler, Records, Rows, Result))
        return Result;
    TCardOutput Out(O);
    // Cards counted whose document has not been written yet.
    QList<double> Unwritten;
    auto TakeBack = [&](const QList<double> &Cards) {
        for (double No : Cards) {
            const int Count = TakeBackCardCount(O.TableId, No);
            if (Count >= 0 && O.OnCounted)
                O.OnCounted(No, Count);
        }
    };
    for (TBookmark B : Rows) {
        QCoreApplication::processEvents();
        Records.GotoBookmark(B);
        if (O.OnRecord)
            O.OnRecord();
        const double AutoNo = Records.FieldByName(QStringLiteral("AutoNo"))->AsFloat();
        const QString Which = RecordText(AutoNo);
        Filler.BeginRecord();
        if (!Rep.PrepareReport() || Rep.PreparedPageCount() == 0) {
            Result.Skipped << QStringLiteral("%1: %2").arg(
                Which, BiText(QStringLiteral("تعذر تجهيز الكارت"), QStringLiteral("the card could not be prepared")));
            continue;
        }
        if (!Filler.RecordErrors.isEmpty()) {
            Result.Skipped << QStringLiteral("%1: %2").arg(Which, Filler.RecordErrors.join(QStringLiteral("; ")));
            continue;
        }
        if (O.Preview) {
            // Showing the card counts as printing it: the rules are passed
            // and the card counted and logged before it shows; the first
            // print or PDF made there is that count's document, each further
            // one is counted on its own. A refusal over the preview is said
            // there at once and ends the run once the preview is closed.
            TCardPreviewCount Counter(O.TableId, AutoNo, O.AskPassword,
                                      [&O, AutoNo](int Count) {
                                          if (O.OnCounted)
                                              O.OnCounted(AutoNo, Count);
                                      });
            if (!Counter.Show(Result))
                break;
            Rep.PrintOptions.OneCopy = true;
            Counter.Attach(Rep);
            Rep.ShowPreparedReport();
            Counter.Detach(Rep);
            Result.Printed += Counter.Counted();
            if (Counter.Refused()) {
                Result.Refused = Result.Told = true;
                Result.Error = NoPermissionText();
                break;
            }
            continue;
        }
        // The job is open before the card is counted: a printer that is gone,
        // or a print dialog cancelled, counts nothing.
        if (!(Out.Open(Rep.PreparedPage(0), Error, Result.Cancelled) &&
                            Out.BeginCard(Rep.PreparedPage(0), Error))) {
            if (Result.Cancelled)
                break;
            Result.Error = Error;
            Result.Skipped << QStringLiteral("%1: %2").arg(Which, Error);
            break;
        }
        int Count = 0;
        // A server that cannot decide ends the run as a refusal does: the
        // cards counted before it are still written.
        if (!LetCardLeave(O.TableId, AutoNo, O.AskPassword, Count, Result))
            break;
        if (O.OnCounted)
            O.OnCounted(AutoNo, Count);
        Unwritten << AutoNo;
        if (!Out.Draw(Rep, Error) || !Out.EndCard()) {
            // This card did not leave: its count is taken back.
            Result.Error = !Error.isEmpty() ? Error : Out.FailText();
            TakeBack(QList<double>{Unwritten.takeLast()});
            break;
        }
        if (!Out.OneDocument())
            Unwritten.clear();
        ++Result.Printed;
    }
    if (!Out.Finish()) {
        // The run's document was not written: none of its cards left.
        if (Result.Error.isEmpty())
            Result.Error = Out.FailText();
        Result.Printed -= int(Unwritten.size());
        TakeBack(Unwritten);
    }
    return Result;
}

int TakeBackCardCount(int TableId, double Key)
{
    try {
        return MethodAdminClient->TakeBackCardPrint(qint16(TableId), Key);
    } catch (const std::exception &E) {
        TraceLog(QStringLiteral("take back print count:") + QString::fromUtf8(E.what()));
        return -1;
    }
}

TCardPreviewCount::TCardPreviewCount(int TableId, double Key, std::function<bool(QString &Password)> AskPassword,
                                     std::function<void(int Count)> OnCounted)
    : FTableId(TableId), FKey(Key), FAskPassword(std::move(AskPassword)), FOnCounted(std::move(OnCounted))
{
}

bool TCardPreviewCount::Show(TCardPrintResult &Result)
{
    int Count = 0;
    if (!CountCardLeaving(FTableId, FKey, FAskPassword, Count, Result))
        return false;
    Note(Count);
    return true;
}

void TCardPreviewCount::Note(int Count)
{
    ++FCounted;
    if (FOnCounted)
        FOnCounted(Count);
}

void TCardPreviewCount::Attach(TfrxReport &Rep)
{
    Rep.OnBeforeOutput = [this] {
        FOwnCount = false;
        if (FCovered)
            return true;  // the preview's count stands for this document
        int Count = 0;
        TCardPrintResult Said;
        if (!LetCardLeave(FTableId, FKey, FAskPassword, Count, Said)) {
            FRefused = FRefused || Said.Refused;
            ShowCardPrintResult(Said);
            return false;
        }
        FOwnCount = true;
        Note(Count);
        return true;
    };
    Rep.OnAfterOutput = [this](bool Written, const QString &Error) {
        if (Written) {
            FCovered = false;
        } else {
            if (FOwnCount) {
                // Counted for a document that did not leave: taken back.
                const int Count = TakeBackCardCount(FTableId, FKey);
                if (Count >= 0) {
                    --FCounted;
                    if (FOnCounted)
                        FOnCounted(Count);
                }
            }
            if (!Error.isEmpty())
                ShowError(Error);
        }
        FOwnCount = false;
    };
}

void TCardPreviewCount::Detach(TfrxReport &Rep)
{
    Rep.OnBeforeOutput = nullptr;
    Rep.OnAfterOutput = nullptr;
}

bool CountCardLeaving(int TableId, double Key, const std::function<bool(QString &Password)> &AskPassword, int &Count,
                      TCardPrintResult &Result)
{
    int Verdict = MethodAdminClient->CountCardPrint(qint16(TableId), Key, QString(), true, Count);
    if (Verdict == cpNeedPassword) {
        QString Password;
        if (!(AskPassword ? AskPassword(Password) : AskPrintPassword(Password))) {
            Result.Cancelled = true;
            Result.Error = CancelledText();
            return false;
        }
        Verdict = MethodAdminClient->CountCardPrint(qint16(TableId), Key, Password, true, Count);
    }
    if (Verdict != cpAllowed) {
        Result.Refused = true;
        Result.Error = NoPermissionText();
        return false;
    }
    return true;
}

bool LetCardLeave(int TableId, double Key, const std::function<bool(QString &Password)> &AskPassword, int &Count,
                  TCardPrintResult &Result)
{
    try {
        return CountCardLeaving(TableId, Key, AskPassword, Count, Result);
    } catch (const std::exception &E) {
        // The server could not decide (it is gone, or holds the user up
        // after wrong passwords): nothing leaves.
        Result.Error = QString::fromUtf8(E.what());
        TraceLog(QStringLiteral(" print Error:") + Result.Error);
        return false;
    }
}

void ShowCardPrintResult(const TCardPrintResult &R)
{
    // The records the run left out are listed whatever ended it; a refusal
    // or a cancelled prompt already said over the preview is not said again.
    const QStringList Lines = R.Skipped.mid(R.SkippedTold);
    const QString Said = R.Told ? QString() : R.Error;
    if (Lines.isEmpty()) {
        if (Said.isEmpty())
            return;
        // The print dialog's Cancel needs no word; the password prompt's does.
        if (R.Cancelled && !R.Refused)
            ShowMsg(Said);
        else
            ShowError(Said);
        return;
    }
    QStringList All = Lines;
    if (!Said.isEmpty() && !All.contains(Said))
        All.prepend(Said);
    ShowError(All.join(u'\n'));
}

TCardPrintResult RunCardPrint(TDataSet &Reports, TDataSet &Records, const QList<TBookmark> &Selected,
                              const TCardPrintOptions &Options)
{
    TCardPrintResult R;
    try {
        R = PrintCards(Reports, Records, Selected, Options);
    } catch (const std::exception &E) {
        R.Error = QString::fromUtf8(E.what());
        TraceLog(QStringLiteral(" print Error:") + R.Error);
    }
    ShowCardPrintResult(R);
    return R;
}
