#pragma once
// The generation-6 database side over Qt SQL: a connection to a local
// database file (SQLite stands where a desktop database file was used) whose
// folder is kept in the program INI file, the secured-function descriptor
// bound to it, a data set that refuses changes it must not allow, and the
// query routines that report their errors.

#include "Library/K60/K60_Classes.h"
#include "Platform/Data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Tk60AdoSecurity;

class Tk60AdoConnection : public QObject
{
    Q_OBJECT
public:
    explicit Tk60AdoConnection(QObject *owner = nullptr);
    ~Tk60AdoConnection() override;

    QString _DatabaseFile;
    QString _TablePerm = QStringLiteral("sec_Perm");
    QString _TableUsers = QStringLiteral("sec_Users");
    QString _TableFunctions = QStringLiteral("sec_Functions");

    const QString &_Identifier() const { return FIdentifier; }
    void Set_Identifier(const QString &value);
    // The password is held encoded and handed only to the driver.
    QString _DataPassword() const;
    void Set_DataPassword(const QString &value);

    QString DataFolder() const { return FDataFolder; }
    bool Connected() const;
    bool Connect();
    void Close();
    QSqlDatabase Database() const;

    // The value of a field as an SQL literal; unsupported types abort.
    virtual QString FieldValueAsString(const TField *field) const;

    // Asks the user for the database file (start folder, file name); returns
    // the chosen path or empty when cancelled. Tests replace it.
    static std::function<QString(const QString &, const QString &)> LocateDatabaseFile;

    const QList<QPointer<Tk60AdoSecurity>> &Securities() const { return FSecurities; }

private:
    friend class Tk60AdoSecurity;
    bool LocateDatabase();
    void RegisterFunctions();

    QString FPasswordEncoded;
    QString FIdentifier = QStringLiteral("Data path");
    QList<QPointer<Tk60AdoSecurity>> FSecurities;
    QString FDataFolder;
    QString FConnName;
};

class Tk60AdoSecurity : public Tk60Security
{
    Q_OBJECT
public:
    explicit Tk60AdoSecurity(QObject *owner = nullptr);
    ~Tk60AdoSecurity() override;
    Tk60AdoConnection *Connection() const { return FConnection; }
    void SetConnection(Tk60AdoConnection *value);

private:
    friend class Tk60AdoConnection;
    QPointer<Tk60AdoConnection> FConnection;
};

enum Tk60CheckModeType { cm_None = 0, cm_Delete = 1, cm_Edit = 2, cm_All = 3 };

class Tk60ADODataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit Tk60ADODataSet(QObject *owner = nullptr);

    // The data set's own "before" events; the guards run ahead of them.
    TDataSetNotifyEvent BeforeInsert, BeforeEdit, BeforeDelete;

    Tk60AdoConnection *Connection = nullptr;
    QString CommandText;
    QVariantList Parameters; // bound to the "?" marks of CommandText
    // Runs CommandText on the connection and loads the rows.
    void OpenQuery();

    bool _ConfirmDel = false;
    Tk60AdoSecurity *_Security() const { return FSecurity; }
    void Set_Security(Tk60AdoSecurity *value) { FSecurity = value; }
    QString _ConfirmFieldE, _ConfirmFieldA;
    QString _CheckSQL;
    QString _CheckFields;
    QString _PostedField;
    QString _CheckTable;
    Tk60CheckModeType _CheckMode = cm_None;
    QString _PostedMsg_e, _PostedMsg_a;
    bool _AllowAdd = true, _AllowDel = true, _AllowEdit = true;
    QString About() const;

    // The direction of the form that owns the data set (the application's
    // when it has no form).
    Qt::LayoutDirection OwnerMode() const;

protected:
    void DoBeforeInsert();
    void DoBeforeEdit();
    void DoBeforeDelete();
    // True when the operation may go on; refuses (aborts) otherwise.
    void CheckRelatedData();
    void CheckPosted();

private:
    QPointer<Tk60AdoSecurity> FSecurity;
};

bool EnsureConnected(Tk60AdoConnection *connection);
// An open query on SQL, or nothing when it cannot be opened (shown and logged).
std::unique_ptr<QSqlQuery> OpenRecordset(Tk60AdoConnection *connection, const QString &sql,
                                         bool readOnly, const QVariantList &params = {});
// The first column of the first row of "Select Fields From Table [Where (Where)]";
// Where may hold "?" marks bound to params in order. Returns false when the
// query could not run (after showing the error).
bool LookupValue(Tk60AdoConnection *connection, const QString &table, const QString &fields,
                 QVariant &value, const QString &where, const QVariantList &params = {});
int CountRecords(Tk60AdoConnection *connection, const QString &table, const QString &what,
                 const QString &where, const QVariantList &params = {}, bool *ok = nullptr);
