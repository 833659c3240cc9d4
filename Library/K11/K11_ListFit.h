#pragma once
// Field lists sized by what they draw.
class QListWidget;

// The width List needs to show its widest item whole (its text, check box
// and picture as its delegate draws them) with its frame and a vertical
// scroll bar beside it.
int TkListWidthNeeded(const QListWidget *List);
// Widens List to that width when it is narrower (never below its current
// minimum): a fixed-width list keeps a fixed width, a list in a layout gets a
// minimum width. Call it after filling the list.
void TkFitListWidth(QListWidget *List);
