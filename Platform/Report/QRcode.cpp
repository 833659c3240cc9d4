/*
 * Turns text into a matrix of modules and paints it as a report view. Size and drawing both go
 * through Matrix(), which keeps the last encoded result, so they agree on the same code. Text has
 * to be final before CalcSize, because GetData may replace it and the box follows its length.
 */
#include "Platform/Report/QRcode.h"

#include "Platform/Report/Report.h"

#include <QPainter>
#include <QPainterPath>
#include <qrencode.h>

#include <algorithm>
#include <cmath>

std::shared_ptr<const TQRMatrix> EncodeQR(const QString &Text, int Level)
{
    if (Text.isEmpty())
        return nullptr;
    const QByteArray Data = Text.toUtf8();
    // Levels out of range are clamped: -1 gives L and 7 gives H.
    const QRecLevel L = Level <= 0 ? QR_ECLEVEL_L : Level == 1 ? QR_ECLEVEL_M : Level == 2 ? QR_ECLEVEL_Q : QR_ECLEVEL_H;
    // Byte mode over the whole text: Arabic names travel as UTF-8, as readers
    // expect.
    QRcode *Code = QRcode_encodeData(int(Data.size()), reinterpret_cast<const unsigned char *>(Data.constData()), 0, L);
    // Null for data too long for a QR code, at level L more than 2953 bytes. The limit counts
    // UTF-8 bytes, and an Arabic letter takes two.
    if (!Code)
        return nullptr;
    auto M = std::make_shared<TQRMatrix>();
    M->Size = Code->width;
    M->Modules.resize(size_t(Code->width) * size_t(Code->width));
    // Only bit 0 of a libqrencode byte is the colour; the other bits describe the module's role
    // and must be masked off.
    for (size_t I = 0; I < M->Modules.size(); ++I)
        M->Modules[I] = Code->data[I] & 1;
    QRcode_free(Code);
    return M;
}

TfrxQRcode::TfrxQRcode()
{
    Text = DefaultText();
    Description = GetDescription();
    Width = 100;
    Height = 100;
}

void TfrxQRcode::VisitProps(TfrxPropVisitor &V)
{
    TfrxView::VisitProps(V);
    V.Str("Text", Text, DefaultText());
    V.Int("CodeParams.Margin", CodeParams.Margin, 4);
    V.Int("CodeParams.PixelSize", CodeParams.PixelSize, 3);
}

// When the data set or the field is not found, Text keeps the value it had.
void TfrxQRcode::GetData(TfrxPrepareContext &Ctx)
{
    // Bound to data only when both the data set and the field are given.
    if (!DataField.isEmpty() && !DataSetName.isEmpty()) {
        TfrxDataSet *DS = Ctx.FindDataSet(DataSetName);
        if (DS && DS->HasField(DataField))
            Text = DS->DisplayText(DataField);
    }
}

std::shared_ptr<const TQRMatrix> TfrxQRcode::Matrix() const
{
    // Encodes again only when the text changed or there is no matrix yet. A refused text leaves
    // FMatrix null and is therefore tried again on each call.
    if (FEncodedText != Text || (!FMatrix && !Text.isEmpty())) {
        FEncodedText = Text;
        FMatrix = EncodeQR(Text, 0);
    }
    return Text.isEmpty() ? nullptr : FMatrix;
}

int TfrxQRcode::CodeSize() const
{
    const auto M = Matrix();
    if (!M)
        return 0;
    // The margin counts on both sides: 21 modules with margin 4 and 3 units per module give (21 +
    // 8) * 3 = 87.
    return (M->Size + 2 * std::max(0, CodeParams.Margin)) * ModuleSize();
}

void TfrxQRcode::CalcSize()
{
    // Cleared first so that an earlier refusal does not outlive a changed text. An empty text is
    // no error and leaves the size alone.
    ErrorText.clear();
    if (Text.isEmpty())
        return;
    const int S = CodeSize();
    if (S <= 0) {
        ErrorText = QStringLiteral("The QR encoder refused the text");
        return;  // keeps its size
    }
    Width = S;
    Height = S;
}

void TfrxQRcode::Draw(QPainter &P) const
{
    DrawBackground(P);
    const auto M = Matrix();
    if (M) {
        const double Px = ModuleSize();
        const double Margin = std::max(0, CodeParams.Margin) * Px;
        const double S = CodeSize();
        const QPointF At(Left, Top);
        P.save();
        // The white square covers the quiet zone too, since readers need that contrast whatever
        // the background colour.
        P.fillRect(QRectF(At, QSizeF(S, S)), Qt::white);
        // One path for all modules: modules meet without the hairline seams
        // separate rectangles leave when smoothed at a fractional scale.
        QPainterPath Dark;
        Dark.setFillRule(Qt::WindingFill);
        for (int Y = 0; Y < M->Size; ++Y) {
            for (int X = 0; X < M->Size;) {
                if (!M->Dark(X, Y)) {
                    ++X;
                    continue;
                }
                // Joins a run of dark modules in a row into one rectangle: dark at 0 to 6 gives E
                // = 7 and a width of 7 modules.
                int E = X;
                while (E < M->Size && M->Dark(E, Y))
                    ++E;
                Dark.addRect(QRectF(At.x() + Margin + X * Px, At.y() + Margin + Y * Px, (E - X) * Px, Px));
                X = E;
            }
        }
        P.fillPath(Dark, Qt::black);
        P.restore();
    }
    DrawFrame(P);
}
