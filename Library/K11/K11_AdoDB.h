#pragma once
// The migration tool's direct database connection, with a count of the users
// of an open connection. It opens the source the tool reads from: a local
// SQLite database file, an Access file (ODBC through mdbtools) or an Excel
// workbook (.xls / .xlsx, read row by row into a private in-memory
// database whose tables are named "<sheet>$").

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

enum TMMDBEnginType2 { etNone_, etAccess_, etSQLServer_, etOracle_, etMySQL_ };

class Tk11AdoConnection : public QObject
{
    Q_OBJECT
public:
    explicit Tk11AdoConnection(QObject *owner = nullptr);
    ~Tk11AdoConnection() override;

    int TotalUsers() const { return FTotalUsers; }
    QString SettingsTableName = QStringLiteral("Settings");
    TMMDBEnginType2 AppDBType = etNone_;

    // "Provider=...;Data Source=<file>;Extended Properties=\"...HDR=No...\"",
    // or just a file name. A password given here is handed to the driver only.
    QString ConnectionString;
    // The source password (a setting; never written to a log or a message).
    void SetPassword(const QString &value) { FPassword = value; }

    void Open();
    void Close();
    bool GetConnected() const;
    void SetConnected(bool value);
    bool Connected() const { return GetConnected(); }

    QSqlDatabase Database() const;
    QStringList TableNames() const;

    // The ODBC driver name that reads Access files.
    static QString AccessOdbcDriver;

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();

private:
    QString FConnName;
    QString FPassword;
    int FTotalUsers = 0;
};

// True for a database server's address (postgresql://user:password@host:port/database)
// rather than a file.
bool IsServerSource(const QString &ConnectionString);
