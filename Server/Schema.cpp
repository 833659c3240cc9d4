/*
 * Builds the server's own tables in a new SQLite database and tells their names apart from those
 * of user tables. CreateSystemSchema runs the SystemDdl script, which makes the tables, indexes
 * and seed rows, and then adds the first login, all in one transaction. IsSystemTable is a
 * separate name check that needs no database; the user-table methods call it to refuse system
 * names. The script and the name list are kept by hand, so a new system table has to be entered in
 * both.
 */
#include "Server/Schema.h"
#include "Server/Passwords.h"
#include "Server/SqliteDb.h"
#include <QStringList>

// Declared types name the field types the client sees (VARCHAR(n) a text of
// n characters, SMALLINT, BIT, DATETIME, LONGBINARY a BLOB, MEMO a long text).
static const char *SystemDdl = R"SQL(
CREATE TABLE secUsers (
  User_ID INTEGER PRIMARY KEY, Parent_id INTEGER NOT NULL DEFAULT 0,
  User_name VARCHAR(50) NOT NULL, User_pass VARCHAR(50), Email VARCHAR(50), Phone VARCHAR(50),
  Features INTEGER DEFAULT 0, Op_Table INTEGER DEFAULT 0,
  Expires SMALLINT DEFAULT 0, Expire_date INTEGER DEFAULT 0, Expired SMALLINT DEFAULT 0);
CREATE UNIQUE INDEX secUsers_name ON secUsers(User_name COLLATE NOCASE);
CREATE TABLE secLog (
  Log_ID INTEGER PRIMARY KEY AUTOINCREMENT, Log_date INTEGER, Log_time INTEGER, User_id INTEGER,
  Op_security INTEGER DEFAULT 0, Op_Table INTEGER DEFAULT 0, Table_ID SMALLINT DEFAULT 0,
  Auto_No DOUBLE DEFAULT 0, OP_Remarks VARCHAR(100));
CREATE INDEX secLog_user_date ON secLog(User_id, Log_date);
CREATE TABLE Settings (
  Setting_id INTEGER NOT NULL, User_ID INTEGER NOT NULL DEFAULT 0, Dept_ID INTEGER NOT NULL DEFAULT 0,
  Setting_name VARCHAR(50), Setting_value VARCHAR(255),
  PRIMARY KEY (Setting_id, User_ID, Dept_ID));
CREATE TABLE Table_List (
  Table_id SMALLINT PRIMARY KEY, Table_Name VARCHAR(50) NOT NULL, CustomSQL MEMO, Lists MEMO,
  ParentField VARCHAR(50), TableSchema LONGBINARY);
CREATE TABLE Table_Reports (
  Table_id SMALLINT NOT NULL, Rep_ID SMALLINT NOT NULL, Report_Name VARCHAR(300), Report LONGBINARY,
  Report_CRC INTEGER, Logo_Pict LONGBINARY, Footer_Page1 LONGBINARY, Footer_Page2 LONGBINARY,
  Background LONGBINARY, Background2 LONGBINARY, PrintLogo SMALLINT DEFAULT 0,
  PrintFrontFooter SMALLINT DEFAULT 0, PrintBackFooter SMALLINT DEFAULT 0, ISDefualtRep SMALLINT DEFAULT 0,
  frpwidth SMALLINT, frpHieght SMALLINT, bpwidth SMALLINT, bpHieght SMALLINT,
  Paper_type SMALLINT, Paper_type2 SMALLINT, Duplex_type SMALLINT, QR_Separator VARCHAR(5),
  PRIMARY KEY (Table_id, Rep_ID));
CREATE TABLE Employees (
  Emp_id DECIMAL(19,0) PRIMARY KEY, Firm_id SMALLINT, National_id SMALLINT, Group_id SMALLINT,
  Job_id SMALLINT, Id_type SMALLINT, Religion SMALLINT, Contract_type SMALLINT,
  Iqama_id VARCHAR(15), Name_a VARCHAR(50), Name_e VARCHAR(50), Badge VARCHAR(50),
  Contarct_Date INTEGER, Con_Start_Date INTEGER, Con_End_Date INTEGER,
  EMp_Image1 LONGBINARY, EMp_Image2 LONGBINARY, Card_Date INTEGER, Print_Card_Before_Expire BIT,
  Exp_date INTEGER, Print_count INTEGER DEFAULT 0, UseIMage1 BIT, User_ID SMALLINT);
CREATE TABLE List_Names (
  List_Id INTEGER PRIMARY KEY, Name_a VARCHAR(50), Name_e VARCHAR(50), Is_system BIT DEFAULT 0, Can_Add BIT DEFAULT 1);
CREATE TABLE Lists (
  List_Id INTEGER NOT NULL, Item_Id INTEGER NOT NULL, Name_a VARCHAR(50), Name_e VARCHAR(50),
  Can_Del BIT DEFAULT 1, Can_Edit BIT DEFAULT 1, PRIMARY KEY (List_Id, Item_Id));
CREATE TABLE ValueLists (List_id INTEGER PRIMARY KEY, List_name VARCHAR(64));
CREATE TABLE ValueListsD (
  List_id INTEGER NOT NULL, Row_ID INTEGER NOT NULL, Row_data VARCHAR(64), PRIMARY KEY (List_id, Row_ID));
CREATE TABLE Clocks (
  Clock_ID SMALLINT PRIMARY KEY, Clock_Type SMALLINT, Connection_Type SMALLINT, Config_ID SMALLINT,
  Settings MEMO, Autopoll BIT DEFAULT 0, Terminal_ID VARCHAR(10), Clock_Name VARCHAR(50));
CREATE TABLE Clock_Config (Config_id SMALLINT PRIMARY KEY, Config_name VARCHAR(50));
CREATE TABLE Doc_Archive (
  Doc_ID INTEGER PRIMARY KEY AUTOINCREMENT, Stored_name VARCHAR(80) NOT NULL UNIQUE, Category VARCHAR(50),
  Table_Name VARCHAR(50), Field_Name VARCHAR(50), Auto_No INTEGER, User_ID INTEGER, Created DATETIME);

INSERT INTO List_Names VALUES (1, 'قوائم النظام', 'System', 1, 0);
INSERT INTO List_Names VALUES (2, 'الديانات', 'Religions', 1, 1);
INSERT INTO List_Names VALUES (3, 'الجنسيات', 'Nationalities', 1, 1);
INSERT INTO List_Names VALUES (4, 'أنواع الهوية', 'Identity types', 1, 1);
INSERT INTO List_Names VALUES (5, 'الوظائف', 'Jobs', 1, 1);
INSERT INTO List_Names VALUES (6, 'الشركات', 'Firms', 1, 1);
INSERT INTO List_Names VALUES (7, 'أنواع العقود', 'Contract types', 1, 1);
INSERT INTO List_Names VALUES (8, 'أنواع الكروت', 'Card types', 1, 1);
INSERT INTO Lists VALUES (2, 1, 'مسلم', 'Muslim', 0, 1);
INSERT INTO Lists VALUES (2, 2, 'غير مسلم', 'Non-Muslim', 0, 1);
INSERT INTO Lists VALUES (4, 1, 'هوية وطنية', 'National ID', 0, 1);
INSERT INTO Lists VALUES (4, 2, 'إقامة', 'Residence permit', 0, 1);
INSERT INTO Lists VALUES (4, 3, 'جواز سفر', 'Passport', 0, 1);
INSERT INTO Lists VALUES (7, 1, 'ساري', 'Active', 0, 1);
INSERT INTO Lists VALUES (7, 2, 'منتهي', 'Ended', 0, 1);
INSERT INTO Clock_Config VALUES (1, 'Acroprint standard');
INSERT INTO Clock_Config VALUES (2, 'Acroprint with departments');
INSERT INTO secUsers (User_ID, Parent_id, User_name, User_pass, Features, Op_Table, Expires, Expire_date, Expired)
  VALUES (1, 0, 'Administrators', '', 63, 255, 0, 0, 0);
)SQL";

// Compares the whole name without trimming it, so callers trim first, as NewTableName does. An
// empty name gives false.
bool IsSystemTable(const QString &Name)
{
    // A system table left out of this list would be accepted by UserTable, and so could be rebuilt
    // or have its columns deleted like a user's table.
    static const QStringList Names = {"secUsers", "secLog", "Settings", "Table_List", "Table_Reports", "Employees",
                                      "List_Names", "Lists", "ValueLists", "ValueListsD", "Clocks", "Clock_Config",
                                      "Doc_Archive", "secUsedIds"};
    // Case is ignored because SQLite ignores it in table names: "SECUSERS" opens secUsers and must
    // be caught too.
    for (const QString &N : Names)
        if (N.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    // SQLite keeps this prefix for its internal tables, such as sqlite_sequence, which the
    // AUTOINCREMENT columns of secLog and Doc_Archive bring into being.
    return Name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

// False means the schema was already there, not that something failed: errors leave as exceptions.
// AdminPassword is used only for a new database, so passing another one later changes no login.
bool CreateSystemSchema(TSqliteDb &Db, const QString &AdminPassword)
{
    // This one table stands for the whole schema. An edit to SystemDdl therefore never reaches a
    // database that already has secUsers; such a change needs its own migration.
    if (Db.TableExists(QStringLiteral("secUsers")))
        return false;
    // SQLite rolls back CREATE TABLE like any other change. Without the transaction, a failure
    // after secUsers was made would leave a partial schema that the check above takes for complete
    // on the next run.
    Db.Begin();
    try {
        // The script holds Arabic list names, so its bytes must be decoded as UTF-8.
        Db.ExecScript(QString::fromUtf8(SystemDdl));
        // Runs after the script because it needs secUsers and points to its seeded row: Parent_id
        // 1 is Administrators, User_ID 1. The password is hashed first and bound as ?1, so its
        // plain text is never stored in the row.
        Db.Exec(QStringLiteral("INSERT INTO secUsers (User_ID, Parent_id, User_name, User_pass, Features, Op_Table,"
                               " Expires, Expire_date, Expired) VALUES (2, 1, 'admin', ?1, 63, 255, 0, 0, 0)"),
                {HashPassword(AdminPassword)});
        // Inside the try, so a failed commit is rolled back as well.
        Db.Commit();
    } catch (...) {
        Db.Rollback();
        // Passes the original exception on with its type intact, so the caller learns why the
        // setup failed.
        throw;
    }
    return true;
}
