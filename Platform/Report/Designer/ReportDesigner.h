#pragma once
// TfrxReportDesigner: the window for final edits of a report document. It
// shows the document's pages with their bands and objects (a tree beside the
// page), lets the user select, move and resize objects with the mouse, edit a
// memo's text and font, a picture, a barcode's or QR code's data, delete an
// object, take back the last steps and save the document to its file. It
// works on any document the engine reads; what it does not know it keeps.
#include "Platform/Report/Designer/DesignCanvas.h"
#include "Platform/Report/Designer/DesignDocument.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TfrxReport;

class TfrxReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Edits Report in place; Save writes it to Report.FileName.
    explicit TfrxReportDesigner(TfrxReport &Report, QWidget *Parent = nullptr);
    ~TfrxReportDesigner() override;

    TfrxDesignDocument &Document() { return FDoc; }
    TfrxDesignCanvas *Canvas() const { return FCanvas; }
    TfrxComponent *Selected() const { return FCanvas->Selected(); }
    void SelectPage(int Index);
    void Select(TfrxComponent *Object);
    bool SavedOnce() const { return FSavedOnce; }

    // Toolbar actions.
    bool SaveClick();
    void UndoClick();
    void DeleteClick();
    // Inspector actions, each one step.
    void ApplyText();
    void ApplyFont();
    void LoadPictureClick();
    void ClearPictureClick();
    void ApplyData();

    // The picture file to load (default: a file dialog); empty cancels.
    std::function<QString()> ChoosePictureFile;
    // Asked when the window closes with unsaved changes: 1 save, 0 discard,
    // -1 stay open (default: a question box).
    std::function<int()> AskSaveChanges;
    // Shows a problem (default: a warning box).
    std::function<void(const QString &Text)> ShowWarning;

    QPushButton *btnSave, *btnUndo, *btnDelete, *btnClose;
    QComboBox *cbPage, *cbZoom;
    QTreeWidget *tvObjects;
    QScrollArea *FScroll;
    QLabel *lblObject;
    QDoubleSpinBox *edtLeft, *edtTop, *edtWidth, *edtHeight;
    QLineEdit *edtDescription;
    QGroupBox *grpMemo, *grpPicture, *grpCode, *grpData;
    QPlainTextEdit *edtText;
    QPushButton *btnApplyText;
    QFontComboBox *cbFontName;
    QSpinBox *seFontSize;
    QCheckBox *ckBold, *ckItalic, *ckUnderline;
    QPushButton *btnLoadPicture, *btnClearPicture;
    QLineEdit *edtDataField, *edtCodeText;

protected:
    // Close and the title bar's close button: unsaved changes are asked about.
    void reject() override;
    bool eventFilter(QObject *Watched, QEvent *E) override;

private:
    void Rebuild(const TfrxObjectPath &Keep);  // after an undo: everything anew
    void FillTree();
    void ShowInspector();
    void ApplyBounds();
    void AfterStep();
    void UpdateButtons();
    QTreeWidgetItem *ItemOf(const TfrxComponent *Object) const;
    void Warn(const QString &Text);

    TfrxDesignDocument FDoc;
    TfrxDesignCanvas *FCanvas;
    bool FSavedOnce = false;
    TfrxObjectPath FSelectedPath;  // the selection, found again after an undo
    bool FFilling = false;
};

// Opens the designer on Report modally; true when the document was saved.
bool ShowReportDesigner(TfrxReport &Report, QWidget *Parent = nullptr);
