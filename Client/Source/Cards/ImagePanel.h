#pragma once
// The card layout's picture panel: a windowed panel standing for a picture,
// QR-code or barcode placeholder, logo, footer or background on the card
// designer's work panels. It keeps the settings the designer writes back into
// the card report object, even those that do not change how it looks.
#include "Client/Source/Cards/Object_Data.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QPainter;

class TImagePanel : public QWidget {
    Q_OBJECT
public:
    explicit TImagePanel(QWidget *Parent = nullptr);

    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    Qt::PenStyle _RectStyle() const { return FRectStyle; }
    void Set_RectStyle(Qt::PenStyle Value);
    QColor _RectColor() const { return FRectColor; }
    void Set_RectColor(const QColor &Value);
    bool _Rectangle() const { return FRectangle; }
    void Set_Rectangle(bool Value);
    bool IsBackground() const { return FIsBackground; }
    void SetIsBackground(bool Value) { FIsBackground = Value; update(); }
    int Rotation() const { return FRotation; }
    void SetRotation(int Value) { FRotation = Value; update(); }
    QString BarcodeType() const { return FBarcodeType; }
    void SetBarcodeType(const QString &Value) { FBarcodeType = Value; update(); }
    // Stored for the report object: the picture keeps its aspect ratio.
    bool KeepRatio() const { return FKeepRatio; }
    void SetKeepRatio(bool Value) { FKeepRatio = Value; update(); }
    // Draws the panel as its object prints in place of the picture (the
    // designer draws a QR code or barcode of a sample value this way).
    std::function<void(QPainter &)> PaintAsPrinted;
    // Docking in the work panel: 0 none, 2 bottom, 3 left, 4 right, 5 fill.
    int Align = 0;
    // The card object the panel stands for.
    TCardObjectIdentity Identity;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FPicture;
    bool FTransparent = false;
    bool FAutoSize = false;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    bool FCenter = false;
    bool FStretch = false;
    Qt::PenStyle FRectStyle = Qt::SolidLine;
    QColor FRectColor = Qt::black;
    bool FRectangle = false;
    bool FIsBackground = false;
    int FRotation = 0;
    QString FBarcodeType;
    bool FKeepRatio = true;
};
