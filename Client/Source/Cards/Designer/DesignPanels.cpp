// The designer's work panels and the card objects on them: a card object
// becomes one or two panels (the object, and a text panel for its label),
// and a panel becomes a card object again when the design is saved or the
// object edited. A panel keeps what it stands for as a typed value
// (TCardObjectIdentity), so no display text is ever taken apart.
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"

#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/CardPrint.h"
#include "Client/Source/Cards/ImagePanel.h"
#include "Client/Source/Cards/LabelPanel.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/BarCode.h"
#include "Platform/Report/QRcode.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QtMath>

namespace {

// Kind and column names are compared without regard to case, so "QRBARCODE" and "QRBarcode" pick
// the same branch everywhere in the designer.
bool Is(const QString &A, const char *B) { return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0; }

// What a picture panel shows when its object has no picture of its own:
// "Empty.bmp", "QRbarcode.bmp" or "barcode.bmp" shipped beside the program
// (an installation may replace them); drawn here when the file is missing
// or does not read.
QImage DrawnPlaceholder(const QString &Kind);

QImage Placeholder(const QString &Kind)
{
    // A kind that is neither of the two codes ends here with Empty.bmp: "image", "Logo", "Footer"
    // and "Background" alike.
    const QString File = Is(Kind, "QRBarcode") ? QStringLiteral("QRbarcode.bmp")
                         : Is(Kind, "Barcode") ? QStringLiteral("barcode.bmp")
                                               : QStringLiteral("Empty.bmp");
    // The file is read on each call and not cached, so a replaced picture shows on the next panel
    // added. An unreadable file falls through to the drawn picture.
    QFile F(ResourcePath(File));
    if (F.open(QIODevice::ReadOnly)) {
        const QImage Img = DecodePicture(F.readAll());
        if (!Img.isNull())
            return Img;
    }
    return DrawnPlaceholder(Kind);
}

QImage DrawnPlaceholder(const QString &Kind)
{
    // Each picture is drawn on first use and kept for the life of the program. Callers get
    // implicitly shared copies, so changing a returned image leaves these untouched.
    static QImage Empty, QR, Bar;
    if (Is(Kind, "QRBarcode")) {
        if (QR.isNull()) {
            QR = QImage(25, 25, QImage::Format_RGB32);
            QR.fill(Qt::white);
            QPainter P(&QR);
            // Three nested squares of 7, 5 and 3 pixels make one corner mark. The far marks start
            // at 18, because 18 + 7 is the image's full 25.
            auto Finder = [&](int X, int Y) {
                P.fillRect(X, Y, 7, 7, Qt::black);
                P.fillRect(X + 1, Y + 1, 5, 5, Qt::white);
                P.fillRect(X + 2, Y + 2, 3, 3, Qt::black);
            };
            Finder(0, 0);
            Finder(18, 0);
            Finder(0, 18);
            // Starting at 8 keeps the dots clear of all three corner marks. The pattern is fixed
            // and carries no data: at (8, 8) the sum is 160, remainder 0, so black; at (9, 8) it
            // is 167, remainder 2, so white.
            for (int Y = 8; Y < 25; ++Y)
                for (int X = 8; X < 25; ++X)
                    if ((X * 7 + Y * 13) % 5 < 2)
                        P.fillRect(X, Y, 1, 1, Qt::black);
        }
        return QR;
    }
    if (Is(Kind, "Barcode")) {
        if (Bar.isNull()) {
            Bar = QImage(95, 40, QImage::Format_RGB32);
            Bar.fill(Qt::white);
            QPainter P(&Bar);
            // Even steps draw a bar and odd steps leave a gap, with widths running 1, 3, 2 and
            // repeating: a bar at 2, a gap from 3, a two-pixel bar at 6. The last step starts at
            // 91 at most and is no wider than 3, so it stays inside the 95 pixels.
            for (int X = 2, I = 0; X < 92; ++I) {
                const int W = 1 + (I * 5 + 3) % 3;
                if (I % 2 == 0)
                    P.fillRect(X, 2, W, 36, Qt::black);
                X += W;
            }
        }
        return Bar;
    }
    if (Empty.isNull()) {
        Empty = QImage(40, 40, QImage::Format_RGB32);
        Empty.fill(QColor(0xF0, 0xF0, 0xF0));
        QPainter P(&Empty);
        P.setPen(QColor(0xA0, 0xA0, 0xA0));
        P.drawRect(0, 0, 39, 39);
        P.drawLine(0, 0, 39, 39);
        P.drawLine(39, 0, 0, 39);
    }
    return Empty;
}

// The text a text panel shows: its fixed text, or its columns in brackets.
QString PanelText(const TCardObjectIdentity &I)
{
    // Columns win over the fixed text: "Name|City" gives "[Name, City]", and the caption is shown
    // only when there are no columns. The replacement works on a copy, so the identity keeps its
    // separators.
    if (I.DataFields.isEmpty())
        return I.Caption;
    return u'[' + QString(I.DataFields).replace(u'|', QStringLiteral(", ")) + u']';
}

// The tooltip is the kind alone, or the kind with its raw column list, such as "Text: Name|City".
QString PanelHint(const TCardObjectIdentity &I)
{
    return I.DataFields.isEmpty() ? I.Kind : I.Kind + QStringLiteral(": ") + I.DataFields;
}

} // namespace

// ---------------------------------------------------------------- work panel

TCardWorkPanel::TCardWorkPanel(QWidget *Parent) : QWidget(Parent)
{
    // Card objects lie at card pixels: never mirrored for right-to-left.
    setLayoutDirection(Qt::LeftToRight);
    setProperty("tkFlipChildren", false);
}

// An invalid colour means white, so FColor is valid at all times and paintEvent can fill with it
// unchecked.
void TCardWorkPanel::SetColor(const QColor &Value)
{
    FColor = Value.isValid() ? Value : QColor(Qt::white);
    update();
}

void TCardWorkPanel::SetSideSize(int Width, int Height)
{
    if (Width > 0)
        setFixedWidth(Width);
    if (Height > 0)
        setFixedHeight(Height);
    // A visible panel gets its resizeEvent from this, which docks the objects again and emits
    // Resized; a hidden one gets it before it is shown.
    if (Width > 0 || Height > 0)
        resize(Width > 0 ? Width : width(), Height > 0 ? Height : height());
}

// Space is handed out in child order, which is also the stacking order: of two objects docked to
// the same edge, the lower one takes the edge and the next is placed against it. Docked objects
// keep their own thickness and are stretched along the edge.
void TCardWorkPanel::DockChildren()
{
    QRect Rest = rect();
    QWidget *Fill = nullptr;
    for (QObject *O : children()) {
        auto *W = qobject_cast<QWidget *>(O);
        if (!W)
            continue;
        // The alignment is read from a property because the children are of different classes.
        // Whoever sets a panel's Align has to set "cardAlign" too, or docking will not see it; a
        // child without the property stays where it is.
        const QVariant A = W->property("cardAlign");
        const int Align = A.isValid() ? A.toInt() : 0;
        switch (Align) {
        case 2:
            // QRect's bottom() is the last row inside, hence the + 1. On a side 100 high, bottom()
            // is 99, so an object 20 high goes to 99 + 1 - 20 = 80 and the rest then ends at row
            // 79.
            W->setGeometry(Rest.left(), Rest.bottom() + 1 - W->height(), Rest.width(), W->height());
            Rest.setBottom(Rest.bottom() - W->height());
            break;
        case 3:
            W->setGeometry(Rest.left(), Rest.top(), W->width(), Rest.height());
            Rest.setLeft(Rest.left() + W->width());
            break;
        case 4:
            // The same inclusive edge as at the bottom: right() is the last column inside, so one
            // is added before the width is taken off.
            W->setGeometry(Rest.right() + 1 - W->width(), Rest.top(), W->width(), Rest.height());
            Rest.setRight(Rest.right() - W->width());
            break;
        case 5:
            // Only remembered here, because objects later in the list may still take space. If
            // several objects have this alignment, the last one found is the one that is sized.
            Fill = W;
            break;
        default:
            break;
        }
    }
    // The filling object takes what the others left, as docking does.
    if (Fill)
        Fill->setGeometry(Rest);
}

void TCardWorkPanel::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect(), FColor);
}

void TCardWorkPanel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // Docking comes before the signal, so whoever listens to Resized finds the objects in their
    // new places.
    DockChildren();
    emit Resized();
}

// ---------------------------------------------------------------- colour box

TCardColorBox::TCardColorBox(QWidget *Parent) : QPushButton(Parent)
{
    setFixedSize(60, 22);
    // OnChange is still empty at this point, so setting the starting look notifies nobody.
    SetColor(clNone);
    connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

void TCardColorBox::SetColor(TColor Value)
{
    FColor = Value;
    const QColor C = ColorToQColor(Value);
    setStyleSheet(C.isValid() ? QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(C.name())
                              : QStringLiteral("border: 1px solid #808080;"));
    // Called for every SetColor, from code as well as from a click, and also when the colour is
    // the same as before. A handler has to tell these cases apart itself.
    if (OnChange)
        OnChange();
}

void TCardColorBox::Choose()
{
    const QColor Start = ColorToQColor(FColor);
    const QColor C = QColorDialog::getColor(Start.isValid() ? Start : QColor(Qt::white), this);
    // A cancelled dialog returns an invalid colour; the box then keeps its colour and OnChange is
    // not called.
    if (C.isValid())
        SetColor(QColorToColor(C));
}

// ---------------------------------------------------------------- objects

QList<QWidget *> TCardDesignForm2::SidePanels(bool Front) const
{
    // Qt keeps child widgets in stacking order, raise() moving one to the end and lower() to the
    // front, so walking the children gives the bottom object first. Other children of the work
    // panel are left out. The list is a copy, so a caller may delete panels while going through
    // it.
    QList<QWidget *> L;
    for (QObject *O : (Front ? FrontPanel : BackPanel)->children())
        if (qobject_cast<TImagePanel *>(O) || qobject_cast<TLabelPanel *>(O))
            L << static_cast<QWidget *>(O);
    return L;
}

void TCardDesignForm2::WatchPanel(QWidget *Panel)
{
    Panel->setCursor(Qt::PointingHandCursor);
    Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is fixed when the panel is made: picture, code and background panels share one
    // menu, text panels use the other.
    QMenu *Menu = qobject_cast<TImagePanel *>(Panel) ? PictureMenu : TextMenu;
    connect(Panel, &QWidget::customContextMenuRequested, this, [this, Panel, Menu](const QPoint &P) {
        // The menu's actions work on MenuPanel, so it must be set before the menu opens. As a
        // QPointer it turns null if the panel is deleted meanwhile, and the object methods return
        // on null.
        MenuPanel = Panel;
        Menu->popup(Panel->mapToGlobal(P));
    });
}

// Builds the panel for every object kind except text. PanelToObjectData reads the same settings
// back, so a setting added here has to be added there as well, or it is lost when the design is
// saved or the object edited.
TImagePanel *TCardDesignForm2::AddImagePanel(const TObject_Data &D)
{
    TCardWorkPanel *Work = D.FrontSide ? FrontPanel : BackPanel;
    auto *P = new TImagePanel(Work);
    P->setObjectName(QStringLiteral("CardObject%1").arg(reinterpret_cast<quintptr>(P), 0, 16));
    QImage Picture;
    if (!D.ImageFile.isEmpty()) {
        QFile In(D.ImageFile);
        if (In.open(QIODevice::ReadOnly))
            Picture = DecodePicture(In.readAll());
        // Only files lying directly in the Temp folder are noted for removal, each once; a picture
        // the user picked elsewhere is never put on the list. The file is noted even when it did
        // not decode.
        if (QFileInfo(D.ImageFile).absolutePath() == QDir(TempPath()).absolutePath() && !FTempPictures.contains(D.ImageFile))
            FTempPictures << D.ImageFile;
    }
    // A record's picture: the sample record's, placed as the card places it.
    if (Picture.isNull() && D.KindIs("image"))
        Picture = SamplePicture(D.DataFields);
    // Not only record pictures end with a placeholder: a logo whose file is missing or unreadable
    // shows one too, so the object can still be seen and edited.
    P->SetPicture(Picture.isNull() ? Placeholder(D.Kind) : Picture);
    P->setGeometry(D.Left, D.Top, D.Width, D.Height);
    P->SetStretch(D.Stretch);
    P->SetCenter(D.Center);
    P->SetAutoSize(D.AutoSize);
    P->SetTransparent(D.Transparent);
    P->SetKeepRatio(D.KeepRatio);
    // Frame style 5 means no frame. PanelToObjectData turns the rectangle flag and the pen back
    // into one style number.
    P->Set_Rectangle(D.FrameStyle != 5);
    P->Set_RectStyle(CardFramePen(D.FrameStyle));
    P->Set_RectColor(ColorToQColor(D.FrameColor));
    P->SetAlignment(CardTextAlignment(D.Alignment));
    P->SetRotation(D.Rotation);
    P->SetIsBackground(D.IsBackground || D.KindIs("Background"));
    P->Identity.Kind = D.Kind;
    P->Identity.DataFields = D.DataFields;
    P->Identity.BarcodeType = D.KindIs("Barcode") ? D.BarcodeType : QString();
    P->setToolTip(PanelHint(P->Identity));
    // The form holds one file for each design picture, not one per panel, so the object added last
    // decides. A footer or background whose column does not name the second page counts as the
    // front's.
    if (D.KindIs("Logo"))
        LogoFile = D.ImageFile;
    else if (D.KindIs("Footer"))
        (Is(D.DataFields, "Footer_Page2") ? BackFooterFile : FrontFooterFile) = D.ImageFile;
    else if (D.KindIs("Background"))
        (Is(D.DataFields, "Background2") ? BackBackgroundFile : FrontBackgroundFile) = D.ImageFile;
    P->Align = D.Align;
    // A copy of Align for DockChildren, which reads only this property. It must be set before the
    // DockChildren call below.
    P->setProperty("cardAlign", int(D.Align));
    const bool Code = D.KindIs("QRBarcode") || D.KindIs("Barcode");
    if (Code)
        P->PaintAsPrinted = [this, P](QPainter &Painter) { PaintPanelAsPrinted(P, Painter); };
    WatchPanel(P);
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly.
    P->show();
    // A new child starts on top of its siblings, so a new background would cover the objects
    // already there.
    if (P->IsBackground())
        KeepBackgroundsDown(Work);
    Work->DockChildren();
    // This has to follow the identity, the geometry and the docking: the code's size is worked out
    // from them, and a docked code is left as docking placed it.
    if (Code)
        FitCodePanel(P);
    // While FFilling is set the fitting is left alone, so it is not set up again for each single
    // object.
    if (!FFilling)
        AttachFitting(D.FrontSide, true);
    // Set on every add, even while FFilling is set, so code that adds panels without changing the
    // design has to clear it afterwards.
    Modified = true;
    return P;
}

TLabelPanel *TCardDesignForm2::AddLabelPanel(const TObject_Data &D)
{
    TCardWorkPanel *Work = D.FrontSide ? FrontPanel : BackPanel;
    auto *P = new TLabelPanel(Work);
    P->setObjectName(QStringLiteral("CardObject%1").arg(reinterpret_cast<quintptr>(P), 0, 16));
    P->Identity.Kind = QStringLiteral("Text");
    P->Identity.DataFields = D.DataFields;
    // The identity holds either columns or a fixed text, never both; PanelText and DesignObjects
    // rely on the columns being empty for a fixed text.
    P->Identity.Caption = D.DataFields.isEmpty() ? D.Caption : QString();
    P->setToolTip(PanelHint(P->Identity));
    QFont F(D.FontName);
    // Qt accepts only point sizes above zero, so a stored 0 becomes 1.
    F.setPointSize(qMax(1, D.FontSize));
    SetCardFontStyle(F, D.FontStyle);
    P->setFont(F);
    QPalette Pal = P->palette();
    Pal.setColor(QPalette::WindowText, ColorToQColor(D.FontColor));
    P->setPalette(Pal);
    P->SetColor(ColorToQColor(D.BackColor));
    P->setGeometry(D.Left, D.Top, D.Width, D.Height);
    P->SetCaption(PanelText(P->Identity));
    P->Set_Rectangle(D.FrameStyle != 5);
    P->Set_RectStyle(CardFramePen(D.FrameStyle));
    P->Set_RectColor(ColorToQColor(D.FrameColor));
    P->SetAlignment(CardTextAlignment(D.Alignment));
    P->SetWordWrap(D.WordWrap);
    P->RTLReading = D.RTLReading;
    P->Rotation = D.Rotation;
    P->Wysiwyg = D.Wysiwyg;
    P->HideZero = D.HideZero;
    P->AutoWidth = D.AutoWidth;
    P->StrechText = D.StretchText;
    P->Align = D.Align;
    P->setProperty("cardAlign", int(D.Align));
    P->PaintAsPrinted = [this, P](QPainter &Painter) { PaintPanelAsPrinted(P, Painter); };
    WatchPanel(P);
    P->show();
    Work->DockChildren();
    if (!FFilling)
        AttachFitting(D.FrontSide, true);
    Modified = true;
    return P;
}

QString TCardDesignForm2::SampleValue(const QString &Column) const
{
    if (dbSample->Active() && !dbSample->IsEmpty())
        if (TField *F = dbSample->FindField(Column)) {
            const QString V = F->AsString();
            if (!V.isEmpty())
                return V;
        }
    // Reached when there is no record, no such column or an empty value, so the result is never
    // empty and an object over an empty column can still be seen.
    return u'[' + Column + u']';
}

QString TCardDesignForm2::SampleCodeText(const QString &DataFields) const
{
    TField *Sep = dbReports->Active() && !dbReports->IsEmpty() ? dbReports->FindField(QStringLiteral("QR_Separator")) : nullptr;
    // A null separator means ";", while one stored as an empty string is used as it is and joins
    // the values directly.
    const QString Separator = Sep && !Sep->IsNull() ? Sep->AsString() : QStringLiteral(";");
    QString Text;
    for (const QString &Column : DataFields.split(u'|', Qt::SkipEmptyParts)) {
        // SampleValue never returns an empty text, so the separator lands between every two
        // columns. For "Id|Name" with Id 12 and an empty Name, the code holds "12;[Name]".
        if (!Text.isEmpty())
            Text += Separator;
        Text += SampleValue(Column.trimmed());
    }
    return Text;
}

QImage TCardDesignForm2::SamplePicture(const QString &Column)
{
    if (Column.isEmpty() || !dbSample->Active() || dbSample->IsEmpty())
        return QImage();
    const QString Key = Column.toLower();
    // A column without a picture is kept as a null image too, so it is looked up only once for
    // each sample record.
    if (const auto It = FSamplePictures.constFind(Key); It != FSamplePictures.constEnd())
        return It.value();
    if (!FSampleFiller) {
        // Static because its address is handed to the filler, which lives on as a member after
        // this call.
        static const TCardDesignPictures NoDesignPictures;
        FSampleFiller = std::make_unique<TCardFiller>(*dbReports, *dbSample, DesignTableName, &NoDesignPictures);
    }
    // The card's own filling finds the picture (a picture column, or the
    // server's archive for a stored reference).
    TfrxPictureView View;
    // The view names its column in Description, as on a card. BeginRecord comes first, then
    // RepBeforePrint fills in the picture that is read back below.
    View.Description = Column;
    FSampleFiller->BeginRecord();
    FSampleFiller->RepBeforePrint(&View);
    const QImage Img = View.Picture();
    FSamplePictures.insert(Key, Img);
    return Img;
}

void TCardDesignForm2::ShowSamplePictures()
{
    // Both go together: the pictures belong to the old record, and the filler was built with the
    // table name of that time. SamplePicture makes a new filler when it is next needed.
    FSamplePictures.clear();
    FSampleFiller.reset();
    for (bool Front : {true, false})
        for (QWidget *W : SidePanels(Front))
            if (auto *P = qobject_cast<TImagePanel *>(W); P && Is(P->Identity.Kind, "image")) {
                const QImage Img = SamplePicture(P->Identity.DataFields);
                // Without this fallback, a panel would go on showing the previous record's picture
                // when the new record has none. Modified is not set, because sample pictures are
                // not part of the design.
                P->SetPicture(Img.isNull() ? Placeholder(P->Identity.Kind) : Img);
            }
}

std::unique_ptr<TfrxView> TCardDesignForm2::SampleCodeView(QWidget *Panel)
{
    auto *IP = qobject_cast<TImagePanel *>(Panel);
    if (!IP || !(Is(IP->Identity.Kind, "QRBarcode") || Is(IP->Identity.Kind, "Barcode")))
        return nullptr;
    TObject_Data D;
    if (!PanelToObjectData(Panel, D, false))
        return nullptr;
    // The view is drawn inside the panel, whose own origin is 0, 0, so the place on the card and
    // the docking are taken out.
    D.Left = 0;
    D.Top = 0;
    D.Align = 0;
    std::unique_ptr<TfrxView> V = CardObjectView(D, QString(), D.BackSide);
    if (auto *QR = dynamic_cast<TfrxQRcode *>(V.get()))
        QR->Text = SampleCodeText(D.DataFields);
    else if (auto *Bar = dynamic_cast<TfrxBarCodeView *>(V.get()))
        Bar->Text = SampleCodeText(D.DataFields);
    else
        return nullptr;
    // The size depends on the encoded text, so it is calculated only after the sample text is in.
    V->CalcSize();
    return V;
}

void TCardDesignForm2::FitCodePanel(QWidget *Panel)
{
    auto *IP = qobject_cast<TImagePanel *>(Panel);
    QWidget *Work = Panel ? Panel->parentWidget() : nullptr;
    // FFittingCode turns away a nested call that arrives while setGeometry below is running.
    // Docked codes are skipped because their size comes from DockChildren.
    if (FFittingCode || !IP || !Work || IP->Align != 0)
        return;
    const std::unique_ptr<TfrxView> V = SampleCodeView(Panel);
    if (!V || V->Width <= 0 || V->Height <= 0)
        return;
    // Where the card prints it: the same rule as the report engine's.
    const QRectF R = KeepRectOnPage(QRectF(Panel->x(), Panel->y(), V->Width, V->Height), QSizeF(Work->size()));
    // The place is rounded and the size rounded up, so no part of the code is cut off: a width of
    // 50.2 becomes 51. The tiny subtraction keeps 50.0000001 at 50 instead of 51. Rounding could
    // still push the panel one pixel past the card, hence the intersection.
    const QRect G = QRect(qRound(R.left()), qRound(R.top()), qCeil(R.width() - 1e-6), qCeil(R.height() - 1e-6))
                        .intersected(Work->rect());
    // Leaving an unchanged panel alone saves needless move and resize events.
    if (G.isEmpty() || G == Panel->geometry())
        return;
    FFittingCode = true;
    auto Done = qScopeGuard([this] { FFittingCode = false; });
    Panel->setGeometry(G);
}

void TCardDesignForm2::FitCodePanels()
{
    for (bool Front : {true, false})
        for (QWidget *P : SidePanels(Front))
            FitCodePanel(P);
}

void TCardDesignForm2::PaintPanelAsPrinted(QWidget *Panel, QPainter &P)
{
    TObject_Data D;
    if (!PanelToObjectData(Panel, D, false))
        return;
    // The object as the card document holds it, at the panel's origin.
    D.Left = 0;
    D.Top = 0;
    D.Align = 0;
    // A code comes with its sample text and its own size; every other kind yields null here and is
    // built from the panel's data.
    std::unique_ptr<TfrxView> V = SampleCodeView(Panel);
    if (!V)
        V = CardObjectView(D, QString(), D.BackSide);
    // Text has no problem to report. A barcode that cannot be encoded gives its own error text;
    // anything else is measured against the size of the card side.
    QString Problem;
    if (auto *M = dynamic_cast<TfrxMemoView *>(V.get())) {
        // A text over several columns is painted with the value of the first: for "Name|City" that
        // is Name's value.
        M->PrintText = D.DataFields.isEmpty() ? D.Caption : SampleValue(D.DataFields.section(u'|', 0, 0));
    } else if (auto *Bar = dynamic_cast<TfrxBarCodeView *>(V.get()); Bar && !Bar->Encode()) {
        Problem = Bar->ErrorText;
    } else if (Panel->parentWidget()) {
        Problem = CardCodeFitProblem(*V, QSizeF(Panel->parentWidget()->size()));
    }
    // Drawing may change the painter's pen, font or transform; the outline below must start from
    // the painter's original state.
    P.save();
    V->Draw(P);
    P.restore();
    // Qt's drawRect with a one-pixel pen covers one pixel more than the given width and height, so
    // the rectangle is shortened to keep the right and bottom lines inside the panel.
    const QRect Edge = Panel->rect().adjusted(0, 0, -1, -1);
    if (!Problem.isEmpty()) {
        // Said where the user looks: the code will not print whole here.
        P.setPen(QPen(Qt::red, 2, Qt::DashLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(Panel->rect().adjusted(1, 1, -1, -1));
    } else if (D.FrameStyle == 5) {
        // Where an object without a frame lies (not printed).
        P.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DotLine));
        P.setBrush(Qt::NoBrush);
        P.drawRect(Edge);
    }
    TCardObjectIdentity Id;
    Id.Kind = D.Kind;
    Id.DataFields = D.DataFields;
    const QString Tip = Problem.isEmpty() ? PanelHint(Id) : PanelHint(Id) + u'\n' + Problem;
    // This runs on every paint, so the tooltip is set only when it differs; setting it sends the
    // widget an event each time.
    if (Panel->toolTip() != Tip)
        Panel->setToolTip(Tip);
}

// Objects of any other kind are ignored without a message.
void TCardDesignForm2::AddTextObject(const TObject_Data &D)
{
    if (D.KindIs("Text"))
        AddLabelPanel(D);
}

// Turns what the field dialog returned into panels. The flags are tested in order and the first
// one set decides, so later ones are ignored. D is taken by value because the label step moves the
// object and clears its caption.
void TCardDesignForm2::AddObject(TObject_Data D)
{
    const bool Front = D.FrontSide;
    // A label goes where the object was placed, the object right below it.
    auto Label = [&] {
        if (D.Caption.isEmpty())
            return;
        TObject_Data L = D;
        L.DataFields.clear();
        L.Kind = QStringLiteral("Text");
        // An object at top 50 and 40 wide, with a caption, gets a label at 50 that is 20 high and
        // 60 wide; the object itself moves down to 50 + 20 + 2 = 72.
        L.Height = 20;
        L.Width = qMax(60, D.Width);
        AddLabelPanel(L);
        D.Top = L.Top + L.Height + 2;
        // The caption now belongs to the label's panel. From here on the two are separate objects,
        // and moving or deleting one leaves the other.
        D.Caption.clear();
    };
    if (D.IsLogo) {
        D.Kind = QStringLiteral("Logo");
        D.DataFields = QStringLiteral("logo");
        AddImagePanel(D);
    } else if (D.IsFooter) {
        D.Kind = QStringLiteral("Footer");
        // The side alone chooses the column, so a footer moved to the other side in the dialog
        // also changes to that side's picture.
        D.DataFields = Front ? QStringLiteral("Footer_Page1") : QStringLiteral("Footer_Page2");
        AddImagePanel(D);
    } else if (D.IsBackground) {
        D.Kind = QStringLiteral("Background");
        D.DataFields = Front ? QStringLiteral("Background1") : QStringLiteral("Background2");
        D.IsBackground = true;
        AddImagePanel(D);
    } else if (D.IsImage) {
        Label();
        D.Kind = QStringLiteral("image");
        // AddImagePanel prefers a file over the record's picture, so a leftover file name would
        // hide the sample picture.
        D.ImageFile.clear();
        AddImagePanel(D);
    } else if (D.IsText) {
        Label();
        D.Kind = QStringLiteral("Text");
        AddLabelPanel(D);
    } else if (D.IsQR) {
        Label();
        D.Kind = QStringLiteral("QRBarcode");
        D.ImageFile.clear();
        AddImagePanel(D);
    } else if (D.IsBarcode) {
        Label();
        D.Kind = QStringLiteral("Barcode");
        D.ImageFile.clear();
        AddImagePanel(D);
    } else if (D.IsTextOnly) {
        D.Kind = QStringLiteral("Text");
        D.DataFields.clear();
        // A fixed text without any text would leave nothing to see or click, so no panel is made.
        if (!D.Caption.isEmpty())
            AddLabelPanel(D);
    }
}

// The reverse of AddImagePanel and AddLabelPanel. Picture files are not read back, since a panel
// does not know its file; ObjectProperties takes them from the form's fields. With Remove true the
// panel is deleted, and the caller's pointer must not be used afterwards.
bool TCardDesignForm2::PanelToObjectData(QWidget *Source, TObject_Data &D, bool Remove)
{
    QWidget *Panel = Source;
    if (auto *I = qobject_cast<TImagePanel *>(Panel)) {
        // Defaults come first, because a panel holds only some of the fields and D may arrive with
        // values from another object.
        SetObjectDefaults(D, true);
        D.Left = I->x();
        D.Top = I->y();
        D.Width = I->width();
        D.Height = I->height();
        D.FrameStyle = CardFrameStyle(I->_Rectangle(), I->_RectStyle());
        D.FrameColor = QColorToColor(I->_RectColor());
        D.Transparent = I->Transparent();
        D.AutoSize = I->AutoSize();
        D.Center = I->Center();
        D.Stretch = I->Stretch();
        D.KeepRatio = I->KeepRatio();
        D.Align = uint8_t(I->Align);
        D.Alignment = CardAlignmentOf(I->Alignment());
        D.Rotation = I->Rotation();
        D.IsBackground = I->IsBackground();
        D.Caption.clear();
        D.Kind = I->Identity.Kind;
        D.DataFields = I->Identity.DataFields;
        D.BarcodeType = I->Identity.BarcodeType;
    } else if (auto *T = qobject_cast<TLabelPanel *>(Panel)) {
        SetObjectDefaults(D, false);
        D.Left = T->x();
        D.Top = T->y();
        D.Width = T->width();
        D.Height = T->height();
        D.Caption = T->Identity.Caption;
        const QFont F = T->font();
        D.FontName = F.family();
        // Qt reports -1 for a font sized in pixels; 11 then stands in.
        D.FontSize = F.pointSize() > 0 ? F.pointSize() : 11;
        D.FontColor = QColorToColor(T->palette().color(QPalette::WindowText));
        D.FontStyle = CardFontStyleOf(F);
        D.BackColor = QColorToColor(T->Color());
        D.FrameStyle = CardFrameStyle(T->_Rectangle(), T->_RectStyle());
        D.FrameColor = QColorToColor(T->_RectColor());
        D.RTLReading = T->RTLReading;
        D.WordWrap = T->WordWrap();
        D.Wysiwyg = T->Wysiwyg;
        D.Rotation = T->Rotation;
        D.Align = uint8_t(T->Align);
        D.Alignment = CardAlignmentOf(T->Alignment());
        D.AutoWidth = T->AutoWidth;
        D.HideZero = T->HideZero;
        D.StretchText = T->StrechText;
        D.DataFields = T->Identity.DataFields;
        D.Kind = QStringLiteral("Text");
    } else {
        return false;
    }
    // The side is not stored in the panel but follows from its parent, so it has to be read before
    // the panel is deleted.
    D.FrontSide = Panel->parentWidget() == FrontPanel;
    D.BackSide = Panel->parentWidget() == BackPanel;
    if (Remove) {
        const bool Front = D.FrontSide;
        delete Panel;
        AttachFitting(Front, true);
        Modified = true;
    }
    return true;
}

QList<TObject_Data> TCardDesignForm2::DesignObjects() const
{
    QList<TObject_Data> L;
    // PanelToObjectData is not const because it can delete the panel. With Remove false it only
    // reads, so this method still changes nothing.
    auto *Self = const_cast<TCardDesignForm2 *>(this);
    for (bool Front : {true, false})
        for (QWidget *P : SidePanels(Front)) {
            TObject_Data D;
            if (Self->PanelToObjectData(P, D, false))
                L << D;
        }
    return L;
}

void TCardDesignForm2::ClearDesigner()
{
    // Unchecking the boxes and setting the colours below run their change handlers; FClearing
    // marks those changes as coming from here and not from the user.
    FClearing = true;
    for (bool Front : {true, false}) {
        for (QWidget *P : SidePanels(Front))
            delete P;
        AttachFitting(Front, false);
    }
    ClosePreview();
    for (QCheckBox *C : {chkFrontColor, chkBackColor})
        C->setChecked(false);
    FrontColorBox->SetColor(clNone);
    BackColorBox->SetColor(clNone);
    FrontPanel->SetColor(Qt::white);
    BackPanel->SetColor(Qt::white);
    FClearing = false;
    // Cleared last, so that nothing set off by the steps above can leave the empty panels marked
    // as changed. The names of the design's picture files are not touched here.
    Modified = false;
}

// Called after a side's objects were added or removed. The flags are set after InitFitting and
// belong to the form as a whole, so the latest call decides whether fitting is on.
void TCardDesignForm2::AttachFitting(bool FrontSide, bool Enabled)
{
    InitFitting(QStringLiteral("msh"), FrontSide ? FrontPanel : BackPanel, false);
    FitEnabled = Enabled;
    KeepInside = true;
    SetNodesVisible(false);
}

void TCardDesignForm2::KeepBackgroundsDown(QWidget *WorkPanel)
{
    // Backgrounds print below every other object: on screen too, in the
    // order they were placed.
    QList<TImagePanel *> Backgrounds;
    // Collected first, because lower() reorders the very list of children being walked.
    for (QObject *O : WorkPanel->children())
        if (auto *I = qobject_cast<TImagePanel *>(O); I && I->IsBackground())
            Backgrounds << I;
    // Each lower() goes below everything, so the topmost background is lowered first and the
    // lowest last, which keeps their order. From Text, B1, B2, lowering B2 gives B2, Text, B1, and
    // lowering B1 then gives B1, B2, Text.
    for (int I = int(Backgrounds.size()) - 1; I >= 0; --I)
        Backgrounds[I]->lower();
}

void TCardDesignForm2::ObjectProperties(QWidget *Panel)
{
    CheckTable();
    CheckRight();
    if (!Panel)
        return;
    TObject_Data D;
    if (!PanelToObjectData(Panel, D, false))
        return;
    const QString K = D.Kind;
    // Both text choices of the dialog share the kind "Text"; only the presence of columns tells
    // them apart.
    D.IsText = Is(K, "Text") && !D.DataFields.isEmpty();
    D.IsTextOnly = Is(K, "Text") && D.DataFields.isEmpty();
    D.IsImage = Is(K, "image");
    D.IsLogo = Is(K, "Logo");
    D.IsFooter = Is(K, "Footer");
    D.IsQR = Is(K, "QRBarcode");
    D.IsBarcode = Is(K, "Barcode");
    D.IsBackground = Is(K, "Background");
    if (D.IsLogo)
        D.ImageFile = LogoFile;
    else if (D.IsFooter)
        D.ImageFile = D.FrontSide ? FrontFooterFile : BackFooterFile;
    else if (D.IsBackground)
        D.ImageFile = D.FrontSide ? FrontBackgroundFile : BackBackgroundFile;
    // Nothing has been changed yet, so cancelling the dialog leaves the old panel as it was.
    if (!AskField(DesignTableName, D, true))
        return;
    // The object comes back where it was in the stacking order.
    QWidget *Parent = Panel->parentWidget();
    const QObjectList Siblings = Parent->children();
    // The next object above the edited one marks its place. It stays null for the topmost object,
    // and the new panel then simply stays on top.
    QWidget *Above = nullptr;
    for (qsizetype I = Siblings.indexOf(Panel) + 1; I < Siblings.size() && !Above; ++I)
        if (qobject_cast<TImagePanel *>(Siblings[I]) || qobject_cast<TLabelPanel *>(Siblings[I]))
            Above = static_cast<QWidget *>(Siblings[I]);
    // Both sides are noted, because the dialog may move the object to the other side. Whatever is
    // missing from this list after AddObject is new.
    QList<QWidget *> Before = SidePanels(true) + SidePanels(false);
    // A new panel may take the deleted one's address: it is not "before".
    Before.removeAll(Panel);
    delete Panel;
    AddObject(D);
    // AddObject may make a label and an object. Both are new and come bottom first, so putting
    // each directly under Above keeps the label below its object. An object moved to the other
    // side has no place to return to and stays on top there.
    for (QWidget *W : SidePanels(D.FrontSide))
        if (!Before.contains(W) && Above && W->parentWidget() == Above->parentWidget())
            W->stackUnder(Above);
    // Restacking may have put an object below a background, or a new background above objects, on
    // either side.
    KeepBackgroundsDown(FrontPanel);
    KeepBackgroundsDown(BackPanel);
    Modified = true;
}

void TCardDesignForm2::ObjectDelete(QWidget *Panel)
{
    CheckTable();
    CheckRight();
    if (!Panel)
        return;
    TObject_Data D;
    // D is filled before the panel is deleted, so the checks below can still tell what it was.
    if (!PanelToObjectData(Panel, D, true))
        return;
    // A picture of the design goes with its last object.
    auto StillUsed = [&] {
        // Both sides are searched, because one picture can be used on each: with a logo on the
        // front and on the back, deleting one keeps LogoFile for the other.
        for (bool Front : {true, false})
            for (QWidget *P : SidePanels(Front))
                if (auto *I = qobject_cast<TImagePanel *>(P); I && I->Identity.DataFields.compare(D.DataFields, Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    };
    if (!StillUsed()) {
        if (D.KindIs("Logo"))
            LogoFile.clear();
        else if (Is(D.DataFields, "Footer_Page1"))
            FrontFooterFile.clear();
        else if (Is(D.DataFields, "Footer_Page2"))
            BackFooterFile.clear();
        else if (Is(D.DataFields, "Background1"))
            FrontBackgroundFile.clear();
        else if (Is(D.DataFields, "Background2"))
            BackBackgroundFile.clear();
    }
}

void TCardDesignForm2::ObjectBringToFront(QWidget *Panel)
{
    CheckRight();
    if (!Panel)
        return;
    Panel->raise();
    // A raised background ends up above the other backgrounds but still below all other objects.
    KeepBackgroundsDown(Panel->parentWidget());
    Modified = true;
}

void TCardDesignForm2::ObjectSendToBack(QWidget *Panel)
{
    CheckRight();
    if (!Panel)
        return;
    Panel->lower();
    // lower() puts the object below the backgrounds as well, and this moves them back under it.
    // From B, T1, T2, sending T2 back gives T2, B, T1 and then B, T2, T1.
    KeepBackgroundsDown(Panel->parentWidget());
    Modified = true;
}
