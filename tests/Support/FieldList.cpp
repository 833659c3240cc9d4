/*
 * Builds the XML data packet for a table's field list: column metadata first, then one ROW per
 * field, numbered from 1 in list order. The two parent-list columns appear in metadata and rows
 * together or in neither, and an empty list gives a packet without rows.
 */
#include "FieldList.h"

QByteArray FieldListPacket(const QList<TTestField> &Fields)
{
    QByteArray X = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"Field_id\" fieldtype=\"i4\"/><FIELD attrname=\"Data_type\" fieldtype=\"i2\"/>"
                   "<FIELD attrname=\"Duplicate\" fieldtype=\"i2\"/><FIELD attrname=\"Field_name\" fieldtype=\"string.uni\" WIDTH=\"64\"/>"
                   "<FIELD attrname=\"FSize\" fieldtype=\"i4\"/><FIELD attrname=\"ISIMAge\" fieldtype=\"boolean\"/>"
                   "<FIELD attrname=\"Design_order\" fieldtype=\"i4\"/><FIELD attrname=\"AllowNull\" fieldtype=\"boolean\"/>"
                   "%1</FIELDS><PARAMS/></METADATA><ROWDATA>";
    // The list columns only when a field is a parent field.
    bool Lists = false;
    for (const TTestField &F : Fields)
        Lists = Lists || F.ParentList > 0;
    // The placeholder has to go in both cases, or a literal %1 would stay in the XML.
    X.replace("%1", Lists ? "<FIELD attrname=\"List_ID\" fieldtype=\"i2\"/><FIELD attrname=\"IsParentF\" fieldtype=\"boolean\"/>" : "");
    int Id = 0;
    for (const TTestField &F : Fields) {
        ++Id;
        // arg fills the lowest number left, not the next in the text: both %1 get Id, and %7 is
        // filled before %8 although it stands after it.
        X += QStringLiteral("<ROW Field_id=\"%1\" Data_type=\"%2\" Duplicate=\"%3\" Field_name=\"%4\" FSize=\"%5\" "
                            "ISIMAge=\"%6\" Design_order=\"%1\" AllowNull=\"%8\"%7/>")
                 .arg(Id)
                 .arg(F.Type)
                 .arg(F.Unique ? 0 : 1)
                 .arg(F.Name)
                 .arg(F.Size)
                 .arg(F.Image ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                 .arg(Lists ? QStringLiteral(" List_ID=\"%1\" IsParentF=\"%2\"")
                                  .arg(F.ParentList)
                                  .arg(F.ParentList > 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                            : QString())
                 .arg(F.Required ? QStringLiteral("FALSE") : QStringLiteral("TRUE"))
                 .toUtf8();
    }
    return X + "</ROWDATA></DATAPACKET>";
}
