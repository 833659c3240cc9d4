/*
 * Makes and checks salted password hashes and draws random passwords. A stored hash carries its
 * own iteration count and salt, so VerifyPassword can repeat the derivation even after the count
 * for new hashes has changed. IterationsOf vets the stored text for both VerifyPassword and
 * NeedsRehash. The count for new hashes is one atomic value shared by all threads.
 */
#include "Server/Passwords.h"
#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

std::atomic<int> GIterations{DefaultHashIterations};
// A stored count above this is no hash of ours: checking it would hold a
// worker for minutes.
constexpr int MaxIterations = 20000000;

QByteArray Derive(const QString &Plain, const QByteArray &Salt, int Iter)
{
    const QByteArray P = Plain.toUtf8();
    QByteArray Out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(P.constData(), int(P.size()), reinterpret_cast<const unsigned char *>(Salt.constData()),
                          int(Salt.size()), Iter, EVP_sha256(), int(Out.size()), reinterpret_cast<unsigned char *>(Out.data())) != 1)
        return QByteArray();
    return Out;
}

// Iterations of a stored hash; 0 when it is not one of ours.
int IterationsOf(const QString &Stored, QStringList *Parts = nullptr)
{
    const QStringList P = Stored.split(u'$');
    if (P.size() != 4 || P[0] != QLatin1String("pbkdf2-sha256"))
        return 0;
    bool Ok = false;
    const int Iter = P[1].toInt(&Ok);
    if (!Ok || Iter < 1 || Iter > MaxIterations)
        return 0;
    if (Parts)
        *Parts = P;
    return Iter;
}

} // namespace

// A count below the minimum is raised to it: 10 becomes 1000.
void SetHashIterations(int Iterations) { GIterations = std::max(Iterations, MinHashIterations); }
int HashIterations() { return GIterations; }

QString HashPassword(const QString &Plain)
{
    QByteArray Salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, so the 16 salt bytes are 4 of them.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(Salt.data()), Salt.size() / 4);
    const int Iter = GIterations;
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(Iter)
        .arg(QString::fromLatin1(Salt.toHex()), QString::fromLatin1(Derive(Plain, Salt, Iter).toHex()));
}

bool IsPasswordHash(const QString &Stored) { return Stored.startsWith(QLatin1String("pbkdf2-sha256$")); }

// Text that is no valid hash counts as 0 iterations and so also gives true.
bool NeedsRehash(const QString &Stored) { return IterationsOf(Stored) < GIterations; }

bool VerifyPassword(const QString &Plain, const QString &Stored)
{
    QStringList Parts;
    const int Iter = IterationsOf(Stored, &Parts);
    if (Iter == 0)
        return false;
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must match
    // first. An empty Got means the derivation failed and never verifies.
    const QByteArray Expected = QByteArray::fromHex(Parts[3].toLatin1());
    const QByteArray Got = Derive(Plain, QByteArray::fromHex(Parts[2].toLatin1()), Iter);
    // The same time whatever matches.
    return !Got.isEmpty() && Expected.size() == Got.size() && CRYPTO_memcmp(Got.constData(), Expected.constData(), size_t(Got.size())) == 0;
}

QString GeneratePassword(int Length)
{
    static const char Alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString Out;
    // sizeof counts the string's terminating zero, so one is taken off to keep it from being
    // drawn.
    for (int I = 0; I < Length; ++I)
        Out += QChar(Alphabet[QRandomGenerator::system()->bounded(int(sizeof(Alphabet) - 1))]);
    return Out;
}
