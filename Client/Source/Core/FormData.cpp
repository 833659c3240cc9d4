/*
 * Holds the application's skin manager and applies the theme's skin. SkinStep reads the theme
 * first, because the skin name comes from it, and gives a manager that is not yet active its
 * folder before the skin and the activation.
 */
#include "Client/Source/Core/FormData.h"

#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"

#include <QPainter>
#include <QWidget>

TFormData* FormData = nullptr;

TFormData::TFormData(QObject* Owner) : QObject(Owner)
{
  sSkinManager1 = new TsSkinManager(this);
  if (!FormData) FormData = this;
}

TFormData::~TFormData()
{
  if (FormData == this) FormData = nullptr;
}

void TFormData::SkinStep()
{
  try {
    LoadMainTheme();
    if (!sSkinManager1->Active()) sSkinManager1->SetSkinDirectory(ResourcePath(QStringLiteral("Skins/")));
    sSkinManager1->SetSkinName(SetupData.BorderSkinName);
    if (!sSkinManager1->Active()) sSkinManager1->SetActive(true);
  } catch (const std::exception& E) {
    try {
      WriteLogLine(QStringLiteral("Skin step: %1").arg(QString::fromUtf8(E.what())));
    } catch (...) {
    }
  }
}

void TFormData::PaintAccentBar(QImage& Picture) const
{
  if (!MainForm) return;
  const QColor Exit = TsSkinManager::CurrentColor(QStringLiteral("Exit"), QColor(0xd9, 0x53, 0x4f));
  QPainter P(&Picture);
  // Source mode replaces the pixels, alpha included, instead of blending the bar over what the
  // picture holds.
  P.setCompositionMode(QPainter::CompositionMode_Source);
  P.fillRect(QRect(0, 0, AccentBarWidth, Picture.height()), QColor(Exit.red(), Exit.green(), Exit.blue(), 255));
}
