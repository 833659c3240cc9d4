#pragma once
// Button replacement: the library's buttons on a form give way to skinned
// ones. Each library button L keeps living hidden under its name + "_1"
// (cut from its data source when it is data-aware); a new skinned button
// takes its former name, parent, place, size, texts, hot key, data link and
// click handler. The theme's UseglassButton chooses push buttons (True) or
// speed buttons (False).
#include <QWidget>

void ReplaceFormButtons(QWidget* Form);
