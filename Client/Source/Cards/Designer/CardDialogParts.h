#pragma once
// Small pieces the card design dialogs share.
#include "Client/Source/Cards/CardDocument.h"

#include <QString>

class QBoxLayout;
class QDialog;
class QKeyEvent;
class QLabel;
class QPushButton;

// A side's size as the properties dialog shows it in millimetres (one
// decimal; Across is the side's other size, which decides whether it is the
// ID-1 card), and back.
QString PixelsToShownMM(int Pixels, int Across);
int ShownMMToPixels(int Millimetres);

// The coloured strip that stands in for the title bar of a frameless
// dialog, added to its outer layout ("lblTitle").
QLabel *AddTitleStrip(QDialog *Dialog, QBoxLayout *Outer, const QString &Text);
// Ok ("btnOk", the default button) and Cancel ("btnCancel", which rejects)
// centred in a row at the foot of the outer layout.
void AddOkCancelRow(QDialog *Dialog, QBoxLayout *Outer, QPushButton *&Ok, QPushButton *&Cancel);
// Esc without Shift closes the dialog as Cancel; Shift+Esc is swallowed.
// True when the key was handled.
bool HandleDialogEscape(QDialog *Dialog, QKeyEvent *E);
