/*
 * A modal dialog for editing a report through an object tree, a canvas showing one page and an
 * inspector for the selected object. The canvas holds the selection: the tree sets it through
 * Select, and the canvas's SelectionChanged signal updates the tree, the remembered path and the
 * inspector. Edits go to FDoc as steps, and its OnChanged callback refreshes the widgets, by
 * AfterStep when the objects survived and by Rebuild when they were loaded anew. FFilling is set
 * while code fills widgets, so that their signals are not taken for user edits.
 */
#include "Platform/Report/Designer/ReportDesigner.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Platform/Report/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The language follows the application's layout direction: right-to-left gives the Arabic text,
// anything else the English. Both literals are read as UTF-8.
QString Txt(const char *English, const char *Arabic)
{
    return QString::fromUtf8(QApplication::layoutDirection() == Qt::RightToLeft ? Arabic : English);
}

// An object of class TfrxMemoView named Memo1 with the text "Hello" reads "Memo1 (MemoView):
// Hello"; without a name the kind stands alone. A memo shows its data field before its text and
// never its description. What follows the colon is cut at 30 characters.
QString ObjectCaption(const TfrxComponent *O)
{
    QString Kind = O->ClassName();
    if (Kind.startsWith(QLatin1String("Tfrx")))
        Kind = Kind.mid(4);
    QString T = O->Name.isEmpty() ? Kind : O->Name + QStringLiteral(" (") + Kind + u')';
    if (auto *M = dynamic_cast<const TfrxMemoView *>(O)) {
        const QString What = M->DataField.isEmpty() ? M->Text.simplified() : M->DataField;
        if (!What.isEmpty())
            T += QStringLiteral(": ") + What.left(30);
    } else if (!O->Description.isEmpty() && !dynamic_cast<const TfrxPage *>(O)) {
        T += QStringLiteral(": ") + O->Description.left(30);
    }
    return T;
}

// One range serves all four boxes because a position may be negative. A negative width or height
// can be typed too; ApplyBounds raises it to 0.
QDoubleSpinBox *BoundsBox(QWidget *Parent, const char *Name)
{
    auto *S = new QDoubleSpinBox(Parent);
    S->setObjectName(QLatin1String(Name));
    S->setRange(-10000, 10000);
    S->setDecimals(2);
    S->setKeyboardTracking(false);
    return S;
}

} // namespace

// Widgets are built first, then connected, then filled. Filling has to come last because
// ShowInspector and UpdateButtons touch widgets from every part of the dialog.
TfrxReportDesigner::TfrxReportDesigner(TfrxReport &Report, QWidget *Parent) : QDialog(Parent), FDoc(Report)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(Txt("Report designer", "مصمم التقارير") +
                   (Report.FileName.isEmpty() ? QString() : QStringLiteral(" - ") + QFileInfo(Report.FileName).fileName()));
    setLayoutDirection(QApplication::layoutDirection());
    setMinimumSize(760, 480);
    resize(1040, 640);

    auto *Main = new QVBoxLayout(this);
    auto *Bar = new QHBoxLayout;
    Main->addLayout(Bar);
    auto Button = [&](const char *Name, const QString &Text) {
        auto *B = new QPushButton(Text, this);
        B->setObjectName(QLatin1String(Name));
        // Push buttons in a dialog are auto-default otherwise, and Enter in one of the inspector's
        // boxes would click one of them.
        B->setAutoDefault(false);
        Bar->addWidget(B);
        return B;
    };
    btnSave = Button("btnSave", Txt("Save", "حفظ"));
    btnUndo = Button("btnUndo", Txt("Undo", "تراجع"));
    btnDelete = Button("btnDelete", Txt("Delete", "حذف"));
    Bar->addSpacing(16);
    Bar->addWidget(new QLabel(Txt("Page", "الصفحة"), this));
    cbPage = new QComboBox(this);
    cbPage->setObjectName(QStringLiteral("cbPage"));
    Bar->addWidget(cbPage);
    Bar->addWidget(new QLabel(Txt("Zoom", "التكبير"), this));
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    for (int Z : {50, 75, 100, 150, 200, 300})
        cbZoom->addItem(QStringLiteral("%1%").arg(Z), Z / 100.0);
    Bar->addWidget(cbZoom);
    Bar->addStretch(1);
    btnClose = Button("btnClose", Txt("Close", "إغلاق"));

    auto *Split = new QSplitter(Qt::Horizontal, this);
    Main->addWidget(Split, 1);
    tvObjects = new QTreeWidget(Split);
    tvObjects->setObjectName(QStringLiteral("tvObjects"));
    tvObjects->setHeaderLabel(Txt("Pages, bands and objects", "الصفحات والشرائح والعناصر"));
    // Room for an object's name with its kind two levels down.
    tvObjects->setMinimumWidth(230);
    FScroll = new QScrollArea(Split);
    FScroll->setObjectName(QStringLiteral("CanvasScroll"));
    FCanvas = new TfrxDesignCanvas(FDoc);
    FScroll->setWidget(FCanvas);
    // The canvas has a size of its own that depends on the zoom; a resizable area would stretch it
    // to the viewport instead.
    FScroll->setWidgetResizable(false);
    FScroll->setBackgroundRole(QPalette::Dark);
    // The page keeps its own left-to-right coordinates in either language.
    FScroll->setLayoutDirection(Qt::LeftToRight);
    FCanvas->setLayoutDirection(Qt::LeftToRight);

    // The inspector: the selected object's place, what it shows and how.
    auto *InspScroll = new QScrollArea(Split);
    InspScroll->setObjectName(QStringLiteral("Inspector"));
    InspScroll->setWidgetResizable(true);
    InspScroll->setMinimumWidth(250);
    auto *Insp = new QWidget;
    InspScroll->setWidget(Insp);
    auto *IL = new QVBoxLayout(Insp);
    lblObject = new QLabel(Insp);
    lblObject->setObjectName(QStringLiteral("lblObject"));
    lblObject->setWordWrap(true);
    IL->addWidget(lblObject);
    auto *Place = new QFormLayout;
    edtLeft = BoundsBox(Insp, "edtLeft");
    edtTop = BoundsBox(Insp, "edtTop");
    edtWidth = BoundsBox(Insp, "edtWidth");
    edtHeight = BoundsBox(Insp, "edtHeight");
    Place->addRow(Txt("Left", "يسار"), edtLeft);
    Place->addRow(Txt("Top", "أعلى"), edtTop);
    Place->addRow(Txt("Width", "العرض"), edtWidth);
    Place->addRow(Txt("Height", "الارتفاع"), edtHeight);
    edtDescription = new QLineEdit(Insp);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setToolTip(Txt("What fills the object when it prints: a picture column, \"Logo\", the columns of a code",
                                   "ما يملأ العنصر عند الطباعة: حقل صورة أو الشعار أو حقول الكود"));
    Place->addRow(Txt("Description", "الوصف"), edtDescription);
    IL->addLayout(Place);

    grpData = new QGroupBox(Txt("Data", "البيانات"), Insp);
    grpData->setObjectName(QStringLiteral("grpData"));
    auto *DL = new QFormLayout(grpData);
    edtDataField = new QLineEdit(grpData);
    edtDataField->setObjectName(QStringLiteral("edtDataField"));
    DL->addRow(Txt("Data field", "حقل البيانات"), edtDataField);
    IL->addWidget(grpData);

    grpMemo = new QGroupBox(Txt("Text", "النص"), Insp);
    grpMemo->setObjectName(QStringLiteral("grpMemo"));
    auto *ML = new QVBoxLayout(grpMemo);
    edtText = new QPlainTextEdit(grpMemo);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setMaximumHeight(90);
    ML->addWidget(edtText);
    btnApplyText = new QPushButton(Txt("Apply text", "تطبيق النص"), grpMemo);
    btnApplyText->setObjectName(QStringLiteral("btnApplyText"));
    btnApplyText->setAutoDefault(false);
    ML->addWidget(btnApplyText);
    cbFontName = new QFontComboBox(grpMemo);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    ML->addWidget(cbFontName);
    auto *FL = new QHBoxLayout;
    seFontSize = new QSpinBox(grpMemo);
    seFontSize->setObjectName(QStringLiteral("seFontSize"));
    seFontSize->setRange(1, 200);
    // Without keyboard tracking, typing 12 reports one new value rather than 1 and then 12, so it
    // makes one undo step.
    seFontSize->setKeyboardTracking(false);
    ckBold = new QCheckBox(Txt("Bold", "عريض"), grpMemo);
    ckBold->setObjectName(QStringLiteral("ckBold"));
    ckItalic = new QCheckBox(Txt("Italic", "مائل"), grpMemo);
    ckItalic->setObjectName(QStringLiteral("ckItalic"));
    ckUnderline = new QCheckBox(Txt("Underline", "تحته خط"), grpMemo);
    ckUnderline->setObjectName(QStringLiteral("ckUnderline"));
    ML->addWidget(seFontSize);
    FL->addWidget(ckBold);
    FL->addWidget(ckItalic);
    FL->addWidget(ckUnderline);
    ML->addLayout(FL);
    IL->addWidget(grpMemo);

    grpPicture = new QGroupBox(Txt("Picture", "الصورة"), Insp);
    grpPicture->setObjectName(QStringLiteral("grpPicture"));
    auto *PL = new QHBoxLayout(grpPicture);
    btnLoadPicture = new QPushButton(Txt("Load...", "تحميل..."), grpPicture);
    btnLoadPicture->setObjectName(QStringLiteral("btnLoadPicture"));
    btnClearPicture = new QPushButton(Txt("Clear", "مسح"), grpPicture);
    btnClearPicture->setObjectName(QStringLiteral("btnClearPicture"));
    for (QPushButton *B : {btnLoadPicture, btnClearPicture}) {
        B->setAutoDefault(false);
        PL->addWidget(B);
    }
    IL->addWidget(grpPicture);

    grpCode = new QGroupBox(Txt("Code", "الكود"), Insp);
    grpCode->setObjectName(QStringLiteral("grpCode"));
    auto *CL = new QFormLayout(grpCode);
    edtCodeText = new QLineEdit(grpCode);
    edtCodeText->setObjectName(QStringLiteral("edtCodeText"));
    CL->addRow(Txt("Text", "النص"), edtCodeText);
    IL->addWidget(grpCode);
    IL->addStretch(1);

    Split->setStretchFactor(0, 0);
    Split->setStretchFactor(1, 1);
    Split->setStretchFactor(2, 0);
    Split->setSizes({240, 520, 270});

    connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(btnUndo, &QPushButton::clicked, this, &TfrxReportDesigner::UndoClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrxReportDesigner::DeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrxReportDesigner::reject);
    // The activated signal comes only from the user's choice, so SelectPage and Rebuild can change
    // the box from code without being called again.
    connect(cbPage, &QComboBox::activated, this, [this](int I) { SelectPage(I); });
    connect(cbZoom, &QComboBox::activated, this, [this](int I) { FCanvas->SetZoom(cbZoom->itemData(I).toDouble()); });
    connect(tvObjects, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Item) {
        if (FFilling || !Item)
            return;
        // Items carry the object's address as a number. It is valid only while the tree matches
        // the document, which is why the tree is refilled after every change.
        Select(reinterpret_cast<TfrxComponent *>(Item->data(0, Qt::UserRole).value<quintptr>()));
    });
    // Remembers the path at once, since an undo makes the pointer useless. FFilling is raised
    // around setCurrentItem so that the tree's own handler does not call Select again; when a
    // caller has already raised it, the tree is left to that caller.
    connect(FCanvas, &TfrxDesignCanvas::SelectionChanged, this, [this] {
        FSelectedPath = FDoc.PathOf(FCanvas->Selected());
        if (!FFilling) {
            FFilling = true;
            if (QTreeWidgetItem *I = ItemOf(FCanvas->Selected()))
                tvObjects->setCurrentItem(I);
            FFilling = false;
        }
        ShowInspector();
    });
    // Every change, made here or straight on the document, redraws what
    // shows it; after an undo everything is built anew.
    FDoc.OnChanged = [this](bool Reloaded) {
        if (Reloaded) {
            // Rebuild changes the selection on its way, and the handler above then overwrites
            // FSelectedPath. Passing the member itself by reference would lose the path halfway.
            const TfrxObjectPath Keep = FSelectedPath;
            Rebuild(Keep);
        }
        else
            AfterStep();
    };
    // editingFinished comes on Enter and on leaving the box, whether or not the value changed.
    // Steps that change nothing leave no undo entry, so the extra calls do no more than compare.
    for (QDoubleSpinBox *S : {edtLeft, edtTop, edtWidth, edtHeight})
        connect(S, &QDoubleSpinBox::editingFinished, this, &TfrxReportDesigner::ApplyBounds);
    for (QLineEdit *E : {edtDescription, edtDataField, edtCodeText})
        connect(E, &QLineEdit::editingFinished, this, &TfrxReportDesigner::ApplyData);
    connect(btnApplyText, &QPushButton::clicked, this, &TfrxReportDesigner::ApplyText);
    edtText->installEventFilter(this);
    // These signals also fire when ShowInspector sets the values, so ApplyFont depends on FFilling
    // to tell the two apart.
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, &TfrxReportDesigner::ApplyFont);
    connect(seFontSize, &QSpinBox::valueChanged, this, &TfrxReportDesigner::ApplyFont);
    for (QCheckBox *C : {ckBold, ckItalic, ckUnderline})
        connect(C, &QCheckBox::toggled, this, &TfrxReportDesigner::ApplyFont);
    connect(btnLoadPicture, &QPushButton::clicked, this, &TfrxReportDesigner::LoadPictureClick);
    connect(btnClearPicture, &QPushButton::clicked, this, &TfrxReportDesigner::ClearPictureClick);
    // Delete acts on the selection when the page or the tree has the focus;
    // in a text box the key edits the text.
    FCanvas->installEventFilter(this);
    tvObjects->installEventFilter(this);
    auto *Undo = new QShortcut(QKeySequence::Undo, this);
    connect(Undo, &QShortcut::activated, this, &TfrxReportDesigner::UndoClick);
    auto *Save = new QShortcut(QKeySequence::Save, this);
    connect(Save, &QShortcut::activated, this, [this] { SaveClick(); });

    for (TfrxReportPage *P : FDoc.Pages())
        cbPage->addItem(P->Name.isEmpty() ? Txt("Page %1", "صفحة %1").arg(cbPage->count() + 1) : P->Name);
    // Small card pages are shown larger than lists on A4.
    const std::vector<TfrxReportPage *> Pages = FDoc.Pages();
    const double Width = Pages.empty() ? 800 : Pages.front()->PageWidthUnits();
    // Takes the largest zoom at which the first page is at most 500 wide, relying on the items
    // being in rising order. A width of 320 gives 150% (480, while 200% would be 640); a width of
    // 800 gives 50%; a page too wide for any of them also stays at 50%.
    int Zoom = 0;
    for (int I = 0; I < cbZoom->count(); ++I)
        if (cbZoom->itemData(I).toDouble() * Width <= 500)
            Zoom = I;
    cbZoom->setCurrentIndex(Zoom);
    FCanvas->SetZoom(cbZoom->itemData(Zoom).toDouble());
    FillTree();
    SelectPage(0);
}

// The child widgets are deleted by the base class, after this class's own members are gone. The
// callback and the filters are taken off first, so that a late focus or key event does not come
// back here.
TfrxReportDesigner::~TfrxReportDesigner()
{
    FDoc.OnChanged = nullptr;
    edtText->removeEventFilter(this);
    FCanvas->removeEventFilter(this);
    tvObjects->removeEventFilter(this);
}

// An index outside the page list, as with a report without pages, leaves the canvas with no page.
// The button and inspector states are refreshed even if the page stays the same.
void TfrxReportDesigner::SelectPage(int Index)
{
    const std::vector<TfrxReportPage *> Pages = FDoc.Pages();
    TfrxReportPage *P = Index >= 0 && Index < int(Pages.size()) ? Pages[size_t(Index)] : nullptr;
    if (cbPage->currentIndex() != Index)
        cbPage->setCurrentIndex(Index);
    FCanvas->SetPage(P);
    ShowInspector();
    UpdateButtons();
}

// Switches to the object's page first, because the canvas shows one page at a time. A page itself
// is shown but not selected, so choosing it in the tree clears the selection, as null does.
void TfrxReportDesigner::Select(TfrxComponent *Object)
{
    TfrxReportPage *Page = TfrxDesignDocument::PageOf(Object);
    if (Page && Page != FCanvas->Page()) {
        const std::vector<TfrxReportPage *> Pages = FDoc.Pages();
        SelectPage(int(std::find(Pages.begin(), Pages.end(), Page) - Pages.begin()));
    }
    FCanvas->Select(Object == Page ? nullptr : Object);
    if (TfrxComponent *S = FCanvas->Selected()) {
        // Only the top-left corner is scrolled into view, with a margin of 40 pixels, so a large
        // object may still reach past the edge.
        const QRectF R(FCanvas->ToWidget(TfrxDesignDocument::PageRect(S).topLeft()), QSizeF(1, 1));
        FScroll->ensureVisible(int(R.x()), int(R.y()), 40, 40);
    }
}

// Compares stored addresses without following them, walking the whole tree. Null when the object
// has no item.
QTreeWidgetItem *TfrxReportDesigner::ItemOf(const TfrxComponent *Object) const
{
    if (!Object)
        return nullptr;
    for (QTreeWidgetItemIterator It(tvObjects); *It; ++It)
        if ((*It)->data(0, Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(Object))
            return *It;
    return nullptr;
}

// Clearing and refilling moves the tree's current item, so FFilling keeps those signals from
// changing the selection. Pages come from the document's page list; below them the function calls
// itself for each child, so nesting may go to any depth.
void TfrxReportDesigner::FillTree()
{
    FFilling = true;
    tvObjects->clear();
    std::function<void(QTreeWidgetItem *, const TfrxComponent *)> Add = [&](QTreeWidgetItem *Parent,
                                                                            const TfrxComponent *O) {
        for (const auto &C : O->Objects()) {
            auto *I = new QTreeWidgetItem(Parent, {ObjectCaption(C.get())});
            I->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(C.get())));
            Add(I, C.get());
        }
    };
    for (TfrxReportPage *P : FDoc.Pages()) {
        auto *I = new QTreeWidgetItem(tvObjects, {ObjectCaption(P)});
        I->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(P)));
        Add(I, P);
    }
    tvObjects->expandAll();
    if (QTreeWidgetItem *I = ItemOf(FCanvas->Selected()))
        tvObjects->setCurrentItem(I);
    FFilling = false;
}

// Shows the canvas's selection. Groups that do not apply to the object's type are hidden, and
// their Apply methods check the type again before they write.
void TfrxReportDesigner::ShowInspector()
{
    FFilling = true;
    TfrxComponent *O = FCanvas->Selected();
    auto *View = dynamic_cast<TfrxView *>(O);
    auto *Memo = dynamic_cast<TfrxMemoView *>(O);
    auto *Pic = dynamic_cast<TfrxPictureView *>(O);
    auto *QR = dynamic_cast<TfrxQRcode *>(O);
    auto *Bar = dynamic_cast<TfrxBarCodeView *>(O);
    lblObject->setText(O ? ObjectCaption(O) : Txt("Nothing selected: click an object on the page.",
                                                  "لم يتم اختيار عنصر: انقر على عنصر في الصفحة."));
    for (QDoubleSpinBox *S : {edtLeft, edtTop, edtWidth, edtHeight})
        S->setEnabled(O != nullptr);
    edtDescription->setEnabled(O != nullptr);
    if (O) {
        edtLeft->setValue(O->Left);
        edtTop->setValue(O->Top);
        edtWidth->setValue(O->Width);
        edtHeight->setValue(O->Height);
        // Narrows the enabling above: a locked object keeps its values visible but not editable.
        edtLeft->setEnabled(TfrxDesignDocument::CanMove(O));
        edtTop->setEnabled(TfrxDesignDocument::CanMove(O));
        edtWidth->setEnabled(TfrxDesignDocument::CanSize(O));
        edtHeight->setEnabled(TfrxDesignDocument::CanSize(O));
        edtDescription->setText(O->Description);
    } else {
        edtDescription->clear();
    }
    grpData->setVisible(View != nullptr);
    edtDataField->setText(View ? View->DataField : QString());
    grpMemo->setVisible(Memo != nullptr);
    if (Memo) {
        edtText->setPlainText(Memo->Text);
        cbFontName->setCurrentFont(QFont(Memo->Font.Name));
        seFontSize->setValue(int(std::lround(Memo->Font.Size)));
        ckBold->setChecked(Memo->Font.Style & fsBold);
        ckItalic->setChecked(Memo->Font.Style & fsItalic);
        ckUnderline->setChecked(Memo->Font.Style & fsUnderline);
    }
    grpPicture->setVisible(Pic != nullptr);
    btnClearPicture->setEnabled(Pic && Pic->HasPicture());
    grpCode->setVisible(QR || Bar);
    edtCodeText->setText(QR ? QR->Text : Bar ? Bar->Text : QString());
    // A plain flag, not a counter: it is down when this returns, even if the caller had raised it.
    FFilling = false;
    UpdateButtons();
}

void TfrxReportDesigner::UpdateButtons()
{
    btnUndo->setEnabled(FDoc.CanUndo());
    btnDelete->setEnabled(TfrxDesignDocument::CanDelete(FCanvas->Selected()));
}

// Runs after a step that left the document loaded. Captions and the object list may have changed,
// so the tree is built anew and the selection is found again by its path, which gives null when
// nothing was selected.
void TfrxReportDesigner::AfterStep()
{
    const TfrxObjectPath Keep = FDoc.PathOf(FCanvas->Selected());
    FCanvas->SetZoom(FCanvas->Zoom());  // the content may have grown
    FillTree();
    TfrxComponent *S = FDoc.ObjectAt(Keep);
    FFilling = true;
    FCanvas->Select(S);
    FFilling = false;
    if (QTreeWidgetItem *I = ItemOf(S))
        tvObjects->setCurrentItem(I);
    ShowInspector();
    FCanvas->update();
}

// Runs after an undo or revert, when every object pointer held by the canvas and the tree is
// stale. Only the page index and the path in Keep carry over.
void TfrxReportDesigner::Rebuild(const TfrxObjectPath &Keep)
{
    const int Page = cbPage->currentIndex();
    FFilling = true;
    // The canvas lets go of the old page before anything else, since FillTree and SelectPage ask
    // it for its selection and page.
    FCanvas->SetPage(nullptr);
    FFilling = false;
    cbPage->clear();
    for (TfrxReportPage *P : FDoc.Pages())
        cbPage->addItem(P->Name.isEmpty() ? Txt("Page %1", "صفحة %1").arg(cbPage->count() + 1) : P->Name);
    FillTree();
    // The reloaded document may have fewer pages: index 2 with two pages left becomes 1. With no
    // pages the result is 0, which SelectPage treats as no page.
    SelectPage(std::clamp(Page, 0, std::max(0, cbPage->count() - 1)));
    Select(FDoc.ObjectAt(Keep));
    ShowInspector();
}

bool TfrxReportDesigner::eventFilter(QObject *Watched, QEvent *E)
{
    // Leaving the text box applies its text, so selecting another object does not drop what was
    // typed. The event is still passed on, as the box needs it for its own focus handling.
    if (Watched == edtText && E->type() == QEvent::FocusOut)
        ApplyText();
    if ((Watched == FCanvas || Watched == tvObjects) && E->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(E)->key() == Qt::Key_Delete) {
        DeleteClick();
        // Consumed here, so the canvas or tree does not handle the same key press as well.
        return true;
    }
    return QDialog::eventFilter(Watched, E);
}

// True only when the file was written. A cancelled file dialog and a failed save both give false,
// which reject relies on to keep the dialog open.
bool TfrxReportDesigner::SaveClick()
{
    QString File = FDoc.Report().FileName;
    if (File.isEmpty()) {
        TFileAsk Ask(fkReport, Txt("Report documents", "ملفات التقارير") + QStringLiteral(" (*.fr3)"),
                     Txt("Save report", "حفظ التقرير"), true);
        Ask.DefaultSuffix = QStringLiteral("fr3");
        File = AskFileName(this, Ask);
    }
    if (File.isEmpty())
        return false;
    if (!FDoc.Save(File)) {
        Warn(Txt("The report could not be saved to %1.", "تعذر حفظ التقرير في %1.").arg(File));
        return false;
    }
    FSavedOnce = true;
    return true;
}

void TfrxReportDesigner::Warn(const QString &Text)
{
    // A caller may set ShowWarning to receive the text in place of the message box.
    if (ShowWarning)
        ShowWarning(Text);
    else
        QMessageBox::warning(this, windowTitle(), Text);
}

void TfrxReportDesigner::UndoClick()
{
    // The widgets are refreshed by the OnChanged callback, so nothing more is needed here; with
    // nothing to undo the call does nothing.
    FDoc.Undo();
}

void TfrxReportDesigner::DeleteClick()
{
    TfrxComponent *O = FCanvas->Selected();
    if (!TfrxDesignDocument::CanDelete(O))
        return;
    // Taken as a path while O is still in place, so the parent can be selected afterwards.
    const TfrxObjectPath Parent = FDoc.PathOf(O->Parent());
    FFilling = true;
    // The selection has to go before the deletion: Delete calls OnChanged, and AfterStep would
    // otherwise ask for the path of an object that has just been removed.
    FCanvas->Select(nullptr);
    FFilling = false;
    if (FDoc.Delete(O)) {
        TfrxComponent *P = FDoc.ObjectAt(Parent);
        // Deleting an object selects the band or object that held it; if that was the page,
        // nothing stays selected.
        Select(dynamic_cast<TfrxPage *>(P) ? nullptr : P);
    }
}

void TfrxReportDesigner::ApplyBounds()
{
    TfrxComponent *O = FCanvas->Selected();
    if (FFilling || !O)
        return;
    // Sizes are kept at 0 or more, so a typed width of -5 becomes 0, while positions may be
    // negative. SetBounds refuses the whole change if any part of it is locked.
    FDoc.SetBounds(O, QRectF(edtLeft->value(), edtTop->value(), std::max(0.0, edtWidth->value()),
                             std::max(0.0, edtHeight->value())));
}

// Called by the button and on loss of focus, often one after the other. The second call finds the
// text unchanged and adds no undo entry.
void TfrxReportDesigner::ApplyText()
{
    auto *Memo = dynamic_cast<TfrxMemoView *>(FCanvas->Selected());
    if (FFilling || !Memo)
        return;
    FDoc.SetMemoText(Memo, edtText->toPlainText());
}

void TfrxReportDesigner::ApplyFont()
{
    auto *Memo = dynamic_cast<TfrxMemoView *>(FCanvas->Selected());
    if (FFilling || !Memo)
        return;
    TfrxFont F = Memo->Font;
    F.Name = cbFontName->currentFont().family();
    F.Size = seFontSize->value();
    // The inspector has no box for strike-out, so that bit is carried over from the memo; the
    // other three are set from the check boxes.
    F.Style = (F.Style & fsStrikeOut) | (ckBold->isChecked() ? fsBold : 0) | (ckItalic->isChecked() ? fsItalic : 0) |
              (ckUnderline->isChecked() ? fsUnderline : 0);
    FDoc.SetMemoFont(Memo, F);
}

void TfrxReportDesigner::LoadPictureClick()
{
    auto *Pic = dynamic_cast<TfrxPictureView *>(FCanvas->Selected());
    if (!Pic)
        return;
    // ChoosePictureFile, when set, stands in for the file dialog. An empty name from either means
    // the user chose nothing.
    const QString File = ChoosePictureFile
                             ? ChoosePictureFile()
                             : AskFileName(this, TFileAsk(fkPicture,
                                                          Txt("Pictures", "الصور") + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif)"),
                                                          Txt("Picture", "الصورة")));
    if (File.isEmpty())
        return;
    if (!FDoc.LoadPicture(Pic, File))
        Warn(Txt("%1 is not a picture.", "%1 ليس صورة.").arg(File));
}

void TfrxReportDesigner::ClearPictureClick()
{
    // The cast gives null for any other selection, and ClearPicture then returns without a step.
    FDoc.ClearPicture(dynamic_cast<TfrxPictureView *>(FCanvas->Selected()));
}

void TfrxReportDesigner::ApplyData()
{
    TfrxComponent *O = FCanvas->Selected();
    if (FFilling || !O)
        return;
    // One step for whatever of the three boxes changed.
    auto *View = dynamic_cast<TfrxView *>(O);
    auto *QR = dynamic_cast<TfrxQRcode *>(O);
    auto *Bar = dynamic_cast<TfrxBarCodeView *>(O);
    // Writes the fields directly instead of through SetDescription, SetDataField and SetCodeText,
    // each of which would open a step of its own. Only the data field is trimmed; spaces in a
    // description or code text are kept.
    FDoc.Step([&] {
        O->Description = edtDescription->text();
        if (View)
            View->DataField = edtDataField->text().trimmed();
        if (QR)
            QR->Text = edtCodeText->text();
        if (Bar)
            Bar->Text = edtCodeText->text();
    });
}

// Escape, the window's close button and btnClose all end up here, so this is the one place that
// guards unsaved changes.
void TfrxReportDesigner::reject()
{
    if (FDoc.Modified()) {
        int Answer = 0;
        if (AskSaveChanges) {
            Answer = AskSaveChanges();
        } else {
            const auto B = QMessageBox::question(this, windowTitle(), Txt("Save the changes to the report?", "حفظ التغييرات على التقرير؟"),
                                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            // The same values AskSaveChanges returns: 1 saves, 0 discards, below 0 stays in the
            // dialog.
            Answer = B == QMessageBox::Save ? 1 : B == QMessageBox::Discard ? 0 : -1;
        }
        // A save that fails or is cancelled also keeps the dialog open, so the changes are not
        // lost.
        if (Answer < 0 || (Answer == 1 && !SaveClick()))
            return;
        if (Answer == 0)
            FDoc.Revert();
    }
    QDialog::reject();
}

// Blocks until the dialog closes. True when at least one save succeeded, even if later changes
// were discarded.
bool ShowReportDesigner(TfrxReport &Report, QWidget *Parent)
{
    TfrxReportDesigner D(Report, Parent);
    D.exec();
    return D.SavedOnce();
}
