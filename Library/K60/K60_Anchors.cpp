#include "Library/K60/K60_Anchors.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>

namespace {

constexpr const char *kAnchors = "_k60Anchors";
constexpr const char *kMargins = "_k60AnchorMargins"; // left, top, right, bottom

// Keeps the anchored children of one parent in place on resizes.
class TAnchorKeeper : public QObject
{
public:
    explicit TAnchorKeeper(QWidget *parent) : QObject(parent) { parent->installEventFilter(this); }

    static void Ensure(QWidget *parent)
    {
        if (!parent->property("_k60AnchorKeeper").toBool()) {
            parent->setProperty("_k60AnchorKeeper", true);
            new TAnchorKeeper(parent);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        auto *parent = static_cast<QWidget *>(watched);
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || !w->property(kAnchors).isValid())
                continue;
            const TAnchors a = TAnchors::fromInt(w->property(kAnchors).toInt());
            const QRect m = w->property(kMargins).toRect();
            QRect g = w->geometry();
            const int pw = parent->width(), ph = parent->height();
            if ((a & akLeft) && (a & akRight))
                g.setWidth(qMax(0, pw - m.left() - m.width() - g.left()));
            else if (a & akRight)
                g.moveLeft(pw - m.width() - g.width());
            if ((a & akTop) && (a & akBottom))
                g.setHeight(qMax(0, ph - m.top() - m.height() - g.top()));
            else if (a & akBottom)
                g.moveTop(ph - m.height() - g.height());
            w->setGeometry(g);
        }
        return false;
    }
};

} // namespace

TAnchors GetAnchors(const QWidget *control)
{
    const QVariant v = control->property(kAnchors);
    return v.isValid() ? TAnchors::fromInt(v.toInt()) : TAnchors(akLeft | akTop);
}

void SetAnchors(QWidget *control, TAnchors anchors)
{
    control->setProperty(kAnchors, int(anchors.toInt()));
    if (QWidget *p = control->parentWidget()) {
        const QRect g = control->geometry();
        // x, y: distances to the left and top; width, height: to the right and bottom.
        control->setProperty(kMargins, QRect(g.left(), g.top(), p->width() - g.right() - 1,
                                             p->height() - g.bottom() - 1));
        TAnchorKeeper::Ensure(p);
    }
}

void MirrorAnchors(QWidget *control)
{
    TAnchors a = GetAnchors(control);
    if (a & akLeft)
        a = (a & ~TAnchors(akLeft)) | akRight;
    else if (a & akRight)
        a = (a & ~TAnchors(akRight)) | akLeft;
    else
        return;
    SetAnchors(control, a);
}
