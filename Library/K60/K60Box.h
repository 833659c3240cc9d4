#pragma once
// The generation-6 boxes: shown through the program's one message-box service
// so that tests can record them, but with their own caption, icon and
// reading order chosen by the text.

#include <QString>
#include <Qt>

namespace K60Box {

enum Kind { Plain, Error, Question };

void Show(Kind kind, const QString &caption, const QString &text, Qt::LayoutDirection dir,
          bool ownedByApp);
bool Ask(const QString &caption, const QString &text, Qt::LayoutDirection dir, bool defaultYes);
[[noreturn]] void Abort();

} // namespace K60Box
