#pragma once
// The table-schema holder: turns a table's column recordset (from the
// server) or its stored field list into the program's field list, saved as an
// XML data packet in the Temp folder, from which the data-entry form, the
// migration tool and the card-print list build their controls.
#include "Platform/Data/ClientDataSet.h"

#include <memory>

class TTable_Operation {
public:
    // BuildSchemaSet false: the data-entry form and the card-print list make
    // the holder without the schema set; LoadSchemaFields builds it on need.
    explicit TTable_Operation(bool BuildSchemaSet = true);
    ~TTable_Operation();

    // The column schema as a client data set (Field_id, DOMAIN_NAME,
    // COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION,
    // NUMERIC_SCALE, IsImage, ISUnique, ISList, List_ID, IsParentF, ISColor).
    TClientDataSet *SchemaSet() const { return FSchemaSet.get(); }
    // The schema file LoadSchemaFields reads; the caller sets it.
    QString FileName;

    static QString DataTypeName(qint16 Code);
    static QString NewTempFileName(const QString &Ext, bool WithPath);
    static bool IsSameText(const QString &A, const QString &B);

    // Converts the column recordset in FileName (the server's ADO XML
    // recordset, or failing that a client-data-set file) into FieldList and
    // saves FieldList to a new Temp file, returned in ListFile. FieldList is
    // closed afterwards. On failure ListFile stays empty and the error passes
    // on.
    void LoadSchemaFields(TClientDataSet *FieldList, QString &ListFile);
    // Copies a stored field list into FieldList field by field (names it
    // lacks and values it cannot take are skipped) and saves it the same way.
    void LoadStoredFields(const QString &StoredFile, TClientDataSet *FieldList, QString &ListFile);

private:
    void BuildSchemaSet();
    std::unique_ptr<TClientDataSet> FSchemaSet;
};
