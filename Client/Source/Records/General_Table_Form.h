#pragma once
// The data-entry form: records of one user table, entered, searched, changed
// in bulk and deleted through controls built at run time from the table's
// field list. Each form keeps its own provider on the server and its own
// temporary folder, so several forms (also on the same table) work side by
// side.
#include "Client/Source/Core/FormComponent_Fitting.h"
#include "Client/Source/Records/RecordSearch.h"

#include <QPointer>
#include <functional>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QFrame;
class TClientDataSet;
class TDataSet;
class TDataSource;
class Tk11BitBtn;
class Tk11CheckBox;
class Tk11Form;
class TsGradientPanelMod;
class TsDBGridMod;
class TCardFiller;
class TfrxDBDataset;
class TfrxPreview;
class TfrxReport;

// One entry of the form's picture cache: a record's archived picture
// (AutoNo, DocRef) or a card design's picture (Rep_ID, Column).
struct TImage_List {
    int AutoNo = 0;
    int Rep_ID = 0;
    QString Column, DocRef, LocalFile;
};

class TGeneralTableForm : public TFormComponent_Fitting {
    Q_OBJECT
public:
    TGeneralTableForm(int TableId, const QString &ParentField, const QString &SchemaFile, const QString &TableName);
    ~TGeneralTableForm() override;

    // Identity of the table.
    int TableId;
    QString TableName, ParentField, SchemaFile;
    int ValueListId = 0;
    QStringList GridColumns, ColorFields, RequiredFields, UniqueFields;
    bool ScrollRefreshOn = false, PreviewRefreshOn = false, InternalEdit = false;

    Tk11Form *Fx;
    TsGradientPanelMod *PFFormCap;  // the title band
    Tk11CheckBox *cbPreview, *cbLockControl;
    QLabel *lblRecordCount, *xmessage;
    QFrame *PformToolbar;           // a gradient panel
    Tk11BitBtn *btnAdd, *btnSave, *btnCancel, *btnDelete, *btnEdit, *btnSearch, *btn5, *btnPrint, *btnPrev,
        *btnDesign, *btnCustomize, *btnhistory, *btnClose;
    QScrollArea *ScrollBox1;
    QWidget *ScrollArea;   // the scroll box's client: owner of the generated controls
    QSplitter *spl1;
    TsDBGridMod *dbgrd1, *G1;
    QFrame *pnl3;          // side card preview (built by the card-printing feature)
    QProgressBar *pb1;
    TClientDataSet *dbTable, *DB, *DBG;
    TDataSource *DataSource1, *ds2;

    // Search panel.
    QFrame *Pform1;  // a gradient panel
    QListWidget *cbFieldName2;
    QComboBox *cmbOperator;
    QLineEdit *xSearchField;
    QLabel *lblSQLCria;
    Tk11BitBtn *btn1, *btn3, *btn2;
    Tk11CheckBox *cbCheckAll2;
    // Bulk update panel.
    QFrame *pnlEdit;
    QListWidget *cbFieldName3;
    QLineEdit *xEdit;
    Tk11BitBtn *btnUpdate, *btn7;
    Tk11CheckBox *cbCheckAll;
    // The drop-down arrows of the value boxes, shown for a List field.
    QAction *xSearchFieldList = nullptr, *xEditList = nullptr;

    // The provider of this form's records (one per form).
    QString ProviderName() const { return FProvider; }
    QString TempFolder() const { return FTempDir; }
    TRecordSearch &Search() { return FSearch; }

    // Lays the form out at its size and opens the table (before it shows).
    void Prepare();
    void OpenTable();
    // Exit: the form's child window closes.
    void CloseForm();
    void CreateTableControls(const QStringList &ShownColumns, bool &IsValueList);
    void DestroyTableControls();
    void ApplyGridColumns();
    void RefreshCalendarPanels();
    void FocusFieldControl(const QString &FieldName);
    void UpdateCount(const QString &Prefix = QStringLiteral("#("));

    // Toolbar.
    void AddClick();
    bool SaveClick();  // true when the record reached the server
    void CancelClick();
    void DeleteClick();
    void EditClick();
    void btnhistoryClick();
    void btnCustomizeClick();
    void dbgrd1TitleClick(const QString &FieldName);
    void cbLockControlClick();

    // Search, reset, bulk update.
    void btnSearchClick();
    bool btn1Click();
    void btn3Click();
    void btn5Click();
    // Returns the number of rows updated; Failed gets "record: reason" lines.
    int btnUpdateClick(QStringList *Failed = nullptr);
    void SelectAllRows();
    void DBGAfterScroll();

    // Cards: the design list, then the selected records' cards (or the
    // current record's) printed, or shown when "Preview before print" is on.
    void btnPrintClick();
    // The card designer on this table (the design right first).
    void btnDesignClick();
    // Rebuilds the side card of the current record with the table's default
    // design; the side panel hides when the table has no design.
    void RefreshCardPreview();
    TClientDataSet *dbReports;
    TfrxPreview *frxPreview1;
    TfrxReport *CardPreviewReport() const { return FCardRep.get(); }

    // Record pictures.
    QList<TImage_List> ImageList;
    QString CurrentImageField, CopiedImageFile;
    QMenu *pm1 = nullptr;
    QAction *mCopy1 = nullptr, *mPaste1 = nullptr;
    // The file the Browse button stores; the default asks with a file dialog.
    std::function<QString()> ChoosePictureFile;
    void AddImageToList(int AutoNo, const QString &DocRef, const QString &LocalFile, int RepId, const QString &Column);
    bool FindImageInList(const QString &Column, int RepId, int &Index, QString &LocalFile, int AutoNo,
                         const QString &DocRef) const;
    void LoadImages();
    void ClearImages();
    // Stores the picture file into FieldName of the current record; the
    // source "Camera" keeps its size. False when nothing was stored.
    bool Upload_Image(const QString &FileName, const QString &Source, const QString &FieldName);
    void CameraButtonClick(const QString &FieldName);
    void BrowseButtonClick(const QString &FieldName);
    void ScannerButtonClick(const QString &FieldName);
    void ClearButtonClick(const QString &FieldName);
    void ImageDblClick(const QString &FieldName);
    void CopyImageClick();
    void PasteImageClick();

    // Text of the form's message table.
    QString Msg(int Id) const;

protected:
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void BuildForm();
    void ReleaseProviders();
    void BuildSearchPanels();
    void HookDataSet();
    void OpenEntrySet();
    void ReadFieldList();
    void AfterOpen();
    void dbTableNewRecord();
    void dbTableBeforePost();
    void dbTableAfterPost();
    void dbTableBeforeDelete();
    void dbTableAfterDelete();
    void dbTableAfterScroll();
    // Typed, unsaved work is dropped only when the user says so: false when
    // it stays.
    bool DropTypedWork();
    // Puts a refused change back as the user left it and says why, once.
    void RestoreRefusedPost();
    // The box text of a save or a delete the server refused.
    QString RefusalText(bool Deleting, const QString &Reason) const;
    // Message 7 with the field's name, in the reading order of the interface.
    QString RequiredFieldText(const QString &Name) const;
    QWidget *NewLabelPanel(const QString &Name, const QString &Caption, int X, int Y, int W1, int FontSize);
    void DateButtonClick(const QString &FieldName);
    void DateChanged(QLineEdit *Edit, const QString &FieldName);
    int NextRecordNumber();
    void WirePictureControls();
    QString PictureTempFile(const QString &Ext) const;
    // Puts Bytes into the archive field FieldName of the saved current record.
    bool StoreInArchive(const QString &FieldName, const QByteArray &Bytes);
    // Stores the pictures picked while the record could not be saved, once
    // a save of that record goes through.
    void StorePendingPictures();
    QString PictureFileOf(const QString &FieldName);
    // The bytes of an archived picture of the current record, for its card.
    QByteArray CardArchivedPicture(const QString &Field);

    QString FProvider, FTempDir;
    QStringList FColumns, FNumericColumns, FDateColumns;
    // The values each List field offers, for the search and bulk update boxes too.
    QMap<QString, QStringList> FListItems;
    // Offers Edit the values of Field when it is a List field.
    void OfferListValues(QLineEdit *Edit, QListWidget *Fields);
    // Opens the whole list of values Edit offers.
    void OpenListValues(QLineEdit *Edit);
    // Both "Select all" boxes ticked exactly when every grid row is selected.
    void SyncCheckAll();
    // Archive pictures picked while record FPendingNo could not be saved.
    QMap<QString, QByteArray> FPendingPictures;
    QVariant FPendingNo;
    TRecordSearch FSearch;
    bool FOpened = false;
    bool FBulk = false;
    QString FApplyError;
    // The record as it was posted, for putting a refused change back.
    bool FPostInserting = false;
    QVariantMap FPostedValues;
    int FPostedRecNo = -1;
    QVariant FDeletingNo;
    bool FDeleteConfirmed = false;
    // The side card (the report is declared last, so it goes first).
    std::shared_ptr<TfrxDBDataset> FCardDS;
    std::shared_ptr<TCardFiller> FCardFiller;
    QHash<int, QHash<QString, QImage>> FCardDesignPictures;  // by Rep_ID
    int FCardDesignsSeen = 0;  // CardDesignsGeneration when the designs were read
    std::shared_ptr<TfrxReport> FCardRep;
};

// Tells what a bulk update did: Done records updated, Failed the records it
// missed as "record: reason" lines (a warning listing them when any).
void ShowBulkUpdateResult(int Done, const QStringList &Failed);

// The main menu's data-entry entry: the table picker, then a new form.
void ShowGeneralTableForm();
// Opens a form on a table without the picker (the picker's answer).
TGeneralTableForm *OpenGeneralTableForm(int TableId, const QString &TableName, const QString &ParentField,
                                        const QString &SchemaFile);
// Hands the data-entry opener to the main menu.
void RegisterRecordsOpeners();
