/*
 * Implements a message table, a rights descriptor and a registry of control properties. The table
 * is a list searched by id; Assign and ReadItems both empty it and refill it through Add, so the
 * duplicate check covers loading as well. The descriptor answers from its right flags and can show
 * a bilingual refusal. The registry checks a property through the meta-object when a control is
 * added, and drops the control's entries when it is destroyed.
 */
#include "Library/K60/K60_Classes.h"
#include "Library/K60/K60.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMetaProperty>

#include <stdexcept>

// ------------------------------------------------------------ Tk60MsgHolder

namespace {
// Markers of the stored item list.
constexpr quint8 kListBegin = 0x0E;
constexpr quint8 kListEnd = 0x00;
} // namespace

Tk60MsgHolder::Tk60MsgHolder(QObject *owner) : QObject(owner) {}
Tk60MsgHolder::~Tk60MsgHolder() { Clear(); }

QString Tk60MsgHolder::About() const { return QString::fromLatin1(K60::Tk60AboutText); }

QString Tk60MsgHolder::OwnerName() const { return parent() ? parent()->objectName() : QString(); }

int Tk60MsgHolder::IndexOfId(qint32 id) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).Id == id)
            return i;
    return -1;
}

// An id occurs once in the list: a known id is overwritten in place after the user agrees and left
// as it was when the user declines. A new id gets an empty record first, so both cases end in the
// same assignment.
void Tk60MsgHolder::Add(qint32 id, const QString &textA, const QString &textE)
{
    int i = IndexOfId(id);
    if (i < 0) {
        FItems.append(MsgHolderItemRec{});
        i = int(FItems.size()) - 1;
    } else if (!K60::AskBox(QStringLiteral("Item number %1 already exists. Do you want to replace ?")
                                .arg(id),
                            false)) {
        return;
    }
    FItems[i] = {id, textA, textE};
}

// Relies on ErrorBoxAbort not returning: with i at -1 the read at the end would be out of range.
// GetItemRec depends on it in the same way.
QString Tk60MsgHolder::GetStrE(qint32 id) const
{
    const int i = IndexOfId(id);
    if (i < 0)
        K60::ErrorBoxAbort(QStringLiteral("%1.%2.GetStrE\r\nItem ID (%3) not found.")
                               .arg(OwnerName(), objectName())
                               .arg(id));
    return FItems.at(i).TextE;
}

void Tk60MsgHolder::GetItemRec(int index, MsgHolderItemRec &item) const
{
    if (index < 0 || index >= Count())
        K60::ErrorBoxAbort(QStringLiteral("%1.GetItemRec\r\nIndex (%2) out of range.")
                               .arg(objectName())
                               .arg(index));
    item = FItems.at(index);
}

void Tk60MsgHolder::Clear() { FItems.clear(); }

// A null source leaves the list alone, and a source of another class throws before anything is
// cleared. The list is empty when copying starts and the source holds each id once, so Add has
// nothing to ask.
void Tk60MsgHolder::Assign(const QObject *source)
{
    if (!source)
        return;
    auto *src = qobject_cast<const Tk60MsgHolder *>(source);
    if (!src)
        throw Exception(QStringLiteral("Invalid class typecast"));
    Clear();
    for (const MsgHolderItemRec &r : src->FItems)
        Add(r.Id, r.TextA, r.TextE);
}

// Encrypt itself is not written, so ReadItems needs the same setting to get the texts back. The
// fixed stream version keeps the layout the same across Qt releases. An empty list takes six
// bytes: 0E, four zero bytes for the count, then 00.
QByteArray Tk60MsgHolder::WriteItems() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_4);
    s << kListBegin << qint32(FItems.size());
    for (const MsgHolderItemRec &r : FItems) {
        s << r.Id;
        s << (Encrypt ? K60::Base64Encode(r.TextA) : r.TextA);
        s << (Encrypt ? K60::Base64Encode(r.TextE) : r.TextE);
    }
    s << kListEnd;
    return out;
}

// The old items are dropped before the data is checked, so a throw leaves the list with whatever
// was read up to that point. A repeated id in the data brings up the question in Add.
void Tk60MsgHolder::ReadItems(const QByteArray &data)
{
    Clear();
    QDataStream s(data);
    s.setVersion(QDataStream::Qt_6_4);
    quint8 marker = 0xFF;
    s >> marker;
    if (marker != kListBegin)
        throw Exception(QStringLiteral("Invalid property value"));
    qint32 count = 0;
    s >> count;
    for (qint32 k = 0; k < count; ++k) {
        qint32 id = 0;
        QString a, e;
        s >> id >> a >> e;
        if (s.status() != QDataStream::Ok)
            throw Exception(QStringLiteral("Invalid property value"));
        if (Encrypt) {
            a = K60::Base64Decode(a);
            e = K60::Base64Decode(e);
        }
        Add(id, a, e);
    }
    s >> marker;
    // Past the end of the data QDataStream yields 0, which equals kListEnd, so the marker alone
    // cannot reveal a truncated stream.
    if (s.status() != QDataStream::Ok || marker != kListEnd)
        throw Exception(QStringLiteral("Invalid property value"));
    // Exchange sort by id, as items are looked up in this order.
    for (int i = 0; i < FItems.size(); ++i)
        for (int j = i + 1; j < FItems.size(); ++j)
            if (FItems.at(j).Id < FItems.at(i).Id)
                FItems.swapItemsAt(i, j);
}

// ------------------------------------------------------------ Tk60Security

Tk60Security::Tk60Security(QObject *owner) : QObject(owner), FOwner(owner) {}

QString Tk60Security::About() const { return QString::fromLatin1(K60::Tk60AboutText); }

bool Tk60Security::Check(bool right, const char *textA, const char *textE) const
{
    if (!right && ShowError)
        K60::ErrorBoxLang(QString::fromUtf8(textA), QString::fromUtf8(textE),
                          QApplication::layoutDirection());
    return right;
}

bool Tk60Security::CheckAdd() const
{
    return Check(AddRight, "عفواً ليس لديك صلاحية الإضافة.", "Sorry, you don't have Add permission.");
}

bool Tk60Security::CheckDelete() const
{
    return Check(DeleteRight, "عفواً ليس لديك صلاحية الإلغاء.",
                 "Sorry, you don't have Delete permission.");
}

bool Tk60Security::CheckEdit() const
{
    return Check(EditRight, "عفواً ليس لديك صلاحية التعديل.",
                 "Sorry, you don't have Edit permission.");
}

// ------------------------------------------------------------ Tk60DataStore

Tk60DataStore::Tk60DataStore(QObject *owner) : QObject(owner)
{
    SetSectionName(QString());
}

// A blank value takes the parent's object name as it is at this moment; renaming the parent later
// does not change the section.
void Tk60DataStore::SetSectionName(const QString &value)
{
    if (K60::TextIsBlank(value))
        FSectionName = parent() ? parent()->objectName() : QString();
    else
        FSectionName = value;
}

// The property name is matched without regard to case, and the entry keeps the spelling passed in.
// Enum properties are accepted whatever their type id; other types must be among the cases below.
void Tk60DataStore::AddControl(QWidget *control, const QString &propName)
{
    const QMetaObject *mo = control->metaObject();
    int found = -1;
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (QString::fromLatin1(mo->property(i).name()).compare(propName, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (found < 0)
        throw Exception(QStringLiteral("Property %1 does not exist").arg(propName));
    const QMetaProperty p = mo->property(found);
    const int id = p.metaType().id();
    bool ok = p.isEnumType();
    switch (id) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::Char:
    case QMetaType::QChar: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::QString:
    case QMetaType::QByteArray: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::SChar: case QMetaType::UChar:
        ok = true;
        break;
    default:
        break;
    }
    if (!ok)
        K60::ErrorBoxAbort(QStringLiteral("%1.AddControl ()\r\n%2.%3: not of accepted data type.")
                               .arg(objectName(), control->objectName(), propName));
    FEntries.append({control, control->objectName(), propName, QMetaType::Type(id)});
    connect(control, &QObject::destroyed, this, [this](QObject *gone) {
        // One control may have several entries, so the loop goes on after a hit, and --i makes it
        // look at the entry that moved into the gap. The guarded pointer may already be null when
        // destroyed() arrives, hence both tests.
        for (int i = 0; i < FEntries.size(); ++i)
            if (FEntries.at(i).Control.isNull() || FEntries.at(i).Control == gone) {
                FEntries.removeAt(i);
                --i;
            }
    });
}

int Tk60DataStore::IndexOfControl(const QString &name) const
{
    for (int i = 0; i < FEntries.size(); ++i)
        if (FEntries.at(i).ControlName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Tk60DataStore::RemoveControl(QWidget *control)
{
    const int i = IndexOfControl(control->objectName());
    if (i >= 0)
        FEntries.removeAt(i);
}
