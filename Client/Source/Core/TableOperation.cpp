/*
 * Turns a description of a table's columns into the program's field list and saves that list as an
 * XML file in the Temp folder. LoadSchemaFields starts from the column recordset named by
 * FileName, which must be set first, and translates each type code in two steps, DataTypeName and
 * then ProgramTypeCode. LoadStoredFields starts from a list saved earlier and copies it by field
 * name. Both fill the caller's FieldList, leave it closed after a successful run and hand back the
 * path of the new file in ListFile.
 */
#include "Client/Source/Core/TableOperation.h"

#include "Client/Source/Core/Common.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Data/AdoXmlRecordset.h"

#include <QDir>

TTable_Operation::TTable_Operation(bool Build)
{
    // Without this, SchemaSet() returns nullptr until LoadSchemaFields has to fall back on a
    // client-data-set file.
    if (Build)
        BuildSchemaSet();
}

TTable_Operation::~TTable_Operation() = default;

void TTable_Operation::BuildSchemaSet()
{
    auto S = std::make_unique<TClientDataSet>();
    S->AddField(QStringLiteral("Field_id"), ftInteger);
    S->AddField(QStringLiteral("DOMAIN_NAME"), ftWideString, 60);
    S->AddField(QStringLiteral("COLUMN_NAME"), ftWideString, 30);
    S->AddField(QStringLiteral("DATA_TYPE"), ftWideString, 30);
    S->AddField(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), ftInteger);
    S->AddField(QStringLiteral("NUMERIC_PRECISION"), ftWord);
    S->AddField(QStringLiteral("NUMERIC_SCALE"), ftSmallint);
    S->AddField(QStringLiteral("IsImage"), ftBoolean);
    S->AddField(QStringLiteral("ISUnique"), ftBoolean);
    S->AddField(QStringLiteral("ISList"), ftBoolean);
    S->AddField(QStringLiteral("List_ID"), ftSmallint);
    S->AddField(QStringLiteral("IsParentF"), ftBoolean);
    S->AddField(QStringLiteral("ISColor"), ftBoolean);
    S->CreateDataSet();
    // The finished set replaces and destroys any earlier one, so a pointer taken from SchemaSet()
    // before this call is no longer valid. Because the swap comes last, an exception while adding
    // fields leaves the old set in place.
    FSchemaSet = std::move(S);
}

// Translates an ADO data type number into a type name. The spelling matters, since ProgramTypeCode
// compares these names: 202 gives VarWChar and so program type 0, while 128, 204 and 205 all give
// varbinary(max) and so 6.
QString TTable_Operation::DataTypeName(qint16 Code)
{
    switch (Code) {
    case 0: return QStringLiteral("Empty");
    case 2: return QStringLiteral("SmallInt");
    case 3: return QStringLiteral("Integer");
    case 4: return QStringLiteral("Single");
    case 5: return QStringLiteral("numeric");
    case 6: return QStringLiteral("MONEY");
    case 7: return QStringLiteral("Date");
    case 8: return QStringLiteral("BSTR");
    case 9: return QStringLiteral("IDispatch");
    case 10: return QStringLiteral("Error");
    case 11: return QStringLiteral("Boolean");
    case 12: return QStringLiteral("Variant");
    case 13: return QStringLiteral("IUnknown");
    case 14: return QStringLiteral("Decimal");
    case 16: return QStringLiteral("TinyInt");
    case 17: return QStringLiteral("numeric");
    case 18: return QStringLiteral("UnsignedSmallInt");
    case 19: return QStringLiteral("UnsignedInt");
    case 20: return QStringLiteral("BigInt");
    case 21: return QStringLiteral("UnsignedBigInt");
    case 64: return QStringLiteral("FileTime");
    case 72: return QStringLiteral("GUID");
    case 128: return QStringLiteral("varbinary(max)");
    case 129: return QStringLiteral("Char");
    case 130: return QStringLiteral("WChar");
    case 131: return QStringLiteral("Numeric");
    case 132: return QStringLiteral("UserDefined");
    case 133: return QStringLiteral("Date");
    case 134: return QStringLiteral("Time");
    case 135: return QStringLiteral("Time");
    case 136: return QStringLiteral("Chapter");
    case 137: return QStringLiteral("DBFileTime");
    case 138: return QStringLiteral("PropVariant");
    case 139: return QStringLiteral("VarNumeric");
    case 140: return QStringLiteral("AutoInc");
    case 200: return QStringLiteral("VarChar");
    case 201: return QStringLiteral("LongVarChar");
    case 202: return QStringLiteral("VarWChar");
    case 203: return QStringLiteral("LongVarWChar");
    case 204: return QStringLiteral("varbinary(max)");
    case 205: return QStringLiteral("varbinary(max)");
    default: return QStringLiteral("<Unknown>");
    }
}

QString TTable_Operation::NewTempFileName(const QString &Ext, bool WithPath)
{
    return ::NewTempFileName(Ext, WithPath);
}

bool TTable_Operation::IsSameText(const QString &A, const QString &B) { return A.toUpper() == B.toUpper(); }

namespace {
// An open, empty field list (it may be closed, or hold earlier rows).
void OpenEmpty(TClientDataSet *FieldList)
{
    if (FieldList->Active())
        FieldList->Close();
    FieldList->CreateDataSet();
}

// Gives the number stored in Data_type for a type name, ignoring case, so both "numeric" and
// "Numeric" give 11. A name in none of the lists, such as BigInt, gives 100. Type 8 does not come
// from here: LoadSchemaFields sets it for list columns.
int ProgramTypeCode(const QString &T)
{
    const auto Is = [&](std::initializer_list<const char *> Names) {
        for (const char *N : Names)
            if (TTable_Operation::IsSameText(T, QLatin1String(N)))
                return true;
        return false;
    };
    if (Is({"WChar", "Char", "VarChar", "LongVarChar", "VarWChar"}))
        return 0;
    if (Is({"Boolean"}))
        return 4;
    if (Is({"DBTime", "Time"}))
        return 3;
    if (Is({"DBDate", "Date"}))
        return 2;
    if (Is({"Integer", "MONEY", "SmallInt"}))
        return 1;
    if (Is({"AutoInc"}))
        return 5;
    if (Is({"varbinary(max)"}))
        return 6;
    if (Is({"Numeric"}))
        return 11;
    return 100;
}

QString SaveFieldList(TClientDataSet *FieldList)
{
    const QString Name = TTable_Operation::NewTempFileName(QStringLiteral(".Xml"), true);
    // mkpath also succeeds when the folder exists already, so it can run before every save.
    QDir().mkpath(TempPath());
    FieldList->SaveToFile(Name);
    return Name;
}
} // namespace

void TTable_Operation::LoadSchemaFields(TClientDataSet *FieldList, QString &ListFile)
{
    // Cleared before anything can fail, so the caller never finds the path of an earlier run after
    // an error.
    ListFile.clear();
    // FieldList must already define the fields that are looked up by name below; only its rows are
    // made here.
    OpenEmpty(FieldList);

    // The server's recordset, or a client-data-set file of the same columns.
    std::unique_ptr<TClientDataSet> Ado;
    TClientDataSet *Source = nullptr;
    // Any standard exception while reading the recordset, not just a wrong format, leads to the
    // second attempt. If that fails too, its error is the one the caller gets.
    try {
        Ado = std::make_unique<TClientDataSet>();
        Ado->LoadFromPacket(ReadAdoXmlRecordsetFile(FileName));
        Source = Ado.get();
    } catch (const std::exception &) {
        Ado.reset();
        // A fresh set holds nothing from an earlier load. Source only borrows it: FSchemaSet stays
        // the owner, and the set remains reachable through SchemaSet() afterwards.
        BuildSchemaSet();
        try {
            FSchemaSet->Close();
            FSchemaSet->LoadFromFile(FileName);
        } catch (...) {
            // This failure happens before the second try block, whose handler does the clean-up
            // for later errors, so the list opened above has to be closed here.
            FieldList->Close();
            throw;
        }
        Source = FSchemaSet.get();
    }

    try {
        TField *SName = Source->FieldByName(QStringLiteral("COLUMN_NAME"));
        TField *SType = Source->FieldByName(QStringLiteral("DATA_TYPE"));
        TField *SDomain = Source->FieldByName(QStringLiteral("DOMAIN_NAME"));
        TField *SLength = Source->FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
        TField *SList = Source->FieldByName(QStringLiteral("ISList"));
        TField *SListId = Source->FieldByName(QStringLiteral("List_ID"));
        TField *SParent = Source->FieldByName(QStringLiteral("IsParentF"));
        // ISColor and ISUnique may be absent from the source: FindField then gives nullptr, which
        // is tested in the loop. The columns fetched with FieldByName are used without such a test
        // and are required.
        TField *SColor = Source->FindField(QStringLiteral("ISColor"));
        TField *SUnique = Source->FindField(QStringLiteral("ISUnique"));

        int N = 1;
        for (Source->First(); !Source->Eof(); Source->Next()) {
            FieldList->Append(); // rows keep the recordset's order in the file
            FieldList->FieldByName(QStringLiteral("Field_name"))->SetValue(SName->Value());
            QString T = DataTypeName(qint16(SType->AsInteger()));
            QString D;
            // A domain name that cannot be read counts as empty and does not end the whole
            // conversion.
            try {
                D = SDomain->AsString();
            } catch (const std::exception &) {
                D.clear();
            }
            // Must come before the date and time step, which copies D into T; an empty D there
            // would turn the type into 100.
            if (D.isEmpty())
                D = T;
            // For dates and times the domain name decides, as the type code is too coarse. Code
            // 135 gives "Time"; with the domain "Date" T becomes "Date" and the type 2, and with
            // no domain it stays "Time" and the type is 3.
            if (IsSameText(T, QStringLiteral("Time")) || IsSameText(T, QStringLiteral("Date")))
                T = D;
            TField *DataType = FieldList->FieldByName(QStringLiteral("Data_type"));
            DataType->SetAsInteger(ProgramTypeCode(T));
            const QVariant Size = SLength->Value();
            FieldList->FieldByName(QStringLiteral("FSize"))->SetValue(Size);
            // A missing size counts as 0 for the image test only, so such a column is not marked
            // as an image; the FSize field gets the value as it was read.
            const int FSize = Size.isValid() ? SLength->AsInteger() : 0;
            FieldList->FieldByName(QStringLiteral("ISIMAge"))->SetAsBoolean(FSize == 2048 || FSize == 254);
            FieldList->FieldByName(QStringLiteral("Design_order"))->SetAsInteger(N);
            // A number that the appended row already carries is kept. Otherwise the field gets the
            // running number, the same as its Design_order.
            TField *Id = FieldList->FieldByName(QStringLiteral("Field_ID"));
            if (Id->IsNull())
                Id->SetAsInteger(N);
            FieldList->FieldByName(QStringLiteral("ISList"))->SetValue(SList->Value());
            // Overrides the type set above, so it must follow it: a VarWChar column with ISList
            // true first gets 0 and ends as 8.
            if (SList->AsBoolean())
                DataType->SetAsInteger(8);
            FieldList->FieldByName(QStringLiteral("List_ID"))->SetValue(SListId->Value());
            FieldList->FieldByName(QStringLiteral("IsParentF"))->SetValue(SParent->Value());
            if (SColor)
                FieldList->FieldByName(QStringLiteral("ISColor"))->SetValue(SColor->Value());
            // The meaning is reversed: a unique column stores 0 in Duplicate, any other stores 1.
            // Without an ISUnique column Duplicate is not set here.
            if (SUnique)
                FieldList->FieldByName(QStringLiteral("Duplicate"))->SetAsInteger(SUnique->AsBoolean() ? 0 : 1);
            FieldList->Post();
            ++N;
        }
        // Saving inside the try block makes a failed save take the same clean-up path as a failed
        // row.
        ListFile = SaveFieldList(FieldList);
    } catch (...) {
        // The field list is left empty and closed, with no file.
        FieldList->Cancel();
        FieldList->Close();
        Source->Close();
        ListFile.clear();
        throw;
    }
    FieldList->Close();
    Source->Close();
}

void TTable_Operation::LoadStoredFields(const QString &StoredFile, TClientDataSet *FieldList, QString &ListFile)
{
    ListFile.clear();
    TClientDataSet Source;
    // The stored file is loaded before FieldList is touched, so if it cannot be read, the list
    // keeps the state and rows it had.
    Source.LoadFromFile(StoredFile);
    Source.First();
    OpenEmpty(FieldList);
    try {
        for (; !Source.Eof(); Source.Next()) {
            FieldList->Append(); // rows keep the recordset's order in the file
            for (TField *S : Source.Fields()) {
                TField *D = FieldList->FindField(S->FieldName());
                if (!D)
                    continue;
                // The handler covers a single value, so one that does not fit costs only itself
                // and the rest of the row is still copied.
                try {
                    D->SetValue(S->Value());
                } catch (const std::exception &) {
                    // A value this field cannot take is left out.
                }
            }
            // The row is posted even if some or all of its values were left out, so the new list
            // has one row for each stored row.
            FieldList->Post();
        }
        Source.Close();
        ListFile = SaveFieldList(FieldList);
    } catch (...) {
        // Drops the row that was being filled when the error came, before the list is closed.
        FieldList->Cancel();
        FieldList->Close();
        ListFile.clear();
        throw;
    }
    FieldList->Close();
}
