#pragma once
// What assistive technology reads of the library's self-drawn controls: a
// check box says its caption and whether it is ticked, a label its text.
// Qt knows only its own widgets; these paint theirs themselves.
class QWidget;

// Installs the interfaces once (every constructor of such a control calls it).
void TkInstallAccessibility();
// Tells a screen reader that the check box W was ticked or cleared.
void TkCheckStateChanged(QWidget* W);
