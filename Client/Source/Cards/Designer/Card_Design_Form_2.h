#pragma once
// The card designer: the user picks a user table, sees its card designs,
// creates, copies and deletes them, lays out a design's objects on two work
// panels (the front and the back of the card), moves and resizes them with
// the mouse, previews the design with the table's first record and saves it,
// which generates the card report document that printing uses.
//
// What the user sees is what prints: each side's objects print in their
// on-screen stacking order (Bring to Front / Send to Back change both),
// backgrounds always at the bottom; loading a design restores that order.
#include "Client/Source/Core/FormComponent_Fitting.h"
#include "Client/Source/Cards/Object_Data.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class TsGridTableMod;
class TCardFiller;
class TClientDataSet;
class TfrxDBDataset;
class TfrxPreview;
class TfrxReport;
class TfrxView;
class TImagePanel;
class TLabelPanel;
class TScreenRulerMainForm;
class Tk11BitBtn;
class Tk11Edit;
class Tk11Form;
class Tk11Label;
struct TCardDesignContent;

// One side of the card on screen: white unless the side has a colour; its
// children are the card's objects, laid out in card pixels (never mirrored)
// and docked as their Align says.
class TCardWorkPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCardWorkPanel(QWidget *Parent = nullptr);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &Value);
    // Fixes the side's size; 0 keeps that dimension as it is.
    void SetSideSize(int Width, int Height);
    // Places docked objects (bottom, left, right, then the one filling the rest).
    void DockChildren();

signals:
    void Resized();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    QColor FColor = Qt::white;
};

// A colour box: shows its colour; a click chooses another.
class TCardColorBox : public QPushButton {
    Q_OBJECT
public:
    explicit TCardColorBox(QWidget *Parent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Chooses a colour in the platform's colour dialog.
    void Choose();
    std::function<void()> OnChange;

private:
    TColor FColor = clNone;
};

class TCardDesignForm2 : public TFormComponent_Fitting {
    Q_OBJECT
public:
    explicit TCardDesignForm2(QWidget *Owner = nullptr);
    ~TCardDesignForm2() override;

    // ---- state
    int DesignTableId = 0;
    QString DesignTableName;
    QString DesignCustomSQL;
    // Local picture files of the design's logo, footers and backgrounds.
    QString LogoFile, FrontFooterFile, BackFooterFile, FrontBackgroundFile, BackBackgroundFile;
    // The panels changed since the design was loaded or saved.
    bool Modified = false;

    // ---- components
    Tk11Form *Fx;
    TClientDataSet *dbReports;  // the table's designs (Table_Reports)
    TClientDataSet *dbPreview;  // the table's first record, for the preview
    TClientDataSet *dbSample;   // the record whose values the work panels show
    TfrxReport *frxReport;
    TfrxPreview *frxPreview1;
    QCheckBox *chkAutoEdit;     // loads a design when it is selected (hidden)
    Tk11Label *lblTable;
    Tk11Edit *txtTable;
    Tk11BitBtn *btnTable;
    TsGridTableMod *GDesigns;  // the skinned grid's looks
    Tk11BitBtn *btnAddDesign, *btnEditDesign, *btnCopyDesign, *btnDeleteDesign, *btnClose;
    Tk11BitBtn *btnAddField, *btnSaveDesign, *btnPreview, *btnClearDesigner;
    QRadioButton *rbFront, *rbBack;
    QWidget *FrontArea, *BackArea;
    QScrollArea *FrontScroll, *BackScroll;
    TCardWorkPanel *FrontPanel, *BackPanel;
    TScreenRulerMainForm *FrontTopRuler, *FrontLeftRuler, *BackTopRuler, *BackLeftRuler;
    QCheckBox *chkFrontColor, *chkBackColor;
    TCardColorBox *FrontColorBox, *BackColorBox;
    QMenu *PictureMenu, *TextMenu, *WorkMenu;
    QAction *actProperties, *actDelete, *actBringToFront, *actSendToBack;
    QAction *actTextProperties, *actTextDelete, *actTextBringToFront, *actTextSendToBack;
    QAction *actShowRuler, *actHideRuler;

    // ---- what the form asks other windows (replaceable for tests)
    // The card field dialog: Edit false adds an object, true changes one.
    std::function<bool(const QString &TableName, TObject_Data &Data, bool Edit)> AskField;
    // The design properties dialog; true once the server stored the row.
    std::function<bool(int TableId, const QString &TableName, int &RepId)> AskDetails;
    // The table picker (Copy design and the table edit's button).
    std::function<bool(int &TableId, QString &TableName, QString &CustomSQL)> PickTable;

    // ---- the design list
    void SetTable(int TableId, const QString &TableName, const QString &CustomSQL);
    void OpenDesignList(const QString &CustomSQL);
    // Moves the list to Row, asking about unsaved changes first; false when
    // the user chose to stay (the save failed).
    bool SelectDesign(int Row);
    int CurrentRepId() const;

    // ---- buttons
    void btnTableClick();
    void btnAddDesignClick();
    void btnEditDesignClick();
    void btnCopyDesignClick();
    void btnDeleteDesignClick();
    void btnCloseClick();
    void btnAddFieldClick();
    void btnSaveDesignClick();
    void btnPreviewClick();
    void btnClearDesignerClick();
    void GDesignsDblClick();
    void ShowSide(bool Front);

    // ---- generation and loading
    bool SaveDesign(bool ShowDone);
    bool LoadDesign(bool ComplainWhenEmpty);
    bool LoadForeignDesign(bool ComplainWhenEmpty);
    // Writes one of the row's pictures ("Logo", "Footer_Page1", "Footer_Page2",
    // "Background1", "Background2") to a temporary file; empty when the row
    // holds none.
    QString ExtractDesignPicture(const QString &Name);
    // The bytes stored for a picture file: PNG, or the column's own bytes
    // when the file is what was extracted from it. False with Error set when
    // the file holds no picture that can be stored.
    bool StorePictureBlob(const QString &Column, const QString &FileName, QByteArray &Bytes, QString &Error);
    // The objects of both sides in printing order (front first).
    QList<TObject_Data> DesignObjects() const;

    // ---- work panels and card objects
    TImagePanel *AddImagePanel(const TObject_Data &Data);
    TLabelPanel *AddLabelPanel(const TObject_Data &Data);
    void AddObject(TObject_Data Data);
    void AddTextObject(const TObject_Data &Data);
    bool PanelToObjectData(QWidget *Source, TObject_Data &Data, bool Remove);
    void ClearDesigner();
    void AttachFitting(bool FrontSide, bool Enabled);
    // The panel a menu was opened for.
    QPointer<QWidget> MenuPanel;
    void ObjectProperties(QWidget *Panel);
    void ObjectDelete(QWidget *Panel);
    void ObjectBringToFront(QWidget *Panel);
    void ObjectSendToBack(QWidget *Panel);
    // The card objects of one side, bottom first.
    QList<QWidget *> SidePanels(bool Front) const;
    // Draws a text, QR-code or barcode panel as its object prints, with the
    // sample record's values; an outline marks an object without a frame,
    // a red one a code that cannot be whole on the card.
    void PaintPanelAsPrinted(QWidget *Panel, QPainter &P);
    // The code view of a QR-code or barcode panel as it prints for the
    // sample record, at the panel's origin and of the code's own size; null
    // for other panels.
    std::unique_ptr<TfrxView> SampleCodeView(QWidget *Panel);
    // A QR-code or barcode panel takes the place and size its code prints
    // at: its own size from the panel's top left, moved inside the card
    // where it would cross its edge (at most the card's size when it cannot
    // be whole there). Not a change of the design.
    void FitCodePanel(QWidget *Panel);
    void FitCodePanels();
    // The value the work panels show for Column: the sample record's, or
    // the column's name in brackets when there is none.
    QString SampleValue(const QString &Column) const;
    // What a QR code or barcode over DataFields shows on the work panel.
    QString SampleCodeText(const QString &DataFields) const;
    // The sample record's picture in Column, found as the card finds it (a
    // picture column, or the server's archive); null when it has none.
    QImage SamplePicture(const QString &Column);
    // Record picture panels show the sample record's pictures.
    void ShowSamplePictures();
    // Opens the sample record: the record the designer was opened on, else
    // the table's first one.
    void OpenSampleRecord();
    // AutoNo of the record to show (the data-entry form's current one); 0
    // takes the table's first record.
    double SampleKey = 0;

    QString Msg(int Id) const;
    // The design right and a chosen table; stops with the form's message.
    void CheckRight() const;
    void CheckTable() const;
    // Both, and a design to work on ("You must Create design first").
    void CheckDesign() const;

    // Every way of closing ends here (Close, Esc, the title bar's close
    // box): unsaved work on the panels is asked about once, and a failed
    // save keeps the window.
    void reject() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildForm();
    QWidget *BuildSide(bool Front);
    void FillDesignList();
    void AfterScroll();
    void SizeWorkPanels();
    void LayRulers(bool Front);
    void ApplyContent(const TCardDesignContent &C);
    void ClosePreview();
    void ClearPictureFiles();
    // Opens the list again on the design RepId (the user log told when Logged).
    void ReopenOn(int RepId, bool Logged);
    // Unsaved panels: asks whether to save them first; false when the user
    // backs out (Cancel) or the save failed: he stays where he is.
    bool ChangesKept();
    // The current row's document read into R; false when the row holds none
    // (after the message, with ComplainWhenEmpty). Damaged documents stop.
    bool ReadRowReport(bool ComplainWhenEmpty, TfrxReport &R);
    bool ApplyList(const QString &What);
    void WatchPanel(QWidget *Panel);
    void SideColorChanged(bool Front);
    // Objects on the side keep backgrounds below everything else.
    void KeepBackgroundsDown(QWidget *WorkPanel);
    int FSelectedRow = -1;
    bool FFilling = false;
    // The work panels show the current row's stored design (loaded since the
    // row was chosen); saving what they show over a stored design they do
    // not show asks first.
    bool FShown = false;
    bool StoredDesignMayGo();
    bool FClearing = false;
    bool FFittingCode = false;
    // Pictures in the program's Temp folder that the panels were given
    // (taken out of a design, or made by the image editor): removed when
    // the designer goes.
    QStringList FTempPictures;
    std::unique_ptr<TfrxDBDataset> FPreviewDS;
    std::unique_ptr<TCardFiller> FPreviewFiller;
    // Fetches the sample record's pictures; they are kept by column until
    // the sample record is opened again.
    std::unique_ptr<TCardFiller> FSampleFiller;
    QHash<QString, QImage> FSamplePictures;
};

// Main-menu entry: the design right, then the designer, modal.
void ShowCardDesignForm2(QWidget *Parent = nullptr);
// The data-entry form's entry: the designer opened on one table, loading a
// design when it is selected; the work panels show the values of the record
// whose AutoNo is SampleKey (0: the table's first record).
void ShowCardDesignForm2ForTable(int TableId, const QString &TableName, QWidget *Parent = nullptr, double SampleKey = 0);
// Hands the designer to the main menu ("Card Design").
void RegisterCardDesignOpeners();
