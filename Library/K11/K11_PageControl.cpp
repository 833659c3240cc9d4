/*
 * Implements tab pages and the container that shows at most one of them at a time. The container's
 * page list is the master copy: the tab bar is emptied and refilled from it when captions, order
 * or tab visibility change, and each tab carries its sheet as tab data. User clicks arrive through
 * currentChanged and code calls through SetActivePage; both end in ChangeActivePage, which gives
 * up when a control refuses to lose the focus. Two flags mute currentChanged while the code itself
 * moves the tab. Docked controls sit one to a sheet, followed by an event filter.
 */
#include "Library/K11/K11_PageControl.h"

#include "Library/K11/K11_Edits.h"
#include "Platform/Base/Exceptions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTabBar>

// ---------------------------------------------------------------- sheet

Tk11TabSheet::Tk11TabSheet(QWidget* Parent) : QWidget(Parent)
{
  FBi = new TkBiProps(this);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSize(8);
  setFont(f);
  FBi->CopyFontToPairs();
  FBi->ApplyCaption = [this](const QString&) {
    if (FPageControl)
      FPageControl->RebuildTabs();
  };
  // An explicit hide keeps the sheet from appearing along with its parent; ChangeActivePage shows
  // it when its turn comes.
  hide();
}

Tk11TabSheet::~Tk11TabSheet()
{
  if (FPageControl) {
    // Tells a running Undocked that the sheet is already gone, so that it does not delete it a
    // second time.
    if (FPageControl->FUndockingPage == this)
      FPageControl->FUndockingPage = nullptr;
    FPageControl->RemovePage(this);
  }
}

void Tk11TabSheet::SetPageControl(Tk11PageControl* Value)
{
  if (FPageControl == Value)
    return;
  if (FPageControl)
    FPageControl->RemovePage(this);
  // Set before InsertPage, because SetActivePage ignores a page whose FPageControl is not the
  // control it is called on.
  FPageControl = Value;
  if (Value) {
    setParent(Value);
    Value->InsertPage(this);
  }
}

int Tk11TabSheet::PageIndex() const
{
  return FPageControl ? int(FPageControl->FPages.indexOf(const_cast<Tk11TabSheet*>(this))) : -1;
}

void Tk11TabSheet::SetPageIndex(int Value)
{
  if (!FPageControl)
    return;
  // With three pages the valid range is 0 to 2; anything else throws before the list is touched.
  const int last = FPageControl->PageCount() - 1;
  if (Value < 0 || Value > last)
    throw Exception(QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and %2")
                        .arg(Value)
                        .arg(last));
  FPageControl->FPages.move(PageIndex(), Value);
  FPageControl->RebuildTabs();
}

int Tk11TabSheet::TabIndex() const
{
  if (!FPageControl || !FTabVisible)
    return -1;
  // Counts the visible tabs ahead of this sheet, in the order RebuildTabs adds them. With pages A,
  // B (tab hidden) and C, C has page index 2 but tab index 1.
  int n = 0;
  for (Tk11TabSheet* s : FPageControl->FPages) {
    if (s == this)
      return n;
    if (s->FTabVisible)
      ++n;
  }
  return -1;
}

void Tk11TabSheet::SetTabVisible(bool Value)
{
  if (FTabVisible == Value)
    return;
  FTabVisible = Value;
  if (FPageControl)
    FPageControl->RebuildTabs();
}

void Tk11TabSheet::SetHighlighted(bool Value)
{
  if (!FPageControl)
    throw Exception(QStringLiteral("PageControl must first be assigned"));
  FHighlighted = Value;
  FPageControl->RebuildTabs();
}

void Tk11TabSheet::SetImageIndex(int Value)
{
  FImageIndex = Value;
  if (FPageControl && FTabVisible)
    FPageControl->RebuildTabs();
}

// A docked control fills its sheet for as long as it sits there.
void Tk11TabSheet::resizeEvent(QResizeEvent* Event)
{
  QWidget::resizeEvent(Event);
  if (FDocked)
    FDocked->setGeometry(rect());
}

void Tk11TabSheet::showEvent(QShowEvent* Event)
{
  QWidget::showEvent(Event);
  emit OnShow();
}

void Tk11TabSheet::hideEvent(QHideEvent* Event)
{
  QWidget::hideEvent(Event);
  emit OnHide();
}

// ---------------------------------------------------------------- page control

Tk11PageControl::Tk11PageControl(QWidget* Parent) : QWidget(Parent)
{
  FTabBar = new QTabBar(this);
  FTabBar->setDrawBase(true);
  FTabBar->setExpanding(false);
  FTabBar->installEventFilter(this);
  connect(FTabBar, &QTabBar::currentChanged, this, [this](int Index) {
    // Tab moves made by RebuildTabs or SetActivePage are not user changes: they must neither ask
    // OnChanging nor emit OnChange.
    if (FRebuilding || FInSetActivePage)
      return;
    auto* sheet = Index >= 0 ? FTabBar->tabData(Index).value<QObject*>() : nullptr;
    bool allow = true;
    if (OnChanging && sheet != FActivePage.data())
      OnChanging(this, allow);
    if (!allow) {
      // The bar has already moved to the refused tab; rebuilding selects the tab of the unchanged
      // active page again.
      RebuildTabs();
      return;
    }
    UpdateActivePage();
    // ChangeActivePage may have kept the old page because of the focus, and then nothing has
    // changed to report.
    if (FActivePage.data() == sheet)
      emit OnChange();
  });
}

Tk11PageControl::~Tk11PageControl()
{
  FDestroying = true;
  // The sheets are child widgets destroyed after this body. Cutting their link first keeps their
  // destructors from calling RemovePage on a half-destroyed control.
  for (Tk11TabSheet* s : FPages)
    s->FPageControl = nullptr;
  FPages.clear();
}

void Tk11PageControl::InsertPage(Tk11TabSheet* Page)
{
  FPages.append(Page);
  Page->setVisible(false);
  RebuildTabs();
  // The first page with a visible tab becomes active by itself, without OnChanging or OnChange.
  if (!FActivePage && Page->FTabVisible)
    SetActivePage(Page);
  LayoutPages();
}

void Tk11PageControl::RemovePage(Tk11TabSheet* Page)
{
  // The successor is looked up while Page is still in the list, since the search starts from its
  // position. If Page is the only one with a visible tab, the search comes round to Page itself
  // and no page is made active.
  Tk11TabSheet* next = FindNextPage(Page, true, true);
  const bool wasActive = FActivePage == Page;
  FPages.removeAll(Page);
  Page->FPageControl = nullptr;
  if (wasActive) {
    // Cleared first, so ChangeActivePage sees no old page and does no focus check or hiding on the
    // one that is leaving.
    FActivePage = nullptr;
    SetActivePage(next == Page ? nullptr : next);
  }
  RebuildTabs();
}

void Tk11PageControl::RebuildTabs()
{
  // Removing and adding tabs makes the bar emit currentChanged; the flag keeps those signals from
  // switching pages.
  FRebuilding = true;
  while (FTabBar->count())
    FTabBar->removeTab(0);
  for (Tk11TabSheet* s : FPages) {
    if (!s->FTabVisible)
      continue;
    const int i = FTabBar->addTab(s->Caption());
    FTabBar->setTabData(i, QVariant::fromValue<QObject*>(s));
    if (s->FHighlighted)
      FTabBar->setTabTextColor(i, palette().color(QPalette::Highlight));
  }
  // Icons take a second pass because GetImageIndex reads the tab data, and a handler asked for an
  // index then finds the full set of tabs.
  for (int i = 0; i < FTabBar->count(); ++i)
    FTabBar->setTabIcon(i, FImages ? FImages->Icon(GetImageIndex(i)) : QIcon());
  FTabBar->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
  FRebuilding = false;
  LayoutPages();
}

void Tk11PageControl::SetImages(TkImageList* Value)
{
  // The previous list must stop triggering rebuilds here once it is replaced.
  if (FImages)
    disconnect(FImages, nullptr, this, nullptr);
  FImages = Value;
  if (Value) {
    FTabBar->setIconSize(QSize(Value->Width(), Value->Height()));
    connect(Value, &TkImageList::OnChange, this, &Tk11PageControl::RebuildTabs);
  }
  RebuildTabs();
}

int Tk11PageControl::GetImageIndex(int TabIndex) const
{
  // The event starts from the tab's own index, as the tab control's does.
  if (OnGetImageIndex) {
    int index = TabIndex;
    OnGetImageIndex(const_cast<Tk11PageControl*>(this), TabIndex, index);
    return index;
  }
  auto* sheet = qobject_cast<Tk11TabSheet*>(FTabBar->tabData(TabIndex).value<QObject*>());
  return sheet ? sheet->FImageIndex : -1;
}

int Tk11PageControl::TabCount() const
{
  return FTabBar->count();
}

QString Tk11PageControl::TabText(int TabIndex) const
{
  return FTabBar->tabText(TabIndex);
}

int Tk11PageControl::TabIndex() const
{
  // A page shown without a tab (hidden tab, or none active) selects no tab.
  return FActivePage ? FActivePage->TabIndex() : -1;
}

void Tk11PageControl::SetTabIndex(int Value)
{
  // Goes through currentChanged, so unlike SetActivePage it asks OnChanging and emits OnChange, as
  // a click does.
  FTabBar->setCurrentIndex(Value);
}

void Tk11PageControl::UpdateActivePage()
{
  const int i = FTabBar->currentIndex();
  auto* sheet = i >= 0 ? qobject_cast<Tk11TabSheet*>(FTabBar->tabData(i).value<QObject*>()) : nullptr;
  ChangeActivePage(sheet);
}

void Tk11PageControl::SetActivePage(Tk11TabSheet* Page)
{
  if (Page && Page->FPageControl != this)
    return;
  FInSetActivePage = true;
  ChangeActivePage(Page);
  // Uses FActivePage rather than Page: if the change was refused, the tab has to stay with the old
  // page.
  FTabBar->setCurrentIndex(FActivePage ? FActivePage->TabIndex() : -1);
  FInSetActivePage = false;
}

void Tk11PageControl::SetActivePageIndex(int Index)
{
  SetActivePage(Index >= 0 && Index < FPages.size() ? FPages[Index] : nullptr);
}

void Tk11PageControl::ChangeActivePage(Tk11TabSheet* Page)
{
  if (FActivePage == Page)
    return;
  Tk11TabSheet* old = FActivePage;
  // The focused control inside the old page leaves first.
  QWidget* focused = QApplication::focusWidget();
  // Noted before anything is hidden, as it decides both whether the focus must be given up and
  // whether the new page receives it.
  const bool focusInOld = old && focused && old->isAncestorOf(focused);
  if (focusInOld) {
    focused->clearFocus();
    // A control that refuses to let the focus go keeps its page: the tab
    // goes back to it and the control takes the focus again on that page.
    if (TkFocusLossRefused(old)) {
      // After a click the bar already shows the new tab, so it is put back silently. FActivePage
      // stays as it was, which is how callers notice the refusal.
      FRebuilding = true;
      FTabBar->setCurrentIndex(old->TabIndex());
      FRebuilding = false;
      return;
    }
  }
  if (Page) {
    // The new page is shown before the old one is hidden, so there is no moment with neither on
    // display.
    Page->raise();
    Page->setVisible(true);
  }
  if (old)
    old->setVisible(false);
  FActivePage = Page;
  LayoutPages();
  if (focusInOld && Page)
    Page->focusNextChild();
}

Tk11TabSheet* Tk11PageControl::FindNextPage(Tk11TabSheet* From, bool GoForward, bool CheckTabVisible) const
{
  const int n = int(FPages.size());
  if (n == 0)
    return nullptr;
  int start = From ? int(FPages.indexOf(From)) : -1;
  // Without a known starting page, the start is chosen so that the first step lands on page 0
  // going forward or on the last page going back.
  if (start < 0)
    start = GoForward ? n - 1 : 0;
  int i = start;
  // Takes n steps with wrap-around, so From itself is tried last. From index 2 of three pages,
  // going forward tries 0, 1, then 2.
  for (int k = 0; k < n; ++k) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    if (!CheckTabVisible || FPages[i]->FTabVisible)
      return FPages[i];
  }
  return nullptr;
}

void Tk11PageControl::SelectNextPage(bool GoForward, bool CheckTabVisible)
{
  Tk11TabSheet* page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (!page || page == FActivePage)
    return;
  bool allow = true;
  if (OnChanging)
    OnChanging(this, allow);
  if (!allow)
    return;
  // SetActivePage raises no events, so OnChanging is asked above and OnChange is emitted below,
  // only if the page really changed.
  SetActivePage(page);
  if (FActivePage == page)
    emit OnChange();
}

void Tk11PageControl::LayoutPages()
{
  const int th = FTabBar->sizeHint().height();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The bar is as wide as its tabs, up to the control's width, and sits at the right in
  // right-to-left layouts: width 400 with tabs of 150 puts it at x = 250.
  const int tw = std::min(width(), FTabBar->sizeHint().width());
  FTabBar->setGeometry(rtl ? width() - tw : 0, 0, tw, th);
  // Hidden pages are sized too, so they already fit when shown. The height stops at 0 when the
  // control is lower than its tab bar.
  for (Tk11TabSheet* s : FPages)
    s->setGeometry(0, th, width(), std::max(0, height() - th));
}

void Tk11PageControl::resizeEvent(QResizeEvent*)
{
  LayoutPages();
}

void Tk11PageControl::keyPressEvent(QKeyEvent* Event)
{
  if ((Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab) &&
      (Event->modifiers() & Qt::ControlModifier)) {
    // Qt reports Shift+Tab as Key_Backtab, so either that key or the Shift modifier means going
    // back.
    const bool back = Event->key() == Qt::Key_Backtab || (Event->modifiers() & Qt::ShiftModifier);
    SelectNextPage(!back, true);
    Event->accept();
    return;
  }
  QWidget::keyPressEvent(Event);
}

// ---------------------------------------------------------------- docking

void Tk11PageControl::SetDockSite(bool Value)
{
  FDockSite = Value;
  setAcceptDrops(Value);
}

Tk11TabSheet* Tk11PageControl::SheetOf(QWidget* Docked) const
{
  for (Tk11TabSheet* s : FPages)
    if (Docked && Docked->parentWidget() == s)
      return s;
  return nullptr;
}

bool Tk11PageControl::CanDock(QWidget* Control) const
{
  // A control that already sits on one of the sheets does not dock again.
  return Control && Control != this && !Control->isAncestorOf(this) && !SheetOf(Control);
}

void Tk11PageControl::DockDrop(QWidget* Control, const QRect&)
{
  if (Tk11TabSheet* own = SheetOf(Control)) {
    // Dropping a control that is already docked here only moves its sheet to the end.
    own->SetPageIndex(PageCount() - 1);
    return;
  }
  // Read before setParent, which hides the widget and would lose the answer.
  const bool visible = !Control->isHidden();
  auto* sheet = new Tk11TabSheet(this);
  FNewDockSheet = sheet;
  try {
    // A window gives its sheet its title.
    if (Control->isWindow()) {
      // Only the first line of a title becomes the caption: "Report\nPage 2" gives "Report".
      const QString title = Control->windowTitle().section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
      sheet->Set_Caption_a(title);
      sheet->Set_Caption_e(title);
    }
    sheet->SetPageControl(this);
    Control->setParent(sheet);
    Control->setGeometry(sheet->rect());
    sheet->FDocked = Control;
    sheet->FHasDocked = true;
    Control->installEventFilter(this);
    sheet->installEventFilter(this);
  } catch (...) {
    FNewDockSheet = nullptr;
    delete sheet;
    throw;
  }
  FNewDockSheet = nullptr;
  // A control that was hidden gets a sheet without a tab; the event filter brings the tab up when
  // the control is shown.
  sheet->SetTabVisible(visible);
  if (visible) {
    Control->show();
    SetActivePage(sheet);
  }
}

void Tk11PageControl::Undocked(Tk11TabSheet* Sheet)
{
  // The control has left: the next page takes over and its sheet goes.
  if (FDestroying || !FPages.contains(Sheet))
    return;
  FUndockingPage = Sheet;
  if (FActivePage == Sheet) {
    Tk11TabSheet* next = FindNextPage(Sheet, true, true);
    // Leaving the page can run handlers that delete the sheet; its destructor then clears
    // FUndockingPage, so the sheet is deleted below only if it still exists.
    SetActivePage(next == Sheet ? nullptr : next);
  }
  if (FUndockingPage) {
    FUndockingPage = nullptr;
    delete Sheet;
  }
}

bool Tk11PageControl::eventFilter(QObject* Watched, QEvent* Event)
{
  // A docked control's title and visibility reach its sheet's tab.
  if (auto* control = qobject_cast<QWidget*>(Watched); control && control != FTabBar) {
    Tk11TabSheet* sheet = SheetOf(control);
    if (sheet && sheet->FDocked == control) {
      if (Event->type() == QEvent::WindowTitleChange) {
        const QString title = control->windowTitle().section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
        sheet->Set_Caption_a(title);
        sheet->Set_Caption_e(title);
      } else if (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent) {
        // isHidden, not isVisible: a control on an inactive page is not visible, yet its tab has
        // to stay.
        sheet->SetTabVisible(!control->isHidden());
      }
    }
    auto* asSheet = qobject_cast<Tk11TabSheet*>(Watched);
    // (A control being destroyed is no longer reachable through its pointer.)
    if (asSheet && Event->type() == QEvent::ChildRemoved && FPages.contains(asSheet) && asSheet->FHasDocked
        && (asSheet->FDocked.isNull() || static_cast<QChildEvent*>(Event)->child() == asSheet->FDocked.data())) {
      // Cleared at once, so a further ChildRemoved does not queue a second Undocked. The queued
      // call holds a QPointer because the sheet may be gone by the time it runs.
      asSheet->FDocked = nullptr;
      asSheet->FHasDocked = false;
      // Leave the sheet alone while the control's removal is still under way.
      QMetaObject::invokeMethod(this, [this, s = QPointer<Tk11TabSheet>(asSheet)] {
        if (s)
          Undocked(s);
      }, Qt::QueuedConnection);
    }
    return false;
  }
  // Tabs of docked controls: drag the control away, or float it.
  if (Watched == FTabBar) {
    auto dockedAt = [this](const QPoint& At) -> QWidget* {
      const int tab = FTabBar->tabAt(At);
      auto* sheet = tab >= 0 ? qobject_cast<Tk11TabSheet*>(FTabBar->tabData(tab).value<QObject*>()) : nullptr;
      return sheet ? sheet->FDocked.data() : nullptr;
    };
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(Event);
      // -1 means no drag can start: another button was pressed, or the press missed the tabs.
      FTabPressed = me->button() == Qt::LeftButton ? FTabBar->tabAt(me->position().toPoint()) : -1;
      FTabPressAt = me->position().toPoint();
    } else if (Event->type() == QEvent::MouseMove && FTabPressed >= 0) {
      auto* me = static_cast<QMouseEvent*>(Event);
      if ((me->buttons() & Qt::LeftButton)
          && (me->position().toPoint() - FTabPressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Looks up the tab where the press happened, since the mouse may be over another one by
        // now. Clearing FTabPressed then limits each press to one drag attempt.
        QWidget* control = dockedAt(FTabPressAt);
        FTabPressed = -1;
        if (control) {
          TkStartDockDrag(control, FTabBar);
          return true;
        }
      }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      FTabPressed = -1;
    } else if (Event->type() == QEvent::MouseButtonDblClick) {
      if (QWidget* control = dockedAt(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
        TkFloat(control);
        return true;
      }
    }
  }
  return QWidget::eventFilter(Watched, Event);
}

bool Tk11PageControl::event(QEvent* Event)
{
  // Docking drag events are offered to the dock code first; what it handles does not reach
  // QWidget.
  if (TkDockDragEvent(this, Event))
    return true;
  return QWidget::event(Event);
}
