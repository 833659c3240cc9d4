// Preparing a report: bands are laid out page by page over the data sets,
// every object is copied per record, takes its data, passes the before-print
// hook and lands on the prepared page at its absolute position.
//
// Expressions in texts are a small fixed language (quoted text, numbers, data
// fields, variables, page and line numbers, dates, "+"). Nothing in a
// document can run code: scripts are never evaluated.
#include "Platform/Report/Report.h"
#include "Platform/Data/DB.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSizeF>
#include <QTime>
#include <cmath>
#include <limits>

namespace {

// Stands in for the page count, which is unknown while pages are still being made. PrepareReport
// swaps it for the number at the end, and the control character lets it find affected memos with a
// one-character search.
const QString KTotalPagesMark = QStringLiteral("\x01TotalPages\x01");

// Splits at top-level '+' signs (outside quotes).
QStringList SplitPlus(const QString &E)
{
    // Quotes and brackets stay in the terms, because Evaluate needs them to tell literals from
    // names. For example 'a+b'+<DS."x+y">+1 gives three terms: the first two plus signs that sit
    // inside quotes do not split. Text without a top-level plus comes back as a single term, which
    // is how Evaluate knows there is nothing to join.
    QStringList Parts;
    QString Cur;
    bool InQuote = false, InDouble = false;
    int Depth = 0;
    for (const QChar C : E) {
        // Each kind of quote is ignored inside the other. A doubled quote, as in 'It''s', toggles
        // twice and so leaves the state unchanged.
        if (C == QLatin1Char('\'') && !InDouble)
            InQuote = !InQuote;
        else if (C == QLatin1Char('"') && !InQuote)
            InDouble = !InDouble;
        else if (!InQuote && !InDouble && (C == QLatin1Char('(') || C == QLatin1Char('<')))
            ++Depth;
        else if (!InQuote && !InDouble && (C == QLatin1Char(')') || C == QLatin1Char('>')))
            --Depth;
        if (C == QLatin1Char('+') && !InQuote && !InDouble && Depth == 0) {
            Parts << Cur;
            Cur.clear();
            continue;
        }
        Cur += C;
    }
    Parts << Cur;
    return Parts;
}

// DataSet."Field" or DataSet.Field
bool ParseFieldRef(const QString &E, QString &DataSet, QString &Field)
{
    // The quoted form takes any field name without a double quote, so Orders."Unit Price" gives
    // Orders and Unit Price. The plain form allows no space in the field. On failure the output
    // arguments are left untouched.
    static const QRegularExpression Quoted(QStringLiteral("^([^.\"']+)\\.\"([^\"]+)\"$"));
    static const QRegularExpression Plain(QStringLiteral("^([A-Za-z_][A-Za-z0-9_ ]*)\\.([A-Za-z_][A-Za-z0-9_]*)$"));
    QRegularExpressionMatch M = Quoted.match(E);
    if (!M.hasMatch())
        M = Plain.match(E);
    if (!M.hasMatch())
        return false;
    DataSet = M.captured(1).trimmed();
    Field = M.captured(2);
    return true;
}

QString StripAngles(const QString &Expr)
{
    // ExpandText needs the bare reference, since ParseFieldRef does not match one that still has
    // its angle brackets.
    const QString T = Expr.trimmed();
    if (T.size() >= 2 && T.startsWith(QLatin1Char('<')) && T.endsWith(QLatin1Char('>')))
        return T.mid(1, T.size() - 2).trimmed();
    return T;
}

}  // namespace

TfrxDataSet *TfrxPrepareContext::FindDataSet(const QString &Name) const
{
    // An empty name means the data set of the band being printed, which is null outside data
    // bands; callers check for null.
    if (Name.isEmpty())
        return DataSet;
    if (!Report)
        return nullptr;
    if (TfrxDataSet *D = Report->FindDataSet(Name))
        return D;
    // A document names its data set at design time; when the program binds a
    // single data set under another name, that one is meant.
    if (Report->DataSets().size() == 1)
        return Report->DataSets().front();
    return nullptr;
}

QVariant TfrxPrepareContext::Evaluate(const QString &Expression)
{
    // Depth counts nested calls on this thread, and the guard lowers it on every way out,
    // exceptions included. A variable that names itself therefore ends at the 17th level with an
    // invalid value instead of exhausting the stack.
    thread_local int Depth = 0;
    struct TDepthGuard {
        TDepthGuard() { ++Depth; }
        ~TDepthGuard() { --Depth; }
    } Guard;
    if (Depth > 16)
        return QVariant();
    // The depth limit alone would not hold a variable X defined as X+X, which doubles the calls
    // each time it is expanded, so the total is limited too. The engine resets the counter before
    // each object's GetData and each group condition. The message goes out only on the first call
    // past the limit.
    if (++Evaluations > TfrxReport::MaxEvaluations) {
        if (Report && Evaluations == TfrxReport::MaxEvaluations + 1)
            Report->AddPrepareError(
                QStringLiteral("Expressions stopped after %1 evaluations in one object").arg(TfrxReport::MaxEvaluations));
        return QVariant();
    }

    QString E = Expression.trimmed();
    // The split comes before any bracket is removed: in (1+2) the plus is not at top level, so the
    // parentheses go first and the nested call does the adding.
    const QStringList Terms = SplitPlus(E);
    if (Terms.size() > 1) {
        QVariantList Values;
        bool AllNumbers = true;
        qsizetype TextSize = 0;
        for (const QString &T : Terms) {
            Values << Evaluate(T);
            AllNumbers = AllNumbers && IsNumberVariant(Values.back());
            if (Values.back().typeId() == QMetaType::QString)
                TextSize += Values.back().toString().size();
            if (TextSize > TfrxReport::MaxMemoText)
                break;  // no memo prints more; the engine says it was cut
        }
        // Addition applies only when every term is a number: 1+2 gives 3. One other term turns the
        // whole into joined text, so 'No. '+5 gives No. 5.
        if (AllNumbers) {
            double Sum = 0;
            for (const QVariant &V : Values)
                Sum += V.toDouble();
            return Sum;
        }
        // An invalid value adds nothing here, so an unknown name in one term leaves the text of
        // the others in place.
        QString S;
        for (const QVariant &V : Values)
            S += ReportValueText(V);
        return S;
    }
    if (E.startsWith(QLatin1Char('<')) && E.endsWith(QLatin1Char('>')))
        E = E.mid(1, E.size() - 2).trimmed();
    if (E.startsWith(QLatin1Char('(')) && E.endsWith(QLatin1Char(')')))
        return Evaluate(E.mid(1, E.size() - 2));
    if (E.isEmpty())
        return QString();
    // The size check keeps a lone quote from serving as both opening and closing quote. Inside,
    // 'It''s' becomes It's.
    if (E.size() >= 2 && E.startsWith(QLatin1Char('\'')) && E.endsWith(QLatin1Char('\''))) {
        QString S = E.mid(1, E.size() - 2);
        S.replace(QLatin1String("''"), QLatin1String("'"));
        return S;
    }
    // Integers are tried before doubles, so that 5 stays a whole number and only something like
    // 5.5 becomes a double.
    bool Ok = false;
    const qlonglong N = E.toLongLong(&Ok);
    if (Ok)
        return N;
    const double D = E.toDouble(&Ok);
    if (Ok)
        return D;

    // Built-in words are matched before variables and bare field names, ignoring case. A field
    // called Date is thus reached only with its data set in front, as in Orders."Date".
    const QString U = E.toUpper();
    if (U == QLatin1String("PAGE") || U == QLatin1String("PAGE#"))
        return Page;
    // This is text and not a number, so a plus joins it to its neighbours instead of adding.
    if (U == QLatin1String("TOTALPAGES") || U == QLatin1String("TOTALPAGES#"))
        return KTotalPagesMark;
    if (U == QLatin1String("LINE") || U == QLatin1String("LINE#"))
        return Line;
    if (U == QLatin1String("DATE"))
        return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (U == QLatin1String("TIME"))
        return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (U == QLatin1String("NOW"))
        return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));

    // A reference whose data set or field is not found does not raise here. It falls through,
    // since a variable may bear the same name, and is reported at the end if nothing matches.
    QString DSName, Field;
    if (ParseFieldRef(E, DSName, Field)) {
        TfrxDataSet *DS = FindDataSet(DSName);
        if (DS && DS->HasField(Field))
            return DS->Value(Field);
    }
    // A variable holds an expression, not a finished value, so plain text in it has to be quoted.
    if (Report && Report->Variables.Contains(E))
        return Evaluate(Report->Variables.Value(E));
    // A bare field name of the band's data set.
    if (DataSet && DataSet->HasField(E))
        return DataSet->Value(E);
    // An unknown name is reported and yields an invalid value, which prints as nothing.
    if (Report)
        Report->AddPrepareError(QStringLiteral("Unknown expression: %1").arg(E));
    return QVariant();
}

QString TfrxPrepareContext::ExpandText(const QString &Text, bool HideZeros)
{
    // Copies the text and replaces each bracketed expression with its value; text without an
    // opening bracket takes the short way out.
    if (!Text.contains(QLatin1Char('[')))
        return Text;
    QString Out;
    Out.reserve(Text.size());
    int I = 0;
    // The loop stops only once the output is longer than the limit, not when it reaches it. That
    // excess is what tells LimitMemoText to cut the text and report it.
    while (I < Text.size() && Out.size() <= TfrxReport::MaxMemoText) {
        const QChar C = Text[I];
        if (C != QLatin1Char('[')) {
            Out += C;
            ++I;
            continue;
        }
        // Find the matching ']' (nested brackets and quotes allowed).
        int Depth = 0, J = I;
        // Quote state starts afresh at each opening bracket, so an apostrophe in the surrounding
        // text cannot hide a closing bracket. A bracket inside quotes, as in [DS."a]b"], does not
        // end the expression.
        bool InQuote = false, InDouble = false;
        for (; J < Text.size(); ++J) {
            const QChar D = Text[J];
            if (D == QLatin1Char('\'') && !InDouble)
                InQuote = !InQuote;
            else if (D == QLatin1Char('"') && !InQuote)
                InDouble = !InDouble;
            else if (!InQuote && !InDouble && D == QLatin1Char('['))
                ++Depth;
            else if (!InQuote && !InDouble && D == QLatin1Char(']') && --Depth == 0)
                break;
        }
        if (J >= Text.size()) {  // no closing bracket: the rest is plain text
            Out += Text.mid(I, TfrxReport::MaxMemoText);
            break;
        }
        const QString Expr = Text.mid(I + 1, J - I - 1);
        QString DSName, Field;
        const QVariant V = Evaluate(Expr);
        // Only the zero itself is dropped; text around the brackets still prints.
        if (HideZeros && IsNumberVariant(V) && V.toDouble() == 0) {
            // nothing
        } else if (ParseFieldRef(StripAngles(Expr), DSName, Field)) {
            // A lone field reference prints through DisplayText, so the data set decides its
            // format. Anything computed, even <DS."F">+1, takes the general format of
            // ReportValueText, as does a reference that the data set could not resolve.
            TfrxDataSet *DS = FindDataSet(DSName);
            Out += (DS && DS->HasField(Field)) ? DS->DisplayText(Field) : ReportValueText(V);
        } else {
            Out += ReportValueText(V);
        }
        I = J + 1;
    }
    return Out;
}

// ---------------------------------------------------------------- engine

namespace {

constexpr double KMaxPaper = 5000;  // mm, longer than any roll a printer takes

QString ObjectName(const TfrxComponent *C)
{
    // Unnamed objects appear in messages under their class name.
    return C->Name.isEmpty() ? C->ClassName() : C->Name;
}

// The child band a band names, among the bands of its page.
TfrxChild *ChildOf(const TfrxBand *Band)
{
    // Names match regardless of case, and a band is never its own child. Longer loops, such as two
    // bands naming each other, are possible here and are stopped by the depth limit in ShowBand.
    if (Band->ChildName.isEmpty() || !Band->Parent())
        return nullptr;
    for (const auto &C : Band->Parent()->Objects())
        if (auto *Child = dynamic_cast<TfrxChild *>(C.get());
            Child && Child != Band && Child->Name.compare(Band->ChildName, Qt::CaseInsensitive) == 0)
            return Child;
    return nullptr;
}

// Text of a memo that allows HTML tags, with the tags taken out: line breaks
// stay, and the few entities such memos use are decoded.
QString WithoutHtmlTags(const QString &Html)
{
    // The order matters. Line breaks are converted before tags go, or the tag pattern would delete
    // them too. Entities are decoded after that, so &lt;b&gt; survives as visible text. The
    // ampersand comes last, so that &amp;lt; ends as &lt; and is not decoded twice.
    static const QRegularExpression Break(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    // A letter must follow the bracket, so the comparison in "a < b" is not taken for a tag.
    static const QRegularExpression Tag(QStringLiteral("</?[A-Za-z][^<>]*>"));
    QString T = Html;
    T.replace(Break, QStringLiteral("\n"));
    T.remove(Tag);
    T.replace(QLatin1String("&lt;"), QLatin1String("<"));
    T.replace(QLatin1String("&gt;"), QLatin1String(">"));
    T.replace(QLatin1String("&quot;"), QLatin1String("\""));
    T.replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)));
    T.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return T;
}

// Lays out report pages one after another. RunPage drives it: NewPage opens a sheet, ShowBand puts
// bands down at FY and breaks the page when one does not fit, EndPage adds the footer. Positions
// are in pixels and paper sizes in millimetres, with fr1mm converting between them. One engine
// serves all pages of a run, so page numbers continue from one report page to the next.
class TEngine {
public:
    explicit TEngine(TfrxReport &R) : FReport(R) { FCtx.Report = &R; }

    void RunPage(TfrxReportPage *Page, int PageIndex);
    int PagesMade() const { return FPageNo; }

private:
    void NewPage();
    void EndPage();
    void ShowBand(TfrxBand *Band, bool CheckOverflow = true, int ChildDepth = 0);
    void NotPrinted(const TfrxComponent *Object, const QString &Why);
    // The value of each group's condition for every record of the range.
    std::vector<QStringList> GroupKeys(TfrxDataSet *DS, const std::vector<TfrxGroupHeader *> &Groups);
    void LimitMemoText(TfrxMemoView &Memo, const QString &Name);
    double PrepareObjects(const TfrxComponent *Parent, const QRectF &Rect, bool Stretch,
                          std::vector<std::unique_ptr<TfrxView>> &Out);
    void Place(std::vector<std::unique_ptr<TfrxView>> &Objs, double Dx, double Dy);
    void KeepOnPaper(TfrxView &View);

    TfrxReport &FReport;
    TfrxPrepareContext FCtx;
    TfrxReportPage *FPage = nullptr;
    int FPageIndex = 0;
    // Not owned: the page belongs to the report's prepared pages.
    TfrxPreparedPage *FCur = nullptr;
    // The area inside the margins, in pixels from the paper's top left corner.
    QRectF FArea;
    QSizeF FPaper;  // mm
    // Where the next band's top goes, in pixels from the top of the paper, so it includes the top
    // margin.
    double FY = 0;
    // Height kept free at the bottom for the page footer; 0 when there is none or it is hidden.
    double FFooterH = 0;
    int FPageNo = 0;
    // Set by bands that may break the page, not by page headers or reprinted headers. A band too
    // tall for an empty page is therefore placed there anyway, instead of starting new pages
    // without end.
    bool FPageHasData = false;
    // True only while master rows print; NewPage repeats the column header only then.
    bool FInData = false;
    TfrxPageHeader *FPageHeader = nullptr;
    TfrxPageFooter *FPageFooter = nullptr;
    TfrxHeader *FHeader = nullptr;
};

void TEngine::Place(std::vector<std::unique_ptr<TfrxView>> &Objs, double Dx, double Dy)
{
    // Turns band-relative positions into absolute ones and hands the objects over to the current
    // page, leaving the list empty.
    for (auto &O : Objs) {
        O->Left += Dx;
        O->Top += Dy;
        // This has to follow the shift, because KeepOnPaper compares against the edges of the
        // paper.
        if (O->KeepWholeOnPage())
            KeepOnPaper(*O);
        FCur->Objects.push_back(std::move(O));
    }
    Objs.clear();
}

// A code is cut by nothing: where it would cross the paper's edge it moves
// inside, toward the middle of the page; one larger than the paper is said.
void TEngine::KeepOnPaper(TfrxView &View)
{
    // An endless side has no edge to cross, so it is treated as infinitely long.
    const double Endless = std::numeric_limits<double>::infinity();
    const QSizeF Paper(FPage->EndlessWidth ? Endless : FPaper.width() * fr1mm,
                       FPage->EndlessHeight ? Endless : FPaper.height() * fr1mm);
    bool Fits = true;
    const QRectF R = KeepRectOnPage(View.Bounds(), Paper, &Fits);
    View.SetBounds(R.left(), R.top(), R.width(), R.height());
    View.LargerThanPage = !Fits;
    if (!Fits)
        FReport.AddPrepareError(QStringLiteral("%1: it needs %2 x %3 px, larger than the page")
                                    .arg(ObjectName(&View))
                                    .arg(std::ceil(View.Width))
                                    .arg(std::ceil(View.Height)));
}

double TEngine::PrepareObjects(const TfrxComponent *Parent, const QRectF &Rect, bool Stretch,
                               std::vector<std::unique_ptr<TfrxView>> &Out)
{
    // Builds the printable copies of the parent's objects and returns the height they need. That
    // height starts at the band's own, so stretching can only enlarge it.
    double Bottom = Rect.height();
    QRectF Rem = Rect;
    for (const auto &C : Parent->Objects()) {
        auto *View = dynamic_cast<TfrxView *>(C.get());
        if (!View) {
            if (dynamic_cast<const TfrxUnknownObject *>(C.get()))
                NotPrinted(C.get(), QStringLiteral("is not printed"));
            continue;
        }
        if (!View->Visible)
            continue;
        // The copy takes the data, hook changes and layout, so the document's own object stays as
        // designed for the next record.
        std::unique_ptr<TfrxView> Copy(static_cast<TfrxView *>(View->Clone().release()));
        Copy->ErrorText.clear();
        FCtx.Evaluations = 0;
        // A failure, such as a missing field, is kept as this object's error text, and the
        // remaining objects still print.
        try {
            Copy->GetData(FCtx);
        } catch (const std::exception &E) {
            Copy->ErrorText = QString::fromUtf8(E.what());
        }
        auto *Memo = dynamic_cast<TfrxMemoView *>(Copy.get());
        // Remembered so that a change made by the hook can be told from the text GetData left.
        const QString TextBefore = Memo ? Memo->Text : QString();
        if (FReport.OnBeforePrint) {
            try {
                FReport.OnBeforePrint(Copy.get());
                // A memo whose text the hook set prints that text.
                if (Memo && Memo->Text != TextBefore)
                    Memo->PrintText =
                        Memo->AllowExpressions ? FCtx.ExpandText(Memo->Text, Memo->HideZeros) : Memo->Text;
            } catch (const std::exception &E) {
                FReport.AddPrepareError(QStringLiteral("%1: %2").arg(View->Name, QString::fromUtf8(E.what())));
            } catch (...) {
                FReport.AddPrepareError(QStringLiteral("%1: unknown error").arg(View->Name));
            }
        }
        // Checked again because the hook may have hidden the copy; the check above looked at the
        // document's object.
        if (!Copy->Visible)
            continue;
        // The text is cut before CalcSize so that the size is worked out from what will really
        // print.
        if (Memo)
            LimitMemoText(*Memo, ObjectName(View));
        try {
            Copy->CalcSize();
        } catch (const std::exception &E) {
            Copy->ErrorText = QString::fromUtf8(E.what());
        }
        if (!Copy->ErrorText.isEmpty())
            FReport.AddPrepareError(QStringLiteral("%1: %2").arg(ObjectName(View), Copy->ErrorText));
        // Docking, in the order the objects stand.
        switch (Copy->Align) {
        // Docked objects each take a strip off the remaining area Rem. In a band 700 wide, a
        // left-docked object of 100 sits at 0 and leaves 100 to 700; a right-docked one of 50 then
        // sits at 650. Changing the order of the objects changes the result.
        case baLeft:
            Copy->Left = Rem.left();
            Rem.setLeft(Rem.left() + Copy->Width);
            break;
        case baRight:
            Copy->Left = Rem.right() - Copy->Width;
            Rem.setRight(Copy->Left);
            break;
        case baTop:
            Copy->Top = Rem.top();
            Rem.setTop(Rem.top() + Copy->Height);
            break;
        case baBottom:
            Copy->Top = Rem.bottom() - Copy->Height;
            Rem.setBottom(Copy->Top);
            break;
        case baClient:
            // Takes whatever is left but does not shrink Rem, so a second such object would cover
            // the same area.
            Copy->SetBounds(Rem.left(), Rem.top(), Rem.width(), Rem.height());
            break;
        // Full width and centring are measured on the whole rectangle and ignore docked
        // neighbours.
        case baWidth:
            Copy->Left = Rect.left();
            Copy->Width = Rect.width();
            break;
        case baCenter:
            Copy->Left = Rect.left() + (Rect.width() - Copy->Width) / 2;
            break;
        default:
            break;
        }
        // In a band 20 high, an object at top 5 that grew to 40 raises the height to 45.
        if (Stretch)
            Bottom = std::max(Bottom, Copy->Top + Copy->Height - Rect.top());
        Out.push_back(std::move(Copy));
    }
    // Texts and pictures that stretch to the band's height reach down to its bottom, so a
    // row whose one cell grew keeps its frame lines even.
    if (Stretch)
        for (auto &O : Out) {
            // A second pass is needed because the final height is known only after the last
            // object. With a height of 45, a memo at top 5 grows to 40; one already taller keeps
            // its height.
            auto *M = dynamic_cast<TfrxMemoView *>(O.get());
            auto *P = dynamic_cast<TfrxPictureView *>(O.get());
            if ((M && M->StretchMode == smMaxHeight) || (P && P->StretchMode == smMaxHeight))
                O->Height = std::max(O->Height, Rect.top() + Bottom - O->Top);
        }
    return Bottom;
}

void TEngine::NotPrinted(const TfrxComponent *Object, const QString &Why)
{
    FReport.AddPrepareError(QStringLiteral("%1 (%2) %3").arg(ObjectName(Object), Object->ClassName(), Why));
}

std::vector<QStringList> TEngine::GroupKeys(TfrxDataSet *DS, const std::vector<TfrxGroupHeader *> &Groups)
{
    // Walks the whole range and leaves the cursor at its end, so the caller saves the cursor
    // beforehand and calls RangeFirst again before printing. Without groups the walk is skipped.
    std::vector<QStringList> Keys;
    if (Groups.empty())
        return Keys;
    for (DS->RangeFirst(); !DS->RangeEof(); DS->RangeNext()) {
        QStringList Key;
        for (const TfrxGroupHeader *G : Groups) {
            FCtx.Evaluations = 0;
            // Keys are compared as report text, so two values that print alike belong to the same
            // group.
            Key << ReportValueText(FCtx.Evaluate(G->Condition));
        }
        Keys.push_back(Key);
    }
    return Keys;
}

void TEngine::LimitMemoText(TfrxMemoView &Memo, const QString &Name)
{
    // Cutting comes before the tags are removed, which also bounds the work of the patterns.
    if (Memo.PrintText.size() > TfrxReport::MaxMemoText) {
        Memo.PrintText = Memo.PrintText.left(TfrxReport::MaxMemoText);
        FReport.AddPrepareError(
            QStringLiteral("%1: the text is cut to its first %2 characters").arg(Name).arg(TfrxReport::MaxMemoText));
    }
    if (Memo.AllowHTMLTags && Memo.PrintText.contains(QLatin1Char('<'))) {
        const QString Plain = WithoutHtmlTags(Memo.PrintText);
        // The message appears only if something was really removed, so a plain "a < b" causes
        // none.
        if (Plain != Memo.PrintText) {
            Memo.PrintText = Plain;
            FReport.AddPrepareError(QStringLiteral("%1: HTML tags are not rendered; the text prints without them").arg(Name));
        }
    }
}

void TEngine::ShowBand(TfrxBand *Band, bool CheckOverflow, int ChildDepth)
{
    // Null is accepted, so callers can pass optional bands unchecked. A hidden band takes its
    // child bands with it.
    if (!Band || !Band->Visible)
        return;
    std::vector<std::unique_ptr<TfrxView>> Objs;
    const double W = Band->EffectiveWidth();
    // Objects are prepared before the page check because a stretched band's height is known only
    // afterwards.
    const double H = PrepareObjects(Band, QRectF(0, 0, W, Band->Height), Band->Stretched, Objs);
    // With the area's bottom at 1000, a footer of 50 and FY at 900, a band of 50 still fits and
    // one of 60 moves to a new page. The 0.01 absorbs rounding in the pixel sums.
    if (CheckOverflow && FPageHasData && !FPage->EndlessHeight && FY + H > FArea.bottom() - FFooterH + 0.01) {
        EndPage();
        NewPage();
    }
    Place(Objs, FArea.left(), FY);
    FY += H;
    if (CheckOverflow)
        FPageHasData = true;
    if (TfrxChild *Child = ChildOf(Band)) {
        // Each child is one level deeper, so bands that name each other in a circle end with a
        // message rather than endless recursion.
        if (ChildDepth < 16)
            ShowBand(Child, CheckOverflow, ChildDepth + 1);
        else
            NotPrinted(Child, QStringLiteral("is not printed: its chain of child bands is too long"));
    }
}

void TEngine::NewPage()
{
    auto P = std::make_unique<TfrxPreparedPage>();
    // A damaged document must not ask for a sheet of paper no device can hold.
    P->PaperWidth = FPaper.width();
    P->PaperHeight = FPaper.height();
    P->PaperSize = FPage->PaperSize;
    P->Orientation = FPage->Orientation;
    P->Duplex = FPage->Duplex;
    P->Color = FPage->Color;
    P->SourcePage = FPageIndex;
    // The pointer is taken before ownership moves into the report's list.
    FCur = P.get();
    FReport.PreparedPages().push_back(std::move(P));
    ++FPageNo;
    // Set before any object of the page is prepared, so that PAGE already gives the new number.
    FCtx.Page = FPageNo;
    FY = FArea.top();
    FPageHasData = false;

    // Objects that stand straight on the page print on every page of it.
    std::vector<std::unique_ptr<TfrxView>> Objs;
    // The returned height is ignored: these objects lie under the bands and do not move FY.
    PrepareObjects(FPage, QRectF(0, 0, FArea.width(), FArea.height()), false, Objs);
    Place(Objs, FArea.left(), FArea.top());

    // Overflow checking is off, so the header can neither start another page from within NewPage
    // nor count as data.
    ShowBand(FPageHeader, false);
    if (FInData && FHeader && FHeader->ReprintOnNewPage && FPageNo > 1)
        ShowBand(FHeader, false);
}

void TEngine::EndPage()
{
    if (FPage->EndlessHeight) {
        // Content and footer in millimetres plus the bottom margin, which is the paper height less
        // the area's bottom. With 300 mm used, paper of 100 and the area ending at 90, the sheet
        // becomes 310 mm. It never shrinks below its set height.
        const double Needed = (FY + FFooterH) / fr1mm + (FPaper.height() - FArea.bottom() / fr1mm);
        FCur->PaperHeight = std::max(FCur->PaperHeight, std::min(Needed, KMaxPaper));
        if (Needed > KMaxPaper)
            FReport.AddPrepareError(QStringLiteral("%1: the page is cut at %2 mm").arg(ObjectName(FPage)).arg(KMaxPaper));
        if (FPageFooter) {
            const double SaveY = FY;
            ShowBand(FPageFooter, false);
            FY = SaveY;
        }
        return;
    }
    if (FPageFooter) {
        const double SaveY = FY;
        // The footer has a fixed place at the bottom of the area, in the space the overflow check
        // in ShowBand kept free.
        FY = FArea.bottom() - FFooterH;
        ShowBand(FPageFooter, false);
        FY = SaveY;
    }
}

void TEngine::RunPage(TfrxReportPage *Page, int PageIndex)
{
    // Sorts the page's bands by kind, reports those that cannot print, then prints the title, the
    // data with its headers and footers, and the summary. The fields set here are used by NewPage,
    // EndPage and ShowBand, so they must be ready before the first NewPage.
    FPage = Page;
    FPageIndex = PageIndex;
    // A damaged document must not ask for a sheet of paper no device can
    // hold, nor for margins wider than the paper.
    const auto Sane = [](double V, double Max) { return std::isfinite(V) ? std::clamp(V, 0.0, Max) : 0.0; };
    // A size that is not finite counts as 0 and is then raised to 1 mm, so the paper always has
    // some extent.
    FPaper = QSizeF(std::max(1.0, Sane(Page->PaperWidth, KMaxPaper)), std::max(1.0, Sane(Page->PaperHeight, KMaxPaper)));
    const double L = Sane(Page->LeftMargin, FPaper.width()), T = Sane(Page->TopMargin, FPaper.height());
    // The right and bottom margins may take only what the opposite margin left. On paper 200 wide
    // with margins of 150 and 100, the right one becomes 50 and the area's width 0, never
    // negative.
    const double R = Sane(Page->RightMargin, FPaper.width() - L), B = Sane(Page->BottomMargin, FPaper.height() - T);
    FArea = QRectF(L * fr1mm, T * fr1mm, (FPaper.width() - L - R) * fr1mm, (FPaper.height() - T - B) * fr1mm);
    TfrxReportTitle *Title = nullptr;
    TfrxReportSummary *Summary = nullptr;
    TfrxMasterData *Master = nullptr;
    TfrxFooter *Footer = nullptr;
    FPageHeader = nullptr;
    FPageFooter = nullptr;
    FHeader = nullptr;
    // One band of each kind prints; whatever else stands on the page is
    // listed, so that nothing vanishes without a word.
    QSet<const TfrxComponent *> Children;
    std::vector<TfrxGroupHeader *> Groups;
    std::vector<TfrxGroupFooter *> GroupFooters;  // innermost group first
    for (const auto &C : Page->Objects()) {
        auto *B = dynamic_cast<TfrxBand *>(C.get());
        if (!B) {
            if (!dynamic_cast<TfrxView *>(C.get()))
                NotPrinted(C.get(), QStringLiteral("is not printed"));
            continue;
        }
        // Noted for every band that names a child, so that children nobody names can be reported
        // after the loop.
        if (const TfrxChild *Child = ChildOf(B))
            Children.insert(Child);
        // Position in the document decides here: group headers count only before the master band
        // and group footers only after it.
        if (auto *G = dynamic_cast<TfrxGroupHeader *>(B)) {
            if (Master)
                NotPrinted(G, QStringLiteral("is not printed: group headers stand before the master band"));
            else
                Groups.push_back(G);
        } else if (auto *GF = dynamic_cast<TfrxGroupFooter *>(B)) {
            if (!Master)
                NotPrinted(GF, QStringLiteral("is not printed: group footers stand after the master band"));
            else
                GroupFooters.push_back(GF);
        } else if (auto *T = dynamic_cast<TfrxReportTitle *>(B); T && !Title)
            Title = T;
        else if (auto *S = dynamic_cast<TfrxReportSummary *>(B); S && !Summary)
            Summary = S;
        else if (auto *M = dynamic_cast<TfrxMasterData *>(B); M && !Master)
            Master = M;
        else if (auto *F = dynamic_cast<TfrxFooter *>(B); F && !Footer)
            Footer = F;
        else if (auto *PH = dynamic_cast<TfrxPageHeader *>(B); PH && !FPageHeader)
            FPageHeader = PH;
        else if (auto *PF = dynamic_cast<TfrxPageFooter *>(B); PF && !FPageFooter)
            FPageFooter = PF;
        else if (auto *H = dynamic_cast<TfrxHeader *>(B); H && !FHeader)
            FHeader = H;
        else if (!dynamic_cast<TfrxChild *>(B))
            NotPrinted(B, QStringLiteral("is not printed: only the first band of its kind on a page prints"));
    }
    for (TfrxBand *B : Page->Bands())
        if (dynamic_cast<TfrxChild *>(B) && !Children.contains(B))
            NotPrinted(B, QStringLiteral("is not printed: no band names it as its child"));
    if (Footer && !Master)
        NotPrinted(Footer, QStringLiteral("is not printed: the page has no master band"));
    // Footers stand innermost first, so the surplus ones lie at the end: with two headers and
    // three footers, the third is reported and dropped.
    for (size_t I = Groups.size(); I < GroupFooters.size(); ++I)
        NotPrinted(GroupFooters[I], QStringLiteral("is not printed: no group header belongs to it"));
    GroupFooters.resize(std::min(GroupFooters.size(), Groups.size()));
    // With as many footers as headers, one index then means the same group in both lists.
    std::reverse(GroupFooters.begin(), GroupFooters.end());  // now outermost first, as the headers
    TfrxDataSet *MasterData = Master && !Master->DataSetName.isEmpty() ? FCtx.FindDataSet(Master->DataSetName) : nullptr;
    if (!MasterData) {
        for (TfrxGroupHeader *G : Groups)
            NotPrinted(G, QStringLiteral("is not printed: groups need a master band over a data set"));
        for (TfrxGroupFooter *GF : GroupFooters)
            NotPrinted(GF, QStringLiteral("is not printed: groups need a master band over a data set"));
        Groups.clear();
        GroupFooters.clear();
    }
    // A hidden footer reserves no space.
    FFooterH = (FPageFooter && FPageFooter->Visible) ? FPageFooter->Height : 0;
    FInData = false;
    // Cleared so that the title does not read the data set of a report page printed before.
    FCtx.DataSet = nullptr;
    FCtx.Line = 1;

    NewPage();
    ShowBand(Title);
    if (Master) {
        TfrxDataSet *DS = Master->DataSetName.isEmpty() ? nullptr : FCtx.FindDataSet(Master->DataSetName);
        if (DS) {
            // The caller's record is put back whatever happens on the way.
            struct TCursorGuard {
                TfrxDataSet *D;
                ~TCursorGuard() { D->RestoreCursor(); }
            };
            // The guard is created after the save, so its restore has a saved position to return
            // to, and it also runs when a band throws.
            DS->SaveCursor();
            TCursorGuard Guard{DS};
            // Where each group changes is known before printing, so that a
            // group's footer prints while its last record is current.
            FCtx.DataSet = DS;
            const std::vector<QStringList> Keys = GroupKeys(DS, Groups);
            // Gives the outermost group level at which two records differ, or the number of groups
            // when none does. With groups by country and city, Italy/Rome to Italy/Milan gives 1,
            // and Italy/Milan to France/Paris gives 0. Both indexes must lie within Keys.
            const auto FirstChange = [&](size_t A, size_t B) {
                size_t L = 0;
                while (L < Groups.size() && Keys[A][qsizetype(L)] == Keys[B][qsizetype(L)])
                    ++L;
                return L;
            };
            // Rewinds after the walk in GroupKeys. If the range is empty, neither column header
            // nor footer prints, but title and summary still do.
            DS->RangeFirst();
            if (!DS->RangeEof()) {
                ShowBand(FHeader);
                // Set only after the header is shown; if the header itself caused a page break,
                // NewPage would otherwise print it a second time.
                FInData = true;
                for (size_t Row = 0; !DS->RangeEof(); ++Row) {
                    FCtx.Line = int(Row) + 1;
                    const bool Known = Row < Keys.size();  // the data set may have grown meanwhile
                    // The first record opens every group; later ones open from the changed level
                    // inward, since a new outer group also starts new inner ones. Unchanged keys
                    // start at the end and open nothing.
                    for (size_t L = Row == 0 || !Known ? 0 : FirstChange(Row - 1, Row); Known && L < Groups.size(); ++L)
                        ShowBand(Groups[L]);
                    ShowBand(Master);
                    // After the last known record the level is 0, which closes all groups.
                    const size_t Next = !Known || Row + 1 >= Keys.size() ? 0 : FirstChange(Row, Row + 1);
                    // Footers close from the innermost outward down to the changed level. Going
                    // from Italy/Rome to Italy/Milan, only the city footer prints.
                    for (size_t L = GroupFooters.size(); Known && L > Next; --L)
                        ShowBand(GroupFooters[L - 1]);
                    // The cursor moves on only after the footers, which still read the group's
                    // last record.
                    DS->RangeNext();
                }
                // Cleared before the footer, so a footer that moves to a new page does not bring
                // the column header along.
                FInData = false;
                ShowBand(Footer);
            }
        } else if (!Master->DataSetName.isEmpty()) {
            FReport.AddPrepareError(QStringLiteral("Data set '%1' is not bound").arg(Master->DataSetName));
        } else if (Master->RowCount > 0) {
            // Without a data set the master band simply repeats, with Line as the only thing that
            // advances. The cap keeps a huge RowCount in a document from filling memory with
            // pages.
            const int Rows = std::min(Master->RowCount, TfrxReport::MaxRowCount);
            if (Rows < Master->RowCount)
                FReport.AddPrepareError(QStringLiteral("%1: RowCount %2 is more than %3; %3 rows are printed")
                                            .arg(ObjectName(Master))
                                            .arg(Master->RowCount)
                                            .arg(TfrxReport::MaxRowCount));
            ShowBand(FHeader);
            FInData = true;
            for (int Line = 1; Line <= Rows; ++Line) {
                FCtx.Line = Line;
                ShowBand(Master);
            }
            FInData = false;
            ShowBand(Footer);
        }
    } else {
        // Without a master band the column header still prints once, as an ordinary band.
        ShowBand(FHeader);
    }
    ShowBand(Summary);
    EndPage();
}

}  // namespace

bool TfrxReport::PrepareReport(bool ClearLastReport)
{
    // Without clearing, new pages are added after the ones already prepared, and earlier messages
    // stay.
    if (ClearLastReport) {
        FPrepared.clear();
        PrepareErrors.clear();
        FErrorsSeen.clear();
    }
    for (const QString &W : LoadWarnings)
        AddPrepareError(W);
    const size_t First = FPrepared.size();
    // A single engine for all report pages keeps the page number running through the whole
    // document.
    TEngine Engine(*this);
    for (int I = 0; I < ObjectCount(); ++I) {
        auto *Page = dynamic_cast<TfrxReportPage *>(Object(I));
        if (!Page || !Page->Visible)
            continue;
        Engine.RunPage(Page, I);
    }
    // Page totals are known only now.
    const QString Total = QString::number(FPrepared.size());
    // Only pages made by this call are searched; the total itself counts the earlier ones too.
    for (size_t P = First; P < FPrepared.size(); ++P)
        for (auto &O : FPrepared[P]->Objects)
            if (auto *M = dynamic_cast<TfrxMemoView *>(O.get()); M && M->PrintText.contains(QLatin1Char('\x01')))
                M->PrintText.replace(KTotalPagesMark, Total);
    // True only if this call added at least one page, whatever was prepared before.
    return FPrepared.size() > First;
}
