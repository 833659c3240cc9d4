#pragma once
// Salted PBKDF2-SHA256 password hashes, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". New hashes take the
// server's iteration count; a hash made with fewer is replaced at the next
// successful check (NeedsRehash).
#include <QString>

// The iterations of new hashes (the server's --hash-iterations).
constexpr int DefaultHashIterations = 600000;
constexpr int MinHashIterations = 1000;
void SetHashIterations(int Iterations);
int HashIterations();

QString HashPassword(const QString &Plain);
bool VerifyPassword(const QString &Plain, const QString &Stored);
bool IsPasswordHash(const QString &Stored);
// True for a stored hash weaker than what HashPassword makes now.
bool NeedsRehash(const QString &Stored);
QString GeneratePassword(int Length = 16);
