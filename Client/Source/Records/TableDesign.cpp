/*
 * Holds a table's field list while it is being designed, and words the messages about changing
 * that table. Rows come from LoadPacket or AddRow, are edited through SetName and DeleteRow, and
 * leave as XML through PacketBytes. In EditMode, changes to rows marked Stored are also noted in
 * RenameList and DeleteList, because the packet itself carries only the resulting rows;
 * LoadPacket, MarkStored and Clear empty both lists. DescribeAlteredValues turns the report on
 * affected values into a refusal and two questions, and TableChangeRefusalText puts a server's
 * refusal into the user's language.
 */
#include "Client/Source/Records/TableDesign.h"
#include "Client/Source/Records/FieldListReader.h"
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QWidget> // the bilingual texts follow widgets
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Platform/Data/DataPacket.h"
#include "Platform/Base/TraceLog.h"

namespace {

// The Arabic letters of code page 1256 (codes 193 to 237), as Unicode.
const QString &ArabicPageLetters()
{
    // The letters are decoded once, on the first call, and shared afterwards. The span also holds
    // some accented Latin letters, such as the à at code 224, and isLetter keeps those too.
    static const QString Letters = [] {
        QByteArray Codes;
        for (int C = 193; C <= 237; ++C)
            Codes += char(C);
        QStringDecoder Decode("windows-1256");
        QString All = Decode(Codes), Out;
        // The page mixes in a few signs (the multiplication sign): letters only.
        for (QChar C : All)
            if (C.isLetter())
                Out += C;
        return Out;
    }();
    return Letters;
}

bool IsAsciiNameChar(QChar C)
{
    return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

} // namespace

bool FieldNameCharAllowed(QChar C, bool ArabicLayout)
{
    if (IsAsciiNameChar(C))
        return true;
    // With the Arabic layout only letters of the code page pass; otherwise any Unicode letter
    // does. Both sets lie within what IsUsableFieldName accepts, so a typed character let through
    // here is not refused there.
    if (ArabicLayout)
        return ArabicPageLetters().contains(C);
    return C.isLetter();
}

bool IsUsableFieldName(const QString &Name)
{
    // The name is checked as given, so a blank at either end makes it unusable and callers trim
    // first. Digits outside 0 to 9, such as the Arabic-Indic ones, are neither ASCII name
    // characters nor letters and are refused.
    if (Name.isEmpty() || Name.size() > MaxFieldNameLength || Name.startsWith(QLatin1String("__")))
        return false;
    for (QChar C : Name)
        if (!IsAsciiNameChar(C) && !C.isLetter())
            return false;
    return true;
}

QList<TDesignType> DesignTypes()
{
    // The numbers are the values DataType holds, with gaps at 5, 9 and 10, so a type cannot be
    // renumbered by its place in the list. The value 100 is not offered here; SetName and
    // PacketBytes turn it into 0.
    return {{0, BiText(QStringLiteral("نص"), QStringLiteral("Text"))},
            {1, BiText(QStringLiteral("رقم"), QStringLiteral("Number"))},
            {2, BiText(QStringLiteral("تاريخ"), QStringLiteral("Date"))},
            {3, BiText(QStringLiteral("وقت"), QStringLiteral("Time"))},
            {4, BiText(QStringLiteral("منطقى"), QStringLiteral("logical"))},
            {6, BiText(QStringLiteral("صوره"), QStringLiteral("Image"))},
            {7, BiText(QStringLiteral("تزايد تلقائى"), QStringLiteral("Auto Increment"))},
            {8, BiText(QStringLiteral("قائمة"), QStringLiteral("List"))},
            {11, BiText(QStringLiteral("رقم كبير"), QStringLiteral("Big Number"))}};
}

namespace {

// First-strong isolate: a name or value of either script keeps its own
// order and leaves the sentence around it alone.
QString Isolated(const QString &Text) { return QChar(0x2068) + Text + QChar(0x2069); }

// A stored value quoted as an example. One without a letter (" 42", "2,25")
// has no direction of its own: it is isolated left to right, so that an
// Arabic sentence does not turn its blanks and signs to the other side.
QString ExampleIsolated(const QString &Text)
{
    // Only strong directions count. Digits, Arabic-Indic ones included, are weak, so a value of
    // digits and signs falls through to the left-to-right isolate (U+2066).
    for (QChar C : Text)
        if (C.direction() == QChar::DirL || C.direction() == QChar::DirR || C.direction() == QChar::DirAL)
            return Isolated(Text);
    return QChar(0x2066) + Text + QChar(0x2069);
}

} // namespace

TAlteredValuesText DescribeAlteredValues(const QString &Table, const QJsonArray &Altered)
{
    // Each entry becomes one line in one of these four lists, chosen by its kind. The lists are
    // joined under their headings only at the end, so entries of one sort stand together whatever
    // order they arrive in.
    QStringList Refused, Deleted, Converted, Repeated;
    for (const QJsonValue &V : Altered) {
        const QJsonObject A = V.toObject();
        const QString Kind = A.value(QLatin1String("kind")).toString();
        QStringList Examples;
        for (const QJsonValue &E : A.value(QLatin1String("examples")).toArray())
            Examples << ExampleIsolated(u'"' + E.toString() + u'"');
        // Two records holding one value give one example.
        Examples.removeDuplicates();
        // The markers mean the same in each template: %1 field, %2 count, %3 size, %4 examples, %5
        // and %6 the least and greatest value. Values below must keep that order. The kind
        // "refused" has no branch of its own and takes the last one.
        QString Line;
        if (Kind == QLatin1String("deleted"))
            Line = QStringLiteral("%1: %2");
        else if (Kind == QLatin1String("cut"))
            Line = BiText(QStringLiteral("%1: %2 أطول من %3، مثل %4"), QStringLiteral("%1: %2 longer than %3, e.g. %4"));
        else if (Kind == QLatin1String("round"))
            Line = BiText(QStringLiteral("%1: %2 بكسر عشرى، مثل %4"), QStringLiteral("%1: %2 with a fraction, e.g. %4"));
        else if (Kind == QLatin1String("number"))
            Line = BiText(QStringLiteral("%1: %2 بنص يكتبه النوع الجديد بصورة أخرى، مثل %4"),
                          QStringLiteral("%1: %2 the new type writes differently, e.g. %4"));
        else if (Kind == QLatin1String("logical"))
            Line = BiText(QStringLiteral("%1: %2 غير 0 و 1، مثل %4"), QStringLiteral("%1: %2 other than 0 and 1, e.g. %4"));
        else if (Kind == QLatin1String("repeated"))
            Line = BiText(QStringLiteral("%1: لا يقبل التكرار، والمكرر فيه %2، مثل %4"),
                          QStringLiteral("%1: allows no duplicates, but holds %2 more than once, e.g. %4"));
        else if (Kind == QLatin1String("range"))
            Line = BiText(QStringLiteral("%1: %2 خارج مدى النوع الجديد (من %5 الى %6)، مثل %4"),
                          QStringLiteral("%1: %2 outside the range of the new type (%5 to %6), e.g. %4"));
        else
            Line = BiText(QStringLiteral("%1: %2 خارج ما يقبله النوع الجديد، مثل %4"), QStringLiteral("%1: %2 the new type cannot hold, e.g. %4"));
        // Not every line has every marker: they are filled by number, and
        // the values put in last so that none is read as a marker.
        const QString Values[] = {Isolated(A.value(QLatin1String("field")).toString()),
                                  CountedText(A.value(QLatin1String("count")).toInteger(), ValuesNoun()),
                                  CountedText(A.value(QLatin1String("size")).toInteger(), CharactersNoun()),
                                  Examples.join(BiText(QStringLiteral("، "), QStringLiteral(", "))),
                                  LtrIsolate(A.value(QLatin1String("min")).toString()),
                                  LtrIsolate(A.value(QLatin1String("max")).toString())};
        // One pass copies the template and puts a value in place of each marker. Inserted text is
        // not scanned again, so a stored value that reads "%2" is shown as it is.
        QString Out;
        for (qsizetype I = 0; I < Line.size(); ++I) {
            // digitValue gives -1 for a character that is no digit, so a "%" before anything but 1
            // to 6 is copied as plain text.
            const int Marker = I + 1 < Line.size() && Line.at(I) == u'%' ? Line.at(I + 1).digitValue() : -1;
            if (Marker >= 1 && Marker <= 6) {
                Out += Values[Marker - 1];
                ++I;
            } else {
                Out += Line.at(I);
            }
        }
        (Kind == QLatin1String("deleted")    ? Deleted
         : Kind == QLatin1String("repeated") ? Repeated
         : Kind == QLatin1String("refused") || Kind == QLatin1String("range") ? Refused
                                                                              : Converted) << Out;
    }
    // A text whose list is empty stays empty, so an empty Altered leaves all three empty. In each
    // one arg is applied to the heading before the lines are added; applied to the whole text, it
    // would also fill a "%1" found inside a stored value.
    TAlteredValuesText T;
    const QString Name = Isolated(Table);
    if (!Refused.isEmpty())
        T.Refusal = BiText(QStringLiteral("لم يتم تعديل الجدول %1: بعض الحقول بها قيم لا يقبلها نوعها أو حجمها الجديد."),
                           QStringLiteral("Table %1 was not changed: some fields hold values their new type or size cannot take."))
                        .arg(Name) +
                    u'\n' + Refused.join(u'\n');
    // Repeated values refuse the change as well, so they go into the same text, on a new line when
    // other refusals stand before them.
    if (!Repeated.isEmpty())
        T.Refusal += (T.Refusal.isEmpty() ? QString() : QStringLiteral("\n")) +
                     BiText(QStringLiteral("لم يتم تعديل الجدول %1: بعض الحقول التى لا تقبل التكرار بها قيم مكررة (القيم الفارغة ليست تكرارا)."),
                            QStringLiteral("Table %1 was not changed: some fields that allow no duplicates hold repeated values (empty values are no duplicates)."))
                         .arg(Name) +
                     u'\n' + Repeated.join(u'\n');
    if (!Deleted.isEmpty())
        T.Deletion = BiText(QStringLiteral("تحديث الجدول %1 يحذف هذه الحقول وما فيها من قيم:"),
                            QStringLiteral("Updating table %1 deletes these fields and the values they hold:"))
                         .arg(Name) +
                     u'\n' + Deleted.join(u'\n') + u'\n';
    if (!Converted.isEmpty())
        T.Conversion = BiText(QStringLiteral("تعديل هذه الحقول يغير قيما مخزنة فى الجدول %1:"),
                              QStringLiteral("Changing these fields alters values stored in table %1:"))
                           .arg(Name) +
                       u'\n' + Converted.join(u'\n') + u'\n' +
                       BiText(QStringLiteral("تحويل القيم المخزنة (قص النصوص الى الحجم الجديد وتقريب الارقام أو كتابتها كما يكتبها النوع الجديد)؟"),
                              QStringLiteral("Convert the stored values (texts cut to the new size, numbers rounded or written as the new type writes them)?")) +
                       u'\n';
    // Both are asked: the question the box adds ("Are you sure?") stands on
    // a line of its own.
    return T;
}

const QStringList &TTableDesign::SystemNames()
{
    // The order matters: SystemRows takes types, numbers and sizes by position in this list, so an
    // added or moved name needs the same change there.
    static const QStringList Names = {QStringLiteral("AutoNo"),   QStringLiteral("User_ID"),
                                      QStringLiteral("Card_Date"), QStringLiteral("Print_Card_Before_Expire"),
                                      QStringLiteral("Exp_date"),  QStringLiteral("Print_count"),
                                      QStringLiteral("PImage"),    QStringLiteral("PImage2")};
    return Names;
}

bool TTableDesign::IsSystemName(const QString &Name) { return SystemNames().contains(Name.trimmed(), Qt::CaseInsensitive); }

QList<TDesignField> TTableDesign::SystemRows()
{
    // One type for each system name in order: AutoNo is 7 (auto increment), Card_Date 2 (date),
    // Print_Card_Before_Expire 4 (logical). The two image fields at positions 6 and 7 are text (0)
    // of size 2048 with IsImage set, not the image type 6.
    static const int Types[] = {7, 1, 2, 4, 2, 1, 0, 0};
    QList<TDesignField> Rows;
    for (int I = 0; I < 8; ++I) {
        TDesignField F;
        F.FieldId = F.DesignOrder = I + 1;
        F.Name = SystemNames().at(I);
        F.DataType = Types[I];
        F.Duplicate = I == 0 ? 0 : 1;
        F.Size = I >= 6 ? 2048 : 250;
        F.IsImage = I >= 6;
        Rows << F;
    }
    return Rows;
}

int TTableDesign::AddRow()
{
    // The number follows the row count, but controls, the form's layout file
    // and the field list all key on it: when another row holds it (as id or
    // as design order, the hidden system fields' 1 to 8 included), the row
    // takes the next number after the highest one held.
    const int N = int(Fields.size());
    // The system numbers count as held even when those rows are absent from Fields, since
    // AddSystemRows can append them later with their fixed numbers 1 to 8.
    QSet<int> Held;
    for (const TDesignField &S : SystemRows())
        Held << S.FieldId;
    int Top = int(SystemNames().size());
    for (const TDesignField &O : Fields) {
        Held << O.FieldId << O.DesignOrder;
        Top = qMax(Top, qMax(O.FieldId, O.DesignOrder));
    }
    // The first row of an empty design gets 9 and the ninth 17. For the tenth N is 9 and Usual is
    // 10, which the second row already holds, so it gets Top + 1 = 18.
    const int Usual = N < 9 ? N + 9 : N + 1;
    TDesignField F;
    F.FieldId = F.DesignOrder = Held.contains(Usual) ? Top + 1 : Usual;
    Fields << F;
    return N;
}

bool TTableDesign::SetName(int Row, const QString &Name, QString &Error)
{
    // Row must be a valid index, as it is not checked here. Error is written only when the result
    // is false, and a refused name leaves F.Name as it was.
    TDesignField &F = Fields[Row];
    if (Name.trimmed().isEmpty()) {
        Error = BiText(QStringLiteral("من فضلك ادخل اسم الحقل"), QStringLiteral("Please Enter Field Name"));
        return false;
    }
    // This comes before the name checks, so the type becomes text even when the name is then
    // refused for another reason than being blank.
    if (F.DataType == 100)
        F.DataType = 0;
    const QString Old = F.Name;
    // A system field's name comes back below whatever was typed; any other
    // name must be one the server takes (a pasted one, say). The editor of
    // a longer name a migrated column has takes its length: a name still
    // longer than the designer's limit is refused for its length.
    if ((Old.isEmpty() || !IsSystemName(Old)) && Name.trimmed().size() > MaxFieldNameLength) {
        Error = BiText(QStringLiteral("اسم الحقل %1 أطول من %2، اختر اسما أقصر"),
                       QStringLiteral("The field name %1 is longer than %2; choose a shorter name"))
                    .arg(Isolated(Name.trimmed()), CountedText(MaxFieldNameLength, CharactersNoun()));
        return false;
    }
    if ((Old.isEmpty() || !IsSystemName(Old)) && !IsUsableFieldName(Name.trimmed())) {
        Error = BiText(QStringLiteral("اسم الحقل \"%1\" غير صالح: استخدم الحروف والارقام و \"_\" فقط"),
                       QStringLiteral("Invalid field name \"%1\": use letters, digits and \"_\" only"))
                    .arg(Name.trimmed());
        return false;
    }
    // A system field keeps its name whatever is typed over it.
    if (!Old.isEmpty() && IsSystemName(Old)) {
        F.Name = Old;
        return true;
    }
    const QString New = Name.trimmed();
    // A name another field holds: as a rename it would hand this column's
    // values to that name while the other field still has it.
    bool Taken = IsSystemName(New);
    // The row itself is passed over, so a field may change just the case of its own name, as from
    // "city" to "City".
    for (qsizetype I = 0; I < Fields.size(); ++I)
        Taken = Taken || (I != Row && Fields.at(I).Name.compare(New, Qt::CaseInsensitive) == 0);
    if (Taken) {
        Error = BiText(QStringLiteral("اسم الحقل %1 مستخدم لحقل آخر فى الجدول، اختر اسما آخر"),
                       QStringLiteral("The field name %1 is already used by another field of the table; choose another name"))
                    .arg(QChar(0x2068) + New + QChar(0x2069));
        return false;
    }
    // Renames are noted as "[Old].New" joined by "|". Each is appended, so A renamed to B and then
    // to C gives "[A].B|[B].C", which makes sense only when read in that order. New has passed
    // IsUsableFieldName, so it holds no bracket or bar that could be taken for a separator.
    if (EditMode && F.Stored && Old != New) {
        if (!RenameList.isEmpty())
            RenameList += u'|';
        RenameList += u'[' + Old + QStringLiteral("].") + New;
    }
    F.Name = New;
    return true;
}

bool TTableDesign::DeleteRow(int Row, QString &Error)
{
    // Outside EditMode the row is simply removed, system names included, and nothing is noted. In
    // EditMode a system row is refused before anything changes.
    if (EditMode) {
        const QString Name = Fields.at(Row).Name;
        if (IsSystemName(Name)) {
            Error = BiText(QStringLiteral("هذه الحقول الاساسية لا يمكن حذفها "), QStringLiteral("This Is Main Fields,Can't be deleted."));
            return false;
        }
        // Only a stored row has a column to delete; one added since loading just disappears. The
        // name noted is the row's present one, so a field renamed earlier is listed under its new
        // name.
        if (Fields.at(Row).Stored) {
            if (!DeleteList.isEmpty())
                DeleteList += u'|';
            DeleteList += Name;
        }
    }
    // The rows after this one move down by one, so row indexes kept by a caller no longer fit.
    Fields.removeAt(Row);
    return true;
}

bool TTableDesign::HasSystemRows() const
{
    // True only when all eight names are present; case is ignored, and extra rows do not matter.
    for (const QString &N : SystemNames()) {
        bool Found = false;
        for (const TDesignField &F : Fields)
            Found = Found || F.Name.compare(N, Qt::CaseInsensitive) == 0;
        if (!Found)
            return false;
    }
    return true;
}

void TTableDesign::AddSystemRows()
{
    // Only missing rows are appended, so a second call adds nothing. They go to the end of the
    // list but keep their numbers 1 to 8.
    for (const TDesignField &S : SystemRows()) {
        bool Found = false;
        for (const TDesignField &F : Fields)
            Found = Found || F.Name.compare(S.Name, Qt::CaseInsensitive) == 0;
        if (!Found)
            Fields << S;
    }
}

void TTableDesign::MarkStored()
{
    // The present rows become the stored state, so the noted changes are dropped; otherwise the
    // next update would ask for them again.
    for (TDesignField &F : Fields)
        F.Stored = true;
    DeleteList.clear();
    RenameList.clear();
}

void TTableDesign::RemoveSystemRows()
{
    // Counting down keeps the indexes still to be visited right after a removal. Unlike DeleteRow,
    // this notes nothing in DeleteList.
    for (int I = int(Fields.size()) - 1; I >= 0; --I)
        if (IsSystemName(Fields.at(I).Name))
            Fields.removeAt(I);
}

void TTableDesign::Clear()
{
    Fields.clear();
    DeleteList.clear();
    RenameList.clear();
}

QList<TFieldDef> DesignPacketFields()
{
    // PacketBytes writes its values by position, so they must follow this order. LoadPacket finds
    // columns by name and does not depend on it.
    return {{QStringLiteral("Field_id"), ftInteger},     {QStringLiteral("Data_type"), ftWord},
            {QStringLiteral("Duplicate"), ftWord},       {QStringLiteral("Field_name"), ftWideString, FieldListNameWidth},
            {QStringLiteral("FSize"), ftInteger},        {QStringLiteral("ISIMAge"), ftBoolean},
            {QStringLiteral("Design_order"), ftInteger}, {QStringLiteral("AllowNull"), ftBoolean},
            {QStringLiteral("ISList"), ftBoolean},       {QStringLiteral("List_ID"), ftSmallint},
            {QStringLiteral("IsParentF"), ftBoolean},    {QStringLiteral("ISColor"), ftBoolean}};
}

QByteArray TTableDesign::PacketBytes() const
{
    TDataPacket P;
    P.Fields = DesignPacketFields();
    // Type 100 goes out as 0, since it is no type of the list. Stored is not part of the packet.
    for (const TDesignField &F : Fields)
        P.Rows.push_back({F.FieldId, F.DataType == 100 ? 0 : F.DataType, F.Duplicate, F.Name, F.Size, F.IsImage,
                          F.DesignOrder, F.AllowNull, F.IsList, F.ListId, F.IsParent, F.IsColor});
    return XmlDataPacketBytes(P);
}

void TTableDesign::LoadPacket(const QByteArray &Xml)
{
    const TDataPacket P = ReadXmlDataPacket(Xml);
    auto Ix = [&](const char *Name) { return P.IndexOf(QLatin1String(Name)); };
    const int IId = Ix("Field_id"), IType = Ix("Data_type"), IDup = Ix("Duplicate"), IName = Ix("Field_name"),
              ISize = Ix("FSize"), IImg = Ix("ISIMAge"), IOrder = Ix("Design_order"), INull = Ix("AllowNull"),
              IList = Ix("ISList"), IListId = Ix("List_ID"), IParent = Ix("IsParentF"), IColor = Ix("ISColor");
    // A column the packet lacks, or a row too short for it, gives a null value, so the defaults
    // below cover both cases.
    auto V = [](const QVariantList &R, int I) { return I >= 0 && I < R.size() ? R.at(I) : QVariant(); };
    Fields.clear();
    for (const QVariantList &R : P.Rows) {
        TDesignField F;
        F.FieldId = V(R, IId).toInt();
        // Null does not mean 0 for each field: a missing type is text (0), but Duplicate becomes
        // 1, Size 250 and AllowNull true. The other flags fall to false and the numbers to 0.
        F.DataType = V(R, IType).isNull() ? 0 : V(R, IType).toInt();
        F.Duplicate = V(R, IDup).isNull() ? 1 : V(R, IDup).toInt();
        F.Name = V(R, IName).toString();
        F.Size = V(R, ISize).isNull() ? 250 : V(R, ISize).toInt();
        F.IsImage = V(R, IImg).toBool();
        F.DesignOrder = V(R, IOrder).toInt();
        F.AllowNull = V(R, INull).isNull() || V(R, INull).toBool();
        F.IsList = V(R, IList).toBool();
        F.ListId = V(R, IListId).toInt();
        F.IsParent = V(R, IParent).toBool();
        F.IsColor = V(R, IColor).toBool();
        // A loaded row counts as an existing column, which is what makes SetName and DeleteRow
        // note its changes in EditMode.
        F.Stored = true;
        Fields << F;
    }
    DeleteList.clear();
    RenameList.clear();
}

namespace {

// Fills the markers %1 to %9 of Template by number, the values put in last
// so that none is read as a marker.
QString FillMarkers(const QString &Template, const QStringList &Values)
{
    // A marker above the number of values stays in the text as written, while one value may be
    // used several times, as %3 is in the template for a name still in use.
    QString Out;
    for (qsizetype I = 0; I < Template.size(); ++I) {
        const int Marker = I + 1 < Template.size() && Template.at(I) == u'%' ? Template.at(I + 1).digitValue() : -1;
        if (Marker >= 1 && Marker <= Values.size()) {
            Out += Values.at(Marker - 1);
            ++I;
        } else {
            Out += Template.at(I);
        }
    }
    return Out;
}

} // namespace

QString TableChangeRefusalText(const QString &ServerText)
{
    const QString Text = ServerText.trimmed();
    // Words of the database itself (an internal table, a constraint) are
    // no reason a user can act on, in either language.
    static const QRegularExpression Database(QStringLiteral("__rebuild_|__import_|constraint failed|SQL logic error|no such (table|column)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Internal wording is kept from the user in both languages. Other text is returned unchanged
    // when the program runs left to right, so the rules below serve only the right-to-left case.
    const bool Internal = Text.contains(Database);
    if (!AppIsRightToLeft() && !Internal)
        return Text;
    // What the server's table methods say, and how Arabic says it. In the
    // templates a marker is a capture of the pattern; "V" after the number
    // counts it as values, "R" as records.
    struct TRule { const char *Pattern; const char *Arabic; const char *Counts; };
    // The first matching rule is used. The patterns are tied to both ends of the text, so a server
    // sentence that gains or changes a word no longer matches and falls to the general message;
    // its rule must be changed along with it. The captures must also keep the order that the
    // template's markers expect.
    static const TRule Rules[] = {
        {"^Invalid field name \"(.*)\": use letters, digits and \"_\" only$", "اسم الحقل %1 غير صالح: استخدم الحروف والارقام و \"_\" فقط", ""},
        {"^Invalid table name \"(.*)\": use letters, digits and \"_\" only$", "اسم الجدول %1 غير صالح: استخدم الحروف والارقام و \"_\" فقط", ""},
        {"^Duplicate field name: (.+)$", "اسم الحقل %1 مكرر فى قائمة الحقول", ""},
        {"^The field (\\S+) has an unknown type (-?\\d+)$", "نوع الحقل %1 غير معروف (%2)", ""},
        {"^The text field (\\S+) has size (-?\\d+); give it a size of 1 or more$", "حجم الحقل النصى %1 هو %2، اجعله 1 أو أكثر", ""},
        {"^(\\S+) is a system table$", "%1 جدول من جداول النظام", ""},
        {"^(\\S+) is a reserved name$", "%1 اسم محجوز لا يصلح اسما للجدول", ""},
        {"^Table already exists: (.+)$", "الجدول %1 موجود بالفعل", ""},
        {"^No field list was sent$", "لم ترسل قائمة الحقول الى الخادم", ""},
        {"^Table not found: (.+)$", "الجدول %1 غير موجود", ""},
        {"^Invalid rename entry: (.+)$", "تغيير اسم غير صالح: %1", ""},
        {"^The system field (\\S+) cannot be renamed$", "لا يمكن تغيير اسم حقل النظام %1", ""},
        {"^A field cannot be renamed to the system field name (\\S+)$", "لا يمكن تسمية حقل باسم حقل النظام %1", ""},
        {"^The renamed field (\\S+) is not in the table$", "الحقل %1 الذى تغير اسمه غير موجود فى الجدول", ""},
        {"^The field (\\S+) cannot be renamed to (\\S+): the field (\\S+) still has that name$",
         "لا يمكن تغيير اسم الحقل %1 الى %2 لأن الحقل %3 ما زال يحمل هذا الاسم؛ غير اسم %3 أو احذفه أولا. لم يتم تعديل الجدول", ""},
        {"^The system field (\\S+) cannot be deleted$", "لا يمكن حذف حقل النظام %1", ""},
        {"^The field (\\S+) of table (\\S+) is missing from the field list and is not named for deletion; the table was not changed$",
         "الحقل %1 من الجدول %2 غير موجود فى قائمة الحقول ولم يطلب حذفه، ولم يتم تعديل الجدول", ""},
        {"^The field (\\S+) holds (\\d+) value\\(s\\) that the new type or size cannot hold \\(it holds (\\S+) to (\\S+)\\), e\\.g\\. (.*)$",
         "الحقل %1 به %2 خارج مدى النوع الجديد (من %3 الى %4)، مثل %5", "  V"},
        {"^The field (\\S+) holds (\\d+) value\\(s\\) that the new type or size cannot hold, e\\.g\\. (.*)$",
         "الحقل %1 به %2 لا يقبلها نوعه أو حجمه الجديد، مثل %3", "  V"},
        {"^The field (\\S+) holds (\\d+) value\\(s\\) that the new type or size would alter unless converted, e\\.g\\. (.*)$",
         "الحقل %1 به %2 يغيرها نوعه أو حجمه الجديد ما لم توافق على تحويلها، مثل %3", "  V"},
        {"^The field (\\S+) must hold unique values but (\\d+) value\\(s\\) repeat, e\\.g\\. (.*)$",
         "الحقل %1 لا يقبل التكرار، والمكرر فيه %2، مثل %3 (القيم الفارغة ليست تكرارا)", "  V"},
        {"^The field (\\S+) is empty in (\\d+) record\\(s\\) and cannot be made required$",
         "الحقل %1 فارغ فى %2، فلا يمكن جعله حقلا لا يقبل القيمة الفارغة", "  R"},
        {"^The values of the field (\\S+) changed after the question: the update would now delete or alter (\\d+) value\\(s\\), (\\d+) when "
         "asked; the table was not changed$",
         "تغيرت قيم الحقل %1 بعد السؤال: التحديث يحذف أو يغير الآن %2، وكان عددها %3 عند السؤال. لم يتم تعديل الجدول؛ اضغط \"تحديث الجدول\" "
         "مرة أخرى ليعاد السؤال",
         "  V"},
        {"^You have no premission to do this task$", "ليس لديك الصلاحية للقيام بهذه الوظيفة", ""},
        {"^Table (\\S+) has no (AutoNo) field$", "الجدول %1 ليس به الحقل %2", ""},
    };
    if (!Internal)
        for (const TRule &R : Rules) {
            const QRegularExpression Re(QString::fromUtf8(R.Pattern));
            const QRegularExpressionMatch M = Re.match(Text);
            if (!M.hasMatch())
                continue;
            const QString Counts = QString::fromLatin1(R.Counts);
            QStringList Values;
            // Capture 0 is the whole match, so captures start at 1 and Counts is indexed by the
            // same number. In "  V" the two blanks stand for captures 0 and 1, and capture 2 is
            // counted as values. A capture past the end of Counts is shown as plain isolated text.
            for (int I = 1; I <= M.lastCapturedIndex(); ++I) {
                const QString V = M.captured(I);
                const QChar Count = I < Counts.size() ? Counts.at(I) : u' ';
                Values << (Count == u'V'   ? CountedText(V.toLongLong(), ValuesNoun())
                           : Count == u'R' ? CountedText(V.toLongLong(), RecordsNoun())
                                           : QChar(0x2068) + V + QChar(0x2069));
            }
            return FillMarkers(QString::fromUtf8(R.Arabic), Values);
        }
    // Reached for internal wording in either language and for right-to-left text that no rule
    // matched. The user gets a general sentence, so the log is where the server's own words are
    // kept.
    WriteLogLine(QStringLiteral("Table change refused: ") + Text);
    return BiText(QStringLiteral("رفض الخادم تعديل الجدول، ولم يتغير شىء فيه. راجع قائمة الحقول وحاول مرة أخرى."),
                  QStringLiteral("The server refused to change the table; nothing in it was changed. Check the field list and try again."));
}
