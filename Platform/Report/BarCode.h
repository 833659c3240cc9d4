#pragma once
// The barcode view. Symbols come from libzint; the Code 128 family with a
// forced code set (A, B, C, and the EAN-128 ones that start with FNC1) is
// encoded here, since zint picks the code sets itself.
#include "Platform/Report/ReportObjects.h"

#include <algorithm>
#include <memory>
#include <vector>

enum TfrxBarcodeType {
    bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, bcCode39Extended,
    bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI, bcCodePostNet,
    bcCodeCodabar, bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1,
    bcCodeUPC_Supp2, bcCodeUPC_Supp5, bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C,
    bcCode128, bcCodeEAN128
};

const TfrxEnumInfo &BarTypeInfo();

// A symbol as rows of modules (true = bar), with each row's share of the
// height and the human-readable text.
struct TBarcodeSymbol {
    int Columns = 0;
    std::vector<std::vector<bool>> Rows;
    std::vector<double> RowHeights;  // relative
    QString HumanText;
};

// Encodes Text; false with a message when the symbology refuses the text.
bool EncodeBarcode(TfrxBarcodeType Type, const QString &Text, bool CalcCheckSum, TBarcodeSymbol &Symbol,
                   QString &Error);

class TfrxBarCodeView : public TfrxView {
    HV_FRX_CLASS(TfrxBarCodeView)
    void VisitProps(TfrxPropVisitor &V) override;
    void GetData(TfrxPrepareContext &Ctx) override;
    void CalcSize() override;
    void Draw(QPainter &P) const override;

    TfrxBarcodeType BarType = bcCode_2_5_interleaved;
    QString Text = QStringLiteral("12345678");
    QString Expression;
    int Rotation = 0;
    bool ShowText = true;
    double Zoom = 1;
    bool CalcCheckSum = false;
    TfrxFont Font = {QStringLiteral("Arial"), 9, clBlack, 0, 1};

    // Encodes the current Text (done while preparing; Draw encodes when it was
    // not). False when the text is refused; ErrorText then says why.
    bool Encode() const;

    // The symbol is drawn across the box's length (its width, or its height
    // when turned a quarter), with a quiet zone of QuietModules on each side
    // inside the box, so that it reads whatever lies next to it.
    static constexpr int QuietModules = 10;
    // One module is Zoom report units, never less than one (1/96 inch,
    // 0.26 mm, the common 10 mil: three dots of a 300 dpi card printer),
    // below which a printed code no longer reads back; Codabar's bars need
    // half as much again to read at 300 dpi.
    double ModuleSize() const { return std::max(BarType == bcCodeCodabar ? 1.5 : 1.0, Zoom); }
    // The length the code takes along its bars' row, quiet zones included:
    // the view's width (its height when turned a quarter) once prepared, from
    // its left (top) edge; 0 when the text does not encode.
    double CodeLength() const;
    bool KeepWholeOnPage() const override { return CodeLength() > 0; }

private:
    mutable std::shared_ptr<const TBarcodeSymbol> FSymbol;
    mutable QString FEncodedText;
    mutable int FEncodedType = -1;
};
