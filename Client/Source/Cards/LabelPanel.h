#pragma once
// The card layout's text panel: a windowed panel showing a text as a label
// does, optionally raised or shadowed, standing for a text or data field of
// the card. It keeps the settings the designer writes back into the card
// report object, even those that do not change how it looks.
#include "Client/Source/Cards/Object_Data.h"
#include "Library/K11/K11_Labels.h"

#include <QWidget>

#include <functional>

class QPainter;

class TLabelPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLabelPanel(QWidget *Parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; update(); }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &Value) { FColor = Value; update(); }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    Qt::PenStyle _RectStyle() const { return FRectStyle; }
    void Set_RectStyle(Qt::PenStyle Value) { FRectStyle = Value; update(); }
    QColor _RectColor() const { return FRectColor; }
    void Set_RectColor(const QColor &Value) { FRectColor = Value; update(); }
    bool _Rectangle() const { return FRectangle; }
    void Set_Rectangle(bool Value) { FRectangle = Value; update(); }
    TkTextStyle _TextStyle() const { return FTextStyle; }
    void Set_TextStyle(TkTextStyle Value) { FTextStyle = Value; update(); }
    QColor _TextShade() const { return FTextShade; }
    void Set_TextShade(const QColor &Value) { FTextShade = Value; update(); }
    int _TextShadowPos() const { return FTextShadowPos; }
    void Set_TextShadowPos(int Value) { FTextShadowPos = Value; update(); }
    // Stored for the report object only.
    bool RTLReading = false, Wysiwyg = false, HideZero = false, AutoWidth = false, StrechText = false;
    int Rotation = 0;
    // Docking in the work panel: 0 none, 2 bottom, 3 left, 4 right, 5 fill.
    int Align = 0;
    // The card object the panel stands for.
    TCardObjectIdentity Identity;

    // Draws the panel as its object prints in place of the label look (the
    // designer draws the field's sample value in the card's font this way).
    std::function<void(QPainter &)> PaintAsPrinted;

    virtual QString GetLabelText() const { return FCaption; }
    // Takes the size of its text when AutoSize is on.
    void FitToText();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    int TextFlags() const;
    QString FCaption;
    bool FTransparent = false;
    QColor FColor;
    bool FAutoSize = false;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    bool FWordWrap = false;
    Qt::PenStyle FRectStyle = Qt::SolidLine;
    QColor FRectColor = Qt::black;
    bool FRectangle = false;
    TkTextStyle FTextStyle = TkNormal;
    QColor FTextShade = Qt::black;
    int FTextShadowPos = 0;
};
