/*
 * Shows a picture's histogram for one chosen channel, with a line of statistics below the chart.
 * SetPicture and a change of channel both lead to Recount, which refills the form's one histogram,
 * rewrites the text and asks the chart to repaint. The chart has no data of its own and draws from
 * that same histogram.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/HistogramForm.h"

#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

class THistogramChart : public QWidget {
public:
    THistogramChart(const THistogram &H, QWidget *Parent) : QWidget(Parent), H_(H) {
        setMinimumSize(256, 120);
        // Bars are drawn left to right in both languages: level 0 is black.
        setLayoutDirection(Qt::LeftToRight);
        setAutoFillBackground(true);
        QPalette P = palette();
        P.setColor(QPalette::Window, Qt::white);
        setPalette(P);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter P(this);
        P.setClipRect(rect());
        H_.Draw(P);
    }

private:
    // A reference, not a copy: the chart paints whatever the form's histogram holds at that
    // moment, so after a recount an update() is enough.
    const THistogram &H_;
};

// NaN, a figure that could not be computed, shows as a dash; other values get two decimals, so
// 127.456 reads 127.46.
QString Number(double V) { return std::isnan(V) ? QStringLiteral("-") : QString::number(V, 'f', 2); }

} // namespace

THistogramCtrlForm::THistogramCtrlForm(QWidget *Parent) : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("HistogramCTRLForm"));
    setWindowTitle(TTImageEdit_::Tr("المدرج التكرارى", "Histogram"));
    auto *L = new QVBoxLayout(this);
    Channel = new QComboBox(this);
    // Item index = channel number of ComputeHistogram.
    Channel->addItems({TTImageEdit_::Tr("ازرق", "Blue"), TTImageEdit_::Tr("اخضر", "Green"),
                       TTImageEdit_::Tr("احمر", "Red"), TTImageEdit_::Tr("الاكبر", "Largest of RGB"),
                       TTImageEdit_::Tr("المتوسط", "Mean of RGB")});
    // Selected before the connection is made, because Recount needs Chart_ and Statistics, which
    // are created further down.
    Channel->setCurrentIndex(hcMeanRGB);
    connect(Channel, &QComboBox::currentIndexChanged, this, &THistogramCtrlForm::Recount);
    L->addWidget(Channel);
    Chart_ = new THistogramChart(Histogram_, this);
    L->addWidget(Chart_, 1);
    Statistics = new QLabel(this);
    Statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    L->addWidget(Statistics);
    resize(300, 260);
}

void THistogramCtrlForm::SetPicture(const QImage &Picture) {
    // Kept so that a change of channel can count again without the caller handing the picture over
    // a second time.
    Picture_ = Picture;
    Recount();
}

void THistogramCtrlForm::Recount() {
    ComputeHistogram(std::uint8_t(Channel->currentIndex()), Picture_, Histogram_);
    std::int32_t Count;
    std::uint8_t Min, Max, Mode, Median;
    double Mean, StdDev, Skewness, Kurtosis;
    // GetStatistics fills all eight values; skewness and kurtosis are received but not displayed.
    Histogram_.GetStatistics(Count, Min, Max, Mode, Median, Mean, StdDev, Skewness, Kurtosis);
    Statistics->setText(TTImageEdit_::Tr("العدد: %1  الادنى: %2  الاعلى: %3  المنوال: %4  الوسيط: %5\n"
                                         "المتوسط: %6  الانحراف المعيارى: %7",
                                         "Count: %1  Min: %2  Max: %3  Mode: %4  Median: %5\n"
                                         "Mean: %6  Std. deviation: %7")
                            .arg(Count)
                            .arg(Min)
                            .arg(Max)
                            .arg(Mode)
                            .arg(Median)
                            .arg(Number(Mean), Number(StdDev)));
    Chart_->update();
}
