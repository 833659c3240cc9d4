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

private:
    void ShowField();
    TFieldDataLink FLink;
    bool FShowing = false;
};
