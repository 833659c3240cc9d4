#include "ScreenRuler.h"

#include <QTimer>

namespace {
double GHorz = 96.0 / 25.4, GVert = 96.0 / 25.4;
}

double TPixelMMConverter::PixelsPerMM(int Pixels, double Millimetres, double FallbackDpi) {
    if (Millimetres > 0 && Pixels > 0) return Pixels / Millimetres;
    return (FallbackDpi > 0 ? FallbackDpi : 96.0) / 25.4;
}
void TPixelMMConverter::ReadScreen(const QScreen *) {}
void TPixelMMConverter::SetPixelsPerMM(double H, double V) { GHorz = H; GVert = V; }
double TPixelMMConverter::HorzPixelsPerMM() { return GHorz; }
double TPixelMMConverter::VertPixelsPerMM() { return GVert; }
int TPixelMMConverter::HorzMM(int Pixels) { return int(Pixels / GHorz); }
int TPixelMMConverter::VertMM(int Pixels) { return int(Pixels / GVert); }

TScreenRulerMainForm::TScreenRulerMainForm(QWidget *Parent) : QWidget(Parent), FEmbedded(Parent != nullptr) {}
TScreenRulerMainForm::~TScreenRulerMainForm() = default;
void TScreenRulerMainForm::SetUnit(int Unit) { FRulerUnit = Unit; update(); }
void TScreenRulerMainForm::SetTickers(int Tickers) { FTickers = Tickers; update(); }
void TScreenRulerMainForm::SetShape(int Shape) { FShape = Shape; }
void TScreenRulerMainForm::SetTransparency(int Percent) { FTransparency = Percent; }
void TScreenRulerMainForm::ApplyTransparency() {}
int TScreenRulerMainForm::Alpha() const { return FTransparency == 0 ? 255 : 255 - FTransparency * 255 / 100; }
void TScreenRulerMainForm::SetFollowMouse(bool On) { FFollowMouse = On; }
void TScreenRulerMainForm::SetStayOnTop(bool On) { FStayOnTop = On; }
void TScreenRulerMainForm::LoadSettings() {}
void TScreenRulerMainForm::SaveSettings() {}
QString TScreenRulerMainForm::SettingsFile() { return {}; }
void TScreenRulerMainForm::paintEvent(QPaintEvent *) {}
void TScreenRulerMainForm::mousePressEvent(QMouseEvent *) {}
void TScreenRulerMainForm::mouseMoveEvent(QMouseEvent *) {}
void TScreenRulerMainForm::contextMenuEvent(QContextMenuEvent *) {}
void TScreenRulerMainForm::keyPressEvent(QKeyEvent *) {}
void TScreenRulerMainForm::resizeEvent(QResizeEvent *) {}
void TScreenRulerMainForm::closeEvent(QCloseEvent *) {}
void TScreenRulerMainForm::ApplyShapeRegion() {}
void TScreenRulerMainForm::FollowTick() {}
