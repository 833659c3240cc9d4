#pragma once
// Tabbed container whose pages carry bilingual captions: each tab shows the
// caption of the language in force. Pages keep their order (PageIndex);
// only pages whose tab is visible have a tab, so a tab index and a page index
// can differ.

#include "Library/K11/K11_BiProps.h"
#include "Library/K11/K11_Docking.h"
#include "Library/K11/K11_ImageList.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QTabBar;
class Tk11PageControl;

class Tk11TabSheet : public QWidget
{
  Q_OBJECT
public:
  explicit Tk11TabSheet(QWidget* Parent = nullptr);
  ~Tk11TabSheet() override;

  TK_BI_CAPTION_FONT(FBi)
  QString Caption() const { return FBi->Caption(); }

  Tk11PageControl* PageControl() const { return FPageControl; }
  void SetPageControl(Tk11PageControl* Value);
  int PageIndex() const;
  void SetPageIndex(int Value);
  int TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  bool Highlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  // The control docked onto this sheet, if any.
  QWidget* DockedControl() const { return FDocked; }

signals:
  void OnShow();
  void OnHide();

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  TkBiProps* FBi;

private:
  friend class Tk11PageControl;
  QPointer<Tk11PageControl> FPageControl;
  bool FTabVisible = true;
  bool FHighlighted = false;
  int FImageIndex = 0;
  QPointer<QWidget> FDocked;
  bool FHasDocked = false; // stays set while a docked control is being destroyed
};

class Tk11PageControl : public QWidget, public TkDockSite
{
  Q_OBJECT
public:
  explicit Tk11PageControl(QWidget* Parent = nullptr);
  ~Tk11PageControl() override;

  int PageCount() const { return int(FPages.size()); }
  Tk11TabSheet* Pages(int Index) const { return FPages.value(Index); }
  Tk11TabSheet* ActivePage() const { return FActivePage; }
  void SetActivePage(Tk11TabSheet* Page);
  void SetActivePageIndex(int Index);
  int TabIndex() const;
  void SetTabIndex(int Value);
  int TabCount() const;
  QString TabText(int TabIndex) const;
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);
  void UpdateActivePage();
  QTabBar* TabBar() const { return FTabBar; }

  // Docking: a control dropped here gets a sheet of its own, whose tab
  // follows the control's title and visibility; the sheet goes when the
  // control leaves. A tab of a docked control drags it away, a double click
  // floats it.
  bool DockSite() const override { return FDockSite; }
  void SetDockSite(bool Value);
  bool CanDock(QWidget* Control) const override;
  void DockDrop(QWidget* Control, const QRect& DockRect) override;

  // Pictures of the tabs: OnGetImageIndex when assigned, else each sheet's
  // ImageIndex.
  TkImageList* Images() const { return FImages; }
  void SetImages(TkImageList* Value);
  std::function<void(QObject* Sender, int TabIndex, int& ImageIndex)> OnGetImageIndex;
  int GetImageIndex(int TabIndex) const;

  // OnChanging may refuse a change by setting Allow to false.
  std::function<void(QObject* Sender, bool& Allow)> OnChanging;

signals:
  void OnChange();

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  friend class Tk11TabSheet;
  void InsertPage(Tk11TabSheet* Page);
  void RemovePage(Tk11TabSheet* Page);
  void RebuildTabs();
  void ChangeActivePage(Tk11TabSheet* Page);
  void LayoutPages();
  Tk11TabSheet* SheetOf(QWidget* Docked) const;
  void Undocked(Tk11TabSheet* Sheet);
  Tk11TabSheet* FindNextPage(Tk11TabSheet* From, bool GoForward, bool CheckTabVisible) const;
  QList<Tk11TabSheet*> FPages;
  QPointer<Tk11TabSheet> FActivePage;
  QTabBar* FTabBar;
  QPointer<TkImageList> FImages;
  bool FInSetActivePage = false;
  bool FRebuilding = false;
  bool FDockSite = false;
  bool FDestroying = false;
  QPointer<Tk11TabSheet> FNewDockSheet;
  QPointer<Tk11TabSheet> FUndockingPage;
  QPoint FTabPressAt;
  int FTabPressed = -1;
};
