#pragma once
// The skin data module: owns the skin manager that skins every window, and
// the skin step that activates the theme's skin ("BorderSkinName") from the
// Skins folder beside the program.
#include "Library/PackMods/SkinManager.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class QWidget;

class TFormData : public QObject
{
  Q_OBJECT
public:
  explicit TFormData(QObject* Owner = nullptr);
  ~TFormData() override;

  TsSkinManager* sSkinManager1;

  // Reads the theme mirror, points the manager at the shipped Skins/ (ResourcePath), gives it
  // the theme's skin and activates it. Swallows every error (the trace log
  // says what went wrong); a skin that cannot be found leaves the default.
  void SkinStep();

  // The main window whose "Exit" colour the side-menu accent bar takes.
  QPointer<QWidget> MainForm;
  // Width of the accent bar (the skin's text offset of the side menu).
  int AccentBarWidth = 4;
  // Paints the side-menu button's accent bar onto its picture: the skin's
  // "Exit" colour, fully opaque, from the left edge, the picture's height.
  void PaintAccentBar(QImage& Picture) const;
};

// Created at program entry, after the connection module.
extern TFormData* FormData;
