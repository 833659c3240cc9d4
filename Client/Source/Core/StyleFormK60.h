#pragma once
// Styling and replacement steps for the generation-6 controls, shared by the
// form styler and the button replacement; callers pass plain objects, so
// neither needs the generation-6 headers.
#include <QColor>
#include <QFont>
#include <QObject>

class TDataSource;

enum class TK60Kind { None, DBBitBtn, BitBtn, ColorButton, CheckBox, DBGrid };
TK60Kind K60KindOf(const QObject* O);

// Colour button: captions re-applied, hover and face colours, font.
void K60StyleColorButton(QObject* O, const QColor& Hover, const QColor& Back, const QFont& Font, const QColor& FontColor);
// Check box: captions re-applied, background colour.
void K60StyleCheckBox(QObject* O, const QColor& Color);
// Data grid: grid colour, title captions re-applied, columns striped.
void K60StyleDBGrid(QObject* O);
// Captions of a generation-6 colour button.
QString K60Caption_a(const QObject* O);
QString K60Caption_e(const QObject* O);
// Data link of a generation-6 data-action bit button (action by ordinal).
int K60DataAction(const QObject* O);
TDataSource* K60DataSource(const QObject* O);
void K60SetDataSource(QObject* O, TDataSource* Source);
// Runs the user's click handler of a generation-6 data-action bit button whose
// action is the user's own click, with Sender as the sender.
void K60RunUserClick(QObject* O, QObject* Sender);
