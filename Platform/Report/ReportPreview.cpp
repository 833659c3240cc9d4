/*
 * Shows one prepared page of a report at a time inside a scroll area, and wraps that view in a
 * dialog with paging, zoom, printing and PDF export. The preview widget holds the shared state:
 * report pointer, page index, zoom and fit mode. Its canvas keeps no copy and reads those fields
 * through its owner when it paints. Changes to that state end in UpdateGeometry, which works out a
 * fitted zoom, sizes the canvas and asks for a repaint. PageChanged then carries the new page back
 * to the dialog, which brings its page box and page count into line.
 */
#include "Platform/Report/ReportPreview.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include "Platform/Report/Report.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The preview's own texts: Arabic when the interface reads right to left.
QString Txt(const char *English, const char *Arabic)
{
    return QApplication::layoutDirection() == Qt::RightToLeft ? QString::fromUtf8(Arabic)
                                                              : QString::fromUtf8(English);
}

// Pixels left free around the page; UpdateGeometry takes it off twice per direction, once for
// either side.
constexpr int KPageGap = 10;

}  // namespace

// The canvas inside the scroll area: the current page at the zoom.
class TfrxPreviewPages : public QWidget {
public:
    explicit TfrxPreviewPages(TfrxPreview *Owner) : QWidget(nullptr), FOwner(Owner) {}

    // With no page to show this is the default QSizeF, whose sides are -1; UpdateGeometry then
    // computes 19 pixels and the viewport's own size normally wins.
    QSizeF PageSizePx() const
    {
        TfrxReport *R = FOwner->FReport;
        if (!R || FOwner->FPageNo >= R->PreparedPageCount())
            return QSizeF();
        const TfrxPreparedPage &P = R->PreparedPage(FOwner->FPageNo);
        const double S = Scale();
        return QSizeF(P.Width() * S, P.Height() * S);
    }
    // Device pixels per report unit: zoom 1 gives 1.0 on a 96 dpi screen and 1.5 at 144 dpi.
    double Scale() const { return FOwner->FZoom * logicalDpiX() / 96.0; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.fillRect(rect(), palette().color(QPalette::Window));
        TfrxReport *R = FOwner->FReport;
        if (!R || FOwner->FPageNo >= R->PreparedPageCount())
            return;
        const QSizeF S = PageSizePx();
        // Centres the page: a canvas 900 wide and a page 700 wide give x = 100. A page wider than
        // the canvas would give a negative x, so the gap is the least.
        const QPointF At(std::max<double>(KPageGap, (width() - S.width()) / 2), KPageGap);
        // The shadow is painted before the page, shifted by 3 pixels, so that it lies beneath it.
        P.fillRect(QRectF(At + QPointF(3, 3), S), QColor(0, 0, 0, 60));
        P.setRenderHint(QPainter::Antialiasing, false);
        P.setRenderHint(QPainter::TextAntialiasing, true);
        P.setRenderHint(QPainter::SmoothPixmapTransform, true);
        R->PreparedPage(FOwner->FPageNo).Draw(P, Scale(), At, true);
        // The outline comes after the content, which would otherwise paint over it.
        P.setPen(QColor(0x80, 0x80, 0x80));
        P.setBrush(Qt::NoBrush);
        P.drawRect(QRectF(At, S));
    }

private:
    TfrxPreview *FOwner;
};

TfrxPreview::TfrxPreview(QWidget *Parent) : QWidget(Parent)
{
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    FScroll = new QScrollArea(this);
    // UpdateGeometry sizes the canvas itself; a resizable widget would be stretched by the scroll
    // area instead.
    FScroll->setWidgetResizable(false);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FPages = new TfrxPreviewPages(this);
    FScroll->setWidget(FPages);
    L->addWidget(FScroll);
    // The page canvas fills the view whenever the view's size changes; the
    // preview's own resize comes before its view is laid out when it is
    // first shown, which left an empty canvas at its first size.
    FScroll->viewport()->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the scroll area lands on the preview, so the keys reach keyPressEvent.
    FScroll->setFocusProxy(this);
    SetBackgroundColor(QColor(0xE6, 0xEF, 0xFB));
}

TfrxPreview::~TfrxPreview()
{
    // The report may have been given another preview in the meantime; that link must stay. The
    // report pointer is borrowed, so a report that dies first has to call DetachReport.
    if (FReport && FReport->Preview() == this)
        FReport->SetPreview(nullptr);
}

// Goes through RefreshPages and not SetPageNo, which could return early when page 0 was already
// showing; this way PageChanged is emitted for the new report too.
void TfrxPreview::SetReport(TfrxReport *Report)
{
    FReport = Report;
    FPageNo = 0;
    RefreshPages();
}

void TfrxPreview::DetachReport(TfrxReport *Report)
{
    // A call from a report that is no longer the one shown changes nothing.
    if (FReport == Report) {
        FReport = nullptr;
        FPageNo = 0;
        RefreshPages();
    }
}

void TfrxPreview::Clear()
{
    FReport = nullptr;
    FPageNo = 0;
    RefreshPages();
}

int TfrxPreview::PageCount() const
{
    return FReport ? FReport->PreparedPageCount() : 0;
}

void TfrxPreview::SetPageNo(int Index)
{
    const int N = PageCount();
    // Next on the last of 5 pages asks for 5 and gets 4, the page already shown, so no signal
    // follows. Last without pages asks for -1 and gets 0.
    const int I = N ? std::clamp(Index, 0, N - 1) : 0;
    if (I == FPageNo && FPages->isVisible())
        return;
    FPageNo = I;
    UpdateGeometry();
    emit PageChanged(FPageNo);
}

void TfrxPreview::RefreshPages()
{
    // A new preparation can leave fewer pages: index 9 with 3 pages left becomes 2, and with none
    // it becomes 0.
    if (FPageNo >= PageCount())
        FPageNo = std::max(0, PageCount() - 1);
    UpdateGeometry();
    emit PageChanged(FPageNo);
}

void TfrxPreview::SetZoom(double Zoom)
{
    // The fit mode goes first: changing the scroll bars can resize the viewport, whose event runs
    // UpdateGeometry, and that would fit the zoom again.
    FFitMode = 0;
    ShowScrollBars(true);
    FZoom = std::clamp(Zoom, 0.1, 8.0);
    UpdateGeometry();
    emit ZoomChanged(FZoom);
}

void TfrxPreview::ZoomToPageWidth()
{
    FFitMode = 1;
    ShowScrollBars(true);
    UpdateGeometry();
    // Sent after UpdateGeometry, which is where the fitted zoom is computed. Without a page the
    // zoom keeps its last value.
    emit ZoomChanged(FZoom);
}

void TfrxPreview::ZoomToWholePage()
{
    // The page always fits: no scroll bar to take room from it or to start
    // scrolled to one side.
    FFitMode = 2;
    ShowScrollBars(false);
    UpdateGeometry();
    emit ZoomChanged(FZoom);
}

void TfrxPreview::ShowScrollBars(bool Show)
{
    const Qt::ScrollBarPolicy P = Show ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    FScroll->setHorizontalScrollBarPolicy(P);
    FScroll->setVerticalScrollBarPolicy(P);
}

void TfrxPreview::SetBackgroundColor(const QColor &Color)
{
    // The canvas fills its background from its own palette, so setting the scroll area's alone
    // would not colour it.
    QPalette Pal = FPages->palette();
    Pal.setColor(QPalette::Window, Color);
    FPages->setPalette(Pal);
    FScroll->setPalette(Pal);
}

void TfrxPreview::resizeEvent(QResizeEvent *E)
{
    QWidget::resizeEvent(E);
    UpdateGeometry();
}

bool TfrxPreview::eventFilter(QObject *Watched, QEvent *E)
{
    if (Watched == FScroll->viewport() && E->type() == QEvent::Resize)
        UpdateGeometry();
    return QWidget::eventFilter(Watched, E);
}

void TfrxPreview::keyPressEvent(QKeyEvent *E)
{
    // Plus and minus start from the current zoom, fitted or not, and SetZoom then ends the fit
    // mode. Keys not listed go to the base class and return before the accept below.
    switch (E->key()) {
    case Qt::Key_PageDown: Next(); break;
    case Qt::Key_PageUp: Prior(); break;
    case Qt::Key_Home: First(); break;
    case Qt::Key_End: Last(); break;
    case Qt::Key_Plus: SetZoom(FZoom * 1.25); break;
    case Qt::Key_Minus: SetZoom(FZoom / 1.25); break;
    default: QWidget::keyPressEvent(E); return;
    }
    E->accept();
}

void TfrxPreview::UpdateGeometry()
{
    // A viewport of 820 x 520 and a page of 800 x 1000 units at 96 dpi give ZW = 800 / 800 = 1 and
    // ZH = 500 / 1000 = 0.5. Page width takes 1, whole page the smaller 0.5. The clamp also
    // catches a viewport smaller than its gaps, where the quotient is negative.
    if (FReport && FPageNo < FReport->PreparedPageCount() && FFitMode) {
        const TfrxPreparedPage &P = FReport->PreparedPage(FPageNo);
        const double Dpi = logicalDpiX() / 96.0;
        const QSize View = FScroll->viewport()->size();
        const double ZW = (View.width() - 2 * KPageGap) / (P.Width() * Dpi);
        const double ZH = (View.height() - 2 * KPageGap) / (P.Height() * Dpi);
        FZoom = std::clamp(FFitMode == 1 ? ZW : std::min(ZW, ZH), 0.1, 8.0);
    }
    const QSizeF S = FPages->PageSizePx();
    const QSize View = FScroll->viewport()->size();
    // The canvas is never smaller than the viewport, so its background covers the view and the
    // page can be centred in it.
    FPages->resize(std::max(View.width(), int(S.width()) + 2 * KPageGap),
                   std::max(View.height(), int(S.height()) + 2 * KPageGap));
    FPages->update();
}

// ---------------------------------------------------------------- window

TfrxPreviewForm::TfrxPreviewForm(TfrxReport *Report, QWidget *Parent) : QDialog(Parent), FReport(Report)
{
    setObjectName(QStringLiteral("frxPreviewForm"));
    setWindowTitle(Txt("Preview", "معاينة"));
    setLayoutDirection(QApplication::layoutDirection());
    resize(900, 700);
    auto *L = new QVBoxLayout(this);
    auto *Bar = new QHBoxLayout();
    L->addLayout(Bar);
    // Adds a tool button to the end of the bar, so the order of the calls is the order on screen.
    // The button is returned for callers that set more on it.
    auto Button = [&](const QString &Text, auto Slot) {
        auto *B = new QToolButton(this);
        B->setText(Text);
        connect(B, &QToolButton::clicked, this, Slot);
        Bar->addWidget(B);
        return B;
    };
    FPreview = new TfrxPreview(this);
    Button(Txt("First", "الأولى"), [this] { FPreview->First(); });
    Button(Txt("Previous", "السابقة"), [this] { FPreview->Prior(); });
    FPageBox = new QSpinBox(this);
    FPageBox->setMinimum(1);
    Bar->addWidget(FPageBox);
    FPageCount = new QLabel(this);
    Bar->addWidget(FPageCount);
    Button(Txt("Next", "التالية"), [this] { FPreview->Next(); });
    Button(Txt("Last", "الأخيرة"), [this] { FPreview->Last(); });
    Bar->addSpacing(12);
    Button(Txt("Zoom out", "تصغير"), [this] { FPreview->SetZoom(FPreview->Zoom() / 1.25); });
    FZoomBox = new QComboBox(this);
    // The item data is the zoom factor; the negative values below mark the two fit modes, which no
    // real zoom can equal.
    for (int Z : {50, 75, 100, 150, 200, 300})
        FZoomBox->addItem(QStringLiteral("%1%").arg(Z), Z / 100.0);
    FZoomBox->addItem(Txt("Page width", "عرض الصفحة"), -1.0);
    FZoomBox->addItem(Txt("Whole page", "الصفحة كاملة"), -2.0);
    // Index 2 is 100%, the zoom a new preview starts with.
    FZoomBox->setCurrentIndex(2);
    Bar->addWidget(FZoomBox);
    Button(Txt("Zoom in", "تكبير"), [this] { FPreview->SetZoom(FPreview->Zoom() * 1.25); });
    Bar->addStretch(1);
    Button(Txt("Print", "طباعة"), [this] { PrintClick(); })->setObjectName(QStringLiteral("btnPrint"));
    Button(Txt("PDF", "PDF"), [this] { ExportClick(); });
    Button(Txt("Close", "اغلاق"), [this] { reject(); });
    L->addWidget(FPreview, 1);

    connect(FPageBox, &QSpinBox::valueChanged, this, [this](int V) { FPreview->SetPageNo(V - 1); });
    connect(FZoomBox, &QComboBox::activated, this, [this](int I) {
        const double Z = FZoomBox->itemData(I).toDouble();
        if (Z == -1.0)
            FPreview->ZoomToPageWidth();
        else if (Z == -2.0)
            FPreview->ZoomToWholePage();
        else
            FPreview->SetZoom(Z);
    });
    // Connected before SetReport, whose PageChanged already fills the page box.
    connect(FPreview, &TfrxPreview::PageChanged, this, [this] { UpdateState(); });
    FPreview->SetReport(Report);
    UpdateState();
}

void TfrxPreviewForm::UpdateState()
{
    const int N = FPreview->PageCount();
    // Lowering the maximum can change the value: a box at 8 with a new maximum of 3 drops to 3.
    // Unblocked, that would call SetPageNo in the middle of the update.
    FPageBox->blockSignals(true);
    FPageBox->setMaximum(std::max(1, N));
    FPageBox->setValue(FPreview->PageNo() + 1);
    FPageBox->blockSignals(false);
    FPageCount->setText(QStringLiteral("/ %1").arg(N));
}

void TfrxPreviewForm::PrintClick()
{
    if (!FReport)
        return;
    // The option is set on the report itself and stays set after printing.
    FReport->PrintOptions.ShowDialog = true;
    FReport->Print();
}

void TfrxPreviewForm::ExportClick()
{
    if (!FReport)
        return;
    // "<table> <date>.pdf" in the user's documents (or where the last one went).
    TFileAsk Ask(fkDocument, QStringLiteral("PDF (*.pdf)"), Txt("Export to PDF", "تصدير PDF"), true);
    Ask.ProposedName = DatedFileName(FReport->PdfBaseName(), QStringLiteral("pdf"));
    Ask.DefaultSuffix = QStringLiteral("pdf");
    Ask.ObjectName = QStringLiteral("ExportPdfDialog");
    const QString File = AskFileName(this, Ask);
    // An empty name means that no file was chosen, and nothing is exported.
    if (!File.isEmpty())
        FReport->ExportToPDF(File);
}
