#include "Server/Passwords.h"
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

static const int Iterations = 20000;

static QByteArray Derive(const QString &Plain, const QByteArray &Salt, int Iter)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, Plain.toUtf8(), Salt, Iter, 32);
}

QString HashPassword(const QString &Plain)
{
    QByteArray Salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(Salt.data()), Salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(Iterations)
        .arg(QString::fromLatin1(Salt.toHex()), QString::fromLatin1(Derive(Plain, Salt, Iterations).toHex()));
}

bool IsPasswordHash(const QString &Stored) { return Stored.startsWith(QLatin1String("pbkdf2-sha256$")); }

bool VerifyPassword(const QString &Plain, const QString &Stored)
{
    const QStringList Parts = Stored.split(u'$');
    if (Parts.size() != 4 || Parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool Ok = false;
    const int Iter = Parts[1].toInt(&Ok);
    if (!Ok || Iter < 1)
        return false;
    const QByteArray Expected = QByteArray::fromHex(Parts[3].toLatin1());
    const QByteArray Got = Derive(Plain, QByteArray::fromHex(Parts[2].toLatin1()), Iter);
    if (Expected.size() != Got.size())
        return false;
    unsigned char Diff = 0; // same time whatever matches
    for (qsizetype I = 0; I < Got.size(); ++I)
        Diff |= static_cast<unsigned char>(Got[I] ^ Expected[I]);
    return Diff == 0;
}

QString GeneratePassword(int Length)
{
    static const char Alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString Out;
    for (int I = 0; I < Length; ++I)
        Out += QChar(Alphabet[QRandomGenerator::system()->bounded(int(sizeof(Alphabet) - 1))]);
    return Out;
}
