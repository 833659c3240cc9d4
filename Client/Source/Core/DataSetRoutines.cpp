/*
 * Helpers for working with data sets: they add fields by class name, switch sort indexes, read
 * field values without letting standard exceptions out, and convert numbers, dates and file
 * filters. ParseInt is the shared core of the integer functions, so a change to its rule affects
 * GetFieldInteger (via text), VariantToInt and IsInteger together. The sort functions keep no
 * state of their own; the data set's active index name tells them what to do next.
 */
#include "Client/Source/Core/DataSetRoutines.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include "Library/K11/K11.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <limits>

// The field class depends on the global IsAccess, so that must be set before fields are added. The
// component name is NamePrefix followed by FieldName.
bool AddDataSetField(TDataSet *DataSet, const QString &NamePrefix, const QString &FieldName,
                     const QString &AccessClass, const QString &OtherClass, int Size)
{
    QString Class = IsAccess ? AccessClass : OtherClass;
    // For a wide string field the caller may leave OtherClass empty; on a server other than Access
    // it then becomes a TStringField.
    if (OtherClass.isEmpty() && AccessClass.compare(QLatin1String("TWideStringField"), Qt::CaseInsensitive) == 0 &&
        !IsAccess)
        Class = QStringLiteral("TStringField");
    static const char *Known[] = {"TWideStringField", "TStringField", "TMemoField", "TWideMemoField",
                                  "TWordField", "TSmallintField", "TBooleanField", "TIntegerField"};
    // Class names are matched without regard to case, and a name outside this list adds no field.
    for (const char *K : Known)
        if (Class.compare(QLatin1String(K), Qt::CaseInsensitive) == 0) {
            DataSet->AddFieldOfClass(Class, FieldName, Size, NamePrefix + FieldName);
            break;
        }
    return true;
}

namespace {
// Lookup fields have no stored value an index could order by.
bool Sortable(const TField *F) { return F && !F->IsBlob() && !F->Lookup(); }
} // namespace

// The active index name serves as the memory of the sort direction. For field "Name" the first
// call activates Name__IdxA, the second Name__IdxD and the third Name__IdxA again. Coming from any
// other index always starts ascending. False means that the field is missing or cannot be sorted,
// and the index stays as it was.
bool ToggleSortIndex(TDataSet *DataSet, const QString &FieldName)
{
    if (!DataSet || !Sortable(DataSet->FindField(FieldName)))
        return false;
    const QString Asc = FieldName + QStringLiteral("__IdxA");
    const bool Descending = DataSet->IndexName().compare(Asc, Qt::CaseInsensitive) == 0;
    const QString Name = Descending ? FieldName + QStringLiteral("__IdxD") : Asc;
    DataSet->IndexDefs().Update();
    // Each index is created once and reused afterwards.
    if (DataSet->IndexDefs().IndexOf(Name) < 0)
        DataSet->AddIndex(Name, FieldName, Descending ? TIndexOptions(ixDescending) : TIndexOptions());
    DataSet->SetIndexName(Name);
    return true;
}

// Creates the index on first use and makes it active, so the data set is also ordered by this
// field.
bool SetUniqueIndex(TDataSet *DataSet, const QString &FieldName)
{
    if (!DataSet || !DataSet->FindField(FieldName))
        return false;
    const QString Name = FieldName + QStringLiteral("__IdxUnique");
    if (DataSet->IndexDefs().IndexOf(Name) < 0)
        DataSet->AddIndex(Name, FieldName, ixUnique);
    DataSet->SetIndexName(Name);
    return true;
}

namespace {
// The platform's text-to-integer rule.
bool ParseInt(const QString &Text, int &Out)
{
    QString S = Text;
    int I = 0;
    while (I < S.size() && S[I] == u' ')
        ++I;
    bool Neg = false;
    if (I < S.size() && (S[I] == u'-' || S[I] == u'+')) {
        Neg = S[I] == u'-';
        ++I;
    }
    // Decimal is the default; a "$" or "0x" prefix after the optional sign selects hexadecimal, so
    // "$1F" and "0x1F" both give 31.
    int Base = 10;
    if (I < S.size() && S[I] == u'$') {
        Base = 16;
        ++I;
    } else if (I + 1 < S.size() && S[I] == u'0' && (S[I + 1] == u'x' || S[I + 1] == u'X')) {
        Base = 16;
        I += 2;
    }
    const QString Digits = S.mid(I);
    // Rejects texts with no digits, such as "", "-" or "$".
    if (Digits.isEmpty())
        return false;
    // Checked by hand because toULongLong would accept surrounding spaces; "12 " is therefore
    // refused, while leading spaces were skipped above.
    for (QChar C : Digits) {
        const bool Dec = C >= u'0' && C <= u'9';
        const bool Hex = Dec || (C.toLower() >= u'a' && C.toLower() <= u'f');
        if (Base == 10 ? !Dec : !Hex)
            return false;
    }
    bool Ok = false;
    const qulonglong V = Digits.toULongLong(&Ok, Base);
    if (!Ok)
        return false;
    if (Base == 16) {
        if (V > 0xFFFFFFFFull)
            return false;
        // For example, "$FFFFFFFF" gives -1.
        const qint32 X = qint32(quint32(V)); // hexadecimal wraps into the sign bit
        Out = Neg ? -X : X;
        return true;
    }
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const qulonglong Limit = Neg ? qulonglong(std::numeric_limits<qint32>::max()) + 1 : std::numeric_limits<qint32>::max();
    if (V > Limit)
        return false;
    // Negated in 64 bits, because 2147483648 does not fit an int before the sign is applied.
    Out = Neg ? int(-qint64(V)) : int(V);
    return true;
}
} // namespace

// ViaText parses the field's text with ParseInt instead of asking the field for an integer. A
// missing field, a null, unusable text and a standard exception all give 0, so callers cannot tell
// them from a stored 0.
int GetFieldInteger(const TField *Field, bool ViaText)
{
    try {
        if (!Field)
            return 0;
        if (ViaText) {
            int V = 0;
            return ParseInt(Field->AsString(), V) ? V : 0;
        }
        if (Field->IsNull())
            return 0;
        return Field->AsInteger();
    } catch (const std::exception &) {
        return 0;
    }
}

bool GetFieldBoolean(const TField *Field)
{
    try {
        return Field && Field->AsBoolean();
    } catch (const std::exception &) {
        return false;
    }
}

QString GetFieldString(const TField *Field)
{
    try {
        return Field ? Field->AsString() : QString();
    } catch (const std::exception &) {
        return QString();
    }
}

QString GetFieldText(const TField *Field)
{
    try {
        // Null is tested first, so the display text is requested only for a field with a value.
        if (!Field || Field->IsNull())
            return QString();
        return Field->Text();
    } catch (const std::exception &) {
        return QString();
    }
}

// The value goes through its text, so only whole numbers convert: "42" gives 42, but 3.5 gives 0,
// and so does a Boolean, even true.
int VariantToInt(const QVariant &Value)
{
    try {
        if (!Value.isValid() || Value.isNull())
            return 0;
        int V = 0;
        const QString S = Value.typeId() == QMetaType::Bool ? (Value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                                           : Value.toString();
        return ParseInt(S, V) ? V : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

QString VariantToIntText(const QVariant &Value) { return QString::number(VariantToInt(Value)); }

bool IsInteger(const QString &Text)
{
    int V = 0;
    return ParseInt(Text, V);
}

// Splits a yyyymmdd number by its decimal digits: 20240315 gives day 15, month 3 and year 2024,
// hence "15/03/2024". The date is not validated; 0 gives "00/00/0000".
QString FormatIntDate(int Date)
{
    const int Day = Date % 100;
    const int Month = (Date % 10000) / 100;
    const int Year = Date / 10000;
    return QStringLiteral("%1/%2/%3")
        .arg(Day, 2, 10, QChar(u'0'))
        .arg(Month, 2, 10, QChar(u'0'))
        .arg(Year, 4, 10, QChar(u'0'));
}

// Returns the first match ignoring case, or -1 when there is none.
int IndexOfText(const QStringList &List, const QString &Text)
{
    const QString U = Text.toUpper();
    for (int I = 0; I < List.size(); ++I)
        if (List[I].toUpper() == U)
            return I;
    return -1;
}

bool PromptOpenFile(QString &FileName, const QString &DefaultExt, const QString &Filter)
{
    // The caller's earlier name is dropped at once and does not survive a cancelled dialog.
    FileName.clear();
    // "Name|patterns|Name|patterns" as Qt's "Name (patterns);;...".
    const QStringList Parts = Filter.split(u'|');
    QStringList Filters;
    // "Books|*.xls;*.xlsx" becomes "Books (*.xls *.xlsx)". A last part without a partner is
    // ignored.
    for (int I = 0; I + 1 < Parts.size(); I += 2)
        Filters << QStringLiteral("%1 (%2)").arg(Parts[I], QString(Parts[I + 1]).replace(u';', u' '));
    TFileAsk Ask;
    Ask.Kind = fkWorkbook;
    Ask.Filter = Filters.join(QStringLiteral(";;"));
    // The suffix is passed without its dot, so ".xls" and "xls" work alike.
    Ask.DefaultSuffix = DefaultExt.startsWith(u'.') ? DefaultExt.mid(1) : DefaultExt;
    FileName = AskFileName(QApplication::activeWindow(), Ask);
    return !FileName.isEmpty();
}

// True while the Arabic layout is active: the name filter of the table
// designer lets Arabic letters through exactly then.
bool IsArabicKeyboard() { return ActiveKeyboardLayout() == K11ArabicKeyboardLayout; }

void SwitchKeyboardLayout() { ActivateNextKeyboardLayout(); }

void DoNothing() {}
