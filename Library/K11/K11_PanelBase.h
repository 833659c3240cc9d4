#pragma once
// What the library's panels share with the platform's panel: a window border
// (a line, or a sunken client edge with three-dimensional controls), partial
// repainting on resizing without FullRepaint, and docking with auto-sizing
// to the docked control.

#include "Library/K11/K11_Docking.h"

#include <QList>
#include <QPointer>
#include <QWidget>

enum TBorderStyle { bsNone, bsSingle };

class TkPanelBase : public QWidget, public TkDockSite
{
  Q_OBJECT
public:
  explicit TkPanelBase(QWidget* Parent = nullptr);

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  // Off: a resize repaints only the strips along the old right and bottom
  // edges that hold the border and bevels (and what the resize uncovers),
  // unless the panel shows a caption.
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value);
  // Kept for forms that set it: no in-place server here replaces a panel
  // used as a tool bar, so it changes nothing.
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }

  // The side of its parent the panel keeps to (decides how it auto-sizes to
  // a docked control; the parent's layout places it).
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value) { FAlign = Value; }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value) { FAutoSize = Value; }
  bool DockSite() const override { return FDockSite; }
  void SetDockSite(bool Value);
  bool CanDock(QWidget* Control) const override;
  void DockDrop(QWidget* Control, const QRect& DockRect) override;
  QList<QWidget*> DockClients() const;

  // Width of the window border: 0, 1 (a line) or 2 (a client edge).
  int FrameWidth() const;
  // The panel inside its window border.
  QRect FaceRect() const;
  // The area for child controls and docked controls.
  virtual QRect ClientRect() const = 0;

protected:
  // Border plus bevels: the strip a partial repaint redraws.
  virtual int EdgeWidth() const = 0;
  virtual bool HasText() const { return false; }
  // Children follow a changed client area.
  virtual void Realign();
  void PaintFrame(QPainter& P) const;
  void resizeEvent(QResizeEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  TBorderStyle FBorderStyle = bsNone;
  bool FCtl3D = true;
  bool FFullRepaint = true;
  bool FLocked = false;
  TAlign FAlign = alNone;
  bool FAutoSize = false;
  bool FDockSite = false;
  QList<QPointer<QWidget>> FDocked;
};
