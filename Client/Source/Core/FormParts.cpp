/*
 * Creates and sets up controls that forms have in common: title panels, dialog buttons, a user
 * tree and grid columns. The first three are returned to the caller and belong to Parent, which
 * deletes them; with a null Parent that is left to the caller.
 */
#include "Client/Source/Core/FormParts.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_dbControls.h"
#include "Library/PackMods/acDBGridMod.h"

Tk11Panel *NewTitlePanel(QWidget *Parent, const char *Name, int Width, int Height, const QString &CaptionA,
                         const QString &CaptionE, bool Movable)
{
    auto *P = new Tk11Panel(Parent);
    P->setObjectName(QLatin1String(Name));
    P->setGeometry(0, 0, Width, Height);
    P->Set_GradFill(true);
    if (Movable)
        P->Set_Movable(true);
    P->Set_Caption_a(CaptionA);
    P->Set_Caption_e(CaptionE);
    return P;
}

Tk11BitBtn *NewDialogButton(QWidget *Parent, const char *Name, const QRect &Geometry, const QString &CaptionA,
                            const QString &CaptionE, const QKeySequence &HotKey)
{
    auto *B = new Tk11BitBtn(Parent);
    B->setObjectName(QLatin1String(Name));
    B->setGeometry(Geometry);
    // An empty key sequence is not passed on, so the button keeps whatever its constructor set.
    if (!HotKey.isEmpty())
        B->Set_HotKey(HotKey);
    B->Set_Caption_a(CaptionA);
    B->Set_Caption_e(CaptionE);
    return B;
}

Tk11dbTreeView *NewUserTree(QWidget *Parent, const QRect &Geometry, TDataSource *Source)
{
    auto *T = new Tk11dbTreeView(Parent);
    T->setObjectName(QStringLiteral("Tree"));
    T->setGeometry(Geometry);
    T->Set_NodeText_a(QStringLiteral("User_name"));
    T->Set_NodeText_e(QStringLiteral("User_name"));
    T->Set_Node_id(QStringLiteral("User_ID"));
    T->Set_Parent_id(QStringLiteral("Parent_id"));
    T->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Attached last, when the tree already knows which fields give the text, the id and the
    // parent's id.
    T->Set_DataSource(Source);
    return T;
}

void AddGridColumn(TsDBGridMod *Grid, const QString &Field, const QString &CaptionA, const QString &CaptionE, bool ReadOnly,
                   int Width, const QString &FieldA)
{
    TacDBColumnmod *C = Grid->Columns().Add();
    C->SetFieldName_e(Field);
    // Both field names are set in either case: with an empty FieldA, a Field of "City" serves for
    // the two.
    C->SetFieldName_a(FieldA.isEmpty() ? Field : FieldA);
    C->Title()->SetCaption_a(CaptionA);
    C->Title()->SetCaption_e(CaptionE);
    C->ReadOnly = ReadOnly;
    C->SetWidth(Width);
}
