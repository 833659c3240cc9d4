#pragma once
// TfrxQRcode: a report view that draws its text as a QR code (libqrencode).
// One module is PixelSize report units and the quiet zone Margin modules, so
// the printed size follows the text, the margin and the module size and is
// the same on screen at 100 % and on paper: a longer text gives a larger
// code, never a clipped or shrunk one. The view takes that size from its top
// left corner whatever its box; where it would cross the page's edge the
// engine moves it inside (KeepWholeOnPage).
#include "Platform/Report/ReportObjects.h"

#include <algorithm>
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
    // Width and Height become the code's size (bitmap pixels = report units).
    void CalcSize() override;
    void Draw(QPainter &P) const override;

    QString Text;
    TQRcodeParams CodeParams;

    // The code's size in report units for the current text (quiet zone
    // included); 0 when there is no code (empty text or the encoder refused
    // it).
    int CodeSize() const;
    // The size of one module in report units.
    int ModuleSize() const { return std::max(1, CodeParams.PixelSize); }
    bool KeepWholeOnPage() const override { return CodeSize() > 0; }

private:
    std::shared_ptr<const TQRMatrix> Matrix() const;
    mutable std::shared_ptr<const TQRMatrix> FMatrix;
    mutable QString FEncodedText;
};
