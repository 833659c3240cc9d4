#pragma once
// Anchors of a child control: the sides of its parent it keeps its distance
// to when the parent is resized. The generation-6 controls mirror their
// horizontal anchors when the language changes.

#include <QFlags>
#include <QWidget>

enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchors)

// Left and top unless set otherwise.
TAnchors GetAnchors(const QWidget *control);
// Records the control's distances to its parent's sides now.
void SetAnchors(QWidget *control, TAnchors anchors);
// A left anchor becomes a right one; otherwise a right anchor a left one
// (a control anchored on both sides keeps only its right anchor).
void MirrorAnchors(QWidget *control);
