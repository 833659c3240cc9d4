/*
 * Implements the field: it turns values of many types into the one its data type stores, and back
 * into text, numbers, dates or bytes. Writes run through SetValue, which passes the value through
 * Convert and hands the result to the data set; reads start at Value and are reshaped by the As...
 * methods, ValueToString and GetText. The field holds no record data itself. A lookup field stores
 * nothing either: it reads through its key fields into another data set and writes by setting
 * those keys. Null travels as an invalid QVariant, and input that does not fit raises
 * EDatabaseError.
 */
#include "Platform/Data/Field.h"

#include "Platform/Base/FormatSettings.h"
#include "Platform/Data/DataFormat.h"
#include "Platform/Data/DataSet.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

// Gives the inclusive limits that Convert checks whole numbers against. Types not named here, such
// as ftInteger and ftAutoInc, get the 32-bit range set first.
void IntegerFieldRange(TFieldType Type, qint64 &Lo, qint64 &Hi)
{
    Lo = std::numeric_limits<qint32>::min();
    Hi = std::numeric_limits<qint32>::max();
    if (Type == ftSmallint) {
        Lo = -32768;
        Hi = 32767;
    } else if (Type == ftWord) {
        Lo = 0;
        Hi = 65535;
    } else if (Type == ftLargeint) {
        Lo = std::numeric_limits<qint64>::min();
        Hi = std::numeric_limits<qint64>::max();
    }
}

// ---------------------------------------------------------------- defs

TFieldDef &TFieldDefs::Add(const QString &Name, TFieldType DataType, int Size, bool Required)
{
    // A name of blanks alone is refused too, but an accepted name is stored as given, with any
    // outer spaces.
    if (Name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Field name missing"));
    TFieldDef D;
    D.Name = Name;
    D.DataType = DataType;
    D.Size = Size;
    D.Required = Required;
    return Append(D, QStringLiteral("Duplicate field name '%1'"));
}

TIndexDef &TIndexDefs::Add(const QString &Name, const QString &Fields, TIndexOptions Options)
{
    TIndexDef D;
    D.Name = Name;
    D.Fields = Fields;
    D.Options = Options;
    return Append(D, QStringLiteral("Duplicate index name '%1'"));
}

// ---------------------------------------------------------------- field

TField::TField(TDataSet *DataSet, const QString &FieldName, TFieldType DataType, int Size, TFieldKind Kind)
    : FDataSet(DataSet), FFieldName(FieldName), FDataType(DataType), FFieldKind(Kind), FSize(Size)
{
    // Only the starting value; SetAlignment can change it later.
    FAlignment = IsNumericType(DataType) ? taRightJustify : taLeftJustify;
    if (DataType == ftBCD && FSize == 0)
        FSize = 4;
}

TField::~TField() = default;

QString TField::ClassName() const
{
    // One class serves all data types, so the name is derived from the type and not from the C++
    // class.
    switch (FDataType) {
    case ftString: return QStringLiteral("TStringField");
    case ftWideString: return QStringLiteral("TWideStringField");
    case ftSmallint: return QStringLiteral("TSmallintField");
    case ftInteger: return QStringLiteral("TIntegerField");
    case ftWord: return QStringLiteral("TWordField");
    case ftLargeint: return QStringLiteral("TLargeintField");
    case ftAutoInc: return QStringLiteral("TAutoIncField");
    case ftBoolean: return QStringLiteral("TBooleanField");
    case ftFloat: return QStringLiteral("TFloatField");
    case ftCurrency: return QStringLiteral("TCurrencyField");
    case ftBCD: return QStringLiteral("TBCDField");
    case ftDate: return QStringLiteral("TDateField");
    case ftTime: return QStringLiteral("TTimeField");
    case ftDateTime: return QStringLiteral("TDateTimeField");
    case ftMemo: return QStringLiteral("TMemoField");
    case ftWideMemo: return QStringLiteral("TWideMemoField");
    case ftBlob: return QStringLiteral("TBlobField");
    case ftGraphic: return QStringLiteral("TGraphicField");
    default: return QStringLiteral("TField");
    }
}

// The position is searched for on each call and so follows any reordering of the data set's
// fields; -1 means the field is not in the list.
int TField::Index() const
{
    const auto &F = FDataSet->Fields();
    for (size_t I = 0; I < F.size(); ++I)
        if (F[I] == this)
            return int(I);
    return -1;
}

void TField::SetSize(int Size)
{
    // The size is fixed while the data set is open.
    if (FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FSize = Size;
}

int TField::DisplayWidth() const
{
    // A width set explicitly wins. Otherwise a string field of size 40 gives 40, one without a
    // size gives 20, and the other types have fixed widths.
    if (FDisplayWidth > 0)
        return FDisplayWidth;
    switch (FDataType) {
    case ftString: case ftWideString: return FSize > 0 ? FSize : 20;
    case ftSmallint: case ftWord: return 6;
    case ftInteger: case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime: return 18;
    default: return 10;
    }
}

bool TField::CanModify() const
{
    return !FReadOnly && !Calculated() && FDataSet->CanModify();
}

void TField::SetVisible(bool V)
{
    // An unchanged value raises no layout event, which would make field links look up their field
    // again and redisplay it.
    if (FVisible == V)
        return;
    FVisible = V;
    FDataSet->DataEvent(deLayoutChange);
}

void TField::SetAlignment(TAlignment A)
{
    if (FAlignment == A)
        return;
    FAlignment = A;
    FDataSet->DataEvent(deLayoutChange);
}

// Does not return. Convert and AsBoolean depend on that, since some of their cases would otherwise
// run on into the next one.
void TField::ConvertError(const QString &Text, const char *What) const
{
    // The three texts are filled in by one arg call, so a "%2" typed by the user stays plain text
    // and is not replaced.
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                             .arg(Text, QLatin1String(What), FFieldName));
}

namespace {
// Days between the platform's date origin (30 December 1899) and a date.
const QDate SerialOrigin(1899, 12, 30);

// Reads a day count whose fraction is the time of day: 2.25 is 1 January 1900, 06:00. Rounding
// down keeps the fraction positive for earlier dates, so -0.25 splits into day -1 and 0.75, which
// is 29 December 1899, 18:00.
QDateTime FromSerial(double V)
{
    const double Days = std::floor(V);
    const double Frac = V - Days;
    const QDate D = SerialOrigin.addDays(qint64(Days));
    const int Ms = int(std::llround(Frac * 86400000.0));
    return QDateTime(D, QTime(0, 0).addMSecs(Ms));
}

double ToSerial(const QDateTime &DT)
{
    const double Days = double(SerialOrigin.daysTo(DT.date()));
    const double Frac = DT.time().isValid() ? DT.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return Days + Frac;
}

// Byte arrays count as text here, and Convert decodes them as UTF-8 before parsing.
bool IsTextVariant(const QVariant &V)
{
    return V.typeId() == QMetaType::QString || V.typeId() == QMetaType::QByteArray ||
           V.typeId() == QMetaType::QChar;
}

double ParseFloat(const QString &Text, bool *Ok)
{
    return DataFormat::NumberSourceText(Text).toDouble(Ok);
}
} // namespace

// Bool is left out, so conversions that accept it have to test for it separately.
bool IsNumberVariant(const QVariant &V)
{
    switch (V.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Brings a value into the form the field stores, or throws. Null input and empty text both give
// null; except in text and binary fields, so does text made of blanks alone. SetValue calls this
// before it touches the data set, so a refused value leaves the record as it was.
QVariant TField::Convert(const QVariant &V) const
{
    if (!V.isValid() || V.isNull())
        return QVariant();
    const bool Text = IsTextVariant(V);
    const QString Str = Text ? (V.typeId() == QMetaType::QByteArray ? QString::fromUtf8(V.toByteArray())
                                                                     : V.toString())
                             : QString();
    switch (FDataType) {
    case ftString: case ftWideString: case ftMemo: case ftWideMemo: {
        QString S;
        if (Text)
            S = Str;
        else if (V.typeId() == QMetaType::Bool)
            S = V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float)
            S = DataFormat::FloatToStr(V.toDouble());
        else if (V.typeId() == QMetaType::QDate)
            S = DataFormat::FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(V.toDate(), QTime(0, 0)));
        else if (V.typeId() == QMetaType::QTime)
            S = DataFormat::FormatDateTime(FormatSettings().LongTimeFormat, QDateTime(QDate(2000, 1, 1), V.toTime()));
        else if (V.typeId() == QMetaType::QDateTime)
            S = DataFormat::FormatDateTime(FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat,
                                           V.toDateTime());
        else
            S = V.toString();
        // An empty string is stored as null, so the two cannot be told apart later.
        if (S.isEmpty())
            return QVariant();
        // Text that is too long is cut without an error: with size 5, "Hamburg" becomes "Hambu". A
        // size of 0 sets no limit.
        if (IsStringType(FDataType) && FSize > 0 && S.size() > FSize)
            S.truncate(FSize);
        return S;
    }
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: {
        qint64 I = 0;
        if (V.typeId() == QMetaType::Bool) {
            I = V.toBool() ? 1 : 0;
        } else if (V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float) {
            const double D = V.toDouble();
            // The bound lies just below 2^63 (about 9.223e18), beyond which the cast to qint64
            // would be undefined. NaN and infinity are refused for the same reason.
            if (!std::isfinite(D) || std::fabs(D) > 9.2e18)
                ConvertError(DataFormat::FloatToStr(D), "integer");
            // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
            // gives 4.
            I = qint64(std::nearbyint(D));
        } else if (IsNumberVariant(V)) {
            I = V.toLongLong();
        } else if (Text) {
            const QString S = DataFormat::LatinDigits(Str).trimmed();
            if (S.isEmpty())
                return QVariant();
            bool Ok = false;
            I = S.toLongLong(&Ok);
            // Text that is not decimal may be hexadecimal with a leading dollar sign: "$FF" gives
            // 255.
            if (!Ok && S.startsWith(u'$'))
                I = S.mid(1).toLongLong(&Ok, 16);
            if (!Ok)
                ConvertError(Str, "integer");
        } else {
            ConvertError(V.toString(), "integer");
        }
        qint64 Lo = 0, Hi = 0;
        IntegerFieldRange(FDataType, Lo, Hi);
        // Checked for every source type alike: -1 is refused by a ftWord field whether it came as
        // a number or as text.
        if (I < Lo || I > Hi)
            throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                     .arg(I).arg(FFieldName).arg(Lo).arg(Hi));
        if (FDataType == ftLargeint)
            return QVariant(qlonglong(I));
        // The range check has already ensured that the value fits an int, even the 65535 of
        // ftWord.
        return QVariant(int(I));
    }
    case ftBoolean: {
        if (V.typeId() == QMetaType::Bool)
            return V.toBool();
        if (IsNumberVariant(V))
            return V.toDouble() != 0;
        if (Text) {
            const QString S = Str.trimmed();
            // This has to come before the prefix tests, because every string starts with the empty
            // one and blanks would read as true.
            if (S.isEmpty())
                return QVariant();
            // The field's own words are tried before the English ones, and any leading part is
            // enough. With "Full;Trial" the input "t" is false, although it also begins "true". If
            // both words fit, true wins.
            const QStringList DV = (FDisplayValues.isEmpty() ? QStringLiteral("True;False") : FDisplayValues).split(u';');
            const QString T = DV.value(0), F = DV.value(1);
            if (!T.isEmpty() && T.startsWith(S, Qt::CaseInsensitive))
                return true;
            if (!F.isEmpty() && F.startsWith(S, Qt::CaseInsensitive))
                return false;
            if (QStringLiteral("true").startsWith(S, Qt::CaseInsensitive) || S == QLatin1String("1") ||
                S == QLatin1String("-1") || S.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
                return true;
            if (QStringLiteral("false").startsWith(S, Qt::CaseInsensitive) || S == QLatin1String("0") ||
                S.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
                return false;
            ConvertError(Str, "boolean");
        }
        ConvertError(V.toString(), "boolean");
    }
    case ftBCD: {
        // Exact: whole numbers stay whole (18 digits), fractions as given.
        if (V.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(V.toBool() ? 1 : 0));
        QVariant N;
        if (IsNumberVariant(V)) {
            // Integers skip the detour through double, which would lose digits beyond 2^53.
            N = V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float ? QVariant(V.toDouble())
                                                                                  : QVariant(qlonglong(V.toLongLong()));
        } else if (Text) {
            if (Str.trimmed().isEmpty())
                return QVariant();
            N = DataFormat::ParseExactNumber(Str);
            if (!N.isValid())
                ConvertError(Str, "floating point");
            const QString Digits = DataFormat::LatinDigits(Str).trimmed();
            // Text of digits and signs alone that still came back as a double was too long to be
            // held exactly, so it is refused instead of being rounded. Text with a decimal mark or
            // an exponent may be a double.
            if (N.typeId() == QMetaType::Double && !Digits.contains(QRegularExpression(QStringLiteral("[^-+0-9]"))))
                throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. At most 18 digits are allowed")
                                         .arg(Str.trimmed(), FFieldName));
        } else {
            ConvertError(V.toString(), "floating point");
        }
        // Whole doubles are stored as integers, so 12.0 becomes 12 while 12.5 stays a double. The
        // limit is just under 2^53 (about 9.007e15), up to which a double holds every whole number
        // exactly.
        if (N.typeId() == QMetaType::Double && std::isfinite(N.toDouble()) && N.toDouble() == std::floor(N.toDouble()) &&
            std::fabs(N.toDouble()) < 9.0e15)
            return QVariant(qlonglong(N.toDouble()));
        return N;
    }
    case ftFloat: case ftCurrency: {
        double D = 0;
        if (V.typeId() == QMetaType::Bool)
            D = V.toBool() ? 1 : 0;
        else if (IsNumberVariant(V))
            D = V.toDouble();
        else if (Text) {
            if (Str.trimmed().isEmpty())
                return QVariant();
            bool Ok = false;
            D = ParseFloat(Str, &Ok);
            if (!Ok)
                ConvertError(Str, "floating point");
        } else if (V.typeId() == QMetaType::QDateTime || V.typeId() == QMetaType::QDate) {
            // Dates are accepted as their day count, in which noon on 31 December 1899 is 1.5.
            D = ToSerial(V.typeId() == QMetaType::QDate ? QDateTime(V.toDate(), QTime(0, 0)) : V.toDateTime());
        } else {
            ConvertError(V.toString(), "floating point");
        }
        // Currency keeps four decimals: 1.23456 becomes 1.2346.
        if (FDataType == ftCurrency)
            D = std::round(D * 10000.0) / 10000.0;
        return D;
    }
    case ftDate: case ftTime: case ftDateTime: {
        QDateTime DT;
        bool Ok = true;
        if (V.typeId() == QMetaType::QDateTime)
            DT = V.toDateTime();
        else if (V.typeId() == QMetaType::QDate)
            DT = QDateTime(V.toDate(), QTime(0, 0));
        else if (V.typeId() == QMetaType::QTime)
            DT = QDateTime(SerialOrigin, V.toTime());
        else if (IsNumberVariant(V))
            DT = FromSerial(V.toDouble());
        else if (Text) {
            if (Str.trimmed().isEmpty())
                return QVariant();
            if (FDataType == ftDate)
                DT = QDateTime(DataFormat::ParseDate(Str, &Ok), QTime(0, 0));
            else if (FDataType == ftTime)
                DT = QDateTime(SerialOrigin, DataFormat::ParseTime(Str, &Ok));
            else
                DT = DataFormat::ParseDateTime(Str, &Ok);
            if (!Ok)
                ConvertError(Str, FDataType == ftTime ? "time" : FDataType == ftDate ? "date" : "date and time");
        } else {
            // Other types, Bool among them, have no reading as a date and end in the error below.
            Ok = false;
        }
        if (!Ok || !DT.isValid())
            ConvertError(V.toString(), FDataType == ftTime ? "time" : FDataType == ftDate ? "date" : "date and time");
        // The part the field does not hold is dropped here: a date field given 2.25 keeps 1
        // January 1900 and loses the 06:00.
        if (FDataType == ftDate)
            return DT.date();
        if (FDataType == ftTime)
            return DT.time();
        // Rebuilding from date and time keeps the clock reading but drops a UTC or offset setting,
        // so stored values are in local time.
        return QDateTime(DT.date(), DT.time());
    }
    case ftBlob: case ftGraphic: {
        QByteArray B;
        if (V.typeId() == QMetaType::QByteArray)
            B = V.toByteArray();
        else if (V.typeId() == QMetaType::QString)
            B = V.toString().toUtf8();
        else
            ConvertError(V.toString(), "binary");
        // Empty binary data is stored as null, just as SetAsBytes does.
        if (B.isEmpty())
            return QVariant();
        return B;
    }
    default:
        return V;
    }
}

// The plain text form, without display format, edit mask or handler. AsString returns it, and
// GetText falls back on it; null gives an empty string.
QString TField::ValueToString(const QVariant &V) const
{
    if (!V.isValid() || V.isNull())
        return QString();
    const TFormatSettings &FS = FormatSettings();
    switch (FDataType) {
    case ftFloat: case ftCurrency:
        return DataFormat::FloatToStr(V.toDouble());
    case ftBCD:
        return DataFormat::ExactNumberText(V);
    case ftBoolean: {
        const QStringList DV = (FDisplayValues.isEmpty() ? QStringLiteral("True;False") : FDisplayValues).split(u';');
        // value() gives an empty string for a missing part, so a field with a single display word
        // shows nothing for false.
        return V.toBool() ? DV.value(0) : DV.value(1);
    }
    case ftDate:
        return DataFormat::FormatDateTime(FS.ShortDateFormat, QDateTime(V.toDate(), QTime(0, 0)));
    case ftTime:
        // The date only completes the QDateTime that the formatter takes; the format uses the
        // time.
        return DataFormat::FormatDateTime(FS.LongTimeFormat, QDateTime(QDate(2000, 1, 1), V.toTime()));
    case ftDateTime: {
        const QDateTime DT = V.toDateTime();
        QString S = DataFormat::FormatDateTime(FS.ShortDateFormat, DT);
        // Midnight is left out, so a value without a time of day reads as a plain date.
        if (DT.time() != QTime(0, 0))
            S += QLatin1Char(' ') + DataFormat::FormatDateTime(FS.LongTimeFormat, DT);
        return S;
    }
    case ftBlob: case ftGraphic:
        return QString::fromLatin1(V.toByteArray());
    default:
        return V.toString();
    }
}

bool TField::IsNull() const
{
    // Asks Value() and not the record, so a lookup field is null when its lookup data set is
    // closed or a key is missing.
    const QVariant V = Value();
    return !V.isValid() || V.isNull();
}

void TField::Clear() { SetValue(QVariant()); }

QVariant TField::Value() const
{
    // A lookup field's value is found anew on each read: the values of its key fields in this data
    // set are searched for in the other one.
    if (FFieldKind == fkLookup) {
        if (!FLookupDataSet || !FLookupDataSet->Active() || FKeyFields.isEmpty())
            return QVariant();
        const QStringList Keys = SplitFieldNames(FKeyFields);
        QVariantList KeyValues;
        for (const QString &K : Keys) {
            const QVariant KV = FDataSet->FieldByName(K)->Value();
            // One missing key is enough to make the result null; no search is made with part of
            // the keys.
            if (!KV.isValid())
                return QVariant();
            KeyValues << KV;
        }
        // A single key is passed as a plain value and several as a list. Their order is that of
        // FKeyFields, so FLookupKeyFields has to name its fields in the same order.
        return FLookupDataSet->Lookup(FLookupKeyFields, Keys.size() == 1 ? KeyValues[0] : QVariant(KeyValues),
                                      FLookupResultField);
    }
    return FDataSet->GetFieldData(this);
}

void TField::SetValue(const QVariant &V)
{
    if (FFieldKind == fkLookup) {
        if (!FLookupDataSet)
            return;
        // Works backwards: the record showing V is looked up, and its keys are written to this
        // record's key fields. The lookup field then shows V because the keys lead to it.
        const QVariant Keys = V.isValid() ? FLookupDataSet->Lookup(FLookupResultField, V, FLookupKeyFields) : QVariant();
        const QStringList Own = SplitFieldNames(FKeyFields);
        if (Own.size() == 1) {
            FDataSet->FieldByName(Own[0])->SetValue(Keys);
        } else {
            const QVariantList L = Keys.toList();
            // When V is null the list is empty and value() returns an invalid QVariant, so all key
            // fields are cleared.
            for (int I = 0; I < Own.size(); ++I)
                FDataSet->FieldByName(Own[I])->SetValue(L.value(I));
        }
        return;
    }
    FDataSet->SetFieldData(this, Convert(V));
}

QString TField::AsString() const { return ValueToString(Value()); }
void TField::SetAsString(const QString &S) { SetValue(S); }

qint32 TField::AsInteger() const
{
    const qint64 V = AsLargeInt();
    // Larger values raise an error instead of being cut to 32 bits, for example 3000000000 in a
    // ftLargeint field.
    if (V < std::numeric_limits<qint32>::min() || V > std::numeric_limits<qint32>::max())
        throw EDatabaseError(QStringLiteral("Value of field '%1' is out of the integer range").arg(FFieldName));
    return qint32(V);
}

void TField::SetAsInteger(qint32 V) { SetValue(V); }

qint64 TField::AsLargeInt() const
{
    const QVariant V = Value();
    // Null reads as 0, so a caller that must tell them apart has to ask IsNull.
    if (!V.isValid())
        return 0;
    switch (FDataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        return V.toLongLong();
    case ftBoolean:
        return V.toBool() ? 1 : 0;
    case ftBCD:
        // Convert stores whole BCD values as integers. Reading them directly keeps all their
        // digits; only values held as a double go on to the rounding below.
        if (V.typeId() != QMetaType::Double)
            return V.toLongLong();
        [[fallthrough]];
    case ftFloat: case ftCurrency: {
        const double D = V.toDouble();
        if (!std::isfinite(D) || std::fabs(D) > 9.2e18)
            ConvertError(DataFormat::FloatToStr(D), "integer");
        return qint64(std::nearbyint(D));
    }
    case ftString: case ftWideString: case ftMemo: case ftWideMemo: {
        bool Ok = false;
        // Decimal text only; the hexadecimal form that Convert takes is an error here.
        const qint64 I = V.toString().trimmed().toLongLong(&Ok);
        if (!Ok)
            ConvertError(V.toString(), "integer");
        return I;
    }
    default:
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as an integer").arg(FFieldName));
    }
}

void TField::SetAsLargeInt(qint64 V) { SetValue(QVariant(qlonglong(V))); }

double TField::AsFloat() const
{
    const QVariant V = Value();
    if (!V.isValid())
        return 0;
    switch (FDataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        return double(V.toLongLong());
    case ftFloat: case ftCurrency: case ftBCD:
        return V.toDouble();
    case ftBoolean:
        return V.toBool() ? 1 : 0;
    case ftDate:
        return ToSerial(QDateTime(V.toDate(), QTime(0, 0)));
    case ftTime:
        // A time is the fraction of a day: 06:00 gives 21600000 / 86400000 = 0.25.
        return V.toTime().msecsSinceStartOfDay() / 86400000.0;
    case ftDateTime:
        return ToSerial(V.toDateTime());
    case ftString: case ftWideString: case ftMemo: case ftWideMemo: {
        bool Ok = false;
        const double D = ParseFloat(V.toString(), &Ok);
        if (!Ok)
            ConvertError(V.toString(), "floating point");
        return D;
    }
    default:
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a number").arg(FFieldName));
    }
}

void TField::SetAsFloat(double V) { SetValue(V); }

// Stored text is judged more strictly than input to Convert: it must be a whole word, a single
// letter T or F, or 1, -1 or 0. The display values play no part, so "yes" in a string field raises
// an error.
bool TField::AsBoolean() const
{
    const QVariant V = Value();
    if (!V.isValid())
        return false;
    switch (FDataType) {
    case ftBoolean:
        return V.toBool();
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        return V.toLongLong() != 0;
    case ftFloat: case ftCurrency: case ftBCD:
        return V.toDouble() != 0;
    case ftString: case ftWideString: case ftMemo: case ftWideMemo: {
        const QString S = V.toString().trimmed();
        if (S.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || S == QLatin1String("1") ||
            S == QLatin1String("-1") || S.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            return true;
        if (S.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || S == QLatin1String("0") ||
            S.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0)
            return false;
        ConvertError(S, "boolean");
    }
    default:
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a Boolean").arg(FFieldName));
    }
}

void TField::SetAsBoolean(bool V) { SetValue(V); }

QDateTime TField::AsDateTime() const
{
    const QVariant V = Value();
    // Null gives an invalid QDateTime, not the origin date that a numeric field holding 0 gives.
    if (!V.isValid())
        return QDateTime();
    switch (FDataType) {
    case ftDate: return QDateTime(V.toDate(), QTime(0, 0));
    case ftTime: return QDateTime(SerialOrigin, V.toTime());
    case ftDateTime: return V.toDateTime();
    case ftFloat: case ftCurrency: case ftBCD: case ftInteger: case ftSmallint: case ftWord: case ftLargeint:
        return FromSerial(V.toDouble());
    case ftString: case ftWideString: case ftMemo: case ftWideMemo: {
        bool Ok = false;
        const QDateTime DT = DataFormat::ParseDateTime(V.toString(), &Ok);
        if (!Ok)
            ConvertError(V.toString(), "date and time");
        return DT;
    }
    default:
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be read as a date").arg(FFieldName));
    }
}

// An invalid date or time clears the field instead of failing in Convert; the two setters below do
// the same.
void TField::SetAsDateTime(const QDateTime &V) { SetValue(V.isValid() ? QVariant(V) : QVariant()); }
// On a time field this gives the origin date, 30 December 1899, because AsDateTime puts the time
// on it.
QDate TField::AsDate() const { return AsDateTime().date(); }
void TField::SetAsDate(const QDate &V) { SetValue(V.isValid() ? QVariant(V) : QVariant()); }
QTime TField::AsTime() const { return AsDateTime().time(); }
void TField::SetAsTime(const QTime &V) { SetValue(V.isValid() ? QVariant(V) : QVariant()); }

QByteArray TField::AsBytes() const
{
    const QVariant V = Value();
    if (!V.isValid())
        return QByteArray();
    if (V.typeId() == QMetaType::QByteArray)
        return V.toByteArray();
    // Values not stored as bytes are given as their text in UTF-8.
    return AsString().toUtf8();
}

void TField::SetAsBytes(const QByteArray &V) { SetValue(V.isEmpty() ? QVariant() : QVariant(V)); }

void TField::SetText(const QString &S)
{
    // A handler replaces the normal write completely, so it has to store the value itself.
    if (OnSetText)
        OnSetText(this, S);
    else
        SetAsString(S);
}

QString TField::GetText(bool Display) const
{
    // A handler decides the text alone, for null values too; what it leaves unset stays empty.
    if (OnGetText) {
        QString T;
        OnGetText(const_cast<TField *>(this), T, Display);
        return T;
    }
    const QVariant V = Value();
    if (!V.isValid())
        return QString();
    switch (FDataType) {
    case ftString: case ftWideString:
        // The mask and the display formats below apply to shown text only. With Display false the
        // caller gets text without them, suited to editing.
        if (Display && !FEditMask.isEmpty())
            return DataFormat::FormatMaskText(FEditMask, V.toString());
        return V.toString();
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        if (Display && !FDisplayFormat.isEmpty())
            return DataFormat::FormatFloat(FDisplayFormat, double(V.toLongLong()));
        return V.toString();
    case ftFloat: case ftCurrency: case ftBCD:
        if (Display && !FDisplayFormat.isEmpty())
            return DataFormat::FormatFloat(FDisplayFormat, V.toDouble());
        return ValueToString(V);
    case ftDate: case ftTime: case ftDateTime:
        if (Display && !FDisplayFormat.isEmpty()) {
            // The formatter takes a full date and time, so the missing half is filled in: midnight
            // for a date, the origin date for a time.
            const QDateTime DT = FDataType == ftDate ? QDateTime(V.toDate(), QTime(0, 0))
                                 : FDataType == ftTime ? QDateTime(SerialOrigin, V.toTime())
                                                       : V.toDateTime();
            return DataFormat::FormatDateTime(FDisplayFormat, DT);
        }
        return ValueToString(V);
    case ftBlob:
        // Grids show a marker in place of the content; the content itself is returned when Display
        // is false.
        return Display ? QStringLiteral("(BLOB)") : ValueToString(V);
    case ftGraphic:
        return Display ? QStringLiteral("(GRAPHIC)") : ValueToString(V);
    default:
        return ValueToString(V);
    }
}

QVariant TField::OldValue() const
{
    // A lookup field has no stored data of its own, so there is no earlier value to ask for.
    if (FFieldKind == fkLookup)
        return QVariant();
    return FDataSet->GetOldFieldData(this);
}

// The event carries this field, and a field link bound to another field ignores it.
void TField::FocusControl() { FDataSet->DataEvent(deFocusControl, this); }
