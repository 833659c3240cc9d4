#pragma once
// The card field dialog: the user defines or changes one object of a card
// design (its kind, side, label, columns, font, colours, frame, docking, text
// options, rotation, barcode type and picture). It works on a copy of the
// object and hands it back only on OK.
#include "Client/Source/Cards/Object_Data.h"

#include <QDialog>
#include <QString>

class TAskForFieldF;

// Add mode: the type list starts at "Text". True on OK with Data replaced by
// the dialog's object; false leaves Data as it was.
bool AddField(const QString &TableName, TObject_Data &Data, QWidget *Parent = nullptr);
// Edit mode: the dialog opens showing Data.
bool EditField(const QString &TableName, TObject_Data &Data, QWidget *Parent = nullptr);

class TAskForFieldF : public QDialog {
    Q_OBJECT
public:
    // The type list's entries, in its order.
    enum TFieldType { ftText, ftTextOnly, ftImage, ftFooter, ftLogo, ftQR, ftBarcode, ftBackground };

    TAskForFieldF(const QString &TableName, bool EditMode, const TObject_Data &Data, QWidget *Parent = nullptr);
    ~TAskForFieldF() override;

    // The object as the dialog holds it (after OK: as it was handed back).
    const TObject_Data &Data() const;

    // Fills the column list from a table's column names in table order. The
    // system columns are left out unless the settings show every field and
    // every card design detail; a name holding ":" or "|" is listed but cannot
    // be ticked, since a design keeps column names joined by those marks.
    void FillColumnList(const QStringList &Names);
    // The system columns of every user table.
    static const QStringList &SystemColumns();

protected:
    void keyPressEvent(QKeyEvent *E) override;

private:
    void BuildControls();
    void ReadColumns();
    void ShowRecord();
    void TypeChanged();
    void ShowTextTools();
    void UpdateSampleStyle();
    void FrameChanged();
    void RotationEdited();
    void EditPicture();
    void OkClick();

    struct TPrivate;
    TPrivate *D;
};
