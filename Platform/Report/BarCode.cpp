/*
 * Turns a barcode text into rows of modules and paints them inside the view's box. EncodeBarcode
 * checks the text for its type, then either builds the symbol from the Code 128 table or has zint
 * build it; both ways fill the same TBarcodeSymbol, so drawing does not depend on the source. The
 * view keeps the last symbol with the text and type it was made from, and Encode, CodeLength,
 * CalcSize and Draw all work from that copy. CalcSize fits the box to the code, and Draw then
 * derives the module width back from the box.
 */
#include "Platform/Report/BarCode.h"

#include "Platform/Report/Report.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <zint.h>

#include <cmath>

#include <cstring>

const TfrxEnumInfo &BarTypeInfo()
{
    // The names follow the order of TfrxBarcodeType, so a new type goes at the same place in both
    // lists.
    static const TfrxEnumInfo Info{QStringList{
        "bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39", "bcCode39Extended",
        "bcCode128A", "bcCode128B", "bcCode128C", "bcCode93", "bcCode93Extended", "bcCodeMSI", "bcCodePostNet",
        "bcCodeCodabar", "bcCodeEAN8", "bcCodeEAN13", "bcCodeUPC_A", "bcCodeUPC_E0", "bcCodeUPC_E1",
        "bcCodeUPC_Supp2", "bcCodeUPC_Supp5", "bcCodeEAN128A", "bcCodeEAN128B", "bcCodeEAN128C", "bcCode128",
        "bcCodeEAN128"}};
    return Info;
}

namespace {

// Code 128 symbol character widths: bar, space, bar, space, bar, space.
const char *const KCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// These are indices into KCode128. The check value, being modulo 103, stays within 0 to 102 and so
// cannot come out as a start or stop symbol.
constexpr int KStartA = 103, KStartB = 104, KStartC = 105, KStop = 106, KFnc1 = 102;

// Collects symbol values in the order start, optional FNC1, data, check, stop, and then spells
// them out as modules. The code set never changes within a symbol, so a character outside it
// refuses the whole text. S is filled only on success.
bool EncodeCode128Fixed(char Set, bool Fnc1, const QString &Text, TBarcodeSymbol &S, QString &Error)
{
    std::vector<int> Values;
    Values.push_back(Set == 'A' ? KStartA : Set == 'B' ? KStartB : KStartC);
    if (Fnc1)
        Values.push_back(KFnc1);
    if (Set == 'C') {
        // Set C packs two digits into each symbol, so an odd count would leave one digit over.
        if (Text.isEmpty() || Text.size() % 2) {
            Error = QStringLiteral("Code 128 C needs an even number of digits");
            return false;
        }
        for (int I = 0; I < Text.size(); I += 2) {
            const QChar A = Text[I], B = Text[I + 1];
            // isDigit also accepts digits of other scripts, such as Arabic-Indic ones. The
            // comparison with '9' shuts them out, as the arithmetic below holds for ASCII digits
            // only.
            if (!A.isDigit() || !B.isDigit() || A.unicode() > '9' || B.unicode() > '9') {
                Error = QStringLiteral("Code 128 C takes digits only");
                return false;
            }
            // "1234" gives the two values 12 and 34.
            Values.push_back((A.unicode() - '0') * 10 + (B.unicode() - '0'));
        }
    } else {
        if (Text.isEmpty()) {
            Error = QStringLiteral("Empty barcode text");
            return false;
        }
        for (const QChar Ch : Text) {
            const int C = Ch.unicode();
            if (Set == 'A') {
                if (C > 95) {
                    Error = QStringLiteral("Code 128 A takes upper-case letters, digits and control characters");
                    return false;
                }
                // Set A puts the control characters after the printable ones: 'A' (65) becomes 33,
                // while a tab (9) becomes 73.
                Values.push_back(C < 32 ? C + 64 : C - 32);
            } else {
                if (C < 32 || C > 127) {
                    Error = QStringLiteral("Code 128 B takes printable ASCII characters only");
                    return false;
                }
                Values.push_back(C - 32);
            }
        }
    }
    // The start symbol counts once and every later value is weighted by its position, FNC1
    // included. "A" in set B gives 104 + 1 * 33 = 137, and 137 % 103 = 34. The sum has to be taken
    // before the check and stop values are appended.
    int Sum = Values[0];
    for (size_t I = 1; I < Values.size(); ++I)
        Sum += int(I) * Values[I];
    Values.push_back(Sum % 103);
    Values.push_back(KStop);

    // Each digit of a pattern is a run length, and the runs alternate starting with a bar. A
    // symbol takes 11 modules and the stop 13, so "A" in set B comes to 11 + 11 + 11 + 13 = 46
    // columns.
    std::vector<bool> Row;
    for (int V : Values) {
        bool Bar = true;
        for (const char *P = KCode128[V]; *P; ++P) {
            for (int K = 0; K < *P - '0'; ++K)
                Row.push_back(Bar);
            Bar = !Bar;
        }
    }
    S.Columns = int(Row.size());
    S.Rows = {Row};
    // Row heights are relative, so a single row of 1 takes the full height of the bars.
    S.RowHeights = {1};
    S.HumanText = Text;
    return true;
}

bool AllDigits(const QString &T)
{
    // An empty text counts as not all digits, and only ASCII digits pass.
    if (T.isEmpty())
        return false;
    for (const QChar C : T)
        if (C.unicode() < '0' || C.unicode() > '9')
            return false;
    return true;
}

// Runs zint once and copies the result into S, so nothing in S points into the zint symbol. Each
// path after ZBarcode_Create succeeds must delete Sym exactly once.
bool EncodeWithZint(int Symbology, int Option2, const QByteArray &Data, TBarcodeSymbol &S, QString &Error)
{
    zint_symbol *Sym = ZBarcode_Create();
    if (!Sym) {
        Error = QStringLiteral("Out of memory");
        return false;
    }
    Sym->symbology = Symbology;
    // The callers pass UTF-8, which this mode makes zint expect.
    Sym->input_mode = UNICODE_MODE;
    // What option_2 means depends on the symbology; for the types that pass CalcCheckSum here it
    // asks for a check digit.
    Sym->option_2 = Option2;
    const int Rc = ZBarcode_Encode(Sym, reinterpret_cast<const unsigned char *>(Data.constData()), int(Data.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used then.
    if (Rc >= ZINT_ERROR) {
        // The message lives inside Sym, so it is copied before the delete.
        Error = QString::fromUtf8(Sym->errtxt);
        ZBarcode_Delete(Sym);
        return false;
    }
    S.Columns = Sym->width;
    S.Rows.clear();
    S.RowHeights.clear();
    double Total = 0;
    for (int R = 0; R < Sym->rows; ++R) {
        std::vector<bool> Row(size_t(Sym->width));
        // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
        for (int C = 0; C < Sym->width; ++C)
            Row[size_t(C)] = (Sym->encoded_data[R][C >> 3] >> (C & 7)) & 1;
        S.Rows.push_back(std::move(Row));
        S.RowHeights.push_back(Sym->row_height[R]);
        Total += Sym->row_height[R];
    }
    // Draw divides by the sum of the heights. When zint gives none, the rows share the height
    // equally and the sum stays above zero.
    if (Total <= 0)
        std::fill(S.RowHeights.begin(), S.RowHeights.end(), 1.0);
    S.HumanText = QString::fromUtf8(reinterpret_cast<const char *>(Sym->text));
    ZBarcode_Delete(Sym);
    return S.Columns > 0;
}

}  // namespace

// Checks the digit count where the type fixes it, then picks the encoder. Error is set on each
// refusal made here, and S should be used only after a true result.
bool EncodeBarcode(TfrxBarcodeType Type, const QString &Text, bool CalcCheckSum, TBarcodeSymbol &S, QString &Error)
{
    // Blanks around the text are dropped before any length check, so " 1234567 " still counts as 7
    // digits for EAN-8.
    const QString T = Text.trimmed();
    if (T.isEmpty()) {
        Error = QStringLiteral("Empty barcode text");
        return false;
    }
    const QByteArray U = T.toUtf8();
    switch (Type) {
    case bcCode128A: return EncodeCode128Fixed('A', false, T, S, Error);
    case bcCode128B: return EncodeCode128Fixed('B', false, T, S, Error);
    case bcCode128C: return EncodeCode128Fixed('C', false, T, S, Error);
    case bcCodeEAN128A: return EncodeCode128Fixed('A', true, T, S, Error);
    case bcCodeEAN128B:
    case bcCodeEAN128: return EncodeCode128Fixed('B', true, T, S, Error);
    case bcCodeEAN128C: return EncodeCode128Fixed('C', true, T, S, Error);
    case bcCode128: return EncodeWithZint(BARCODE_CODE128, 0, U, S, Error);
    // CalcCheckSum matters only to the 2 of 5 and Code 39 types; the others ignore it.
    case bcCode_2_5_interleaved: return EncodeWithZint(BARCODE_C25INTER, CalcCheckSum ? 1 : 0, U, S, Error);
    case bcCode_2_5_industrial: return EncodeWithZint(BARCODE_C25IND, CalcCheckSum ? 1 : 0, U, S, Error);
    case bcCode_2_5_matrix: return EncodeWithZint(BARCODE_C25STANDARD, CalcCheckSum ? 1 : 0, U, S, Error);
    case bcCode39: return EncodeWithZint(BARCODE_CODE39, CalcCheckSum ? 1 : 0, U, S, Error);
    case bcCode39Extended: return EncodeWithZint(BARCODE_EXCODE39, CalcCheckSum ? 1 : 0, U, S, Error);
    case bcCode93:
    case bcCode93Extended: return EncodeWithZint(BARCODE_CODE93, 0, U, S, Error);
    case bcCodeMSI: return EncodeWithZint(BARCODE_MSI_PLESSEY, 1, U, S, Error);  // modulo 10 check digit
    case bcCodePostNet: return EncodeWithZint(BARCODE_POSTNET, 0, U, S, Error);
    case bcCodeCodabar: {
        // Start and stop characters are added when the text has none.
        QString C = T.toUpper();
        const QString Guards = QStringLiteral("ABCD");
        // "123" becomes "A123B", while "C123D" stays as it is. The size test keeps a lone guard
        // letter from counting as both start and stop.
        if (!(Guards.contains(C.front()) && C.size() > 1 && Guards.contains(C.back())))
            C = QLatin1Char('A') + C + QLatin1Char('B');
        return EncodeWithZint(BARCODE_CODABAR, 0, C.toUtf8(), S, Error);
    }
    case bcCodeEAN8:
        // zint picks the EAN variant from the number of digits, so the count is checked here to
        // keep another variant from being drawn.
        if (!AllDigits(T) || (T.size() != 7 && T.size() != 8)) {
            Error = QStringLiteral("EAN-8 takes 7 digits (or 8 with the check digit)");
            return false;
        }
        // With 8 digits the last is taken as the check digit and zint verifies it; with 7 zint
        // works it out. EAN-13 and UPC-A below follow the same scheme.
        return EncodeWithZint(T.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX, 0, U, S, Error);
    case bcCodeEAN13:
        if (!AllDigits(T) || (T.size() != 12 && T.size() != 13)) {
            Error = QStringLiteral("EAN-13 takes 12 digits (or 13 with the check digit)");
            return false;
        }
        return EncodeWithZint(T.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX, 0, U, S, Error);
    case bcCodeUPC_A:
        if (!AllDigits(T) || (T.size() != 11 && T.size() != 12)) {
            Error = QStringLiteral("UPC-A takes 11 digits (or 12 with the check digit)");
            return false;
        }
        return EncodeWithZint(T.size() == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA, 0, U, S, Error);
    case bcCodeUPC_E0:
    case bcCodeUPC_E1: {
        // Six data digits, with the number system (0 or 1) in front.
        const QChar System = Type == bcCodeUPC_E0 ? QLatin1Char('0') : QLatin1Char('1');
        if (!AllDigits(T) || T.size() < 6 || T.size() > 8) {
            Error = QStringLiteral("UPC-E takes 6 digits");
            return false;
        }
        // Six digits get the number system in front, so "123456" becomes "0123456" for E0. Seven
        // digits already carry it, and eight carry the check digit as well.
        QString D = T.size() == 6 ? System + T : T;
        if (D.front() != System) {
            Error = QStringLiteral("UPC-E number system must be %1").arg(System);
            return false;
        }
        return EncodeWithZint(D.size() == 8 ? BARCODE_UPCE_CHK : BARCODE_UPCE, 0, D.toUtf8(), S, Error);
    }
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5: {
        const int N = Type == bcCodeUPC_Supp2 ? 2 : 5;
        if (!AllDigits(T) || T.size() != N) {
            Error = QStringLiteral("The add-on takes %1 digits").arg(N);
            return false;
        }
        // The add-ons have no symbology of their own here: EANX with 2 or 5 digits yields them.
        return EncodeWithZint(BARCODE_EANX, 0, U, S, Error);
    }
    }
    // Reached only when Type holds a value outside the enumeration.
    Error = QStringLiteral("Unknown barcode type");
    return false;
}

// ---------------------------------------------------------------- view

void TfrxBarCodeView::VisitProps(TfrxPropVisitor &V)
{
    // The defaults passed here repeat the member initialisers in the class, so the two must be
    // changed together.
    TfrxView::VisitProps(V);
    V.En("BarType", BarType, BarTypeInfo(), bcCode_2_5_interleaved);
    V.Str("Text", Text, QStringLiteral("12345678"));
    V.Str("Expression", Expression);
    V.Int("Rotation", Rotation);
    V.Bool("ShowText", ShowText, true);
    V.Num("Zoom", Zoom, 1);
    V.Bool("CalcCheckSum", CalcCheckSum);
    Font.VisitProps(V);
}

void TfrxBarCodeView::GetData(TfrxPrepareContext &Ctx)
{
    // DataField wins over Expression. When its data set or field is not found, Text keeps its
    // value and Expression is not tried.
    if (!DataField.isEmpty()) {
        TfrxDataSet *DS = Ctx.FindDataSet(DataSetName);
        if (DS && DS->HasField(DataField))
            Text = DS->DisplayText(DataField);
    } else if (!Expression.isEmpty()) {
        Text = ReportValueText(Ctx.Evaluate(Expression));
    }
}

// Makes the symbol at most once for a given text and type, as sizing and drawing both ask for it.
// It is const so that Draw can call it, hence the mutable members.
bool TfrxBarCodeView::Encode() const
{
    if (FSymbol && FEncodedText == Text && FEncodedType == int(BarType))
        return true;
    auto S = std::make_shared<TBarcodeSymbol>();
    QString Error;
    // The key is stored even when encoding fails, but FSymbol is empty then, so the next call
    // tries again.
    FEncodedText = Text;
    FEncodedType = int(BarType);
    if (!EncodeBarcode(BarType, Text, CalcCheckSum, *S, Error)) {
        FSymbol.reset();
        // ErrorText is not mutable like the cache members, so the constness is cast away to report
        // the refusal.
        const_cast<TfrxBarCodeView *>(this)->ErrorText = Error;
        return false;
    }
    FSymbol = std::move(S);
    return true;
}

namespace {

bool Sideways(int Rotation)
{
    // The remainder of a negative number is negative in C++, so 360 is added: -90 gives 270, and
    // 450 gives 90.
    const int Rot = ((Rotation % 360) + 360) % 360;
    return Rot == 90 || Rot == 270;
}

} // namespace

double TfrxBarCodeView::CodeLength() const
{
    // A symbol of 46 columns at one unit per module takes (46 + 20) * 1 = 66 units.
    return Encode() ? (FSymbol->Columns + 2 * QuietModules) * ModuleSize() : 0;
}

void TfrxBarCodeView::CalcSize()
{
    // Cleared first because Encode writes ErrorText only on failure, and an old message would
    // otherwise outlive a corrected text. With a length of 0 the box keeps its size.
    ErrorText.clear();
    // The code takes its own length whatever the box's; the bars keep the
    // box's height.
    if (const double L = CodeLength(); L > 0)
        (Sideways(Rotation) ? Height : Width) = L;
}

void TfrxBarCodeView::Draw(QPainter &P) const
{
    DrawBackground(P);
    // Covers a view that was never prepared, or whose text or type has changed since.
    if (!(FSymbol && FEncodedText == Text && FEncodedType == int(BarType)))
        Encode();
    // A refused text leaves only the background and the frame.
    if (FSymbol) {
        const QRectF R = Bounds();
        const int Rot = ((Rotation % 360) + 360) % 360;
        const bool Sideways = Rot == 90 || Rot == 270;
        // W runs along the row of bars and H along their height, whichever way the box is turned.
        const double W = Sideways ? R.height() : R.width();
        const double H = Sideways ? R.width() : R.height();
        P.save();
        P.setClipRect(R, Qt::IntersectClip);
        // The drawing below works in an upright box from (0, 0) to (W, H). These steps centre that
        // box on the origin, turn it counter-clockwise by Rot and move it to the middle of R; in
        // another order it would land outside the box.
        P.translate(R.center());
        P.rotate(-Rot);
        P.translate(-W / 2, -H / 2);

        QFont F = FrxFontToQFont(Font, &P);
        // Font metrics come out in report units: the font's size is set for
        // this device's resolution (FrxFontToQFont).
        const double TextH =
            (ShowText && !FSymbol->HumanText.isEmpty()) ? QFontMetricsF(F, P.device()).height() : 0;
        // The text takes its height from the bars, but they keep at least one unit in a very low
        // box.
        const double BarsH = std::max(1.0, H - TextH);
        // After CalcSize this equals ModuleSize(). In a box of any other length the code stretches
        // or shrinks to fill it.
        const double Module = W / (FSymbol->Columns + 2 * QuietModules);
        const double Quiet = QuietModules * Module;
        double Total = 0;
        for (double Rh : FSymbol->RowHeights)
            Total += Rh;
        // The quiet zones and the bars' ground are white whatever the card
        // shows there: a scanner needs the contrast.
        P.fillRect(QRectF(0, 0, W, BarsH), Qt::white);
        QPainterPath Bars;
        // With the default odd-even rule, places where two rectangles overlap would stay
        // unpainted.
        Bars.setFillRule(Qt::WindingFill);
        double Y = 0;
        for (size_t Row = 0; Row < FSymbol->Rows.size(); ++Row) {
            // Heights of 1 and 3 over 80 units give rows of 20 and 60.
            const double RowH = BarsH * FSymbol->RowHeights[Row] / Total;
            const auto &Bits = FSymbol->Rows[Row];
            for (int C = 0; C < FSymbol->Columns;) {
                if (!Bits[size_t(C)]) {
                    ++C;
                    continue;
                }
                // Neighbouring bar modules become one rectangle, so no seam can show inside a wide
                // bar. Modules 1, 1, 0, 1 give a bar of two modules at column 0 and one of a
                // single module at column 3.
                int E = C;
                while (E < FSymbol->Columns && Bits[size_t(E)])
                    ++E;
                Bars.addRect(QRectF(Quiet + C * Module, Y, (E - C) * Module, RowH));
                C = E;
            }
            Y += RowH;
        }
        P.fillPath(Bars, Qt::black);
        if (TextH > 0) {
            P.setFont(F);
            // The text is drawn even when the font has no colour set; it is black then.
            P.setPen(ColorToQColor(Font.Color == clNone ? clBlack : Font.Color));
            P.drawText(QRectF(0, BarsH, W, TextH), Qt::AlignHCenter | Qt::AlignTop, FSymbol->HumanText);
        }
        P.restore();
    }
    // Drawn after the restore, so the frame follows the box unturned and unclipped and lies over
    // the white ground.
    DrawFrame(P);
}
