/*
 * Declares data holders that other code fills and queries. The message table and the control store
 * wrap private lists, so changes pass through their methods, while the security descriptor exposes
 * its rights as public flags that its Check methods read at each call.
 */
#pragma once
// Non-visual generation-6 components: the numbered bilingual message table,
// the descriptor of one secured function, and the (control, property) store.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

struct MsgHolderItemRec
{
    qint32 Id = 0;
    QString TextA;
    QString TextE;
};

class Tk60MsgHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Encrypt MEMBER Encrypt)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString About READ About)
public:
    explicit Tk60MsgHolder(QObject *owner = nullptr);
    ~Tk60MsgHolder() override;

    // Affects how WriteItems and ReadItems treat the texts; the list in memory stays in plain
    // form. Set it before ReadItems, to match the way the data was written.
    bool Encrypt = false;
    int Count() const { return int(FItems.size()); }
    QString About() const;

    void Add(qint32 id, const QString &textA, const QString &textE);
    QString GetStrE(qint32 id) const;
    int IndexOfId(qint32 id) const;
    // index runs from 0 to Count() - 1, and item receives a copy.
    void GetItemRec(int index, MsgHolderItemRec &item) const;
    void Clear();
    void Assign(const QObject *source);

    // The stored "Items" value: list-begin, count, (id, Arabic, English)...,
    // list-end; texts in Base64 when Encrypt is on.
    QByteArray WriteItems() const;
    void ReadItems(const QByteArray &data);

private:
    QString OwnerName() const;
    QList<MsgHolderItemRec> FItems;
};

enum Tk60FuncTypes { ft_Unknown = 0, ft_Form = 1, ft_Report = 2, ft_Proc = 3 };

class Tk60Security : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Func_id MEMBER Func_id)
    Q_PROPERTY(QString Desc_a READ Desc_a WRITE SetDesc_a)
    Q_PROPERTY(QString Desc_e READ Desc_e WRITE SetDesc_e)
    Q_PROPERTY(bool ShowError MEMBER ShowError)
    Q_PROPERTY(QString About READ About)
public:
    explicit Tk60Security(QObject *owner = nullptr);

    int Func_id = 0;
    Tk60FuncTypes Func_type = ft_Unknown;
    // While false, a refused Check method just returns false, without a message.
    bool ShowError = false;

    const QString &Desc_a() const { return FDesc_a; }
    const QString &Desc_e() const { return FDesc_e; }
    void SetDesc_a(const QString &v) { FDesc_a = v; }
    void SetDesc_e(const QString &v) { FDesc_e = v; }
    QObject *Owner() const { return FOwner; }
    QString About() const;

    bool CheckAdd() const;
    bool CheckDelete() const;
    bool CheckEdit() const;

    // The rights are set by whoever loads the user's permissions.
    bool EditRight = true, AddRight = true, DeleteRight = true, OtherRight = true;

private:
    bool Check(bool right, const char *textA, const char *textE) const;
    QString FDesc_a, FDesc_e;
    // Guarded, so Owner() gives null once the owner is gone.
    QPointer<QObject> FOwner;
};

class Tk60DataStore : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        // Turns null when the widget dies; the store then removes the entry on the destroyed()
        // signal.
        QPointer<QWidget> Control;
        // Copy of the object name taken in AddControl. Lookups compare with this copy, so a
        // control should have its name before it is added.
        QString ControlName;
        QString PropName;
        QMetaType::Type Kind;
    };

    explicit Tk60DataStore(QObject *owner = nullptr);

    const QString &SectionName() const { return FSectionName; }
    void SetSectionName(const QString &value);

    void AddControl(QWidget *control, const QString &propName);
    int IndexOfControl(const QString &name) const;
    void RemoveControl(QWidget *control);
    int EntryCount() const { return int(FEntries.size()); }
    // The reference holds until the list changes; i must lie between 0 and EntryCount() - 1.
    const Entry &EntryAt(int i) const { return FEntries.at(i); }

private:
    QString FSectionName;
    QList<Entry> FEntries;
};
