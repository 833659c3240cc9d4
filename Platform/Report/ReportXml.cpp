// Reading and writing report documents (.fr3 XML).
//
// The writer builds the text itself rather than through a general XML writer
// so that the bytes depend only on the document: attributes in the order the
// classes declare them, defaults left out, numbers in their shortest form,
// unknown attributes after the known ones in the order they were read.
#include "Platform/Report/Report.h"

#include "Platform/Report/ReportDesignerFormat.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

namespace {

// The largest magnitude a number may have when read, itself included; at 96 units per inch it is
// about 2.6 km.
constexpr double KMaxNumber = 1e7;

QString EscapeAttr(const QString &S)
{
    QString Out;
    Out.reserve(S.size() + 8);
    for (const QChar C : S) {
        switch (C.unicode()) {
        case '&': Out += QLatin1String("&amp;"); break;
        case '<': Out += QLatin1String("&lt;"); break;
        case '>': Out += QLatin1String("&gt;"); break;
        case '"': Out += QLatin1String("&quot;"); break;
        default:
            // An XML reader turns a raw tab or line break inside an attribute into a space;
            // written as "&#9;" or "&#10;" it comes back unchanged.
            if (C.unicode() < 0x20)
                Out += QStringLiteral("&#%1;").arg(C.unicode());
            else
                Out += C;
        }
    }
    return Out;
}

QString NumText(double V)
{
    // The shortest text that reads back as the same double, so 0.1 is written "0.1" and saving
    // again does not alter it.
    QString S = QString::number(V, 'g', QLocale::FloatingPointShortest);
    // Negative zero equals zero in value; without this the two would give different bytes for the
    // same document.
    if (S == QLatin1String("-0"))
        S = QStringLiteral("0");
    return S;
}

// Collects the attributes of one object for writing: those that differ from
// the declared default, or all of them.
class TWriteVisitor : public TfrxPropVisitor {
public:
    // With AAll set the visitor records a property even at its declared default. StoredAttrs needs
    // that, because it compares complete lists.
    explicit TWriteVisitor(bool AAll = false) : All(AAll) {}
    const bool All;
    QList<QPair<QString, QString>> Attrs;

    void Put(const char *Name, const QString &Value) { Attrs.append({QString::fromLatin1(Name), Value}); }
    void Str(const char *Name, QString &V, const QString &Def) override
    {
        if (All || V != Def)
            Put(Name, V);
    }
    void Num(const char *Name, double &V, double Def) override
    {
        if (All || V != Def)
            Put(Name, NumText(V));
    }
    void Int(const char *Name, int &V, int Def) override
    {
        if (All || V != Def)
            Put(Name, QString::number(V));
    }
    void Bool(const char *Name, bool &V, bool Def) override
    {
        if (All || V != Def)
            Put(Name, V ? QStringLiteral("True") : QStringLiteral("False"));
    }
    void Enum(const char *Name, int &V, const TfrxEnumInfo &Info, int Def) override
    {
        // A value outside the list is written as its number, since indexing with it would run past
        // the names.
        if (All || V != Def)
            Put(Name, (V >= 0 && V < Info.Names.size()) ? Info.Names[V] : QString::number(V));
    }
    void Set(const char *Name, int &V, const QStringList &Names, int Def) override
    {
        if (All || V != Def)
            Put(Name, SetToString(V, Names));
    }
    void Color(const char *Name, TColor &V, TColor Def) override
    {
        if (All || V != Def)
            Put(Name, ColorToString(V));
    }
    void Bytes(const char *Name, QByteArray &V) override
    {
        // Bytes have no declared default, so empty stands for it. The data is written as hex
        // digits: the bytes 0A FF become "0AFF".
        if (All || !V.isEmpty())
            Put(Name, QString::fromLatin1(V.toHex().toUpper()));
    }
};

// The attributes an object is written with: the values that differ from a
// fresh object's of its class, which is what the reader starts from. (The
// declared defaults are not enough: a view may start with a size of its own.)
QList<QPair<QString, QString>> StoredAttrs(const TfrxComponent &C, TfrxComponent &Fresh)
{
    // Both objects are collected in full and compared as text. If a fresh view is 100 wide, a view
    // of 100 leaves the width out even where the declared default is 0, and a view of 0 writes it.
    // Comparing with the declared default would do the reverse, and the reader would restore the
    // wrong width.
    TWriteVisitor Mine(true), Base(true);
    // VisitProps takes its values by reference because it serves reading too; the write visitor
    // leaves them as they are, which is what makes this cast acceptable.
    const_cast<TfrxComponent &>(C).VisitProps(Mine);
    Fresh.VisitProps(Base);
    QHash<QString, QString> FreshValues;
    for (const auto &A : Base.Attrs)
        FreshValues.insert(A.first, A.second);
    QList<QPair<QString, QString>> Out;
    for (const auto &A : Mine.Attrs) {
        const auto It = FreshValues.constFind(A.first);
        // An attribute the fresh object does not report has nothing to be compared with and is
        // written.
        if (It == FreshValues.constEnd() || *It != A.second)
            Out.append(A);
    }
    // Attributes no property claimed on reading go last, in the order they were read.
    Out.append(C.ExtraAttributes);
    return Out;
}

// Sets an object's properties from the attributes of its element.
class TReadVisitor : public TfrxPropVisitor {
public:
    explicit TReadVisitor(const QXmlStreamAttributes &A)
    {
        // The list is not changed after this, so the pointers Find hands out stay valid as long as
        // the visitor. Used runs parallel to it, one flag per attribute.
        for (const auto &At : A)
            Attrs.append({At.name().toString(), At.value().toString()});
        Used.resize(Attrs.size());
    }
    QList<QPair<QString, QString>> Attrs;
    std::vector<bool> Used;

    bool Reading() const override { return true; }

    // Finding an attribute also claims it, and whatever stays unclaimed is returned by Unused. The
    // claim holds even if the value then fails to parse: the property keeps what it had, and the
    // bad text does not end up among the extra attributes.
    const QString *Find(const char *Name)
    {
        const QLatin1String N(Name);
        for (int I = 0; I < Attrs.size(); ++I) {
            if (Attrs[I].first.compare(N, Qt::CaseInsensitive) == 0) {
                Used[size_t(I)] = true;
                return &Attrs[I].second;
            }
        }
        return nullptr;
    }
    void Str(const char *Name, QString &V, const QString &) override
    {
        if (const QString *S = Find(Name))
            V = *S;
    }
    void Num(const char *Name, double &V, double) override
    {
        if (const QString *S = Find(Name)) {
            bool Ok = false;
            QString T = S->trimmed();
            // Accepts a decimal comma: "12,5" is read as 12.5.
            T.replace(QLatin1Char(','), QLatin1Char('.'));
            const double D = T.toDouble(&Ok);
            // Nothing in a report is measured in more than millions of units;
            // larger values, infinities and NaN are damage and keep the default.
            if (Ok && std::isfinite(D) && std::abs(D) <= KMaxNumber)
                V = D;
        }
    }
    void Int(const char *Name, int &V, int) override
    {
        if (const QString *S = Find(Name)) {
            bool Ok = false;
            const int N = S->trimmed().toInt(&Ok);
            if (Ok)
                V = N;
            else {
                // A whole number may be written with a fraction: "12.7" is read as 12. The range
                // is checked first because converting a double that does not fit an int is
                // undefined.
                const double D = S->trimmed().toDouble(&Ok);
                if (Ok && std::isfinite(D) && std::abs(D) <= double(std::numeric_limits<int>::max()))
                    V = int(D);
            }
        }
    }
    void Bool(const char *Name, bool &V, bool) override
    {
        // Text that is none of the four forms leaves the value as it was.
        if (const QString *S = Find(Name)) {
            const QString T = S->trimmed();
            if (T.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || T == QLatin1String("1"))
                V = true;
            else if (T.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || T == QLatin1String("0"))
                V = false;
        }
    }
    void Enum(const char *Name, int &V, const TfrxEnumInfo &Info, int) override
    {
        if (const QString *S = Find(Name)) {
            const int I = Info.IndexOf(*S);
            if (I >= 0)
                V = I;
        }
    }
    void Set(const char *Name, int &V, const QStringList &Names, int) override
    {
        // Names not in the list are skipped without a report. An attribute that is present but
        // empty clears the set, whereas a missing one leaves the starting value.
        if (const QString *S = Find(Name))
            V = SetFromString(*S, Names);
    }
    void Color(const char *Name, TColor &V, TColor) override
    {
        if (const QString *S = Find(Name)) {
            TColor C;
            if (ColorFromString(*S, C))
                V = C;
        }
    }
    void Bytes(const char *Name, QByteArray &V) override
    {
        // An attribute that is present replaces the old bytes, even when its text is empty.
        if (const QString *S = Find(Name))
            V = QByteArray::fromHex(S->trimmed().toLatin1());
    }

    // Meaningful only after VisitProps has run with this visitor, since that is what claims the
    // known attributes.
    QList<QPair<QString, QString>> Unused() const
    {
        QList<QPair<QString, QString>> Out;
        for (int I = 0; I < Attrs.size(); ++I)
            if (!Used[size_t(I)])
                Out.append(Attrs[I]);
        return Out;
    }
};

void WriteAttrs(QString &Out, const QList<QPair<QString, QString>> &Attrs)
{
    for (const auto &A : Attrs) {
        Out += QLatin1Char(' ');
        Out += A.first;
        Out += QLatin1String("=\"");
        Out += EscapeAttr(A.second);
        Out += QLatin1Char('"');
    }
}

void WriteObject(QString &Out, const TfrxComponent &C, int Depth)
{
    // The fresh object supplies the values that StoredAttrs leaves out. It must be made the way
    // ReadObject makes it, or a value omitted here would be read back differently.
    std::unique_ptr<TfrxComponent> Fresh = CreateReportObject(C.ClassName());
    // A class the factory does not know is held under its own name, so its element is written back
    // with that name.
    if (!Fresh)
        Fresh = std::make_unique<TfrxUnknownObject>(C.ClassName());
    Out += QString(Depth * 2, QLatin1Char(' '));
    Out += QLatin1Char('<') + C.ClassName();
    WriteAttrs(Out, StoredAttrs(C, *Fresh));
    // An object without children closes its own tag; the others write their children one level
    // deeper, two more spaces in.
    if (C.ObjectCount() == 0) {
        Out += QLatin1String("/>\n");
        return;
    }
    Out += QLatin1String(">\n");
    for (const auto &Child : C.Objects())
        WriteObject(Out, *Child, Depth + 1);
    Out += QString(Depth * 2, QLatin1Char(' '));
    Out += QLatin1String("</") + C.ClassName() + QLatin1String(">\n");
}

// Reports where the reader stands now, so it has to be called before the reader moves on from the
// fault.
[[noreturn]] void Fail(const QXmlStreamReader &X, const QString &Why)
{
    throw EReportError(QStringLiteral("Invalid report document (line %1, column %2): %3")
                           .arg(X.lineNumber())
                           .arg(X.columnNumber())
                           .arg(Why));
}

// Reads the element the reader stands on (a start element) and its subtree.
std::unique_ptr<TfrxComponent> ReadObject(QXmlStreamReader &X, int Depth)
{
    // Pages are read at depth 1, so 64 levels pass and the next one is refused. This bounds the
    // recursion, which a deeply nested document could otherwise drive until the stack is full.
    if (Depth > 64)
        Fail(X, QStringLiteral("objects nested too deeply"));
    const QString Cls = X.name().toString();
    std::unique_ptr<TfrxComponent> Obj = CreateReportObject(Cls);
    if (!Obj)
        Obj = std::make_unique<TfrxUnknownObject>(Cls);
    // Properties are set before any child is read, because the attributes belong to the start
    // element the reader is still on.
    TReadVisitor V(X.attributes());
    Obj->VisitProps(V);
    Obj->ExtraAttributes = V.Unused();
    // Some writers name a view's or band's data set in "DataSet" only.
    auto TakeDataSet = [&](QString &Target) {
        if (!Target.isEmpty())
            return;
        // The attribute is copied and not removed, so it is also written back among the extra
        // ones. A DataSetName that was read takes precedence.
        for (const auto &A : Obj->ExtraAttributes)
            if (A.first.compare(QLatin1String("DataSet"), Qt::CaseInsensitive) == 0)
                Target = A.second;
    };
    if (auto *View = dynamic_cast<TfrxView *>(Obj.get()))
        TakeDataSet(View->DataSetName);
    else if (auto *Band = dynamic_cast<TfrxMasterData *>(Obj.get()))
        TakeDataSet(Band->DataSetName);

    // Ends at this object's own end tag, or on an error, which looks the same here and is told
    // apart after the loop. A nested call leaves the reader on the child's end tag, so the next
    // turn finds the sibling.
    while (X.readNextStartElement()) {
        auto Child = ReadObject(X, Depth + 1);
        Obj->AddChild(std::move(Child));
    }
    if (X.hasError())
        Fail(X, X.errorString());
    return Obj;
}

// Internal entities are expanded by the XML reader, which bounds each one but
// not how often it is used: a few kilobytes of references can expand to
// hundreds of megabytes. The expansion is measured from the declarations and
// the references before anything is read, and a document over the budget is
// refused.
constexpr qint64 KMaxEntityText = 1000000;  // characters

// The ';' that ends the reference starting at I; names are short, so a
// long search would only make a file of many '&' slow.
template <class T>
qsizetype RefEnd(const T &Text, qsizetype I)
{
    // The window covers the '&', a name of up to 256 characters and the ';'. For "&lt;" at 0 the
    // result is 3.
    const qsizetype Stop = std::min(Text.size(), I + 258);
    for (qsizetype J = I + 1; J < Stop; ++J)
        if (Text[J] == ';')
            return J;
    return -1;
}

// Throws when the document's entities would expand beyond KMaxEntityText and returns quietly
// otherwise. It uses a reader of its own, which goes no further than the document type or the root
// element; malformed text is left for the real reading to report.
void CheckEntityExpansion(const QByteArray &Data)
{
    QXmlStreamReader X(Data);
    X.setEntityResolver(nullptr);
    while (!X.atEnd() && !X.isStartElement() && !X.isDTD())
        X.readNext();
    if (!X.isDTD())
        return;
    static const QRegularExpression ParameterEntity(QStringLiteral("<!ENTITY\\s+%"));
    // Parameter entities can build further declarations, which the count below does not follow, so
    // they are refused outright.
    if (X.text().contains(ParameterEntity))
        Fail(X, QStringLiteral("parameter entities are not read"));
    const QXmlStreamEntityDeclarations Decls = X.entityDeclarations();
    if (Decls.isEmpty())
        return;
    QHash<QString, QString> Values;
    // XML lets the first declaration of a name count, and later ones are ignored; the measure has
    // to follow the same rule.
    for (const auto &D : Decls)
        if (!Values.contains(D.name().toString()))
            Values.insert(D.name().toString(), D.value().toString());

    QHash<QString, qint64> Length;  // expanded length of each entity
    // The entities being expanded at this moment; meeting one of them again means a cycle, which
    // would never end.
    QSet<QString> Open;
    // Gives the length of an entity with the references inside it expanded. With a = "xy" and b =
    // "&a;&a;-", b has 2 + 2 + 1 = 5. The lambda receives itself as an argument because it cannot
    // name itself. Results are kept in Length, so an entity used many times is walked once.
    const auto Expanded = [&](const auto &Self, const QString &Name) -> qint64 {
        if (const auto It = Length.constFind(Name); It != Length.constEnd())
            return *It;
        if (Open.contains(Name))
            Fail(X, QStringLiteral("the entity '%1' refers to itself").arg(Name));
        // Bounds the recursion for long chains that contain no cycle.
        if (Open.size() > 32)
            Fail(X, QStringLiteral("entities nested too deeply"));
        Open.insert(Name);
        const QString V = Values.value(Name);
        qint64 N = 0;
        for (qsizetype I = 0; I < V.size() && N <= KMaxEntityText; ++I) {
            // A reference to something not declared here, such as "&lt;", is counted character by
            // character, which is at least as long as what it stands for.
            const qsizetype End = V[I] == QLatin1Char('&') ? RefEnd(V, I) : -1;
            const QString Ref = End > I + 1 ? V.mid(I + 1, End - I - 1) : QString();
            if (!Ref.isEmpty() && Values.contains(Ref)) {
                N += Self(Self, Ref);
                // Continues at the ';', which the loop's own step then passes.
                I = End;
            } else {
                ++N;
            }
        }
        Open.remove(Name);
        // One over the budget is enough to refuse the document; the cap keeps sums of large
        // entities small, far from overflow.
        N = std::min(N, KMaxEntityText + 1);
        Length.insert(Name, N);
        return N;
    };

    // Every "&name;" of the file counts, those in comments too: a safe
    // over-estimate that costs one pass.
    qint64 Total = 0;
    // The search resumes one character after the '&' and not after the ';', so a stray '&' cannot
    // hide a reference that follows it. It stops once the budget is passed.
    for (qsizetype I = Data.indexOf('&'); I >= 0 && Total <= KMaxEntityText; I = Data.indexOf('&', I + 1)) {
        const qsizetype End = RefEnd(Data, I);
        if (End < 0)
            continue;
        const QString Ref = QString::fromUtf8(Data.constData() + I + 1, End - I - 1);
        if (Values.contains(Ref))
            Total += Expanded(Expanded, Ref);
    }
    // An entity of 10,000 characters used 100 times just fits, and the 101st use is too much.
    // There is no reader position to name, so Fail is not used.
    if (Total > KMaxEntityText)
        throw EReportError(QStringLiteral("Invalid report document: its entities expand to more than %1 characters")
                               .arg(KMaxEntityText));
}

}  // namespace

// Builds the document in a fixed order: the report's attributes, data sets, variables, then the
// objects. Calling it twice on an unchanged report gives the same bytes.
QByteArray TfrxReport::SaveToBytes() const
{
    QString Out;
    Out.reserve(8192);
    Out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
    // As in WriteObject, a new report shows which values can be left out.
    TfrxReport Fresh;
    Out += QLatin1String("<TfrxReport");
    WriteAttrs(Out, StoredAttrs(*this, Fresh));
    Out += QLatin1String(">\n");
    // Empty sections are not written at all.
    if (!DataSetNames.isEmpty()) {
        Out += QLatin1String("  <Datasets>\n");
        for (const QString &N : DataSetNames)
            Out += QStringLiteral("    <item DataSet=\"%1\" DataSetName=\"%1\"/>\n").arg(EscapeAttr(N));
        Out += QLatin1String("  </Datasets>\n");
    }
    if (Variables.Count()) {
        Out += QLatin1String("  <Variables>\n");
        // Name and value go into one arg call: with two calls, a name containing "%2" would have
        // the value put into it.
        for (int I = 0; I < Variables.Count(); ++I)
            Out += QStringLiteral("    <item Name=\"%1\" Value=\"%2\"/>\n")
                       .arg(EscapeAttr(Variables.Item(I).Name), EscapeAttr(Variables.Item(I).Value));
        Out += QLatin1String("  </Variables>\n");
    }
    for (const auto &P : Objects())
        WriteObject(Out, *P, 1);
    Out += QLatin1String("</TfrxReport>\n");
    return Out.toUtf8();
}

bool TfrxReport::SaveToFile(const QString &AFileName) const
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the old file as it was. An error while writing also makes commit fail.
    QSaveFile F(AFileName);
    if (!F.open(QIODevice::WriteOnly))
        return false;
    F.write(SaveToBytes());
    if (!F.commit())
        return false;
    // The report takes the new name after the file is in place, so a failed save keeps the old
    // one. Saving is const for callers, hence the cast.
    const_cast<TfrxReport *>(this)->FileName = AFileName;
    return true;
}

void TfrxReport::LoadFromBytes(const QByteArray &Data)
{
    // The old content goes first and the new is read into Tmp, so a document that fails halfway
    // throws without leaving half of itself in this report.
    Clear();
    QStringList Warnings;
    int Foreign = 0;
    // Converted before anything else, so that the entity check and the reader see the same text.
    const QByteArray Text = DesignerTextAsUtf8(Data, &Foreign);
    if (Foreign)
        Warnings << QStringLiteral("The document is not valid UTF-8: %1 byte(s) were read as windows-1252").arg(Foreign);
    // Has to come before the reading below, which would already expand the entities.
    CheckEntityExpansion(Text);

    QXmlStreamReader X(Text);
    // Entities beyond the XML ones and the document's own are never expanded.
    X.setEntityResolver(nullptr);
    if (!X.readNextStartElement())
        Fail(X, X.hasError() ? X.errorString() : QStringLiteral("no root element"));
    if (X.name().compare(QLatin1String("TfrxReport"), Qt::CaseInsensitive) != 0)
        Fail(X, QStringLiteral("the root element is not a report"));

    TfrxReport Tmp;
    TReadVisitor V(X.attributes());
    Tmp.VisitProps(V);
    Tmp.ExtraAttributes = V.Unused();
    while (X.readNextStartElement()) {
        const QString N = X.name().toString();
        if (N.compare(QLatin1String("Datasets"), Qt::CaseInsensitive) == 0) {
            while (X.readNextStartElement()) {
                const auto A = X.attributes();
                // Either attribute will do, with DataSetName first; SaveToBytes writes the same
                // name to both. An item with neither is passed over.
                QString Name = A.value(QLatin1String("DataSetName")).toString();
                if (Name.isEmpty())
                    Name = A.value(QLatin1String("DataSet")).toString();
                if (!Name.isEmpty())
                    Tmp.DataSetNames << Name;
                // Moves to the item's end tag, so the next turn finds its sibling and not
                // something inside it.
                X.skipCurrentElement();
            }
        } else if (N.compare(QLatin1String("Variables"), Qt::CaseInsensitive) == 0) {
            while (X.readNextStartElement()) {
                const auto A = X.attributes();
                const QString Name = A.value(QLatin1String("Name")).toString();
                // A variable without a name could not be looked up and is dropped.
                if (!Name.isEmpty())
                    Tmp.Variables.SetValue(Name, A.value(QLatin1String("Value")).toString());
                X.skipCurrentElement();
            }
        } else if (N.compare(QLatin1String("ScriptText"), Qt::CaseInsensitive) == 0) {
            // Kept as text; never run.
            const QString T = X.attributes().value(QLatin1String("Text")).toString();
            // The script is in a Text attribute or between the tags. Reading the element text ends
            // on the end tag, while the attribute case still stands on the start tag and has to
            // skip the rest.
            Tmp.ScriptText = T.isEmpty() ? X.readElementText(QXmlStreamReader::IncludeChildElements) : T;
            if (!X.isEndElement())
                X.skipCurrentElement();
        } else {
            // Any other element under the root is taken as an object, pages included, even when
            // its class is unknown.
            Tmp.AddChild(ReadObject(X, 1));
        }
        // The inner loops stop on an error as they do at an end tag, so it is checked here before
        // the next element.
        if (X.hasError())
            Fail(X, X.errorString());
    }
    if (X.hasError())
        Fail(X, X.errorString());
    // The designer appends its own settings after the report; whatever
    // follows the root is not ours to read.
    while (!X.atEnd()) {
        X.readNext();
        // White space, comments and the plain end of the text pass. The first thing beyond that
        // gives one warning and ends the search; since the report is already read, even an error
        // here does not fail the load.
        if (X.isStartElement() || (X.isCharacters() && !X.isWhitespace()) ||
            (X.hasError() && X.error() != QXmlStreamReader::PrematureEndOfDocumentError)) {
            Warnings << QStringLiteral("Content after the end of the report (line %1) was ignored").arg(X.lineNumber());
            break;
        }
    }

    // Everything read: take it over.
    DataSetNames = Tmp.DataSetNames;
    // The fields are taken over one by one: a new one that the reader fills in Tmp is lost unless
    // it is copied here too.
    Variables = Tmp.Variables;
    ScriptText = Tmp.ScriptText;
    ReportName = Tmp.ReportName;
    PrintOptions = Tmp.PrintOptions;
    ExtraAttributes = Tmp.ExtraAttributes;
    Name = Tmp.Name;
    Description = Tmp.Description;
    // Ownership passes from Tmp to this report. Taking the first object each time hands them over
    // in document order, and the loop ends when Tmp is empty.
    while (Tmp.ObjectCount())
        AddChild(Tmp.RemoveChild(Tmp.Object(0)));
    // A picture that does not decode prints blank: say so wherever the
    // report is prepared, not only here.
    std::vector<TfrxComponent *> All;
    AllObjects(All);
    // A view without a name is listed under its class name.
    for (TfrxComponent *C : All)
        if (auto *View = dynamic_cast<TfrxView *>(C); View && !View->ErrorText.isEmpty())
            Warnings << QStringLiteral("%1: %2").arg(View->Name.isEmpty() ? View->ClassName() : View->Name,
                                                     View->ErrorText);
    // Set at the very end, so a load that throws stores no warnings from its document.
    LoadWarnings = Warnings;
}

bool TfrxReport::LoadFromFile(const QString &AFileName, QString *Error)
{
    // Cleared before the file is looked for, so a missing or unreadable file also leaves an empty
    // report, not the previous one.
    Clear();
    QFile F(AFileName);
    if (!F.exists()) {
        if (Error)
            *Error = QStringLiteral("File not found: %1").arg(AFileName);
        return false;
    }
    if (!F.open(QIODevice::ReadOnly)) {
        if (Error)
            *Error = F.errorString();
        return false;
    }
    // LoadFromBytes reports failure by throwing; here it becomes false and a message, for callers
    // that passed somewhere to put one.
    try {
        LoadFromBytes(F.readAll());
    } catch (const std::exception &E) {
        // Removes whatever the failed load may have put in before it threw.
        Clear();
        if (Error)
            *Error = QString::fromUtf8(E.what());
        return false;
    }
    // The name is set after a successful load, so it does not point at a file that could not be
    // read.
    FileName = AFileName;
    return true;
}
