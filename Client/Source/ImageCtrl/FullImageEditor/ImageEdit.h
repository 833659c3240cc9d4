#pragma once
// The full picture editor: one picture in a zoomable view, a rubber-band
// selection, a command dispatcher that runs each edit on the whole picture or
// on the selected part only, one level of undo, and the tool dialogs with live
// preview. It hands back a new PNG file on OK.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class TEditorView;
class TPreviewDialog;
class TContrastCtrlForm;
class TBinaryCtrlForm;
class TColorAdjCtrlForm;
class TRotateCtrlForm;
class TConvCtrlForm;
class TResizeCtrlForm;
class TSkewCtrlForm;
class TSelectionForm;
class TEffectsCtrlForm;
class TPropertiesCtrlForm;

class TTImageEdit_ : public QDialog {
    Q_OBJECT
public:
    explicit TTImageEdit_(QWidget *Parent = nullptr);
    ~TTImageEdit_() override;

    // Reads FileName (by content). False, with a message and nothing changed,
    // when the file is missing or is not a picture.
    bool LoadImageFile(const QString &FileName);
    QString CurrentFile() const { return FileName_; }

    QImage Picture() const { return Picture_; }
    void SetPicture(const QImage &Image); // a new picture, not an edit (no undo)

    // Runs one named command (case-insensitive) on the selection, or on the
    // whole picture without one. Unknown names change nothing.
    void RunCommand(const QString &Command);
    bool CanUndo() const { return HasUndo_; }
    void Undo();
    void Crop();
    void Greyscale();
    // Commands that change the whole picture's size ("RESIZE", "SKEW") ignore
    // the selection and drop it.

    // Selection in picture coordinates, right and bottom exclusive.
    bool SelectionActive() const { return SelectionActive_; }
    QRect Selection() const { return Selection_; }
    void Select(const QRect &R);
    // Moves or resizes the selection (its frame's handles); select mode
    // plays no part. Kept inside the picture.
    void SetSelection(const QRect &R);
    void SelectAll();
    void Deselect();
    void SetSelectMode(bool On) { SelectMode_ = On; }

    // Zoom. SetZoomText reads "150", "150%" or "Fit"; anything else is
    // refused with a message and the scale stays as it was.
    bool SetZoomText(const QString &Text);
    double Scale() const { return Scale_; }
    void SetScale(double S);
    void ZoomIn();
    void ZoomOut();
    void FitToScreen();
    QComboBox *ZoomBox() const { return ZoomBox_; }
    TEditorView *View() const { return View_; }

    // Writes the picture to the current file in the format its extension
    // names (.png, .jpg/.jpeg, .bmp, .gif, .tif/.tiff); false on failure.
    bool Save();
    bool SaveAs();
    // OK: writes the picture as a new PNG in the Temp folder, which becomes
    // the current file, and closes with Accepted.
    void OkClicked();

    bool Modified() const { return Modified_; }
    bool WorkedOn() const { return WorkedOn_; }

    // Seams for offscreen use: the close question (returns a
    // QMessageBox::StandardButton) and the Save As name (empty = cancelled).
    std::function<int(const QString &)> AskSaveChanges;
    std::function<QString()> AskSaveName;
    // Shows messages; offscreen tests record them instead.
    std::function<void(const QString &)> ShowMessage;

    TContrastCtrlForm *ContrastForm() const { return ContrastForm_; }
    TBinaryCtrlForm *BinaryForm() const { return BinaryForm_; }
    TColorAdjCtrlForm *ColorAdjForm() const { return ColorAdjForm_; }
    TRotateCtrlForm *RotateForm() const { return RotateForm_; }
    TConvCtrlForm *ConvForm() const { return ConvForm_; }
    TResizeCtrlForm *ResizeForm() const { return ResizeForm_; }
    TSkewCtrlForm *SkewForm() const { return SkewForm_; }
    TEffectsCtrlForm *EffectsForm() const { return EffectsForm_; }
    TSelectionForm *SelectionForm() const { return SelectionForm_; }
    TPropertiesCtrlForm *PropertiesForm() const { return PropertiesForm_; }
    // Edit > Define Selection: the selection dialog, starting from the
    // middle half of the picture.
    void DefineSelection();

    // Draws Part into the picture shown at Dest, without touching the
    // picture being edited (live preview of a dialog).
    void ShowPreview(const QImage &Part, const QRect &Dest);
    void ClearPreview();

    static QString Tr(const char *Arabic, const char *English);
    // The picture is handed back (and saved) with its transparent parts.
    bool KeepsTransparency() const { return KeepsTransparency_; }
    // The position the status bar shows, empty while the mouse is off the picture.
    QString StatusText() const;

    void done(int Result) override;

private:
    void BuildMenus();
    void Changed();
    void UpdateZoomBox();
    void Message(const QString &Text);
    // The live-preview dialog a command opens, or null.
    TPreviewDialog *PreviewDialogFor(const QString &Command) const;
    bool RunDialogCommand(TPreviewDialog *D, QImage &Work, const QRect &Dest);
    void KeepForUndo(const QImage &Before);

    QString FileName_;
    QImage Picture_;
    QImage UndoPicture_;
    // The picture opened had transparent parts (a logo on no ground): it is
    // handed back with them, so they print as what lies under them.
    bool KeepsTransparency_ = false;
    bool HasUndo_ = false;
    bool Modified_ = false;
    bool WorkedOn_ = false;
    bool SelectionActive_ = false;
    bool SelectMode_ = false;
    QRect Selection_;
    double Scale_ = 1.0;
    bool Closing_ = false;

    TEditorView *View_ = nullptr;
    QScrollArea *Scroll_ = nullptr;
    QComboBox *ZoomBox_ = nullptr;
    QLabel *Status_ = nullptr;
    QAction *UndoAction_ = nullptr;
    TContrastCtrlForm *ContrastForm_ = nullptr;
    TBinaryCtrlForm *BinaryForm_ = nullptr;
    TColorAdjCtrlForm *ColorAdjForm_ = nullptr;
    TRotateCtrlForm *RotateForm_ = nullptr;
    TConvCtrlForm *ConvForm_ = nullptr;
    TResizeCtrlForm *ResizeForm_ = nullptr;
    TSkewCtrlForm *SkewForm_ = nullptr;
    TSelectionForm *SelectionForm_ = nullptr;
    TEffectsCtrlForm *EffectsForm_ = nullptr;
    TPropertiesCtrlForm *PropertiesForm_ = nullptr;
    friend class TEditorView;
};

// The view: paints the picture at the editor's scale with the selection
// frame and its eight handles; a left drag draws a selection while select
// mode is on, and in any mode a drag on a handle resizes the selection and a
// drag inside it moves it.
class TEditorView : public QWidget {
    Q_OBJECT
public:
    // Handles clockwise from the top-left corner, then the inside.
    enum THandle { hNone = -1, hTopLeft, hTop, hTopRight, hRight, hBottomRight, hBottom, hBottomLeft, hLeft, hMove };
    explicit TEditorView(TTImageEdit_ *Editor);
    QPoint ToPicture(const QPoint &ViewPos) const;
    void SetPreview(const QImage &Shown) { Preview_ = Shown; update(); }
    QImage Preview() const { return Preview_; }
    void Resize();
    // Centre of handle H in view coordinates.
    QPointF HandlePos(int H) const;
    // The handle (or hMove inside the frame) at a view position.
    int HandleAt(const QPointF &ViewPos) const;

protected:
    void paintEvent(QPaintEvent *E) override;
    void mousePressEvent(QMouseEvent *E) override;
    void mouseMoveEvent(QMouseEvent *E) override;
    void mouseReleaseEvent(QMouseEvent *E) override;
    void leaveEvent(QEvent *E) override;

private:
    TTImageEdit_ *Editor_;
    QImage Preview_; // non-null while a dialog previews
    QPoint DragStart_;
    int Dragging_ = hNone;
    QPointF PressView_;
    QRect PressSelection_;
};

// OK and Cancel buttons with the editor's captions, wired to D's accept and
// reject.
class QDialogButtonBox;
QDialogButtonBox *NewOkCancelButtons(QDialog *D);

// Opens the editor on FileName (empty: an empty picture). True on OK, with
// FileName the new PNG file; false with FileName empty otherwise. With
// CheckCamera it gives up at once (false, FileName unchanged) when no camera
// program is configured.
bool ShowImageEditor(QString &FileName, bool CheckCamera);
