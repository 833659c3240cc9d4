#include "Library/K11/K11_AdoDB.h"
#include "Platform/Data/DB.h"
#include "Platform/Sources/Workbook.h"
#include <QUrl>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

QString Tk11AdoConnection::AccessOdbcDriver = QStringLiteral("MDBTools");

namespace {

struct TParsedConnection
{
    QString File;
    QString Password;
    bool FirstRowHasNames = true;
};

TParsedConnection ParseConnectionString(const QString &text)
{
    TParsedConnection r;
    if (!text.contains(QLatin1Char('='))) {
        r.File = text.trimmed();
        return r;
    }
    // key=value pairs separated by ';'; a value may be wrapped in double quotes.
    int i = 0;
    while (i < text.size()) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        QString value;
        if (j < text.size() && text.at(j) == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), j + 1);
            value = text.mid(j + 1, (close < 0 ? text.size() : close) - j - 1);
            j = close < 0 ? text.size() : close + 1;
            const int semi = text.indexOf(QLatin1Char(';'), j);
            j = semi < 0 ? text.size() : semi + 1;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (semi < 0 ? text.size() : semi) - j).trimmed();
            j = semi < 0 ? text.size() : semi + 1;
        }
        if (key == QLatin1String("data source") || key == QLatin1String("dbq"))
            r.File = value;
        else if (key.endsWith(QLatin1String("database password")) || key == QLatin1String("password")
                 || key == QLatin1String("pwd"))
            r.Password = value;
        else if (key == QLatin1String("extended properties")
                 && value.contains(QLatin1String("HDR=No"), Qt::CaseInsensitive))
            r.FirstRowHasNames = false;
        i = j;
    }
    return r;
}

} // namespace

Tk11AdoConnection::Tk11AdoConnection(QObject *owner)
    : QObject(owner),
      FConnName(QStringLiteral("k11ado_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Tk11AdoConnection::~Tk11AdoConnection()
{
    if (QSqlDatabase::contains(FConnName)) {
        QSqlDatabase::database(FConnName, false).close();
        QSqlDatabase::removeDatabase(FConnName);
    }
}

QSqlDatabase Tk11AdoConnection::Database() const { return QSqlDatabase::database(FConnName, false); }

bool Tk11AdoConnection::GetConnected() const
{
    return QSqlDatabase::contains(FConnName) && QSqlDatabase::database(FConnName, false).isOpen();
}

QStringList Tk11AdoConnection::TableNames() const
{
    return GetConnected() ? Database().tables() : QStringList();
}

void Tk11AdoConnection::Open()
{
    if (GetConnected()) {
        ++FTotalUsers; // one more user of the open connection
        return;
    }
    DoConnect();
}

void Tk11AdoConnection::Close()
{
    if (GetConnected())
        DoDisconnect();
}

void Tk11AdoConnection::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void Tk11AdoConnection::DoConnect()
{
    if (IsServerSource(ConnectionString)) {
        // postgresql://user:password@host:port/database
        const QUrl u(ConnectionString);
        if (!u.isValid() || u.path().size() < 2)
            throw EDatabaseError(QStringLiteral("Cannot read the server address %1").arg(u.toDisplayString(QUrl::RemovePassword)));
        if (QSqlDatabase::contains(FConnName))
            QSqlDatabase::removeDatabase(FConnName);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FConnName);
        if (!db.isValid())
            throw EDatabaseError(QStringLiteral("The PostgreSQL driver of Qt is not installed"));
        db.setHostName(u.host());
        if (u.port() > 0)
            db.setPort(u.port());
        db.setUserName(u.userName());
        db.setPassword(FPassword.isEmpty() ? u.password() : FPassword);
        db.setDatabaseName(u.path().mid(1));
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnName);
            throw EDatabaseError(QStringLiteral("Cannot connect to %1: %2").arg(u.toDisplayString(QUrl::RemovePassword), err));
        }
        ++FTotalUsers;
        return;
    }
    const TParsedConnection c = ParseConnectionString(ConnectionString);
    const QString password = FPassword.isEmpty() ? c.Password : FPassword;
    if (c.File.isEmpty())
        throw EDatabaseError(QStringLiteral("No source database file given"));
    const QFileInfo fi(c.File);
    if (!fi.isFile())
        throw EDatabaseError(QStringLiteral("Source database file not found: %1").arg(c.File));
    const QString ext = fi.suffix().toLower();
    if (QSqlDatabase::contains(FConnName))
        QSqlDatabase::removeDatabase(FConnName);

    if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")) {
        // The path becomes part of the ODBC text: refuse what would end it.
        if (c.File.contains(QLatin1Char(';')) || c.File.contains(QLatin1Char('{'))
            || c.File.contains(QLatin1Char('}')))
            throw EDatabaseError(QStringLiteral("Unsupported character in the file name: %1").arg(c.File));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), FConnName);
        db.setDatabaseName(QStringLiteral("DRIVER={%1};DBQ=%2;").arg(AccessOdbcDriver, fi.absoluteFilePath()));
        if (!password.isEmpty())
            db.setPassword(password);
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnName);
            throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(c.File, err));
        }
    } else if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm")) {
        // Read row by row straight into the database: the cells are held there only.
        const std::unique_ptr<TWorkbookSource> book = OpenWorkbook(fi.absoluteFilePath()); // raises on a bad file
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnName);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw EDatabaseError(db.lastError().text());
        try {
            LoadWorkbookIntoDatabase(db, *book, c.FirstRowHasNames);
        } catch (...) {
            db.close();
            throw;
        }
    } else {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnName);
        db.setDatabaseName(fi.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(c.File, db.lastError().text()));
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QString err = probe.lastError().text();
            probe.finish();
            db.close();
            throw EDatabaseError(QStringLiteral("Not a database: %1 (%2)").arg(c.File, err));
        }
    }
    ++FTotalUsers;
}

void Tk11AdoConnection::DoDisconnect()
{
    QSqlDatabase::database(FConnName, false).close();
    if (FTotalUsers > 0)
        --FTotalUsers;
}

bool IsServerSource(const QString &ConnectionString)
{
    return ConnectionString.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive);
}
