// Documents: pictures checked into the archive and copied out again, and the
// file lists a session keeps of them.
#include "Server/Documents.h"
#include "Server/CallAccess.h"
#include "Platform/Base/LetterCode.h"
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace {

QString DocExtension(const QByteArray &D)
{
    if (D.startsWith("GIF8")) return QStringLiteral(".gif");
    if (D.startsWith("\x89PNG")) return QStringLiteral(".png");
    if (D.startsWith("\xFF\xD8")) return QStringLiteral(".jpg");
    if (D.startsWith("BM")) return QStringLiteral(".bmp");
    if (D.startsWith("II*") || D.startsWith("MM\x00*")) return QStringLiteral(".tif");
    return QStringLiteral(".bin");
}

QByteArray ReadDocument(TCall &C, const QString &StoredName)
{
    static const QRegularExpression Valid(QStringLiteral("^[0-9A-F]{32}\\.(gif|png|jpg|bmp|tif|bin)$"));
    const QString Name = StoredName.trimmed();
    if (!Valid.match(Name).hasMatch() ||
        C.Rd().Scalar(QStringLiteral("SELECT COUNT(*) FROM Doc_Archive WHERE Stored_name=?1"), {Name}).toInt() == 0)
        throw TServerError(QStringLiteral("Document not found: %1").arg(StoredName));
    QFile F(C.Srv().DataDir() + QStringLiteral("/archive/") + Name);
    if (!F.open(QIODevice::ReadOnly))
        throw TServerError(QStringLiteral("Document not found: %1").arg(StoredName));
    return F.readAll();
}

// The picture of parameter StreamIndex stored under a new name (the result);
// progress goes to the callback after it.
void CheckInDocument(TCall &C, int StreamIndex, const QString &Category, const QString &Table, const QString &Field, int AutoNo)
{
    if (!C.HasStream(StreamIndex))
        throw TServerError(QStringLiteral("No picture was sent"));
    const QByteArray Data = C.Stream(StreamIndex);
    TSqliteDb &Db = C.Wr();
    Db.Begin();
    const QString Name = StoreDocument(C, Data, Category, Table, Field, AutoNo);
    Db.Commit();
    C.Progress(StreamIndex + 1, int(Data.size()));
    C.Result = Name;
}

// The stored file NameIndex names: its list number out, its bytes back.
void CopyOutDocument(TCall &C, int NameIndex)
{
    const QByteArray Data = ReadDocument(C, C.Str(NameIndex));
    C.Out = QJsonArray{AddFileList(C, Data)};
    C.Result = QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(Data.toBase64())}};
}

void FreeFileList(THalveroServer &, TCall &C)
{
    TSession &S = C.S();
    const auto It = S.FileLists.find(C.Int(0));
    if (It == S.FileLists.end()) {
        C.Result = false;
        return;
    }
    S.FileListBytes -= It->size();
    S.FileLists.erase(It);
    CountHeld(C);
    C.Result = true;
}

void DocCheckIn(THalveroServer &, TCall &C)
{
    if (!C.A().Op(Rights::AddData) && !C.A().Op(Rights::EditData))
        throw TServerError(NoRightText);
    CheckInDocument(C, 4, C.Str(6), C.Str(2), C.Str(3), C.Int(0));
    C.S().CheckedInDocs.insert(C.Result.toString());
}

// Takes back a record picture this session checked in: the client calls it
// when the post that was to store the reference failed, so the archive keeps
// no document that no record names. Other documents are left alone.
void DocDiscard(THalveroServer &, TCall &C)
{
    const QString Name = C.Str(0);
    if (!C.S().CheckedInDocs.remove(Name)) {
        C.Result = false;
        return;
    }
    TSqliteDb &Db = C.Wr();
    Db.Begin();
    Db.Exec(QStringLiteral("DELETE FROM Doc_Archive WHERE Stored_name=?1"), {Name});
    Db.Commit();
    QFile::remove(C.Srv().DataDir() + QStringLiteral("/archive/") + Name);
    C.Result = true;
}

void DocCopyOutForPreview(THalveroServer &, TCall &C) { CopyOutDocument(C, 4); }

// The largest picture the archive or a picture column takes, so that the
// client refuses a larger one before it shows it as the record's.
void GetDocumentLimit(THalveroServer &Srv, TCall &C) { C.Result = double(Srv.Limits().MaxUploadBytes); }

void DocCheckIn_2(THalveroServer &Srv, TCall &C)
{
    // The program's own pictures (the logo) are set in the program options,
    // which are the administrator's: the right is needed, and the
    // installation's pass phrase when one is set.
    RequireFeature(C.A(), Rights::EditPermissions);
    if (!Srv.UploadPassPhrase().isEmpty() && DecodeLetters(C.Str(1)) != Srv.UploadPassPhrase())
        throw TServerError(QStringLiteral("Invalid upload pass phrase"));
    CheckInDocument(C, 2, QStringLiteral("Application"), QString(), QString(), 0);
}

void DocCopyOutForPreview_2(THalveroServer &, TCall &C) { CopyOutDocument(C, 1); }

} // namespace

QString StoreDocument(TCall &C, const QByteArray &Data, const QString &Category, const QString &Table,
                      const QString &Field, qint64 AutoNo)
{
    if (Data.isEmpty())
        throw TServerError(QStringLiteral("The picture stream is empty"));
    const qint64 Max = C.Srv().Limits().MaxUploadBytes;
    if (Data.size() > Max)
        throw TServerError(QStringLiteral("The document is too large: %1 bytes, at most %2").arg(Data.size()).arg(Max));
    // The stored name is made here; nothing the client sends becomes a path.
    const QString Name = QUuid::createUuid().toString(QUuid::Id128).toUpper() + DocExtension(Data);
    QSaveFile F(C.Srv().DataDir() + QStringLiteral("/archive/") + Name);
    if (!F.open(QIODevice::WriteOnly) || F.write(Data) != Data.size() || !F.commit())
        throw TServerError(QStringLiteral("Cannot store the document"));
    QFile::setPermissions(F.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    C.Wr().Exec(QStringLiteral("INSERT INTO Doc_Archive (Stored_name, Category, Table_Name, Field_Name, Auto_No, User_ID, Created)"
                               " VALUES (?1,?2,?3,?4,?5,?6,DATETIME('now','localtime'))"),
                {Name, Category, Table, Field, AutoNo, C.S().UserId});
    return Name;
}

int AddFileList(TCall &C, const QByteArray &Data)
{
    TSession &S = C.S();
    const TServerLimits &L = C.Srv().Limits();
    const int Id = S.NextList++;
    S.FileLists.insert(Id, Data);
    S.FileListBytes += Data.size();
    // A client that never frees its lists loses the oldest, not the server its memory.
    while (S.FileLists.size() > 1 && (S.FileLists.size() > L.MaxFileLists || S.FileListBytes > L.MaxFileListBytes)) {
        S.FileListBytes -= S.FileLists.first().size();
        S.FileLists.erase(S.FileLists.begin());
    }
    // Nor do the lists of all its sessions take more than the account's share.
    KeepWithinAccount(C, [&] {
        S.FileListBytes -= S.FileLists.value(Id).size();
        S.FileLists.remove(Id);
    });
    return Id;
}

void RegisterDocumentMethods(TMethodTable &T)
{
    const QJsonValue F(false), E{QString()}, N = QJsonValue::Null;
    AddMethod(T, "TMethodAdmin.FreeFileList", "i", true, true, F, {}, &FreeFileList);
    AddMethod(T, "TMethodAdmin.DocCopyOutForPreview", "iisss", true, true, N, {0}, &DocCopyOutForPreview);
    AddMethod(T, "TMethodAdmin.DocCheckIn", "iissScs", true, true, E, {}, &DocCheckIn);
    AddMethod(T, "TMethodAdmin.DocDiscard", "s", true, true, F, {}, &DocDiscard);
    AddMethod(T, "TMethodAdmin.GetDocumentLimit", "", true, false, N, {}, &GetDocumentLimit);
    AddMethod(T, "TMethodAdmin.DocCheckIn_2", "isSc", true, true, E, {}, &DocCheckIn_2);
    AddMethod(T, "TMethodAdmin.DocCopyOutForPreview_2", "is", true, true, N, {0}, &DocCopyOutForPreview_2);
}
