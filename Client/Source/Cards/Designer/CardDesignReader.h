#pragma once
// Reading a card report document back into card objects, so a stored design
// can be laid out on the designer's work panels again.
//
// Two shapes of document are read: the designer's own (each card page holds
// one master band and the objects sit in it) and documents other programs
// wrote, whose objects lie straight on the pages; the second reader also
// takes each side's size and orientation from its page. Objects come back in
// document order, which is the order they print in (the first at the bottom).
#include "Client/Source/Cards/Object_Data.h"

#include <QList>
#include <QStringList>

class TfrxComponent;
class TfrxReport;

struct TCardDesignContent {
    QList<TObject_Data> Objects;             // in document (stacking) order
    TColor FrontColor = clNone, BackColor = clNone;
    // Foreign documents only: the sides' sizes in screen pixels (0: the page
    // gave no usable size) and orientations (1 portrait, 0 landscape).
    int FrontWidth = 0, FrontHeight = 0, BackWidth = 0, BackHeight = 0;
    int PaperType = 0, PaperType2 = 0;
    bool HasBackPage = false;
    // What was left out or changed while reading, one line each, for the user.
    QStringList Warnings;
};

// The designer's own documents: objects inside master bands. False when no
// card page holds a master band (Content is then left with no objects).
bool ReadCardDesign(const TfrxReport &Report, TCardDesignContent &Content);
// Documents whose objects lie directly on the card pages.
void ReadForeignCardDesign(const TfrxReport &Report, TCardDesignContent &Content);

// One report object as a card object. False for a class that is not a card
// object (the reason is added to Warnings); Front sets the side.
bool ViewToObjectData(const TfrxComponent &View, bool Front, TObject_Data &Data, QStringList *Warnings = nullptr);
