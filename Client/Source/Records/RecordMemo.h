#pragma once
// A multi-line edit bound to one text field of the record data set: it shows
// the field, puts the record into edit when the user types, and writes its
// text into the field when the record is posted or the edit is left.
#include "Platform/Data/DataSource.h"

#include <QPlainTextEdit>

class TRecordMemo : public QPlainTextEdit {
    Q_OBJECT
    // Marks it as the data-aware memo for the form styling.
    Q_PROPERTY(QString DataField READ DataField)
public:
    explicit TRecordMemo(QWidget *Parent = nullptr);
    void Bind(TDataSource *Source, const QString &FieldName);
    QString DataField() const { return FLink.FieldName(); }
    TField *Field() const { return FLink.Field(); }

protected:
    void focusOutEvent(QFocusEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void ShowField();
    // The edit is one line high: the margin round the text shrinks so that
    // the line lies whole inside the box, whatever the font and the skin.
    void FitMargin();
    TFieldDataLink FLink;
    bool FShowing = false;
};
