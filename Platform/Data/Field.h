#pragma once
// Fields of a data set: a typed view on one column of the current record.
#include "Platform/Data/DB.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField *Sender)>;
using TFieldGetTextEvent = std::function<void(TField *Sender, QString &Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField *Sender, const QString &Text)>;

// The whole numbers a field of an integer type holds (Int32 for the types
// without a range of their own).
void IntegerFieldRange(TFieldType Type, qint64 &Lo, qint64 &Hi);

// One column as a data set describes it before it has fields (from a data
// packet, a provider or the program's own definitions).
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;          // characters for text types, digits for BCD
    bool Required = false;
    bool InKey = false;    // part of the key a provider uses to find the row
    bool ReadOnly = false;
    int Precision = 0;     // BCD precision
};

// Definitions kept in order and found by name without regard to case.
template <class TDef>
class TNamedDefs {
public:
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    int IndexOf(const QString &Name) const // -1 when missing
    {
        for (int I = 0; I < FItems.size(); ++I)
            if (FItems[I].Name.compare(Name, Qt::CaseInsensitive) == 0)
                return I;
        return -1;
    }
    TDef *Find(const QString &Name)
    {
        const int I = IndexOf(Name);
        return I < 0 ? nullptr : &FItems[I];
    }
    const TDef &operator[](int I) const { return FItems[I]; }

protected:
    // Appends D; a name already there raises DuplicateError with the name.
    TDef &Append(const TDef &D, const QString &DuplicateError)
    {
        if (IndexOf(D.Name) >= 0)
            throw EDatabaseError(DuplicateError.arg(D.Name));
        FItems.append(D);
        return FItems.last();
    }
    QList<TDef> FItems;
};

class TFieldDefs : public TNamedDefs<TFieldDef> {
public:
    TFieldDef &Add(const QString &Name, TFieldType DataType, int Size = 0, bool Required = false);
    using TNamedDefs::operator[];
    TFieldDef &operator[](int I) { return FItems[I]; }
    const QList<TFieldDef> &Items() const { return FItems; }
    void Assign(const QList<TFieldDef> &Defs) { FItems = Defs; }
};

struct TIndexDef {
    QString Name;
    QString Fields;     // "A;B"
    QString DescFields; // fields of Fields sorted descending (ixDescending sorts all)
    QString CaseInsFields;
    TIndexOptions Options;
};

class TIndexDefs : public TNamedDefs<TIndexDef> {
public:
    TIndexDef &Add(const QString &Name, const QString &Fields, TIndexOptions Options = {});
    void Delete(int I) { FItems.removeAt(I); }
    // Kept for code written against the platform, which had to refresh the
    // definitions from the open data set; ours are always current.
    void Update() {}
};

class TField {
public:
    // Fields are made by their data set (TDataSet::AddField, CreateField) and
    // freed with it.
    ~TField();

    TDataSet *DataSet() const { return FDataSet; }
    const QString &FieldName() const { return FFieldName; }
    // The component name of a persistent field (prefix + field name).
    const QString &Name() const { return FName; }
    void SetName(const QString &Name) { FName = Name; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    // The platform class this field stands for ("TWideStringField", ...).
    QString ClassName() const;
    int Index() const; // position among the data set's fields
    int Size() const { return FSize; }
    void SetSize(int Size);

    bool IsBlob() const { return IsBlobType(FDataType); }
    bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkInternalCalc; }
    bool Lookup() const { return FFieldKind == fkLookup; }

    // Properties.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString &S) { FDisplayLabel = S; }
    int DisplayWidth() const;
    void SetDisplayWidth(int W) { FDisplayWidth = W; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool V);
    bool ReadOnly() const { return FReadOnly; }
    // The field can take a value now: not read-only or calculated, and its
    // data set can be modified.
    bool CanModify() const;
    void SetReadOnly(bool V) { FReadOnly = V; }
    bool Required() const { return FRequired; }
    void SetRequired(bool V) { FRequired = V; }
    bool InKey() const { return FInKey; }
    void SetInKey(bool V) { FInKey = V; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment A);
    // "####-##-##" and the like: display text of text fields is formatted by
    // it, and data-aware edits use it as their input mask.
    const QString &EditMask() const { return FEditMask; }
    void SetEditMask(const QString &M) { FEditMask = M; }
    // Numbers: "0.00", "#,##0.00"; dates and times: "yyyy/mm/dd", "hh:nn".
    const QString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &F) { FDisplayFormat = F; }
    // Boolean display texts, "True;False" by default.
    const QString &DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString &V) { FDisplayValues = V; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int P) { FPrecision = P; }
    QVariant DefaultExpression() const { return FDefault; }
    void SetDefaultExpression(const QVariant &V) { FDefault = V; }

    // Lookup fields: the value of LookupResultField in the LookupDataSet row
    // whose LookupKeyFields equal this data set's KeyFields.
    TDataSet *LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet *D) { FLookupDataSet = D; }
    const QString &KeyFields() const { return FKeyFields; }
    void SetKeyFields(const QString &S) { FKeyFields = S; }
    const QString &LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const QString &S) { FLookupKeyFields = S; }
    const QString &LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const QString &S) { FLookupResultField = S; }

    // Values of the current record.
    bool IsNull() const;
    void Clear(); // sets null
    QVariant Value() const;         // null is an invalid QVariant
    void SetValue(const QVariant &V);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &V) { SetValue(V); }
    QString AsString() const;
    void SetAsString(const QString &S);
    qint32 AsInteger() const;
    void SetAsInteger(qint32 V);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 V);
    double AsFloat() const;
    void SetAsFloat(double V);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double V) { SetAsFloat(V); }
    bool AsBoolean() const;
    void SetAsBoolean(bool V);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &V);
    QDate AsDate() const;
    void SetAsDate(const QDate &V);
    QTime AsTime() const;
    void SetAsTime(const QTime &V);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &V);
    // Text for editing (Text) and for showing (DisplayText): OnGetText,
    // DisplayFormat and EditMask apply; setting Text goes through OnSetText.
    QString Text() const { return GetText(false); }
    void SetText(const QString &S);
    QString DisplayText() const { return GetText(true); }

    // Values as they were before the record was changed (change log) and as
    // they are now; null for a new record's old value.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }

    // Brings any value into this field's type; raises EDatabaseError naming
    // the field when it does not convert.
    QVariant Convert(const QVariant &V) const;
    // The text of a value of this field's type, as AsString gives it.
    QString ValueToString(const QVariant &V) const;

    void FocusControl(); // asks the data links to focus this field's control

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    friend class TDataSet;
    TField(TDataSet *DataSet, const QString &FieldName, TFieldType DataType, int Size, TFieldKind Kind);
    QString GetText(bool Display) const;
    [[noreturn]] void ConvertError(const QString &Text, const char *What) const;

    TDataSet *FDataSet;
    QString FFieldName;
    QString FName;
    TFieldType FDataType;
    TFieldKind FFieldKind;
    int FSize;
    int FColumn = -1; // storage column (-1 for lookup fields)
    QString FDisplayLabel;
    int FDisplayWidth = 0;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FInKey = false;
    TAlignment FAlignment;
    QString FEditMask;
    QString FDisplayFormat;
    QString FDisplayValues;
    int FPrecision = 15;
    QVariant FDefault;
    TDataSet *FLookupDataSet = nullptr;
    QString FKeyFields, FLookupKeyFields, FLookupResultField;
};
