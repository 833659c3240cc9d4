#pragma once
// Salted PBKDF2-SHA256 password hashes, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
#include <QString>

QString HashPassword(const QString &Plain);
bool VerifyPassword(const QString &Plain, const QString &Stored);
bool IsPasswordHash(const QString &Stored);
QString GeneratePassword(int Length = 16);
