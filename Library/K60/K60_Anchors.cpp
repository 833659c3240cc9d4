/*
 * Keeps child controls at fixed distances from chosen sides of their parent, using dynamic
 * properties on the widgets and one event filter object per parent. SetAnchors stores the flags
 * and the current distances and makes sure the filter is in place. From then on a resize of the
 * parent places the anchored children from the stored distances, while a child moved by other code
 * has its distances recorded afresh.
 */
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

    static TAnchorKeeper *Ensure(QWidget *parent)
    {
        auto *k = static_cast<TAnchorKeeper *>(parent->property("_k60AnchorKeeper").value<QObject *>());
        if (!k) {
            k = new TAnchorKeeper(parent);
            parent->setProperty("_k60AnchorKeeper", QVariant::fromValue<QObject *>(k));
        }
        return k;
    }

    // The parent must not be null. QRect::right() is left + width - 1, hence the extra 1: a child
    // at left 10, width 50 in a parent 200 wide has right() 59 and records 200 - 59 - 1 = 140.
    static void Record(QWidget *w)
    {
        const QWidget *p = w->parentWidget();
        const QRect g = w->geometry();
        // x, y: distances to the left and top; width, height: to the right and bottom.
        w->setProperty(kMargins, QRect(g.left(), g.top(), p->width() - g.right() - 1,
                                       p->height() - g.bottom() - 1));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parent()) {
            // A child placed anew (moved by code, mirrored with its form)
            // keeps its new distances.
            if (!FAdjusting && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
                if (auto *w = qobject_cast<QWidget *>(watched); w && w->parentWidget() == parent())
                    Record(w);
            return false;
        }
        if (event->type() != QEvent::Resize)
            return false;
        // setGeometry below sends move and resize events to children that this same filter
        // watches. The flag keeps them from being recorded, so a width clamped to 0 in a tiny
        // parent does not replace the real distance.
        FAdjusting = true;
        auto *parent = static_cast<QWidget *>(watched);
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || !w->property(kAnchors).isValid())
                continue;
            const TAnchors a = TAnchors::fromInt(w->property(kAnchors).toInt());
            const QRect m = w->property(kMargins).toRect();
            QRect g = w->geometry();
            // With a right distance of 140, left 10 and width 50, a parent grown to 300 stretches
            // a child anchored on both sides to 300 - 140 - 10 = 150, and moves one anchored at
            // the right alone to left 300 - 140 - 50 = 110.
            const int pw = parent->width(), ph = parent->height();
            if ((a & akLeft) && (a & akRight))
                g.setWidth(qMax(0, pw - m.width() - g.left()));
            else if (a & akRight)
                g.moveLeft(pw - m.width() - g.width());
            if ((a & akTop) && (a & akBottom))
                g.setHeight(qMax(0, ph - m.height() - g.top()));
            else if (a & akBottom)
                g.moveTop(ph - m.height() - g.height());
            w->setGeometry(g);
        }
        FAdjusting = false;
        return false;
    }

    bool FAdjusting = false;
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
        TAnchorKeeper::Record(control);
        TAnchorKeeper *k = TAnchorKeeper::Ensure(p);
        if (!control->property("_k60Anchored").toBool()) {
            control->setProperty("_k60Anchored", true);
            control->installEventFilter(k);
        }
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
