#pragma once
// Showing prepared reports: TfrxPreview is the embeddable preview (the data
// entry form's side card preview uses it), TfrxPreviewForm the modal preview
// window with zoom, page navigation, printing and PDF export.
#include <QDialog>
#include <QWidget>

class TfrxReport;
class QScrollArea;
class QLabel;
class QSpinBox;
class QComboBox;
class TfrxPreviewPages;

class TfrxPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrxPreview(QWidget *Parent = nullptr);
    ~TfrxPreview() override;

    // Shows the report's prepared pages (the report stays the caller's).
    void SetReport(TfrxReport *Report);
    TfrxReport *Report() const { return FReport; }
    // Called by the report when it goes away or prepares anew.
    void DetachReport(TfrxReport *Report);
    void Clear();
    void RefreshPages();

    int PageNo() const { return FPageNo; }  // 0-based
    int PageCount() const;
    void SetPageNo(int Index);
    void First() { SetPageNo(0); }
    void Prior() { SetPageNo(FPageNo - 1); }
    void Next() { SetPageNo(FPageNo + 1); }
    void Last() { SetPageNo(PageCount() - 1); }

    double Zoom() const { return FZoom; }  // 1 = 100 %
    void SetZoom(double Zoom);
    void ZoomToPageWidth();
    // Keeps the whole page in view at any size, its shape kept.
    void ZoomToWholePage();

    void SetBackgroundColor(const QColor &Color);

signals:
    void PageChanged(int PageNo);
    void ZoomChanged(double Zoom);

protected:
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Watched, QEvent *E) override;
    // Page Up/Down, Home/End page through; + and - zoom.
    void keyPressEvent(QKeyEvent *E) override;

private:
    friend class TfrxPreviewPages;
    TfrxReport *FReport = nullptr;
    int FPageNo = 0;
    double FZoom = 1;
    int FFitMode = 0;  // 0 none, 1 page width, 2 whole page
    QScrollArea *FScroll = nullptr;
    TfrxPreviewPages *FPages = nullptr;
    void UpdateGeometry();
    void ShowScrollBars(bool Show);
};

class TfrxPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrxPreviewForm(TfrxReport *Report, QWidget *Parent = nullptr);
    TfrxPreview *Preview() const { return FPreview; }

private:
    void UpdateState();
    void PrintClick();
    void ExportClick();
    TfrxReport *FReport;
    TfrxPreview *FPreview;
    QSpinBox *FPageBox;
    QLabel *FPageCount;
    QComboBox *FZoomBox;
};
