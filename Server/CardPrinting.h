#pragma once
// Printing a record's identity card: the reprint rules, the record's print
// count and the user log, decided in one place on the server so that no
// client can print past them.
#include <QString>
#include <QVariant>

// Answer of TMethodAdmin.CountCardPrint.
enum TCardPrintVerdict {
    cpAllowed = 0,        // the card may print (and, when asked to, was counted and logged)
    cpNeedPassword = 1,   // the reprint password is needed and none or a wrong one was given
    cpRefused = 2         // the user may not print this card
};

// The shared setting that holds the reprint password (a salted hash once written).
constexpr int PrintPasswordSettingId = 138;

// The print policy: 136 "print needs the admin password", 137 the prints
// allowed before it is asked, 138 the password.
constexpr int PrintNeedsPasswordSettingId = 136, MaxPrintCountSettingId = 137;
// True unless Id is one of the print policy's rows and Value means other
// than its default ("False", "0", no password).
bool IsPrintPolicyDefault(int Id, const QVariant &Value);

// The value a Settings change writes for Setting_id: the reprint password is
// stored hashed; an empty password stays empty (no password), and a value
// already hashed is kept as it is.
QString StoredSettingValue(int SettingId, const QString &Value);
