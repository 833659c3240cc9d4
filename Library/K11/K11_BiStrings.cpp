/*
 * Picks and stores texts in two languages. The free functions choose by the application's
 * direction at the moment of the call, so a string already returned does not follow a later
 * switch. The text table takes every entry through Add, also when it is assigned or loaded, so its
 * Ids stay unique. Menu captions are recorded by name first, then tied to live actions by
 * ResolveItems, and only then can ApplyCaptions reach them. Both kinds of list are stored in one
 * frame, which ReadList checks at either end.
 */
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Form_Msg.h"

#include <QAction>
#include <QDataStream>
#include <QMenu>
#include <QWidget>

namespace {
constexpr quint8 vaNull = 0;  // list end
constexpr quint8 vaList = 1;  // list begin

void Expect(QDataStream &S, quint8 Marker)
{
    quint8 M = 0xFF;
    S >> M;
    // The status is tested as well as the byte, because a read past the end can leave 0 in M,
    // which would pass for vaNull.
    if (S.status() != QDataStream::Ok || M != Marker)
        throw EReadError(QStringLiteral("Invalid stream format"));
}

void CheckStream(QDataStream &S)
{
    if (S.status() != QDataStream::Ok)
        throw EReadError(QStringLiteral("Stream read error"));
}

// Reads a list as the writers frame it (vaList, the count, the items, vaNull);
// ReadItem reads one item from S.
template <class TReadItem>
void ReadList(QDataStream &S, TReadItem ReadItem)
{
    Expect(S, vaList);
    qint32 N = 0;
    S >> N;
    CheckStream(S);
    for (qint32 K = 0; K < N; ++K)
        ReadItem();
    Expect(S, vaNull);
}
} // namespace

QString BiText(const QString &Arabic, const QString &English)
{
    return AppIsRightToLeft() ? Arabic : English;
}

QString CountedText(qint64 N, const TCountedNoun &Noun)
{
    const QString Number = QString::number(N);
    if (!AppIsRightToLeft())
        return Number + u' ' + (N == 1 ? Noun.English : Noun.EnglishPlural);
    if (N == 1)
        return Noun.One;
    if (N == 2)
        return Noun.Two;
    // The last two digits choose the form, without the sign: 105 gives 5 and the plural, 111 gives
    // 11 and the accusative, 200 gives 0 and the singular. Only exactly 1 and 2 drop their digits
    // above, so 101 and 102 arrive here and take the number with the singular.
    const qint64 Tens = (N < 0 ? -N : N) % 100;
    if (Tens >= 3 && Tens <= 10)
        return Number + u' ' + Noun.Plural;
    if (Tens >= 11)
        return Number + u' ' + Noun.Accusative;
    return Number + u' ' + Noun.Singular;
}

const TCountedNoun &ValuesNoun()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // accusative repeats the singular because a noun ending in ة takes no added alif.
    static const TCountedNoun Noun{QStringLiteral("قيمة واحدة"), QStringLiteral("قيمتان"), QStringLiteral("قيم"), QStringLiteral("قيمة"),
                                   QStringLiteral("قيمة"), QStringLiteral("value"), QStringLiteral("values")};
    return Noun;
}

const TCountedNoun &CharactersNoun()
{
    static const TCountedNoun Noun{QStringLiteral("حرف واحد"), QStringLiteral("حرفين"), QStringLiteral("أحرف"), QStringLiteral("حرف"),
                                   QStringLiteral("حرفا"), QStringLiteral("character"), QStringLiteral("characters")};
    return Noun;
}

const TCountedNoun &RecordsNoun()
{
    static const TCountedNoun Noun{QStringLiteral("سجل واحد"), QStringLiteral("سجلين"), QStringLiteral("سجلات"), QStringLiteral("سجل"),
                                   QStringLiteral("سجلا"), QStringLiteral("record"), QStringLiteral("records")};
    return Noun;
}

const TCountedNoun &SecondsNoun()
{
    static const TCountedNoun Noun{QStringLiteral("ثانية واحدة"), QStringLiteral("ثانيتين"), QStringLiteral("ثوانٍ"),
                                   QStringLiteral("ثانية"),       QStringLiteral("ثانية"),  QStringLiteral("second"),
                                   QStringLiteral("seconds")};
    return Noun;
}

// U+2066 opens the isolate and U+2069 closes it; without the second it would run on to the end of
// the paragraph. The marks become part of the string, so the result is for display, not for
// opening a file.
QString LtrIsolate(const QString &Text)
{
    // English sentences read left to right already.
    return Text.isEmpty() || !AppIsRightToLeft() ? Text : QChar(0x2066) + Text + QChar(0x2069);
}

void TkBiStrings::Add(qint32 Id, const QString &Arabic, const QString &English, int Mode)
{
    const int At = IndexOfId(Id);
    if (At < 0) {
        FItems.append({Id, Arabic, English});
    } else {
        switch (Mode) {
        case 0:
            FItems[At].Arabic = Arabic;
            FItems[At].English = English;
            break;
        case 1:
            break;
        case 2:
            // No break follows: this case counts on ShowErrorAbort not returning, or it would run
            // on into the question of mode 3.
            ShowErrorAbort(QStringLiteral("TkBiStrings.Add\r\nItem ID already exists."));
        case 3:
            if (SelectYes(QStringLiteral("TkBiStrings.Add\r\nItem ID already exists. Do you want to replace existing item?"),
                          false)) {
                FItems[At].Arabic = Arabic;
                FItems[At].English = English;
            }
            break;
        case 4: {
            // Starting from 0 leaves negative Ids out of the maximum: a table holding 3 and 7
            // gives 8, one holding only -4 gives 1.
            qint32 Max = 0;
            for (const TkBilingualItem &I : FItems)
                Max = qMax(Max, I.Id);
            FItems.append({qMax<qint32>(Max + 1, 1), Arabic, English});
            break;
        }
        default:
            break;
        }
    }
    Sort();
}

// Add has kept the Ids unique by now, so the order among equals does not matter. Lookups scan the
// list and do not rely on the order.
void TkBiStrings::Sort()
{
    for (int I = 0; I + 1 < FItems.size(); ++I)
        for (int J = I + 1; J < FItems.size(); ++J)
            if (FItems[J].Id < FItems[I].Id)
                Exchange(I, J);
}

QString TkBiStrings::GetText(qint32 Id) const
{
    const int At = IndexOfId(Id);
    if (At < 0)
        ShowErrorAbort(QStringLiteral("The item (%1) does not exist.").arg(Id));
    return AppIsRightToLeft() ? FItems[At].Arabic : FItems[At].English;
}

void TkBiStrings::GetBilingualItem(int Index, TkBilingualItem &Item) const
{
    if (Index < 0 || Index >= FItems.size())
        ShowErrorAbort(QStringLiteral("TkBiStrings.GetBilingualItem: item index out of range."));
    Item = FItems[Index];
}

int TkBiStrings::IndexOfId(qint32 Id) const
{
    for (int I = 0; I < FItems.size(); ++I)
        if (FItems[I].Id == Id)
            return I;
    return -1;
}

void TkBiStrings::Exchange(int I, int J)
{
    FItems.swapItemsAt(I, J);
}

void TkBiStrings::Assign(const TkBiStrings &Source)
{
    if (&Source == this)
        return;
    const QList<TkBilingualItem> Items = Source.FItems;
    FItems.clear();
    for (const TkBilingualItem &I : Items)
        Add(I.Id, I.Arabic, I.English, 0);
}

void TkBiStrings::Assign(const QObject *Source)
{
    if (auto *C = qobject_cast<const Tk11BiDiStrings *>(Source)) {
        Assign(C->BiStrings());
        return;
    }
    ShowErrorAbort(QStringLiteral("TkBiStrings.Assign: Incompatible source."));
}

void TkBiStrings::WriteItems(QDataStream &S) const
{
    S << vaList << qint32(FItems.size());
    for (const TkBilingualItem &I : FItems)
        S << I.Id << I.Arabic << I.English;
    S << vaNull;
}

void TkBiStrings::ReadItems(QDataStream &S)
{
    // The old entries go before anything is read, so a stream that fails halfway leaves the
    // entries read up to then, not the former table.
    Clear();
    ReadList(S, [&] {
        TkBilingualItem I;
        S >> I.Id >> I.Arabic >> I.English;
        // Checked before Add, so a half-read entry never enters the table.
        CheckStream(S);
        Add(I.Id, I.Arabic, I.English, 1);
    });
}

Tk11BiDiStrings::Tk11BiDiStrings(QObject *Owner) : QObject(Owner) {}

Tk11Strings::Tk11Strings(QObject *Owner) : QObject(Owner) {}

void TkBiMenuItems::Add(const QString &Name, const QString &Arabic, const QString &English)
{
    FItems.append({nullptr, Name, Arabic, English});
}

void TkBiMenuItems::ResolveItems()
{
    if (!FForm)
        return;
    for (TkMenuItemRec &R : FItems) {
        // Searches the whole tree below the form, anew at each call. An action wins over a menu of
        // the same name.
        R.MenuItem = FForm->findChild<QAction *>(R.Name);
        if (!R.MenuItem)
            if (auto *M = FForm->findChild<QMenu *>(R.Name))
                R.MenuItem = M->menuAction();
    }
}

void TkBiMenuItems::ApplyCaptions()
{
    // The form's own direction decides, and the application's only when there is no form. A later
    // change of direction needs another call.
    const bool Rtl = FForm ? FForm->layoutDirection() == Qt::RightToLeft : AppIsRightToLeft();
    for (const TkMenuItemRec &R : FItems)
        if (R.MenuItem)
            R.MenuItem->setText(Rtl ? R.Arabic : R.English);
}

void TkBiMenuItems::WriteItems(QDataStream &S) const
{
    S << vaList << qint32(FItems.size());
    for (const TkMenuItemRec &R : FItems) {
        QString Name = R.Name;
        if (R.MenuItem) {
            // The current name of the resolved entry (a menu's action carries
            // the menu's name).
            auto *Menu = R.MenuItem->menu();
            // An entry renamed since it was resolved is stored under its new name, so that a later
            // ResolveItems can find it.
            Name = Menu ? Menu->objectName() : R.MenuItem->objectName();
            if (Name.isEmpty())
                Name = R.Name;
        }
        S << Name << R.Arabic << R.English;
    }
    S << vaNull;
}

void TkBiMenuItems::ReadItems(QDataStream &S)
{
    Clear();
    ReadList(S, [&] {
        TkMenuItemRec R;
        S >> R.Name >> R.Arabic >> R.English;
        CheckStream(S);
        // MenuItem is still null here, so ResolveItems and then ApplyCaptions must follow a load.
        // Repeated names are kept, unlike Ids in the text table.
        FItems.append(R);
    });
}
