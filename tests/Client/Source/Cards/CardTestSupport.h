#pragma once
// What the card tests share: card objects made as the designer makes them.
#include "Client/Source/Cards/Object_Data.h"

inline TObject_Data CardObject(const char *Kind, const QString &Fields, bool Back, int L, int T, int W, int H)
{
    TObject_Data D;
    SetObjectDefaults(D, QString::fromLatin1(Kind) != QLatin1String("Text"));
    D.Kind = QString::fromLatin1(Kind);
    D.DataFields = Fields;
    D.FrontSide = !Back;
    D.BackSide = Back;
    D.Left = L;
    D.Top = T;
    D.Width = W;
    D.Height = H;
    return D;
}
