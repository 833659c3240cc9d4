/*
 * Translates the small numbers stored for a card object into Qt pens, alignments and font styles,
 * and back again. Each pair of functions must stay in step, or a value read from a panel would
 * differ from the one that was set on it.
 */
#include "Client/Source/Cards/Object_Data.h"

#include <QFont>
#include <QGuiApplication>

bool TObject_Data::IsPictureKind() const
{
    return KindIs("Background") || KindIs("Logo") || KindIs("Footer") || KindIs("image");
}

void SetObjectDefaults(TObject_Data &Data, bool IsPicture)
{
    // Replaces the whole object, so values filled in earlier are lost; call this first.
    Data = TObject_Data();
    Data.Height = IsPicture ? 100 : 20;
    Data.Alignment = QGuiApplication::layoutDirection() == Qt::RightToLeft ? 1 : 0;
}

Qt::PenStyle CardFramePen(int FrameStyle)
{
    // The position in this table is the stored FrameStyle, so the order must not change.
    static const Qt::PenStyle Pens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    return FrameStyle >= 0 && FrameStyle <= 4 ? Pens[FrameStyle] : Qt::NoPen;
}

uint8_t CardFrameStyle(bool Framed, Qt::PenStyle Pen)
{
    // An unframed panel skips the loop; a pen outside the table also ends as 5. A dotted pen
    // matches at 2.
    for (int I = 0; Framed && I <= 4; ++I)
        if (CardFramePen(I) == Pen)
            return uint8_t(I);
    return 5;
}

Qt::Alignment CardTextAlignment(int Alignment)
{
    return Alignment == 1 ? Qt::AlignRight : Alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

uint8_t CardAlignmentOf(Qt::Alignment A)
{
    return (A & Qt::AlignHCenter) ? 2 : (A & Qt::AlignRight) ? 1 : 0;
}

void SetCardFontStyle(QFont &F, int FontStyle)
{
    // Every style is set on or off: 5 (1 + 4) gives bold and underline and clears the other two.
    F.setBold(FontStyle & 1);
    F.setItalic(FontStyle & 2);
    F.setUnderline(FontStyle & 4);
    F.setStrikeOut(FontStyle & 8);
}

uint8_t CardFontStyleOf(const QFont &F)
{
    return uint8_t((F.bold() ? 1 : 0) | (F.italic() ? 2 : 0) | (F.underline() ? 4 : 0) | (F.strikeOut() ? 8 : 0));
}

const QStringList &CardBarcodeTypeNames()
{
    static const QStringList Names = {
        "bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39", "bcCode39Extended",
        "bcCode128A", "bcCode128B", "bcCode128C", "bcCode93", "bcCode93Extended", "bcCodeMSI", "bcCodePostNet",
        "bcCodeCodabar", "bcCodeEAN8", "bcCodeEAN13", "bcCodeUPC_A", "bcCodeUPC_E0", "bcCodeUPC_E1",
        "bcCodeUPC_Supp2", "bcCodeUPC_Supp5", "bcCodeEAN128A", "bcCodeEAN128B", "bcCodeEAN128C"};
    return Names;
}

int CardBarcodeTypeIndex(const QString &Name)
{
    const QStringList &N = CardBarcodeTypeNames();
    for (int I = 0; I < N.size(); ++I)
        if (N[I].compare(Name, Qt::CaseInsensitive) == 0)
            return I;
    // The result 0 is also the index of the first name, so callers cannot tell an unknown name by
    // it. "BCCODE39" gives 3.
    return 0;
}
