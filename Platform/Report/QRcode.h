#pragma once
// TfrxQRcode: a report view that draws its text as a QR code (libqrencode).
// One module is PixelSize report units and the quiet zone Margin modules, so
// the printed size follows the text, the margin and the module size and is
// the same on screen at 100 % and on paper. The view takes that size itself,
// but never more than its box: a code that would not fit is drawn with
// smaller modules inside the box, so it never runs over what lies beside it
// or off the card. Below MinReadableModule a code no longer reads back.
#include "Platform/Report/ReportObjects.h"

#include <memory>
#include <vector>

struct TQRcodeParams {
    int Margin = 4;     // quiet zone, in modules
    int PixelSize = 3;  // report units per module
};

// The module matrix of one code (true = dark).
struct TQRMatrix {
    int Size = 0;
    std::vector<bool> Modules;  // Size * Size, row by row
    bool Dark(int X, int Y) const { return Modules[size_t(Y) * size_t(Size) + size_t(X)]; }
};

// Encodes Text (UTF-8, byte mode, case kept) at error-correction level Level
// (0 = L ... 3 = H); null when the encoder gives nothing.
std::shared_ptr<const TQRMatrix> EncodeQR(const QString &Text, int Level = 0);

class TfrxQRcode : public TfrxView {
public:
    TfrxQRcode();
    TfrxQRcode(const TfrxQRcode &) = default;
    QString ClassName() const override { return QStringLiteral("TfrxQRcode"); }
    std::unique_ptr<TfrxComponent> Clone() const override { return std::make_unique<TfrxQRcode>(*this); }
    static QString GetDescription() { return QStringLiteral("QR code"); }
    static QString DefaultText() { return QStringLiteral("https://halvero.app"); }

    void VisitProps(TfrxPropVisitor &V) override;
    void GetData(TfrxPrepareContext &Ctx) override;
    // Width and Height become the code's size (bitmap pixels = report units),
    // at most the box's smaller side.
    void CalcSize() override;
    void Draw(QPainter &P) const override;

    QString Text;
    TQRcodeParams CodeParams;

    // The code's size in report units for the current text; 0 when there is
    // no code (empty text or the encoder refused it).
    int CodeSize() const;
    // The side of the code as drawn in the view's box (quiet zone included)
    // and the size of one module there, in report units; 0 without a code.
    double DrawnSize() const;
    double ModuleSize() const;
    // The smallest module that still reads back when printed: 1/96 inch
    // (0.26 mm, the common 10 mil), three dots of a 300 dpi card printer.
    static constexpr double MinReadableModule = 1.0;
    // True when there is no code or it reads at its size in the box.
    bool Readable() const;
    // The smallest box side in which the current text reads; 0 without a code.
    double ReadableSide() const;

private:
    std::shared_ptr<const TQRMatrix> Matrix() const;
    mutable std::shared_ptr<const TQRMatrix> FMatrix;
    mutable QString FEncodedText;
};
