#pragma once
// Form theming: StyleForm gives a form the client's theme when it opens. It
// reloads the theme from the INI mirror, colours the form, makes its form
// manager take the application's language and walks the form's controls,
// giving each control of a known class its theme colours, fonts, glyphs and
// captions. With ReplaceButtons the library's buttons are then replaced by
// skinned ones (ButtonReplace).
//
// Controls are the form's descendants; the parts a library control builds
// inside itself (a panel's caption label, an edit's button) are not walked.
#include <QStringList>
#include <QWidget>

class QObject;

// Names the styler passes over (compared without regard to case); the main
// window fills it just before it styles itself. nullptr: nothing skipped.
extern QStringList* StyleSkipNames;

void StyleForm(QWidget* Form, bool ReplaceButtons = false);
void StyleFormComponents(QWidget* Form, bool ReplaceButtons);

// The skinned grid's looks for a table the window fills itself (what
// StyleForm gives such a table; for windows that style only their tables).
class TsGridTableMod;
void StyleGridTable(TsGridTableMod* T);

// The components StyleForm walks, in creation order.
QList<QObject*> FormComponents(QWidget* Form);

// The theme's button font colour (invalid when the font text names a
// system colour, so the skin's colour is used).
QColor ThemeButtonFontColor();
