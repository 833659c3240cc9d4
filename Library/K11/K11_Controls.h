#pragma once
// Tk11Form: the per-form manager. A form creates one (usually named "Fx") and
// calls Loaded() at the end of its constructor; the manager then gives the
// form the common behaviour: bilingual caption and menu following the
// application's language, bounds saved in the program INI file, BeforeOpen at
// show time, refresh of data sets on the first activation, the unsaved-data
// guard, freeing on close and the form's numbered bilingual texts.
//
// A form's own activation, paint, resize, close-query and close work goes in
// the On* handlers below: the manager runs them in its own order (the
// activation handler of an auto-centred form only on the first activation).
//
// Geometry: children placed at absolute positions are written for the
// form's DesignDirection (left-to-right unless set). Whenever the language in
// force differs from the direction the positions are in, the manager mirrors
// them (children in Qt layouts are mirrored by Qt itself).

#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/K11/K11_Choices.h"
#include "Library/K11/K11_Combo.h"
#include "Library/K11/K11_Edits.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K11/K11_PageControl.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>

class QPainter;

enum TkFormOption {
  FoAutoCenter = 0x01,
  FoSavePosition = 0x02,
  FoSaveSize = 0x04,
  FoRefreshData = 0x08,
  FoCheckModified = 0x10,
  FoAutoFree = 0x20
};
Q_DECLARE_FLAGS(TkFormOptions, TkFormOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TkFormOptions)

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TkFormOpenCloseEvent = std::function<void(QObject* Sender, bool& Cancel)>;

class Tk11Form : public QObject
{
  Q_OBJECT
public:
  // Owner must be a form (a QWidget) without a manager yet; otherwise the
  // creation stops with ShowErrorAbort.
  explicit Tk11Form(QObject* Owner, const QString& Name = QStringLiteral("Fx"));
  ~Tk11Form() override;

  static Tk11Form* FindFor(const QWidget* Form);
  QWidget* Form() const { return FForm; }

  const QString& Caption_a() const { return FCaption_a; }
  const QString& Caption_e() const { return FCaption_e; }
  void Set_Caption_a(const QString& Value);
  void Set_Caption_e(const QString& Value);

  Qt::LayoutDirection Language() const { return FLanguage; }
  void SetLanguage(Qt::LayoutDirection Value);
  bool LangLocked() const { return FLangLocked; }
  void SetLangLocked(bool Value) { FLangLocked = Value; }
  TkFormOptions Options() const { return FOptions; }
  // A form that sets none gets {FoSavePosition, FoSaveSize} once it turns
  // out to be an MDI child (it is put in its sub-window after it was made),
  // {FoAutoCenter} otherwise.
  void SetOptions(TkFormOptions Value)
  {
    FOptions = Value;
    FOptionsGiven = true;
  }
  const QPixmap& Texture() const { return FTexture; }
  void SetTexture(const QPixmap& Value);
  bool Tile() const { return FTile; }
  void SetTile(bool Value);
  const QStringList& Strings() const { return FStrings; }
  void SetStrings(const QStringList& Value) { FStrings = Value; }
  TkBiStrings& BiStrings() { return FBiStrings; }
  void SetBiStrings(const TkBiStrings& Value) { FBiStrings.Assign(Value); }
  TkBiMenuItems& BiMenuItems() { return FBiMenuItems; }

  // The direction the absolute positions of the form's children are written for.
  Qt::LayoutDirection DesignDirection() const { return FDesignDirection; }
  void SetDesignDirection(Qt::LayoutDirection Value) { FDesignDirection = FGeometryDirection = Value; }

  QString GetBiText(int Id) const;
  // "<form name>.<manager name>": the INI section of the form's bounds.
  QString IniSection() const;
  bool FirstActivationPending() const { return FFirstActivationPending; }

  // End of the form's construction: resolves the menu, restores the bounds
  // and switches the form to the application's language. Runs once; the
  // first show runs it when the form did not.
  void Loaded();
  void RestoreBounds();
  void SaveBounds();

  TkFormOpenCloseEvent BeforeOpen;
  TkFormOpenCloseEvent BeforeClose;  // kept for the form; the manager never calls it
  std::function<void(QObject* Sender)> OnLangChange;

  // The form's own handlers.
  std::function<void()> OnFormActivate;
  std::function<void(QPainter&)> OnFormPaint;
  std::function<void()> OnFormResize;
  std::function<void(bool& CanClose)> OnFormCloseQuery;
  std::function<void(TCloseAction& Action)> OnFormClose;

  // Mirrors the positions of the absolutely placed children of Parent, at
  // every level.
  static void FlipChildren(QWidget* Parent);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FormShow();
  void FormActivate();
  void FormPaint();
  bool FormCloseQuery();
  void FormClose(QCloseEvent* Event);
  void SyncGeometry();
  void MakeNameUnique();
  QWidget* Frame() const;
  // Follows the MDI sub-window the form sits in, so that its position is
  // still known while the sub-window destroys the form.
  void TrackFrame();
  QPoint FramePos() const;

  QPointer<QWidget> FForm;
  QString FFormName;
  QString FCaption_a, FCaption_e;
  Qt::LayoutDirection FLanguage = Qt::LeftToRight;
  Qt::LayoutDirection FDesignDirection = Qt::LeftToRight;
  Qt::LayoutDirection FGeometryDirection = Qt::LeftToRight;
  bool FLangLocked = false;
  TkFormOptions FOptions = FoAutoCenter;
  QPixmap FTexture;
  bool FTile = false;
  QStringList FStrings;
  TkBiStrings FBiStrings;
  TkBiMenuItems FBiMenuItems;
  bool FFirstActivationPending = true;
  bool FLoaded = false;
  QPointer<QWidget> FSubWindow;
  bool FInSubWindow = false;
  QPoint FSubWindowPos;
  bool FSubWindowMaximized = false;
  bool FOptionsGiven = false;
};
