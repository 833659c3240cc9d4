#pragma once
// The report document's object tree: pages, bands and views.
//
// Every class lists its stored properties once, in VisitProps; the reader and
// the writer both walk that list, so a property is always read under the name
// it is written with, and the writer leaves out values equal to their default.
// Attributes a class does not know are kept as they were read and written back
// after the known ones, so a document from elsewhere survives a round trip.
#include "Platform/Report/ReportTypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TfrxReport;
class TfrxDataSet;
struct TfrxPrepareContext;

// Walks the stored properties of one object. Def is the value a fresh object
// holds; writers skip properties equal to it.
class TfrxPropVisitor {
public:
    virtual ~TfrxPropVisitor() = default;
    virtual void Str(const char *Name, QString &V, const QString &Def = QString()) = 0;
    virtual void Num(const char *Name, double &V, double Def = 0) = 0;
    virtual void Int(const char *Name, int &V, int Def = 0) = 0;
    virtual void Bool(const char *Name, bool &V, bool Def = false) = 0;
    virtual void Enum(const char *Name, int &V, const TfrxEnumInfo &Info, int Def = 0) = 0;
    virtual void Set(const char *Name, int &V, const QStringList &Names, int Def = 0) = 0;
    virtual void Color(const char *Name, TColor &V, TColor Def) = 0;
    virtual void Bytes(const char *Name, QByteArray &V) = 0;
    // True while a document is being read (aliases are read, never written).
    virtual bool Reading() const { return false; }

    template <class E>
    void En(const char *Name, E &V, const TfrxEnumInfo &Info, E Def)
    {
        int X = int(V);
        Enum(Name, X, Info, int(Def));
        V = E(X);
    }
};

struct TfrxFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10;  // points
    TColor Color = clBlack;
    int Style = 0;     // TfrxFontStyle bits
    int Charset = 1;

    void VisitProps(TfrxPropVisitor &V, const char *Prefix = "Font");
    bool operator==(const TfrxFont &O) const
    {
        return Name == O.Name && Size == O.Size && Color == O.Color && Style == O.Style && Charset == O.Charset;
    }
};

struct TfrxFrame {
    int Typ = 0;  // TfrxFrameLine bits
    TfrxFrameStyle Style = fsSolid;
    TColor Color = clBlack;
    double Width = 1;

    void VisitProps(TfrxPropVisitor &V);
};

class TfrxComponent {
public:
    TfrxComponent();
    virtual ~TfrxComponent();

    virtual QString ClassName() const = 0;
    // A copy of this object's properties, without children or parent.
    virtual std::unique_ptr<TfrxComponent> Clone() const = 0;
    virtual void VisitProps(TfrxPropVisitor &V);

    QString Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    QString Description;
    QString Hint;
    bool Visible = true;
    int Restrictions = 0;  // TfrxRestriction bits

    // Attributes the class does not know, in the order they were read.
    QList<QPair<QString, QString>> ExtraAttributes;

    TfrxComponent *Parent() const { return FParent; }
    const std::vector<std::unique_ptr<TfrxComponent>> &Objects() const { return FObjects; }
    int ObjectCount() const { return int(FObjects.size()); }
    TfrxComponent *Object(int I) const { return FObjects[size_t(I)].get(); }

    // Takes ownership and appends (the stacking order is the order of adding).
    TfrxComponent *AddChild(std::unique_ptr<TfrxComponent> Child);
    template <class T>
    T *Add()
    {
        return static_cast<T *>(AddChild(std::make_unique<T>()));
    }
    std::unique_ptr<TfrxComponent> RemoveChild(TfrxComponent *Child);
    void ClearObjects();

    // Searches this object's subtree (ignoring case).
    TfrxComponent *FindObject(const QString &AName) const;
    // Every object of the subtree, depth first, this one excluded.
    void AllObjects(std::vector<TfrxComponent *> &Out) const;

    QRectF Bounds() const { return QRectF(Left, Top, Width, Height); }
    void SetBounds(double L, double T, double W, double H)
    {
        Left = L;
        Top = T;
        Width = W;
        Height = H;
    }

protected:
    TfrxComponent(const TfrxComponent &Other);  // copies properties only

private:
    TfrxComponent *FParent = nullptr;
    std::vector<std::unique_ptr<TfrxComponent>> FObjects;
};

#define HV_FRX_CLASS(Cls)                                                                        \
public:                                                                                          \
    QString ClassName() const override { return QStringLiteral(#Cls); }                         \
    std::unique_ptr<TfrxComponent> Clone() const override { return std::make_unique<Cls>(*this); } \
    Cls() = default;                                                                             \
    Cls(const Cls &) = default;

// An object of a class this engine does not know: kept with its attributes
// and children so that it is written back, never printed.
class TfrxUnknownObject : public TfrxComponent {
public:
    explicit TfrxUnknownObject(const QString &AClassName) : FClassName(AClassName) {}
    QString ClassName() const override { return FClassName; }
    std::unique_ptr<TfrxComponent> Clone() const override { return std::make_unique<TfrxUnknownObject>(*this); }
    TfrxUnknownObject(const TfrxUnknownObject &) = default;

private:
    QString FClassName;
};

// ---------------------------------------------------------------- pages

class TfrxPage : public TfrxComponent {
public:
    TfrxPage() = default;
    TfrxPage(const TfrxPage &) = default;
};

// The first page of every document: holds the data components of a designer;
// never printed.
class TfrxDataPage : public TfrxPage {
    HV_FRX_CLASS(TfrxDataPage)
    void VisitProps(TfrxPropVisitor &V) override;
};

class TfrxBand;

class TfrxReportPage : public TfrxPage {
    HV_FRX_CLASS(TfrxReportPage)
    void VisitProps(TfrxPropVisitor &V) override;

    int PaperSize = DMPAPER_A4;
    double PaperWidth = 210;   // mm, as the page is laid out
    double PaperHeight = 297;  // mm
    TPrinterOrientation Orientation = poPortrait;
    double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;  // mm
    TfrxDuplexMode Duplex = dmNone;
    TColor Color = clNone;
    bool EndlessHeight = false;
    bool EndlessWidth = false;

    // Sets PaperSize; a standard size also sets the paper dimensions for the
    // current orientation.
    void SetPaperSize(int APaperSize);
    void SetOrientation(TPrinterOrientation AOrientation);

    double PageWidthUnits() const { return PaperWidth * fr1mm; }
    double PageHeightUnits() const { return PaperHeight * fr1mm; }
    QRectF PrintableRect() const;  // in units, margins removed
    std::vector<TfrxBand *> Bands() const;
};

// ---------------------------------------------------------------- bands

class TfrxBand : public TfrxComponent {
public:
    TfrxBand() = default;
    TfrxBand(const TfrxBand &) = default;
    void VisitProps(TfrxPropVisitor &V) override;
    bool Stretched = false;
    QString ChildName;  // a child band printed right below this one
    // The band's width as objects see it: its own, else the page's printable
    // width.
    double EffectiveWidth() const;
};

class TfrxReportTitle : public TfrxBand {
    HV_FRX_CLASS(TfrxReportTitle)
};
class TfrxReportSummary : public TfrxBand {
    HV_FRX_CLASS(TfrxReportSummary)
};
class TfrxPageHeader : public TfrxBand {
    HV_FRX_CLASS(TfrxPageHeader)
};
class TfrxPageFooter : public TfrxBand {
    HV_FRX_CLASS(TfrxPageFooter)
};
class TfrxHeader : public TfrxBand {
    HV_FRX_CLASS(TfrxHeader)
    void VisitProps(TfrxPropVisitor &V) override;
    bool ReprintOnNewPage = false;
};
class TfrxFooter : public TfrxBand {
    HV_FRX_CLASS(TfrxFooter)
};
// Bands of a group: the header prints before the first record of each run
// of records whose Condition has the same value, the footer after its last.
// Headers stand before the master band (the first is the outermost group),
// footers after it (the first closes the innermost group).
class TfrxGroupHeader : public TfrxBand {
    HV_FRX_CLASS(TfrxGroupHeader)
    void VisitProps(TfrxPropVisitor &V) override;
    QString Condition;  // an expression, e.g. dbTable."Dept"
};
class TfrxGroupFooter : public TfrxBand {
    HV_FRX_CLASS(TfrxGroupFooter)
};
// Prints only below the band that names it as its child.
class TfrxChild : public TfrxBand {
    HV_FRX_CLASS(TfrxChild)
};
class TfrxMasterData : public TfrxBand {
    HV_FRX_CLASS(TfrxMasterData)
    void VisitProps(TfrxPropVisitor &V) override;
    QString DataSetName;
    int RowCount = 0;  // rows printed when no data set is bound
};

// ---------------------------------------------------------------- views

class TfrxView : public TfrxComponent {
public:
    TfrxView() = default;
    TfrxView(const TfrxView &) = default;
    void VisitProps(TfrxPropVisitor &V) override;

    TfrxAlign Align = baNone;
    TfrxFrame Frame;
    TColor Color = clNone;  // fill
    QString DataSetName;
    QString DataField;

    // Takes its content from the current record and the report's variables;
    // called on the per-record copy before the before-print hook.
    virtual void GetData(TfrxPrepareContext &Ctx);
    // Fixes the size that depends on the content (stretch, auto width, codes).
    virtual void CalcSize() {}
    // Draws in report units; the painter is already scaled.
    virtual void Draw(QPainter &P) const;

    // Set while preparing when the content could not be made (a barcode text
    // its symbology refuses, a picture that does not decode).
    QString ErrorText;

    // Views that size themselves to what they show and read only when whole
    // (QR codes, barcodes): the engine moves one that would cross the page's
    // edge inside the page, and marks one larger than the page.
    virtual bool KeepWholeOnPage() const { return false; }
    bool LargerThanPage = false;

protected:
    void DrawBackground(QPainter &P) const;
    void DrawFrame(QPainter &P) const;
};

class TfrxMemoView : public TfrxView {
    HV_FRX_CLASS(TfrxMemoView)
    void VisitProps(TfrxPropVisitor &V) override;
    void GetData(TfrxPrepareContext &Ctx) override;
    void CalcSize() override;
    void Draw(QPainter &P) const override;

    QString Text;
    TfrxFont Font;
    TfrxHAlign HAlign = haLeft;
    TfrxVAlign VAlign = vaTop;
    bool RTLReading = false;
    bool WordWrap = true;
    bool Wysiwyg = true;
    int Rotation = 0;
    bool HideZeros = false;
    bool AutoWidth = false;
    TfrxStretchMode StretchMode = smDontStretch;
    double GapX = 2, GapY = 1;
    bool AllowExpressions = true;
    bool AllowHTMLTags = false;  // tags are taken out, not rendered

    // The text as it prints (expressions expanded); filled by GetData.
    QString PrintText;
    // Makes the font smaller so that PrintText fits the width: on one line
    // when that keeps at least OneLineShare of the size, else until every
    // word fits (down to MinSize) and the words wrap. A word is never broken.
    void ShrinkToFit(double OneLineShare = 0.7, double MinSize = 5);
};

// Rect moved the least so that it lies whole inside a page of size Page
// (from 0, 0); Fits is false when it is larger than the page, and it then
// starts at the page's left or top edge. An infinite side never moves.
QRectF KeepRectOnPage(const QRectF &Rect, const QSizeF &Page, bool *Fits = nullptr);

// Where a picture view draws a picture of Natural size in its Box: its own
// size, or stretched to the box (keeping its shape with KeepRatio), at the
// top left or centred. Screens that show a picture as it prints use it too.
QRectF PicturePlacement(const QRectF &Box, const QSizeF &Natural, bool Stretched, bool KeepRatio, bool Center);
// Src with every pixel of the colour Key (clNone: the bottom-left pixel's)
// made transparent, as a Transparent picture view draws it. The picture's
// own transparency is kept either way.
QImage PictureWithTransparency(const QImage &Src, TColor Key);

class TfrxPictureView : public TfrxView {
    HV_FRX_CLASS(TfrxPictureView)
    void VisitProps(TfrxPropVisitor &V) override;
    void GetData(TfrxPrepareContext &Ctx) override;
    void CalcSize() override;
    void Draw(QPainter &P) const override;

    bool Stretched = true;
    bool Center = false;
    bool KeepAspectRatio = true;
    bool Transparent = false;
    TColor TransparentColor = clNone;  // clNone: the bottom-left pixel's colour
    bool HightQuality = false;
    bool AutoSize = false;
    QString FileLink;  // a file name or a [expression] giving one
    // smMaxHeight: reaches down to the bottom of a band that grew, as a
    // memo's cell does, so a list row's frame lines stay even.
    TfrxStretchMode StretchMode = smDontStretch;

    // The stored picture. Bytes are kept as loaded, so a document is written
    // back byte for byte. A picture taken from a record is kept as its file
    // bytes and decoded when drawn, so a long list's pages do not hold every
    // record's picture decoded at once.
    QImage Picture() const;
    // Returns false (and empties the picture) when the data does not decode.
    bool LoadPictureFromData(const QByteArray &Data);
    bool LoadPictureFromFile(const QString &FileName);
    void SetPicture(const QImage &Image);
    void ClearPicture();
    bool HasPicture() const { return !FPicture.isNull() || FDeferred; }

private:
    // Keeps Data undecoded when its size can be read without decoding it.
    bool LoadPictureDeferred(const QByteArray &Data);
    QByteArray FPictureData;
    QImage FPicture;
    bool FDeferred = false;  // FPictureData holds a picture not decoded yet
    QSize FDeferredSize;
};

class TfrxLineView : public TfrxView {
    HV_FRX_CLASS(TfrxLineView)
    void VisitProps(TfrxPropVisitor &V) override;
    void Draw(QPainter &P) const override;
    bool Diagonal = false;
};

class TfrxShapeView : public TfrxView {
    HV_FRX_CLASS(TfrxShapeView)
    void VisitProps(TfrxPropVisitor &V) override;
    void Draw(QPainter &P) const override;
    TfrxShapeKind Shape = skRectangle;
    double Curve = 2;
};

// Converts a TfrxFont to a QFont for a painter whose transform maps report
// units to the device (one unit = Scale device pixels).
QFont FrxFontToQFont(const TfrxFont &F, const QPainter *P = nullptr);
// The family a report or card object's font Name is drawn with: Name where
// it is installed, else its metric-compatible free family where that is
// installed ("Arial" -> "Liberation Sans", "Times New Roman" -> "Liberation
// Serif", "Courier New" -> "Liberation Mono"), so texts keep the widths their
// boxes were made for; else Name (the program's substitutes then apply).
QString ReportFontFamily(const QString &Name);

// Class factory used by the reader; names compare ignoring case. Returns null
// for an unknown class.
std::unique_ptr<TfrxComponent> CreateReportObject(const QString &ClassName);
using TfrxObjectFactory = std::function<std::unique_ptr<TfrxComponent>()>;
void RegisterReportClass(const QString &ClassName, TfrxObjectFactory Factory);
