#pragma once
// Picks one item of a program list; the name comes in the interface language.
#include "Client/Source/Records/ListForms.h"

class TListsSearch : public TPickDialog {
    Q_OBJECT
public:
    explicit TListsSearch(int ListId);
    bool OpenItems();
    // The current item (0 and "" on an empty list).
    void Current(int &ItemId, QString &Name) const;
    int ListId;
};

bool PickListItem(int ListId, int &ItemId, QString &Name);
