#pragma once
// The editor's histogram window: the levels of the picture on one channel,
// drawn as bars, with their statistics. A tool window beside the editor
// that follows every edit while it is open.
#include "Platform/Imaging/Histogram.h"

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;

class THistogramCtrlForm : public QDialog {
    Q_OBJECT
public:
    explicit THistogramCtrlForm(QWidget *Parent);
    void SetPicture(const QImage &Picture);
    const THistogram &Histogram() const { return Histogram_; }
    QComboBox *Channel;
    QLabel *Statistics;

private:
    void Recount();
    QImage Picture_;
    THistogram Histogram_;
    QWidget *Chart_;
};
