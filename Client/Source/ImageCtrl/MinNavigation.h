#pragma once
// A thumbnail of the view's picture; a click or a drag on it centres the view
// on that point of the picture.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class TZSImage;

class TMinNavigation : public QWidget {
    Q_OBJECT
public:
    explicit TMinNavigation(QWidget *Parent = nullptr);

    void SetImage(TZSImage *View) { FView = View; }
    TZSImage *Image() const { return FView; }
    void SetColor(const QColor &C);
    void SetBorderColor(const QColor &C); // an invalid colour draws no frame
    void UpdateThumbnail();
    void NavigateTo(int X, int Y);
    QRect ThumbRect() const { return FThumbRect; }
    const QImage &Thumbnail() const { return FThumb; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;

private:
    QPointer<TZSImage> FView;
    QColor FColor{Qt::white};
    QColor FBorderColor{Qt::black};
    QImage FThumb;
    QRect FThumbRect;
    double FScale = 0;
};
