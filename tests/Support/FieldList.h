#pragma once
// A user table's field list as the table designer sends it to the server's
// schema method (a data packet with one row per field), for tests that need
// a user table.
#include <QByteArray>
#include <QList>
#include <QString>

struct TTestField {
    QString Name;
    int Type = 0;        // the field list's type code: 0 text, 1 number, 2 date, 3 time, 4 logical, 6 image, 7 auto, 11 big number
    int Size = 250;
    bool Image = false;  // a picture column (a BLOB, or an archived reference in a text column)
    bool Unique = false;
    int ParentList = 0;  // a value list's id: the field is the table's parent field over that list
    bool Required = false;  // AllowNull false: the entry form refuses a record without a value
};

// Field ids and design order follow the list; every field may be empty.
QByteArray FieldListPacket(const QList<TTestField> &Fields);
