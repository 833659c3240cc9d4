/*
 * Finds the bitmap file for a button from its data action or from a fragment of its name.
 * BuildButtonImages supplies the name table, ActionGlyphFile maps action ordinals to files, and
 * FindButtonGlyph decides between the two and returns a full path or an empty string. Nothing is
 * loaded here; the caller loads the file and deals with an empty or unreadable result.
 */
#include "Client/Source/Core/ButtonGlyphs.h"

#include "Library/K11/K11.h"

#include <QFileInfo>

namespace {

// Swallows whatever the logger throws, so that a failed log write cannot interrupt the styling of
// a form.
void GlyphLog(const QString& Text)
{
  try {
    WriteLogLine(Text);
  } catch (...) {
  }
}

bool Exists(const QString& FileName)
{
  if (QFileInfo::exists(FileName)) return true;
  GlyphLog(QStringLiteral("Button glyph \"%1\" is missing; the button keeps its picture").arg(FileName));
  return false;
}

}  // namespace

QString ButtonGlyphPath() { return ResourcePath(QStringLiteral("Graphics/Buttons/")); }

TarrButtonImgs BuildButtonImages()
{
  // Order matters because the first fragment contained in the name wins. "btnDeletaAllItems" also
  // contains "btnDel", so its row must stay ahead of that one to yield deleteAll.bmp and not
  // Delete2.bmp.
  static const char* const Rows[][2] = {
      {"btnpay", "payment.bmp"},       {"btnGoto", "Goto.bmp"},
      {"btndown", "Downn.bmp"},        {"btnUp", "Up.bmp"},
      {"btnFind", "Search.bmp"},       {"btnDate", "Cal.bmp"},
      {"btnadd", "Add.bmp"},           {"btndelete", "delete.bmp"},
      {"btn_del", "delete.bmp"},       {"btncancel", "cancel2.bmp"},
      {"btn_cancel", "cancel2.bmp"},   {"btnsave", "save.bmp"},
      {"btnRefresh", "Refresh2.bmp"},  {"Exit", "Exit.bmp"},
      {"Close", "Exit.bmp"},           {"Print", "Print.bmp"},
      {"btnOK", "Ok2.bmp"},            {"btn_OK", "Ok2.bmp"},
      {"btn_Cancel", "cancel.bmp"},    {"Add", "Add.bmp"},
      {"btnAdd", "Add.bmp"},           {"Delete", "Delete2.bmp"},
      {"btnDeletaAllItems", "deleteAll.bmp"}, {"btnDel", "Delete2.bmp"},
      {"btnClearAll", "Clear.bmp"},    {"btnClear", "Clear.bmp"},
      {"find", "Search.bmp"},          {"Search", "Search.bmp"},
      {"btn_Prev", "Up.bmp"},          {"btn_Next", "Down.bmp"},
      {"btn_Jump", "Pick.bmp"},        {"btn_Print", "Print.bmp"},
      {"btnEdit", "Edit.bmp"},         {"btn_Edit", "Edit.bmp"},
      {"btn_Goto", "Edit.bmp"},        {"btn_Month", "Month.bmp"},
      {"btnSMSEmail", "SMS.bmp"},      {"btnFixAllNameAndCard", "OK4.bmp"},
      {"btnEnableAllEmp", "OK4.bmp"},  {"btnDisableAll", "cancel2.bmp"},
      {"btnClearAllEmpCards", "cancel2.bmp"}, {"btn_Details", "DocList.bmp"},
      {"btnEmplyeeList", "DocList.bmp"}, {"btnChangeAll", "DocList.bmp"}};
  const QString Path = ButtonGlyphPath();
  TarrButtonImgs Table;
  Table.reserve(int(std::size(Rows)));
  // The columns swap here: a row holds fragment then file, the record holds file then fragment.
  for (const auto& R : Rows) Table.append({Path + QString::fromLatin1(R[1]), QString::fromLatin1(R[0])});
  return Table;
}

QString ActionGlyphFile(int Action)
{
  const bool Rtl = AppIsRightToLeft();
  const char* File = nullptr;
  switch (Action) {
    case 1: File = "save.bmp"; break;
    case 2: File = "cancel2.bmp"; break;
    case 3: File = "Add.bmp"; break;
    case 5: File = "delete.bmp"; break;
    case 11: File = "Refresh2.bmp"; break;
    // Record navigation mirrors in a right-to-left program.
    case 7: File = Rtl ? "Last.bmp" : "First.bmp"; break;
    case 8: File = Rtl ? "Next.bmp" : "left.bmp"; break;
    case 9: File = Rtl ? "left.bmp" : "Next.bmp"; break;
    case 10: File = Rtl ? "First.bmp" : "Last.bmp"; break;
    default: return QString();
  }
  return ButtonGlyphPath() + QString::fromLatin1(File);
}

QString FindButtonGlyph(const TarrButtonImgs& Table, const QString& Name, int Action, bool UseAction)
{
  if (UseAction) {
    const QString F = ActionGlyphFile(Action);
    if (!F.isEmpty()) return F;
  }
  // These names must be tested before the table, since they contain "Print", "btnDel" and "Delete"
  // and would otherwise be given those pictures. The comparison is on the whole name, not on a
  // fragment.
  for (const char* Keep : {"btnc_ProgrammingAcroprint", "btnDelivery_Receipt", "btnc_Deleteemployeesphotos"})
    if (Name.compare(QString::fromLatin1(Keep), Qt::CaseInsensitive) == 0) return QString();
  const QString U = Name.toUpper();
  for (const TbuttonImagesRec& R : Table)
    if (U.contains(R.Name.toUpper())) return Exists(R.FileName) ? R.FileName : QString();
  // This fallback matters when UseAction is false. With UseAction true, the action was already
  // found to have no glyph, so the path is empty again.
  const QString F = ActionGlyphFile(Action);
  if (!F.isEmpty() && Exists(F)) return F;
  return QString();
}

QString FindButtonGlyph(const QString& Name, int Action, bool UseAction)
{
  return FindButtonGlyph(BuildButtonImages(), Name, Action, UseAction);
}
