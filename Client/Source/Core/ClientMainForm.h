#pragma once
// The main window: the frame for every child window, the title strip, the
// four popup menus with their bilingual captions, the side menu built from
// them, and the start-up sequence that runs on the window's timer (connect,
// database type, server version, login). Every way the program ends goes
// through EndProgram, so the sequence can run inside a test.
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class Tk11CheckBox;
class Tk11Form;
class TsBitBtnMod;
class TsSpeedButtonMod;


// The version text the server must report.
extern const QString ClientVersion;  // "1.0.63"
extern const QString AppTitle;       // "Halvero"

// One side-menu entry, made from a visible menu item.
struct TCmpData {
    QString Caption_a, Caption_e;
    QString Hint1, Hint2, Hint3;
    qint32 ImageIndex = 0;
    qint32 Group = 0;
    qint32 PictureList = 0;
    QString ComponentName;
    QString Spare;
    qint32 SpareInt = 0;
    bool Visible = true;
};
using TCmpsArray = QList<TCmpData>;

struct TGroupData {
    const char *Arabic;
    const char *English;
    int Image;
};
extern const TGroupData GroupData[4];

enum TStartupState { ssStarting, ssConnecting, ssChecking, ssLoggingIn, ssReady, ssEnded };

// The child-window frame; paints the background picture while a skin is
// active.
class TMainMdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TMainMdiArea(QWidget *Parent = nullptr);
    const QImage &ImageBG() const { return FImageBG; }
    // Where the picture is drawn for a client area of Size.
    static QSize BackgroundSize(const QSize &Picture, const QSize &Client);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    QImage FImageBG;
};

class TClientMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TClientMainForm(QWidget *Parent = nullptr);
    ~TClientMainForm() override;

    // How the program ends: Hard ends the process at once (HardExit), else
    // the application is told to terminate. Tests replace it.
    static std::function<void(bool Hard)> EndProgramHook;

    Tk11Form *Fx;
    QTimer *Timer;
    TMainMdiArea *MdiArea;

    // Caption row and title strip.
    QLabel *lblAboutItem, *lblVersionItem;
    QWidget *TitleStrip;
    QToolButton *sImgLabel1;
    Tk11CheckBox *chkCustomDPI;
    QSpinBox *seDPI;
    QComboBox *sSkinSelector;
    TsBitBtnMod *sBitBtnMod1, *btnChangeType, *btnExit;

    // The hidden tool bar.
    QToolBar *MainToolbar;
    QLabel *GUI;

    // Popup menus and their items.
    QMenu *MenuSettings, *mRep, *mOperations, *mOptions;
    QAction *mSetupData1, *SetupValueList1, *mNewTable, *mCardDesign, *mCardDesign2, *Setupclocks1, *mSecurity,
        *mChangeUser, *mabout, *RepaireDB1, *mEndProgram;
    QAction *mCardreport, *mBeneficiaryReport, *mUserReport;
    QAction *mData, *mEmployeeDate1, *mCardPrint, *mniFingureSearch1;
    QAction *mUsers, *mAttachedDevices, *mRecord;

    // Side menu.
    QWidget *sSplitView1, *sSplitView2;
    TsSpeedButtonMod *sSpeedButton2_, *sSpeedButton1;
    QList<TsSpeedButtonMod *> GroupButtons;
    QLineEdit *edtSearch;
    QScrollArea *ScrollMenu;
    QWidget *PanelMenu;
    QWidget *FillerButton;
    TCmpsArray CmpsArray;
    QPointer<TsSpeedButtonMod> ChosenGroup, ChosenEntry;

    QProgressBar *pb1;

    TStartupState State() const { return FState; }
    bool GroupStripOpen() const { return FGroupStripOpen; }
    bool EntriesPanelOpen() const;
    // The entry buttons currently shown, in order.
    QList<TsSpeedButtonMod *> EntryButtons() const;
    // Every menu item, by component name.
    QAction *MenuItem(const QString &Name) const;

    // Start-up sequence (the timer's tick, and "Switch user").
    void TimerTimer();
    void RunStartup();
    void SwitchUser();
    void EndProgramClick();
    void GUIClick();
    void btnExitClick();
    void sSpeedButton1Click();
    void EndProgram(bool Hard);

    // Side menu.
    void BuildEntries();
    void BuildGroupButtons();
    void GroupClick(TsSpeedButtonMod *Button);
    void RebuildEntries(int Group);
    void EntryClick(TsSpeedButtonMod *Button);
    void ToggleGroupStrip();
    void OpenGroupStrip(bool Open);
    void PlaceSidePanels();
    // The title strip names the active child window (the program's title
    // when there is none).
    void ShowActiveTitle();
    // The same once every one of Windows (dialogs a side-menu entry left
    // open) is hidden or gone.
    void ShowActiveTitleAfter(const QWidgetList &Windows);

    // Command handlers (MainCommands.cpp).
    void MenuClick(QAction *Sender);
    void Button_Click(QAction *Sender);
    void mDataClick(QAction *Sender);
    void RepaireDB1Click(QAction *Sender);
    void RunMenuItem(QAction *Item);
    // Enables the commands: only when the sequence is ready, and only those
    // whose feature is present.
    void UpdateCommands();

signals:
    void StateChanged(int State);

protected:
    bool event(QEvent *E) override;

private:
    void FormCreate();
    // The DPI box shows the scale of the screen the window is on.
    void ShowScreenScale();
    void FxBeforeOpen();
    void BuildMenus();
    void BuildTitleStrip(QVBoxLayout *Outer);
    void BuildSideMenu(QWidget *Host);
    void SetState(TStartupState S);
    bool CommandAvailable(QAction *Item) const;

    TStartupState FState = ssStarting;
    bool FGroupStripOpen = false;
};

extern TClientMainForm *ClientMainForm;
