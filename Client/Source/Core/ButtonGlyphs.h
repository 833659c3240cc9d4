#pragma once
// Button glyphs: bitmap files in "Graphics/Buttons/" beside the program,
// found for a button by its data action or by fragments of its name.
#include <QList>
#include <QString>

struct TbuttonImagesRec {
  QString FileName;  // full path of the glyph file
  QString Name;      // name fragment
};
using TarrButtonImgs = QList<TbuttonImagesRec>;

// The glyph folder: the shipped "Graphics/Buttons/" (ResourcePath).
QString ButtonGlyphPath();

// The 44-row name table, rebuilt for every styled form.
TarrButtonImgs BuildButtonImages();

// Data actions by ordinal (atUserOnClick 0, atSave 1, atCancel 2, atAdd 3,
// atEdit 4, atDelete 5, atCloseForm 6, atFirst 7, atPrior 8, atNext 9,
// atLast 10, atRefresh 11, atApplyUpdates 12): the full path of the action's
// glyph for the application's reading order, or empty; the file's existence
// plays no part.
QString ActionGlyphFile(int Action);

// The glyph file of a button of that name (and action when UseAction):
//  1. UseAction and the action has a glyph: that path, existing or not;
//  2. the three buttons that keep their own pictures: empty;
//  3. the first table row whose fragment the name contains (upper case):
//     its file when it exists, else empty;
//  4. no row: the action's file when it exists, else empty.
// A missing file is reported in the trace log.
QString FindButtonGlyph(const QString& Name, int Action, bool UseAction);
QString FindButtonGlyph(const TarrButtonImgs& Table, const QString& Name, int Action, bool UseAction);
