#pragma once
// The openers the main window's menu items call. Features of the other
// subsystems register theirs at program start (main.cpp) as they are built;
// an item without an opener stays disabled.
#include <QString>
#include <QStringList>
#include <functional>

using TMenuOpener = std::function<void()>;

// Item is the menu item's component name ("mData", "mSecurity" ...).
void RegisterMenuOpener(const QString &Item, TMenuOpener Opener);
void UnregisterMenuOpener(const QString &Item);
TMenuOpener MenuOpener(const QString &Item);
bool HasMenuOpener(const QString &Item);

// The items whose action is an opener of a feature.
const QStringList &OpenerItems();
