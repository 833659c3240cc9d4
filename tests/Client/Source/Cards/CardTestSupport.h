#pragma once
// What the card tests share: card objects made as the designer makes them.
#include "Client/Source/Cards/Object_Data.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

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

// A left-button drag on W from one point to another (W's coordinates), as
// the mouse sends it.
inline void Drag(QWidget *W, QPoint From, QPoint To)
{
    auto Send = [W](QEvent::Type T, QPoint Global, Qt::MouseButton B, Qt::MouseButtons Bs) {
        QMouseEvent E(T, QPointF(W->mapFromGlobal(Global)), QPointF(Global), B, Bs, {});
        QApplication::sendEvent(W, &E);
    };
    const QPoint G0 = W->mapToGlobal(From), G1 = W->mapToGlobal(To);
    Send(QEvent::MouseButtonPress, G0, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, G1, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, G1, Qt::LeftButton, Qt::NoButton);
}
