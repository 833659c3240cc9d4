#pragma once
// Bilingual texts: the numbered text table a form keeps for the messages and
// captions its code shows (TkBiStrings), the components that carry a table or
// a plain list of lines, the bilingual menu captions, and BiText.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QDataStream;

// Arabic when the application reads right to left, else English.
QString BiText(const QString &Arabic, const QString &English);
// Text (a file path, a printer name) isolated left to right when the
// interface is Arabic, so that inside an Arabic sentence its "/" and "."
// keep their places.
QString LtrIsolate(const QString &Text);

// A count with its noun in the interface's language. Arabic says one and
// two by the noun's own forms ("قيمة واحدة", "قيمتان"), 3 to 10 with the
// plural ("5 أحرف"), 11 to 99 with the singular in the accusative ("11 حرفا")
// and whole hundreds with the singular ("100 حرف").
struct TCountedNoun {
    QString One, Two, Plural, Singular, Accusative; // Arabic
    QString English, EnglishPlural;
};
QString CountedText(qint64 N, const TCountedNoun &Noun);
// Stored values (the subject of a sentence) and characters (after "من").
const TCountedNoun &ValuesNoun();
const TCountedNoun &CharactersNoun();
// Records ("5 سجلات", "1 record").
const TCountedNoun &RecordsNoun();
// Seconds after "خلال" ("خلال 3 ثوانٍ", "خلال ثانيتين").
const TCountedNoun &SecondsNoun();

struct TkBilingualItem {
    qint32 Id = 0;
    QString Arabic;
    QString English;
};

// Entries kept in ascending Id order after every addition.
class TkBiStrings {
public:
    // Mode for an Id already present: 0 replace the texts, 1 keep the old
    // entry, 2 fail (ShowErrorAbort), 3 ask whether to replace, 4 add under a
    // fresh Id (largest + 1, at least 1).
    void Add(qint32 Id, const QString &Arabic, const QString &English, int Mode = 0);
    // The text of Id in the application's current language; fails with
    // ShowErrorAbort when Id is not present.
    QString GetText(qint32 Id) const;
    void GetBilingualItem(int Index, TkBilingualItem &Item) const;
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }
    int IndexOfId(qint32 Id) const;
    void Exchange(int I, int J);
    void Assign(const TkBiStrings &Source);
    // Assign from any object: fails with ShowErrorAbort unless it is a table
    // (or a component carrying one).
    void Assign(const QObject *Source);

    // The stored form ("Items"): list-begin marker, count, then Id, Arabic,
    // English per entry, list-end marker. Reading keeps the first of
    // duplicate Ids; wrong markers raise EReadError.
    void WriteItems(QDataStream &S) const;
    void ReadItems(QDataStream &S);

private:
    void Sort();
    QList<TkBilingualItem> FItems;
};

class Tk11BiDiStrings : public QObject {
    Q_OBJECT
public:
    explicit Tk11BiDiStrings(QObject *Owner = nullptr);
    TkBiStrings &BiStrings() { return FBiStrings; }
    const TkBiStrings &BiStrings() const { return FBiStrings; }
    void SetBiStrings(const TkBiStrings &Value) { FBiStrings.Assign(Value); }
    QString GetBiText(qint32 Id) const { return FBiStrings.GetText(Id); }

private:
    TkBiStrings FBiStrings;
};

// A form's store of multi-line texts (SQL statements and the like).
class Tk11Strings : public QObject {
    Q_OBJECT
public:
    explicit Tk11Strings(QObject *Owner = nullptr);
    const QStringList &Strings() const { return FStrings; }
    void SetStrings(const QStringList &Value) { FStrings = Value; }
    QString Text() const { return FStrings.join(QLatin1String("\r\n")); }

private:
    QStringList FStrings;
};

struct TkMenuItemRec {
    QPointer<QAction> MenuItem;  // resolved after loading; not owned
    QString Name;
    QString Arabic;
    QString English;
};

// Bilingual captions of a form's menu entries, found by object name.
class TkBiMenuItems {
public:
    explicit TkBiMenuItems(QWidget *Form = nullptr) : FForm(Form) {}
    void SetForm(QWidget *Form) { FForm = Form; }
    QWidget *Form() const { return FForm; }

    void Add(const QString &Name, const QString &Arabic, const QString &English);
    int Count() const { return int(FItems.size()); }
    const TkMenuItemRec &Item(int Index) const { return FItems[Index]; }
    void Clear() { FItems.clear(); }

    // Finds each record's menu entry (a QAction, or a QMenu's action, named
    // Name) among the form's children; unmatched records stay unresolved.
    void ResolveItems();
    // Sets each resolved entry's caption by the form's direction.
    void ApplyCaptions();

    // Stored form ("MenuItems"): markers, count, Name, Arabic, English.
    void WriteItems(QDataStream &S) const;
    void ReadItems(QDataStream &S);

private:
    QPointer<QWidget> FForm;
    QList<TkMenuItemRec> FItems;
};
