#pragma once
// The parametric card designer: the user chooses a table, the card's size
// and orientation, the columns of the front and the back, a header with the
// logo and a QR code; Create generates the card document from those settings
// (vertical: one card per side; horizontal: a list), stores it as a design
// of the table (a row of Table_Reports) and opens the report designer on it
// for final edits. Designs are also edited, previewed, copied (from a design
// or from a report file) and deleted here.
//
// A design's document is kept in Reports/ under a name made from the table
// id and the design number only, never from the design's name.
#include "Client/Source/Cards/CardDesignLayouts.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class TClientDataSet;
class TDataSource;
class TfrxDBDataset;
class TfrxPreview;
class TfrxReport;
class TCardFiller;
class Tk11BitBtn;
class Tk11CheckBox;
class Tk11Edit;
class Tk11EditButton;
class Tk11Form;
class Tk11PageControl;
class Tk11Panel;
class Tk11RadioButton;
class Tk11TabSheet;
class TsDBGridMod;
class QComboBox;
class TfrxReportDesigner;

class TCardDesignForm : public QWidget {
    Q_OBJECT
public:
    TCardDesignForm();
    ~TCardDesignForm() override;

    QString Msg(int Id) const;

    // The chosen table (also shown in xTableName and lblTableId).
    int TableId() const { return FTableId; }
    QString TableName() const { return FTableName; }
    // Chooses the table as the picker would have (tests and the picker).
    void SetTable(int TableId, const QString &TableName, const QString &CustomSQL = QString());
    // The design file of the current row: Reports/Card_<table>_<design>.fr3.
    QString DesignFile() const;
    // The settings the form's controls describe, for the table's columns.
    TParamCardSettings Settings() const;

    // Handlers.
    void xTableName_OnButtonClick();
    void btnCreateClick();
    void btnEditClick();
    void btnPreviewClick();
    void btnDeleteClick();
    void btnCloseClick();
    void CopyCurrentClick();
    void CopyFromFileClick();
    void Button_Img_Click(int Which);  // 0 logo, 1 front footer, 2 back footer
    void CheckBoxClick(Tk11CheckBox *Box);
    void rbSideClick();
    void SideListClick(QListWidget *List, int Row);
    void dbReportAfterScroll();

    // Replaceable for tests: the file a picture button loads, the report file
    // "Copy from file" imports (default: file dialogs), and what happens with
    // the report designer (default: it opens modally; the hook gets it shown
    // and returns when the user is done).
    std::function<QString()> ChoosePictureFile;
    std::function<QString()> ChooseReportFile;
    std::function<void(TfrxReportDesigner &Designer)> OnDesigner;

    // The preview's report (prepared by Preview), for tests.
    TfrxReport *PreviewReport() const { return FPreviewRep.get(); }

    Tk11Form *Fx;
    Tk11Panel *PFFormCap;
    Tk11BitBtn *btnDeleteReport, *btnCopyReport, *btnPreview, *btnEdit, *btnCreate, *btnClose, *btnAddReport;
    QMenu *CopyMenu;
    QAction *actCopyCurrent, *actCopyFromFile;
    Tk11EditButton *xTableName;
    QLabel *lblTableId;
    TsDBGridMod *GReports;
    Tk11PageControl *PageControl1;
    Tk11TabSheet *tsReport, *tsPhotos;
    Tk11Edit *XLabelHeight, *XLabelWidth, *XHeaderString, *XQRseparator;
    Tk11RadioButton *rbLandscape, *rbPortrait, *rbVertical, *rbHorizontal, *rbQRFront, *rbQRBack, *rbOnePage,
        *rbTwoPages;
    QComboBox *cb1;
    QListWidget *cbQrFields, *cbOnePage, *cbTwoPage;
    Tk11CheckBox *ckbDefault, *ckPrintLogo, *ckPrintFrontFooter, *ckPrintBackFooter;
    QLabel *imgLogo, *imgFrontFooter, *imgBackFooter;
    Tk11BitBtn *btnLogo, *btnFrontFooter, *btnBackFooter;
    TfrxPreview *frxPreview1;
    TClientDataSet *dbReport, *dbTable;
    TDataSource *dsReport;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    void OpenDesignList(int KeepRepId = 0);
    bool ApplyDesigns();
    void NewDesignRow();
    void WriteDesignFile();
    void ClearPreview();
    void NeedRight();
    void NeedTable();
    // Opens the designer on the design file and stores the file in the row
    // when the user changed it.
    void DesignFinalEdits(const QString &Remark);
    void StoreFile(const QString &File);
    void ShowPictures();

    int FTableId = 0;
    QString FTableName;
    QString FCustomSQL;
    QStringList FColumns;
    QStringList FPictureColumns;
    std::unique_ptr<TfrxReport> FPreviewRep;
    std::unique_ptr<TfrxDBDataset> FPreviewDS;
    std::unique_ptr<TCardFiller> FFiller;
    bool FScrolling = false;
};

// The main menu's "Card Design 2": needs the card design right.
TCardDesignForm *ShowCardDesignForm();
void RegisterParamCardDesignOpener();
