/*
 * Turns JSON progress messages into movements of a QProgressBar. A message becomes text, the text
 * an integer, and the integer a position clamped to the bar's range; Qt events are then processed
 * with user input held back. TMyCallBack adds every message to the position, while TMyCallBack__
 * first splits the text at colons and acts on a leading "Reset" or "Update". Both share the
 * FProgressBar pointer, which turns null when the bar is destroyed, so a message arriving later
 * moves nothing.
 */
#include "Client/Source/Core/MyCallBack.h"
#include "Library/K11/K11_TextUtils.h"
#include "Platform/Base/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace {

// A QProgressBar that was reset reports minimum - 1; lifting that to the minimum keeps the next
// addition from losing one step.
int Position(QProgressBar *Bar)
{
    return qMax(Bar->value(), Bar->minimum());
}

// The bar keeps positions inside its range.
void SetPosition(QProgressBar *Bar, long long V)
{
    Bar->setValue(int(std::clamp<long long>(V, Bar->minimum(), Bar->maximum())));
}

void SetMaximum(QProgressBar *Bar, int Max)
{
    // The position is read first because Qt resets a bar whose value falls outside its new range.
    // With 80 of 100 and a new maximum of 50, the bar ends at 50 instead of blank.
    const int V = Position(Bar);
    Bar->setMaximum(Max);
    SetPosition(Bar, V);
}

// Spaces around the number are accepted; empty text, a fraction or a value beyond int raises.
int StrictInt(const QString &S)
{
    bool Ok = false;
    const int V = S.trimmed().toInt(&Ok);
    if (!Ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return V;
}

} // namespace

QString JsonValueText(const QJsonValue &V)
{
    switch (V.type()) {
    case QJsonValue::Double: {
        const double D = V.toDouble();
        // Below 9e15 a double holds whole numbers exactly, so the cast to qint64 loses nothing:
        // 5.0 gives "5". Other values get 17 significant digits, enough to read the same double
        // back.
        if (std::trunc(D) == D && std::fabs(D) < 9e15)
            return QString::number(qint64(D));
        return QString::number(D, 'g', 17);
    }
    case QJsonValue::String:
        // QJsonDocument takes only an array or object at its top, so the string is wrapped in an
        // array and the brackets are cut off again. Quotes and escapes stay.
        return QString::fromUtf8(QJsonDocument(QJsonArray{V}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    case QJsonValue::Bool:
        return V.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(V.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(V.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

TMyCallBack::TMyCallBack(QProgressBar *Bar) : FProgressBar(Bar)
{
    if (FProgressBar)
        FProgressBar->setValue(FProgressBar->minimum() <= 0 && FProgressBar->maximum() >= 0 ? 0 : FProgressBar->minimum());
}

QJsonValue TMyCallBack::Execute(const QJsonValue &Arg)
{
    // The sum is made in long long, so a large step cannot overflow int before SetPosition clamps
    // it.
    if (FProgressBar)
        SetPosition(FProgressBar, (long long)Position(FProgressBar) + StrToIntOrZero(JsonValueText(Arg)));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return QJsonValue();
}

TMyCallBack__::TMyCallBack__(QProgressBar *Bar) : TMyCallBack(Bar) {}

QJsonValue TMyCallBack__::Execute(const QJsonValue &Arg)
{
    QString Text = Arg.isString() ? Arg.toString() : JsonValueText(Arg);
    const QString Sep = QStringLiteral(":");
    const QString Head = NextToken(Text, Sep);
    if (Head == QLatin1String("Reset")) {
        // The number is parsed before the bar is looked at, so a bad one raises even when the bar
        // is gone, and the bar stays as it was.
        const int N = StrictInt(NextToken(Text, Sep));
        if (FProgressBar) {
            // The old position is dropped before the range changes, so SetMaximum has nothing to
            // carry over.
            FProgressBar->setValue(qMax(0, FProgressBar->minimum()));
            SetMaximum(FProgressBar, N);
            SetPosition(FProgressBar, 0);
        }
    } else if (Head == QLatin1String("Update")) {
        const QString Part = NextToken(Text, Sep);
        if (FProgressBar)
            SetPosition(FProgressBar, (long long)Position(FProgressBar) + StrToIntOrZero(Part));
        const int N = StrictInt(Part);
        if (FProgressBar)
            SetMaximum(FProgressBar, N);
    } else if (FProgressBar) {
        // NextToken has already taken the head off Text, so the whole message is read again from
        // Arg.
        SetPosition(FProgressBar, (long long)Position(FProgressBar) + StrToIntOrZero(JsonValueText(Arg)));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return QJsonValue();
}
