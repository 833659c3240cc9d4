#pragma once
// The barcode view. Symbols come from libzint; the Code 128 family with a
// forced code set (A, B, C, and the EAN-128 ones that start with FNC1) is
// encoded here, since zint picks the code sets itself.
#include "Platform/Report/ReportObjects.h"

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

private:
    mutable std::shared_ptr<const TBarcodeSymbol> FSymbol;
    mutable QString FEncodedText;
    mutable int FEncodedType = -1;
};
