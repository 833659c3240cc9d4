#pragma once
// The client writes SQL for Access and SQL Server; SQLite lacks a few of their
// forms. TranslateSql rewrites what it knows (TOP n, #date# literals, "&" and
// "+" joining texts, a handful of functions) and refuses what it cannot run
// with TServerError, so a statement never half-works.
#include <QString>

QString TranslateSql(const QString &Sql);
// The first keyword of a statement, upper-cased ("SELECT", "UPDATE" ...).
QString FirstKeyword(const QString &Sql);
