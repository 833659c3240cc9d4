/*
 * Links data sets to one SQLite database file through Qt SQL and guards their records against
 * unwanted changes. A connection finds the file, opens it on demand and then adds the functions of
 * its bound security objects to the permission tables. The query routines take the connection,
 * open it if needed, and report a failure in a box and through their result. The data set runs its
 * query through them, copies the rows into memory, and hooks the before-insert, before-edit and
 * before-delete events, where a check refuses a change by throwing EAbort.
 */
#include "Library/K60/K60_Ado.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Library/K11/K11.h"
#include "Library/K60/K60.h"
#include "Platform/Data/Field.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>
#include <QWidget>

// ------------------------------------------------------------ connection

std::function<QString(const QString &, const QString &)> Tk60AdoConnection::LocateDatabaseFile =
    [](const QString &startDir, const QString &fileName) {
        // The wanted file name is itself the first filter, with all files as the second: "x.db"
        // gives "x.db;;*.*".
        TFileAsk Ask(fkWorkbook, fileName + QStringLiteral(";;*.*"));
        Ask.ProposedName = fileName;
        Ask.StartIn = startDir;
        return AskFileName(QApplication::activeWindow(), Ask);
    };

// Qt keeps connections in a program-wide table by name, and adding a name twice replaces the
// earlier one. The UUID keeps two of these objects apart.
Tk60AdoConnection::Tk60AdoConnection(QObject *owner)
    : QObject(owner),
      FConnName(QStringLiteral("k60ado_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Tk60AdoConnection::~Tk60AdoConnection()
{
    // A security object may outlive this connection, and its destructor goes through FConnection
    // to FSecurities. Clearing the pointer first keeps it from reaching a destroyed list.
    for (const auto &s : FSecurities)
        if (s)
            s->FConnection = nullptr;
    Close();
    // Qt expects no handle to be in use when a connection is removed. Close() works on a temporary
    // handle, which is gone by now.
    QSqlDatabase::removeDatabase(FConnName);
}

void Tk60AdoConnection::Set_Identifier(const QString &value)
{
    // The identifier is the key under which LocateDatabase stores the folder in the ini file, so
    // it must not be blank.
    FIdentifier = K60::TextIsBlank(value) ? QStringLiteral("Data path") : value;
}

QString Tk60AdoConnection::_DataPassword() const
{
    // Decoded on each call. Base64Decode raises on a bad length, so Connect calls this inside its
    // try block.
    return K60::Base64Decode(FPasswordEncoded);
}

void Tk60AdoConnection::Set_DataPassword(const QString &value)
{
    FPasswordEncoded = K60::Base64Encode(value);
}

bool Tk60AdoConnection::Connected() const
{
    // The false argument stops database() from opening the connection as a side effect of asking
    // about it.
    return QSqlDatabase::contains(FConnName) && QSqlDatabase::database(FConnName, false).isOpen();
}

QSqlDatabase Tk60AdoConnection::Database() const { return QSqlDatabase::database(FConnName, false); }

void Tk60AdoConnection::Close()
{
    // The name stays registered after closing, so a later Connect can reuse the entry.
    if (QSqlDatabase::contains(FConnName))
        QSqlDatabase::database(FConnName, false).close();
}

bool Tk60AdoConnection::LocateDatabase()
{
    QString folder = ReadIniValue(QStringLiteral("App"), FIdentifier,
                                  K60::AppPath + QStringLiteral("Data/"))
                         .toString();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Only the folder of the chosen file is kept, then tested again with _DatabaseFile. Choosing
    // /d/old.db when main.db is wanted sets the folder to /d/ and asks again unless /d/main.db
    // exists. Cancelling returns false and leaves both FDataFolder and the ini file as they were.
    while (!QFileInfo(folder + _DatabaseFile).isFile()) {
        const QString chosen = LocateDatabaseFile ? LocateDatabaseFile(folder, _DatabaseFile) : QString();
        if (chosen.isEmpty())
            return false;
        folder = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
    }
    // Saved only once the file has been seen there, so the next start goes straight to it.
    WriteIniValue(QStringLiteral("App"), FIdentifier, folder);
    FDataFolder = folder;
    return true;
}

bool Tk60AdoConnection::Connect()
{
    // An open connection returns here, so the functions are registered only after an actual
    // opening.
    if (Connected())
        return true;
    if (!LocateDatabase())
        return false;
    try {
        // A second attempt, after a failed one or a Close, finds the name already registered and
        // takes that entry.
        QSqlDatabase db = QSqlDatabase::contains(FConnName)
                              ? QSqlDatabase::database(FConnName, false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnName);
        db.setDatabaseName(FDataFolder + _DatabaseFile);
        db.setPassword(_DataPassword());
        // Never create a database here: the file was found above.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI=0"));
        if (!db.open())
            throw Exception(db.lastError().text());
        // SQLite opens any file; a first read tells a database from other files.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            // The error text is copied before finish() and close(), which can clear it.
            const QString err = probe.lastError().text();
            probe.finish();
            // Without this close, Connected() would go on reporting true for a file that is not a
            // database.
            db.close();
            throw Exception(QStringLiteral("%1: %2").arg(FDataFolder + _DatabaseFile, err));
        }
    } catch (const std::exception &e) {
        K60::ErrorBox(ExceptionText(e));
        return false;
    }
    // Has its own try block because a failed registration does not undo the connection: the error
    // is shown, an EAbort passes silently, and the result still depends on Connected(). It must
    // follow the opening, since OpenRecordset would otherwise call Connect again.
    try {
        RegisterFunctions();
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        K60::ErrorBox(ExceptionText(e));
    }
    return Connected();
}

void Tk60AdoConnection::RegisterFunctions()
{
    // Adds each bound security object missing from the function table, plus one permission row per
    // user with all four flags set. Two new functions and three users give two function rows and
    // six permission rows. Entries whose object has been destroyed are skipped.
    QList<Tk60AdoSecurity *> bound;
    for (const auto &s : FSecurities)
        if (s)
            bound.append(s);
    if (bound.isEmpty())
        return;
    QSqlDatabase db = Database();
    QSqlDriver *drv = db.driver();
    const QString tFunc = drv->escapeIdentifier(_TableFunctions.left(64), QSqlDriver::TableName);
    const QString tPerm = drv->escapeIdentifier(_TablePerm.left(64), QSqlDriver::TableName);
    const QString tUsers = drv->escapeIdentifier(_TableUsers.left(64), QSqlDriver::TableName);
    // This query and the next are opened for their column names only; their rows are not read.
    // Only the users query is stepped through.
    auto funcs = OpenRecordset(this, QStringLiteral("Select * From ") + tFunc, false);
    if (!funcs)
        return;
    auto perms = OpenRecordset(this, QStringLiteral("Select * From ") + tPerm, false);
    if (!perms)
        return;
    auto users = OpenRecordset(this, QStringLiteral("Select * From ") + tUsers
                                         + QStringLiteral(" Where User_id>0"), false);
    if (!users)
        return;
    QList<QVariant> userIds;
    while (users->next())
        userIds.append(users->value(0));
    // Rows are written by column position, as the tables are laid out.
    auto insertSql = [&](const QString &table, const QSqlRecord &rec, int n) {
        // Takes the first n column names of the record, or fewer if the table is narrower, with
        // one mark per column. For n = 5 and a table of five or more columns the statement ends in
        // VALUES (?,?,?,?,?).
        QStringList cols, marks;
        for (int i = 0; i < n && i < rec.count(); ++i) {
            cols.append(drv->escapeIdentifier(rec.fieldName(i), QSqlDriver::FieldName));
            marks.append(QStringLiteral("?"));
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    };
    const QString insFunc = insertSql(tFunc, funcs->record(), 5);
    const QString insPerm = insertSql(tPerm, perms->record(), 6);
    // The column names are already in the two insert texts, so both SELECTs are released before
    // rows go into the same tables.
    funcs.reset();
    perms.reset();
    for (Tk60AdoSecurity *s : bound) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE Func_id = ?").arg(tFunc));
        q.addBindValue(s->Func_id);
        // Errors are thrown from here on; Connect catches them and shows the text.
        if (!q.exec() || !q.next())
            throw Exception(q.lastError().text());
        // A function already listed is skipped together with its permission rows, so permissions
        // changed since then are not overwritten or doubled.
        if (q.value(0).toInt() > 0)
            continue;
        QSqlQuery ins(db);
        ins.prepare(insFunc);
        ins.addBindValue(s->Func_id);
        ins.addBindValue(int(s->Func_type));
        ins.addBindValue(s->Desc_a());
        ins.addBindValue(s->Desc_e());
        ins.addBindValue(s->Owner() ? s->Owner()->objectName() : QString());
        if (!ins.exec())
            throw Exception(ins.lastError().text());
        for (const QVariant &uid : userIds) {
            QSqlQuery p(db);
            p.prepare(insPerm);
            p.addBindValue(uid);
            p.addBindValue(s->Func_id);
            // Four flags after the user and function ids fill the six columns asked for in
            // insPerm.
            for (int k = 0; k < 4; ++k)
                p.addBindValue(true);
            if (!p.exec())
                throw Exception(p.lastError().text());
        }
    }
}

QString Tk60AdoConnection::FieldValueAsString(const TField *field) const
{
    // Gives the value as SQL text. Strings are quoted with inner quotes doubled, so O'Brien
    // becomes 'O''Brien'; numbers are left bare. Types not listed, such as dates and blobs, abort
    // with a message, and as ErrorBoxAbort does not return, no value is needed after it.
    switch (field->DataType()) {
    case ftString:
    case ftWideString: {
        QString t = field->AsString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint:
        return field->AsString();
    case ftBoolean:
        return K60::BoolToText(field->AsBoolean());
    default:
        K60::ErrorBoxAbort(QStringLiteral("FieldValueAsString: Unsupported field data type for (%1).")
                               .arg(field->FieldName()));
    }
}

// ------------------------------------------------------------ security

Tk60AdoSecurity::Tk60AdoSecurity(QObject *owner) : Tk60Security(owner) {}

// Leaves the connection's list, so no entry for this object remains there.
Tk60AdoSecurity::~Tk60AdoSecurity() { SetConnection(nullptr); }

void Tk60AdoSecurity::SetConnection(Tk60AdoConnection *value)
{
    // Detaches from the old connection before attaching to the new one. The second removal clears
    // entries whose objects have already gone. Passing nullptr only detaches.
    if (FConnection) {
        FConnection->FSecurities.removeAll(QPointer<Tk60AdoSecurity>(this));
        FConnection->FSecurities.removeAll(QPointer<Tk60AdoSecurity>());
    }
    FConnection = value;
    // One entry per object is enough, since RegisterFunctions goes through this list.
    if (value && !value->FSecurities.contains(QPointer<Tk60AdoSecurity>(this)))
        value->FSecurities.append(this);
}

// ------------------------------------------------------------ routines

bool EnsureConnected(Tk60AdoConnection *connection)
{
    // A null connection gives false. Connect may ask the user for the file, so this call can open
    // a dialog.
    return connection && (connection->Connected() || connection->Connect());
}

std::unique_ptr<QSqlQuery> OpenRecordset(Tk60AdoConnection *connection, const QString &sql,
                                         bool readOnly, const QVariantList &params)
{
    if (!EnsureConnected(connection))
        return nullptr;
    auto q = std::make_unique<QSqlQuery>(connection->Database());
    // Must be set before the query runs. A forward-only query can only be stepped with next(),
    // which is all OpenQuery does.
    q->setForwardOnly(readOnly);
    bool ok = q->prepare(sql);
    if (ok) {
        // Values are bound by position, so params must follow the order of the ? marks in the
        // text.
        for (const QVariant &p : params)
            q->addBindValue(p);
        ok = q->exec();
    }
    if (!ok) {
        const QString text = QStringLiteral("OpenRecordset: ") + q->lastError().text()
                             + QStringLiteral("\r\n") + sql;
        K60::ErrorBox(text);
        try {
            K60::AppendErrorLog(text);
        } catch (const std::exception &) {
            // The box already told the user; a full disk must not hide it.
        }
        return nullptr;
    }
    return q;
}

bool LookupValue(Tk60AdoConnection *connection, const QString &table, const QString &fields,
                 QVariant &value, const QString &where, const QVariantList &params)
{
    if (!EnsureConnected(connection))
        return false;
    // From here a successful query without a row, or with NULL in the first column, yields 0 and
    // true: "Max(No)" on an empty table gives 0. When there is no connection, value keeps what the
    // caller had in it.
    value = 0;
    QString sql = QStringLiteral("Select ") + fields + QStringLiteral(" From ") + table;
    // The parentheses keep a condition containing Or together as one. Table, fields and condition
    // enter the statement as written; only params are bound.
    if (!K60::TextIsBlank(where))
        sql += QStringLiteral(" Where (") + where + QStringLiteral(");");
    else
        sql += QLatin1Char(';');
    QSqlQuery q(connection->Database());
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &p : params)
            q.addBindValue(p);
        ok = q.exec();
    }
    if (!ok) {
        K60::ErrorBox(q.lastError().text() + QStringLiteral("\r\n") + sql);
        return false;
    }
    if (q.next() && !q.value(0).isNull())
        value = q.value(0);
    return true;
}

int CountRecords(Tk60AdoConnection *connection, const QString &table, const QString &what,
                 const QString &where, const QVariantList &params, bool *ok)
{
    QVariant v;
    // With what = "*" the statement begins "Select Count (*) As The_Total_Count From".
    const bool ran = LookupValue(connection, table,
                                 QStringLiteral("Count (") + what + QStringLiteral(") As The_Total_Count"),
                                 v, where, params);
    // A failed query and an empty result both return 0. A caller for whom that matters must pass
    // ok, as CheckRelatedData does.
    if (ok)
        *ok = ran;
    return ran ? v.toInt() : 0;
}

// ------------------------------------------------------------ data set

Tk60ADODataSet::Tk60ADODataSet(QObject *owner) : TDataSet(owner)
{
    // The base class events are taken by the checks below. Each check calls this class's own
    // handler of the same name last, so assigning to the base event directly would bypass the
    // checks.
    TDataSet::BeforeInsert = [this](TDataSet *) { DoBeforeInsert(); };
    TDataSet::BeforeEdit = [this](TDataSet *) { DoBeforeEdit(); };
    TDataSet::BeforeDelete = [this](TDataSet *) { DoBeforeDelete(); };
}

QString Tk60ADODataSet::About() const { return QString::fromLatin1(K60::Tk60AboutText); }

Qt::LayoutDirection Tk60ADODataSet::OwnerMode() const
{
    // Climbs the owners to the first widget and takes the direction of its window, which then
    // picks the language of the messages. Without a widget among them the application's direction
    // is used.
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o))
            return w->window()->layoutDirection();
    return QApplication::layoutDirection();
}

static TFieldType FieldTypeOf(const QSqlField &f)
{
    // Types not listed, text among them, become wide strings.
    switch (f.metaType().id()) {
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Short: case QMetaType::UShort: return ftSmallint;
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftWideString;
    }
}

void Tk60ADODataSet::OpenQuery()
{
    // The old rows are dropped first, so after a failed query the data set stays closed.
    // OpenRecordset has then already shown the database error, and the exception stops the
    // opening.
    Close();
    auto q = OpenRecordset(Connection, CommandText, true, Parameters);
    if (!q)
        throw EDatabaseError(QStringLiteral("%1: cannot open %2").arg(objectName(), CommandText));
    // All rows are read before the data set is created, so it no longer depends on the query once
    // loaded.
    QList<QVariantList> rows;
    while (q->next()) {
        QVariantList r;
        for (int i = 0; i < q->record().count(); ++i)
            r.append(q->value(i));
        rows.append(r);
    }
    const QSqlRecord rec = q->record();
    // Persistent fields set the layout themselves; definitions are derived from the query only
    // when there are none. Text columns get size 255, the others 0.
    if (!HasPersistentFields()) {
        FieldDefs().Clear();
        for (int i = 0; i < rec.count(); ++i) {
            const TFieldType t = FieldTypeOf(rec.field(i));
            FieldDefs().Add(rec.fieldName(i), t, t == ftWideString ? 255 : 0);
        }
    }
    // SQLite reports a column's type per value; a declared integer column
    // can still hold text, so the declared types above are only a guide.
    CreateDataSet();
    // Logging is off while loading so that the loaded rows are not recorded as changes, then
    // returns to its former setting.
    const bool log = LogChanges();
    SetLogChanges(false);
    for (const QVariantList &r : rows)
        AppendRecord(r);
    SetLogChanges(log);
    First();
}

void Tk60ADODataSet::CheckPosted()
{
    // A blank field name turns the check off. Otherwise a true value in that field of the current
    // record refuses the change.
    if (K60::TextIsBlank(_PostedField))
        return;
    TField *f = FieldByName(_PostedField);
    if (!f->AsBoolean())
        return;
    // One filled text is enough to replace the standard pair; both are then passed on, even if the
    // other is blank.
    if (!K60::TextIsBlank(_PostedMsg_a) || !K60::TextIsBlank(_PostedMsg_e))
        K60::ErrorBoxAbortLang(_PostedMsg_a, _PostedMsg_e, OwnerMode());
    K60::ErrorBoxAbortLang(QStringLiteral("لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل."),
                           QStringLiteral("Can't edit or delete record because it is posted."),
                           OwnerMode());
}

// Refuses (aborts) unless the check ran and found no related rows. A check
// that cannot run - missing settings, a value it cannot compare, no
// connection, a failing query - refuses too: allowing the change would risk
// orphaning the related data.
void Tk60ADODataSet::CheckRelatedData()
{
    if (_CheckMode == cm_None)
        return;
    // Names the data set in the setup messages: owner Form1 and data set Orders give
    // "Form1.Orders".
    const QString prefix = (parent() ? parent()->objectName() : QString()) + QLatin1Char('.')
                           + objectName();
    if (K60::TextIsBlank(_CheckSQL))
        K60::ErrorBoxAbort(prefix + QStringLiteral(".CheckSQL : not specified !."));
    if (K60::TextIsBlank(_CheckFields))
        K60::ErrorBoxAbort(prefix + QStringLiteral(".CheckFields : not specified !."));
    QString rest = _CheckFields;
    QStringList names;
    // NextToken takes each name off the front of rest, and the loop ends at the first empty one.
    // "Id; Branch" gives Id and Branch, the space being trimmed.
    for (QString n = K60::NextToken(rest, {QLatin1Char(';')}); !n.isEmpty();
         n = K60::NextToken(rest, {QLatin1Char(';')}))
        names.append(n.trimmed());
    if (names.isEmpty())
        K60::ErrorBoxAbort(prefix + QStringLiteral(".CheckFields : incorrect fields."));
    if (!Connection)
        K60::ErrorBoxAbort(prefix + QStringLiteral(" : no connection for the related-data check."));
    // The driver is needed for quoting the field names, so the database has to be open before the
    // condition is built.
    QSqlDriver *drv = Connection->Connected() || Connection->Connect()
                          ? Connection->Database().driver()
                          : nullptr;
    if (!drv)
        K60::ErrorBoxAbort(prefix + QStringLiteral(" : the database cannot be opened."));
    QStringList terms;
    QVariantList params;
    for (const QString &n : names) {
        // The values compared are those of the current record, so each name must be a field of
        // this data set as well as a column of the checked table.
        TField *f = FindField(n);
        if (!f)
            K60::ErrorBoxAbort(_CheckTable + QLatin1Char('.') + n + QStringLiteral(" : field not found."));
        QVariant v;
        switch (f->DataType()) {
        case ftUnknown: case ftBlob: case ftGraphic: case ftMemo: case ftWideMemo:
            K60::ErrorBoxAbort(_CheckTable + QLatin1Char('.') + n
                               + QStringLiteral(" : unhandled field data type."));
        // Booleans skip the blank test below, as false is a proper value to compare.
        case ftBoolean:
            v = f->AsBoolean();
            break;
        default:
            if (K60::TextIsBlank(f->AsString()))
                throw EAbort(); // no key value: nothing to compare, refuse
            v = f->Value();
            break;
        }
        terms.append(QStringLiteral("(%1=?)").arg(drv->escapeIdentifier(n, QSqlDriver::FieldName)));
        params.append(v);
    }
    // For Id and Branch this gives ("Id"=?) And ("Branch"=?) And Exists (...), with _CheckSQL
    // inside. The count is above zero only if the current record's row is in the table and the
    // subquery, which may refer to that row's columns, finds something.
    const QString where = terms.join(QStringLiteral(" And ")) + QStringLiteral(" And Exists (")
                          + _CheckSQL + QLatin1Char(')');
    // Anything from the first dot on is dropped: "Orders.Id" counts in Orders.
    QString table = _CheckTable;
    const int dot = table.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        table = table.left(dot);
    bool ok = false;
    const int n = CountRecords(Connection, table, QStringLiteral("*"), where, params, &ok);
    // The query routine has already shown its error, so the refusal itself is silent.
    if (!ok)
        throw EAbort();
    if (n != 0)
        K60::ErrorBoxAbortLang(
            QStringLiteral("لايمكن إلغاء أو تعديل بيانات السجل الحالي لوجود بيانات أخرى مرتبطة به."),
            QStringLiteral("Can't edit or delete current record because there is related data exists."),
            OwnerMode());
}

void Tk60ADODataSet::DoBeforeInsert()
{
    // Both the switch and the security object, if there is one, must agree. EAbort leaves the
    // event before the insert begins, and the caller's handler runs only after permission is
    // given.
    if (!_AllowAdd || (FSecurity && !FSecurity->CheckAdd()))
        throw EAbort();
    if (BeforeInsert)
        BeforeInsert(this);
}

void Tk60ADODataSet::DoBeforeEdit()
{
    if (!_AllowEdit || (FSecurity && !FSecurity->CheckEdit()))
        throw EAbort();
    // The posted check comes first here because it looks only at the current record, while the
    // related-data check queries the database.
    CheckPosted();
    if (_CheckMode == cm_Edit || _CheckMode == cm_All)
        CheckRelatedData();
    if (BeforeEdit)
        BeforeEdit(this);
}

void Tk60ADODataSet::DoBeforeDelete()
{
    if (!_AllowDel || (FSecurity && !FSecurity->CheckDelete()))
        throw EAbort();
    // Both checks come before the confirmation, so the user is not asked about a deletion that
    // would be refused anyway.
    if (_CheckMode == cm_Delete || _CheckMode == cm_All)
        CheckRelatedData();
    CheckPosted();
    if (_ConfirmDel) {
        QString text;
        const Qt::LayoutDirection mode = OwnerMode();
        // The reading order picks the language and also the field whose value identifies the
        // record in the question. With no field named, the text stands alone.
        if (mode == Qt::LeftToRight) {
            text = QStringLiteral("Current record will be deleted: ");
            if (!_ConfirmFieldE.isEmpty())
                text += FieldByName(_ConfirmFieldE)->AsString();
        } else {
            text = QStringLiteral("سيتم إلغاء بيانات السجل الحالي: ");
            if (!_ConfirmFieldA.isEmpty())
                text += FieldByName(_ConfirmFieldA)->AsString();
        }
        // The default answer is No, so a hasty Enter keeps the record.
        if (!K60::ConfirmBox(text, false))
            throw EAbort();
    }
    // Runs after the user has agreed; the handler can still stop the deletion by throwing.
    if (BeforeDelete)
        BeforeDelete(this);
}
