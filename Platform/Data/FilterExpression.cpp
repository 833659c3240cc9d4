/*
 * Turns a filter text into a tree of nodes once and then tests records against that tree. Parsing
 * splits the text into tokens, checks field names against the data set and builds the tree by
 * recursive descent, with or binding loosest, then and, then not, then the comparisons. Evaluation
 * walks the tree and reads field values by name at that moment, so one tree serves record after
 * record. Syntax errors raise EDatabaseError with the filter text, while a null or a constant that
 * does not convert merely decides its condition during evaluation.
 */
#include "Platform/Data/FilterExpression.h"

#include "Platform/Data/DataSet.h"

#include <QRegularExpression>
#include <vector>

// The layout of Kids depends on Kind: And, Or, Cmp and Like hold left and right, Not and IsNull
// hold one operand, and In holds the tested value first and the list after it. A Const whose Value
// is invalid is the null literal.
struct TFilterExpression::TNode {
    enum TKind { Const, FieldRef, And, Or, Not, Cmp, IsNull, Like, In } Kind;
    QString Op; // comparison operator
    QVariant Value;
    // Held as a name, not a TField pointer, because fields are freed with their data set and the
    // tree may outlive them.
    QString FieldName;
    // Set for "is not null", "not like" and "not in"; a leading "not" becomes a Not node instead.
    bool Negate = false;
    std::vector<std::unique_ptr<TNode>> Kids;
};

// Defined after TNode so that the type is complete where the tree is destroyed.
TFilterExpression::~TFilterExpression() = default;

namespace {
struct TToken {
    enum TType { End, Ident, Str, Num, Op, LParen, RParen, Comma } Type;
    QString Text;
    int Pos;
};

// Works left to right with one token of lookahead and no stepping back. FPos cannot run past the
// End token, because each place that can take End goes on to Fail; a new rule must keep to that.
class TParser {
public:
    TParser(const QString &Text, const TDataSet *D) : FText(Text), FDataSet(D) { Tokenize(); }

    std::unique_ptr<TFilterExpression::TNode> Parse()
    {
        auto N = ParseOr();
        // The grammar stops at the first token it cannot use, so leftovers must be caught here. "A
        // < B < C" fails at the second "<", since comparisons do not chain.
        if (Peek().Type != TToken::End)
            Fail(QStringLiteral("unexpected '%1'").arg(Peek().Text));
        return N;
    }

private:
    using TNode = TFilterExpression::TNode;

    [[noreturn]] void Fail(const QString &Why) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression \"%1\": %2").arg(FText, Why));
    }

    void Tokenize()
    {
        int I = 0;
        const int N = int(FText.size());
        while (I < N) {
            const QChar C = FText[I];
            if (C.isSpace()) {
                ++I;
                continue;
            }
            const int Start = I;
            if (C == u'\'' || C == u'"') {
                QString S;
                ++I;
                for (;;) {
                    if (I >= N)
                        Fail(QStringLiteral("unterminated text at %1").arg(Start + 1));
                    if (FText[I] == C) {
                        // A doubled quote stands for one quote inside the text, so 'O''Brien'
                        // yields O'Brien. The other kind of quote needs no doubling.
                        if (I + 1 < N && FText[I + 1] == C) {
                            S += C;
                            I += 2;
                            continue;
                        }
                        ++I;
                        break;
                    }
                    S += FText[I++];
                }
                FTokens.push_back({TToken::Str, S, Start});
            } else if (C == u'[') {
                // Brackets allow names with spaces or signs, such as [Order No]; the name runs to
                // the first closing bracket.
                const int End = FText.indexOf(u']', I);
                if (End < 0)
                    Fail(QStringLiteral("unterminated field name at %1").arg(Start + 1));
                FTokens.push_back({TToken::Ident, FText.mid(I + 1, End - I - 1), Start});
                I = End + 1;
            } else if (C.isDigit() || (C == u'.' && I + 1 < N && FText[I + 1].isDigit())) {
                while (I < N && (FText[I].isDigit() || FText[I] == u'.'))
                    ++I;
                FTokens.push_back({TToken::Num, FText.mid(Start, I - Start), Start});
            } else if (C.isLetter() || C == u'_') {
                while (I < N && (FText[I].isLetterOrNumber() || FText[I] == u'_'))
                    ++I;
                FTokens.push_back({TToken::Ident, FText.mid(Start, I - Start), Start});
            } else if (C == u'(') {
                FTokens.push_back({TToken::LParen, QStringLiteral("("), I++});
            } else if (C == u')') {
                FTokens.push_back({TToken::RParen, QStringLiteral(")"), I++});
            } else if (C == u',') {
                FTokens.push_back({TToken::Comma, QStringLiteral(","), I++});
            } else {
                // The two-character operators must come first: otherwise "<=" would be split into
                // "<" and "=", and the "=" would be refused as an operand.
                static const char *Ops[] = {"<>", "!=", "<=", ">=", "=", "<", ">"};
                bool Found = false;
                for (const char *O : Ops) {
                    const QLatin1String L(O);
                    if (FText.mid(I, L.size()) == L) {
                        FTokens.push_back({TToken::Op, QString(L), I});
                        I += int(L.size());
                        Found = true;
                        break;
                    }
                }
                if (!Found)
                    Fail(QStringLiteral("unexpected '%1' at %2").arg(C).arg(I + 1));
            }
        }
        // The End token lets Peek work without a bounds check, even for an empty text.
        FTokens.push_back({TToken::End, QString(), N});
    }

    const TToken &Peek() const { return FTokens[FPos]; }
    TToken Take() { return FTokens[FPos++]; }
    bool IsWord(const char *W) const
    {
        // Keywords are ordinary Ident tokens, recognised only where the grammar asks for them and
        // without regard to case.
        return Peek().Type == TToken::Ident && Peek().Text.compare(QLatin1String(W), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<TNode> Make(TNode::TKind K)
    {
        auto N = std::make_unique<TNode>();
        N->Kind = K;
        return N;
    }

    std::unique_ptr<TNode> ParseOr()
    {
        auto L = ParseAnd();
        // Each further "or" wraps the tree built so far, so "A or B or C" becomes Or(Or(A, B), C).
        // Operands come from ParseAnd, which makes "A or B and C" mean A or (B and C).
        while (IsWord("or")) {
            Take();
            auto N = Make(TNode::Or);
            N->Kids.push_back(std::move(L));
            N->Kids.push_back(ParseAnd());
            L = std::move(N);
        }
        return L;
    }

    std::unique_ptr<TNode> ParseAnd()
    {
        auto L = ParseNot();
        while (IsWord("and")) {
            Take();
            auto N = Make(TNode::And);
            N->Kids.push_back(std::move(L));
            N->Kids.push_back(ParseNot());
            L = std::move(N);
        }
        return L;
    }

    // Calls itself, so "not not A" is accepted. It sits above ParseCmp, so "not A = 1" negates the
    // whole comparison.
    std::unique_ptr<TNode> ParseNot()
    {
        if (IsWord("not")) {
            Take();
            auto N = Make(TNode::Not);
            N->Kids.push_back(ParseNot());
            return N;
        }
        return ParseCmp();
    }

    // Reads one operand and what may follow it. With no operator behind it the operand is returned
    // as it is, which lets a bare field or a bracketed condition serve as a condition.
    std::unique_ptr<TNode> ParseCmp()
    {
        auto L = ParseOperand();
        if (Peek().Type == TToken::Op) {
            auto N = Make(TNode::Cmp);
            N->Op = Take().Text;
            N->Kids.push_back(std::move(L));
            N->Kids.push_back(ParseOperand());
            return N;
        }
        if (IsWord("is")) {
            Take();
            auto N = Make(TNode::IsNull);
            if (IsWord("not")) {
                Take();
                N->Negate = true;
            }
            if (!IsWord("null"))
                Fail(QStringLiteral("'null' expected after 'is'"));
            Take();
            N->Kids.push_back(std::move(L));
            return N;
        }
        bool Negate = false;
        // Here "not" follows an operand, as in "A not like 'x%'", so only "like" or "in" may come
        // next.
        if (IsWord("not")) {
            Take();
            Negate = true;
        }
        if (IsWord("like")) {
            Take();
            auto N = Make(TNode::Like);
            N->Negate = Negate;
            N->Kids.push_back(std::move(L));
            N->Kids.push_back(ParseOperand());
            return N;
        }
        if (IsWord("in")) {
            Take();
            auto N = Make(TNode::In);
            N->Negate = Negate;
            N->Kids.push_back(std::move(L));
            if (Take().Type != TToken::LParen)
                Fail(QStringLiteral("'(' expected after 'in'"));
            for (;;) {
                // An operand is read before the closing bracket is looked for, so an empty list
                // "in ()" is an error.
                N->Kids.push_back(ParseOperand());
                const TToken T = Take();
                if (T.Type == TToken::RParen)
                    break;
                if (T.Type != TToken::Comma)
                    Fail(QStringLiteral("',' or ')' expected"));
            }
            return N;
        }
        if (Negate)
            Fail(QStringLiteral("'like' or 'in' expected after 'not'"));
        return L;
    }

    std::unique_ptr<TNode> ParseOperand()
    {
        const TToken T = Take();
        switch (T.Type) {
        case TToken::LParen: {
            // Starts again at the loosest level, so brackets can hold a whole condition as well as
            // a single value.
            auto N = ParseOr();
            if (Take().Type != TToken::RParen)
                Fail(QStringLiteral("')' expected"));
            return N;
        }
        case TToken::Str: {
            auto N = Make(TNode::Const);
            N->Value = T.Text;
            return N;
        }
        case TToken::Num: {
            auto N = Make(TNode::Const);
            bool Ok = false;
            const double D = T.Text.toDouble(&Ok);
            if (!Ok)
                Fail(QStringLiteral("'%1' is not a number").arg(T.Text));
            N->Value = D;
            return N;
        }
        case TToken::Ident: {
            if (T.Text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return Make(TNode::Const);
            if (T.Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                T.Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                // A field that is itself named True or False takes precedence over the literal.
                if (!FDataSet->FindField(T.Text)) {
                    auto N = Make(TNode::Const);
                    N->Value = T.Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                    return N;
                }
            }
            // Checked while parsing because evaluation treats a missing field as null, which would
            // hide a misspelt name.
            if (!FDataSet->FindField(T.Text))
                Fail(QStringLiteral("Field '%1' not found").arg(T.Text));
            auto N = Make(TNode::FieldRef);
            N->FieldName = T.Text;
            return N;
        }
        default:
            Fail(T.Type == TToken::End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected '%1'").arg(T.Text));
        }
    }

    QString FText;
    const TDataSet *FDataSet;
    std::vector<TToken> FTokens;
    size_t FPos = 0;
};

struct TEval {
    const TDataSet *D;
    bool CI;

    // Gives the value of any node; a nested condition yields its Boolean result. Field is written
    // only for a FieldRef, so callers must start it at nullptr and can then tell a field from a
    // constant.
    QVariant Value(const TFilterExpression::TNode &N, TField **Field = nullptr) const
    {
        if (N.Kind == TFilterExpression::TNode::FieldRef) {
            TField *F = D->FindField(N.FieldName);
            if (Field)
                *Field = F;
            return F ? F->Value() : QVariant();
        }
        if (N.Kind == TFilterExpression::TNode::Const)
            return N.Value;
        return Bool(N);
    }

    // Brings a constant to the type of the field it is compared with.
    static QVariant As(TField *F, const QVariant &V)
    {
        if (!F || !V.isValid())
            return V;
        // The exception is kept here so that one unsuitable constant does not end the evaluation.
        // If an integer field holds 5 and the constant is 'abc', "=" gives false and "<>" gives
        // true.
        try {
            return F->Convert(V);
        } catch (const EDatabaseError &) {
            return QVariant::fromValue(QStringLiteral("\x01")); // never equal
        }
    }

    // Returns -1, 0 or 1, and expects both values to be valid. Numbers and Booleans compare as
    // doubles, so 10 is above 9.5, though as text it would be below. Pairs that share no such
    // group are compared as text, the one case where CI matters.
    int Compare(const QVariant &A, const QVariant &B) const
    {
        const auto Num = [](const QVariant &V) {
            const int T = V.typeId();
            return T == QMetaType::Int || T == QMetaType::LongLong || T == QMetaType::Double || T == QMetaType::Bool;
        };
        if (Num(A) && Num(B)) {
            const double X = A.toDouble(), Y = B.toDouble();
            return X < Y ? -1 : X > Y ? 1 : 0;
        }
        if (A.typeId() == QMetaType::QDate && B.typeId() == QMetaType::QDate)
            return A.toDate() < B.toDate() ? -1 : B.toDate() < A.toDate() ? 1 : 0;
        if (A.typeId() == QMetaType::QDateTime && B.typeId() == QMetaType::QDateTime)
            return A.toDateTime() < B.toDateTime() ? -1 : B.toDateTime() < A.toDateTime() ? 1 : 0;
        if (A.typeId() == QMetaType::QTime && B.typeId() == QMetaType::QTime)
            return A.toTime() < B.toTime() ? -1 : B.toTime() < A.toTime() ? 1 : 0;
        const int R = A.toString().compare(B.toString(), CI ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return R < 0 ? -1 : R > 0 ? 1 : 0;
    }

    // Works with true and false only, with no unknown state. For a null A, "A = 1" is false, so
    // "not A = 1" is true.
    bool Bool(const TFilterExpression::TNode &N) const
    {
        using K = TFilterExpression::TNode;
        switch (N.Kind) {
        case K::And: return Bool(*N.Kids[0]) && Bool(*N.Kids[1]);
        case K::Or: return Bool(*N.Kids[0]) || Bool(*N.Kids[1]);
        case K::Not: return !Bool(*N.Kids[0]);
        case K::IsNull: {
            const QVariant V = Value(*N.Kids[0]);
            return (!V.isValid()) != N.Negate;
        }
        case K::Cmp: {
            TField *FA = nullptr, *FB = nullptr;
            QVariant A = Value(*N.Kids[0], &FA), B = Value(*N.Kids[1], &FB);
            // A text ending in '*' compared for equality matches by prefix.
            if ((N.Op == QLatin1String("=") || N.Op == QLatin1String("<>") || N.Op == QLatin1String("!=")) &&
                N.Kids[1]->Kind == K::Const && B.typeId() == QMetaType::QString && B.toString().endsWith(u'*')) {
                // Done before the conversion below, since 'Sm*' need not convert to the field's
                // type. "Name = 'Sm*'" accepts Smith, and '*' alone accepts any value but null. A
                // null never has the prefix, so "<>" is true for it.
                const bool M = A.isValid() && A.toString().startsWith(B.toString().chopped(1),
                                                                      CI ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return N.Op == QLatin1String("=") ? M : !M;
            }
            // Only a field against a non-field is converted; two fields or two constants go to
            // Compare as they are.
            if (FA && !FB)
                B = As(FA, B);
            else if (FB && !FA)
                A = As(FB, A);
            if (!A.isValid() || !B.isValid())
                return false; // null compares with nothing
            const int C = Compare(A, B);
            if (N.Op == QLatin1String("="))
                return C == 0;
            if (N.Op == QLatin1String("<>") || N.Op == QLatin1String("!="))
                return C != 0;
            if (N.Op == QLatin1String("<"))
                return C < 0;
            if (N.Op == QLatin1String(">"))
                return C > 0;
            if (N.Op == QLatin1String("<="))
                return C <= 0;
            // Only ">=" is left of the operators the tokenizer knows; one added there needs its
            // own branch above.
            return C >= 0;
        }
        case K::Like: {
            const QVariant A = Value(*N.Kids[0]);
            const QString P = Value(*N.Kids[1]).toString();
            // Returns before Negate is applied, so a null fails both "like" and "not like".
            if (!A.isValid())
                return false;
            QString Rx;
            // Other characters are escaped to stand for themselves: 'A.%' becomes A\..* as a
            // pattern. Anchoring then makes it cover the whole text, so a pattern without
            // wildcards must match completely.
            for (QChar C : P)
                Rx += C == u'%' ? QStringLiteral(".*") : C == u'_' ? QStringLiteral(".") : QRegularExpression::escape(QString(C));
            const QRegularExpression R(QRegularExpression::anchoredPattern(Rx),
                                       CI ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
            return R.match(A.toString()).hasMatch() != N.Negate;
        }
        case K::In: {
            TField *F = nullptr;
            const QVariant A = Value(*N.Kids[0], &F);
            bool Found = false;
            // Starts at 1 because Kids[0] is the tested value. Null entries match nothing, and a
            // null tested value leaves Found false, so "not in" is true for it. A trailing '*' has
            // no prefix meaning here.
            for (size_t I = 1; I < N.Kids.size() && !Found; ++I) {
                const QVariant B = As(F, Value(*N.Kids[I]));
                Found = A.isValid() && B.isValid() && Compare(A, B) == 0;
            }
            return Found != N.Negate;
        }
        case K::FieldRef: case K::Const: {
            // A bare value used as a condition, such as a Boolean field alone; null counts as
            // false.
            const QVariant V = Value(N);
            return V.isValid() && V.toBool();
        }
        }
        return false;
    }
};
} // namespace

// An empty or blank text is an error ("unexpected end"), not a filter that accepts everything. The
// data set is consulted for field names only during this call.
std::shared_ptr<TFilterExpression> TFilterExpression::Parse(const QString &Text, const TDataSet *DataSet)
{
    auto E = std::make_shared<TFilterExpression>();
    TParser P(Text, DataSet);
    E->FRoot = P.Parse();
    return E;
}

// Needs the tree that Parse stores in FRoot. CaseInsensitive is chosen per call and is not part of
// the tree.
bool TFilterExpression::Evaluate(const TDataSet *DataSet, bool CaseInsensitive) const
{
    return TEval{DataSet, CaseInsensitive}.Bool(*FRoot);
}
