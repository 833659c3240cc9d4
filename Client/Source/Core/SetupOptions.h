#pragma once
// The program options: the workstation's devices and picture options (INI
// section "GenSetting"), the client settings shared through the server's
// Settings table, and the theme. OK checks the whole input first and only
// then writes anything, so a refused input leaves every setting as it was.
//
// Values the shared settings have no place for (the firm's details, the Hijri
// and shift choices, the duplicate-punch time) are kept per workstation in
// the INI file: "Firm" for the firm page, "GenSetting" for the rest.
#include "Client/Source/Core/List_Image.h"
#include "Client/Source/Core/ThemeSettings.h"

#include <QDialog>
#include <QToolButton>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class Tk11BitBtn;
class Tk60CheckBox;
class Tk60ColorButton;
class Tk11Edit;
class Tk11Form;
class Tk11PageControl;
class Tk11RadioButton;
class Tk11TabSheet;

// A colour box of the theme: shows its colour and picks another with the
// colour dialog.
class TSetupColorBox : public QToolButton {
    Q_OBJECT
public:
    explicit TSetupColorBox(QWidget *Parent);
    TColorValue Value() const { return FValue; }
    void SetValue(TColorValue V);
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TColorValue FValue = 0;
};

class TScannerLister;
struct TScannerSource;

class TSetupOptions : public QDialog {
    Q_OBJECT
public:
    explicit TSetupOptions(QWidget *Owner = nullptr);
    ~TSetupOptions() override;

    Tk11Form *Fx;
    Tk11PageControl *PageControl1;
    Tk11TabSheet *tsGeneral, *tsFirm, *tsClock, *tsBadge, *tsAutoPoll, *tsDevices, *tsMenu;
    // General options
    QComboBox *CmbDateFormat, *cmbDateSep;
    Tk11Edit *GrowCount, *HOverTimeScale, *OverTimeScale, *OverTimeUnit;
    Tk60CheckBox *LeaveEarly, *cTimeAM_PM, *chPrintAdminPassword, *chShowallTableField, *chShowAllCardDesignData;
    Tk60CheckBox *UseHijri, *chIgnoreEarly, *chExcludeWeekEnd;
    Tk11Edit *xmaxPrint_count, *xPrintPassword;
    // Firm setup
    Tk11Edit *xFirmName, *xFirmAddress, *xFirmPhone, *xFirmFax, *xFirmFooter;
    QFrame *pnlLogo;
    QLabel *imgLogo;
    Tk11BitBtn *btnAddLogo, *btnDeleteLogo;
    QProgressBar *pbLogo;
    // Clock options
    Tk11Edit *TimeGap;
    Tk60CheckBox *ChkIgnoreIn, *ClockReset, *KeepTransFile, *UseSerialAmano, *UseBeginEndShifts, *chZKInOut;
    QLineEdit *IgnoreTransbefTime;
    // Badge options
    Tk11Edit *BadgeDigits, *MaxBadgeDigits, *BadgeOffset, *BabgeseqStart;
    Tk11RadioButton *R1, *R2, *R3;
    Tk60CheckBox *AlphaNumeric;
    // AutoPoll
    Tk60CheckBox *chkAutoPoll, *sat, *sun, *mon, *tus, *wed, *thu, *fri;
    QLineEdit *AutoPollTime;
    Tk11Edit *AutoPollTimeM;
    // Attached devices
    QComboBox *cbDefaultPrinter, *cbCardPrinter, *cbCamera, *cbScanner, *lstImageType;
    Tk11Edit *xCamraFile, *xCameraImageFolder, *xW, *xH;
    Tk11BitBtn *btnCameraFile, *btnCameraFolder;
    Tk60CheckBox *chlbAllowresize;
    // Menu
    QComboBox *ComboBox2, *cbSkin;
    QFrame *grpTheme, *P0, *ToolBarPreview;
    TSetupColorBox *Maincolor, *Tocolor, *FromColor, *buttonColors, *Hovercolor, *MenuBakground;
    Tk60CheckBox *chButtonFlat, *chbtnTransparent, *chUseGlassButton;
    Tk11Edit *txtCornerRadius, *txtRounding;
    Tk11BitBtn *btnFont, *btnResetLayout;
    Tk60ColorButton *PreviewMenuButton, *PreviewButton;

    Tk11BitBtn *btnOk;

    TList_Image *LogoImages;
    QFont ThemeFont;  // the font the theme takes on OK

    // The dialog's texts: 1 margin, 2 apply time, 3 no weekday, 4 logo deleted.
    QString Msg(int Id) const;

    void FxBeforeOpen();
    void OkClick();
    void RefreshPreview();
    void ResetLayoutClick();
    void FontClick();
    // Uploads a picture file as the logo and shows it; a failed upload keeps
    // the logo there was.
    void AddLogoFile(const QString &FileName);
    void AddLogoClick();
    void DeleteLogoClick();

    // Scanners are listed on a worker while the window is open; their list
    // fills in when the listing ends. Until it has ended well, OK leaves the
    // stored scanner choice as it is.
    TScannerLister *ScannerLister;
    int ScannerTimeLimitMs = 15000;
    bool ScannersListed() const { return FScannersListed; }

private:
    void ScannersArrived(const QList<TScannerSource> &Sources, bool Ok);
    bool FScannersListed = false;
    void BuildGeneral();
    void BuildFirm();
    void BuildClock();
    void BuildBadge();
    void BuildAutoPoll();
    void BuildDevices();
    void BuildMenu();
    void SelectIniPositions();
};

void ShowSetupOptions();
// Hands the opener to the main menu's "General options" and the security
// window's "Options" button.
void RegisterOptionsOpeners();
