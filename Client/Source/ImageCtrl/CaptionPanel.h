#pragma once
// The bold caption bar at the top of the picture windows, showing the
// window's title in the interface language.
class QLabel;
class QWidget;

QLabel *NewCaptionPanel(QWidget *Form);
