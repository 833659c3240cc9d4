#include "Client/Source/Core/SetupOptions.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include "Client/Source/Core/ClientSettings.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/FormParts.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Colors.h"
#include "Library/K11/K11_Controls.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_Labels.h"
#include "Library/K60/K60_Ctrls.h"
#include "Platform/Capture/SaneSources.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>

TSetupColorBox::TSetupColorBox(QWidget *Parent) : QToolButton(Parent)
{
    connect(this, &QToolButton::clicked, this, Guarded([this](bool) {
                const QColor C = QColorDialog::getColor(TkColor(std::uint32_t(FValue)), this);
                if (C.isValid())
                    SetValue(TColorValue(TkColorValue(C)));
            }));
}

void TSetupColorBox::SetValue(TColorValue V)
{
    FValue = V;
    update();
    if (OnChange)
        OnChange();
}

void TSetupColorBox::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    P.fillRect(rect().adjusted(2, 2, -2, -2), TkColor(std::uint32_t(FValue)));
    P.setPen(Qt::black);
    P.drawRect(rect().adjusted(2, 2, -3, -3));
}

namespace {

const QString Gen = QStringLiteral("GenSetting");

// The camera program is a Linux program: no extension to filter on, so the
// dialog lists executable files (and the folders to reach them), and takes
// only a file that exists and may be run.
QString AskCameraProgram(QWidget *Parent, const QString &Current)
{
    const QFileInfo F(Current.trimmed());
    TFileAsk Ask;
    Ask.Kind = fkProgram;
    Ask.ObjectName = QStringLiteral("dlgCameraProgram");
    Ask.Filter = BiText(QStringLiteral("برامج (*)"), QStringLiteral("Programs (*)"));
    Ask.StartIn = F.exists() ? F.absolutePath() : QString();
    Ask.Acceptable = [](const QString &File) {
        // A folder opens, and a missing file is refused by the dialog itself.
        const QFileInfo I(File);
        if (I.exists() && !I.isDir() && !(I.isFile() && I.isExecutable())) {
            ShowError(BiText(QStringLiteral("الملف المختار ليس برنامجا قابلا للتشغيل."),
                             QStringLiteral("The chosen file is not a program that can be run.")));
            return false;
        }
        return true;
    };
    Ask.Setup = [F](QFileDialog &D) {
        D.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
        if (F.isFile())
            D.selectFile(F.absoluteFilePath());
    };
    return AskFileName(Parent, Ask);
}

QString U(const char *Utf8) { return QString::fromUtf8(Utf8); }

Tk11Label *Caption(QWidget *Parent, const char *Arabic, const char *English, int X, int Y, int W = 190)
{
    auto *L = new Tk11Label(Parent);
    L->setGeometry(X, Y, W, 21);
    L->SetTransparent(true);
    L->Set_Caption_a(U(Arabic));
    L->Set_Caption_e(U(English));
    return L;
}

Tk11Edit *Edit(QWidget *Parent, const char *Name, int X, int Y, int W, TkDataEntry Kind = DeAnything)
{
    auto *E = new Tk11Edit(Parent);
    E->setObjectName(QLatin1String(Name));
    E->Set_FixedSize(0);
    E->setGeometry(X, Y, W, 21);
    E->Set_DataEntry(Kind);
    return E;
}

Tk60CheckBox *Check(QWidget *Parent, const char *Name, const char *Arabic, const char *English, int X, int Y,
                    int W = 300)
{
    auto *C = new Tk60CheckBox(Parent);
    C->setObjectName(QLatin1String(Name));
    C->setGeometry(X, Y, W, 21);
    C->Set_Caption_a(U(Arabic));
    C->Set_Caption_e(U(English));
    return C;
}

QComboBox *List(QWidget *Parent, const char *Name, int X, int Y, int W, const QStringList &Items = {})
{
    auto *C = new QComboBox(Parent);
    C->setObjectName(QLatin1String(Name));
    C->setGeometry(X, Y, W, 23);
    C->addItems(Items);
    return C;
}

QLineEdit *TimeBox(QWidget *Parent, const char *Name, int X, int Y)
{
    auto *E = new QLineEdit(Parent);
    E->setObjectName(QLatin1String(Name));
    E->setGeometry(X, Y, 60, 21);
    E->setInputMask(QStringLiteral("99:99; "));
    return E;
}

Tk11BitBtn *Button(QWidget *Parent, const char *Name, const char *Arabic, const char *English, int X, int Y,
                   int W = 100)
{
    return NewDialogButton(Parent, Name, QRect(X, Y, W, 27), U(Arabic), U(English));
}

Tk11TabSheet *Page(Tk11PageControl *Pc, const char *Name, const char *Arabic, const char *English)
{
    auto *P = new Tk11TabSheet(Pc);
    P->setObjectName(QLatin1String(Name));
    P->Set_Caption_a(U(Arabic));
    P->Set_Caption_e(U(English));
    P->SetPageControl(Pc);
    return P;
}

// The text of a masked time box, blanks as spaces ("  :  " when empty).
QString MaskedText(const QLineEdit *E) { return E->displayText(); }

bool IsEmptyTime(const QString &Text) { return Text.trimmed() == QLatin1String(":"); }

// Minutes since midnight of an "hh:mm" text; the conversion error of the
// platform when it is no time of day.
int TimeMinutes(const QString &Text)
{
    static const QRegularExpression Re(QStringLiteral("^\\s*(\\d{1,2})\\s*:\\s*(\\d{1,2})\\s*$"));
    const auto M = Re.match(Text);
    if (M.hasMatch()) {
        const int H = M.captured(1).toInt(), Mi = M.captured(2).toInt();
        if (H < 24 && Mi < 60)
            return H * 60 + Mi;
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Text));
}

bool TextToInt(const QString &Text, int &Value)
{
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    if (Ok)
        Value = V;
    return Ok;
}

int IntOrZero(const QString &Text)
{
    int V = 0;
    return TextToInt(Text, V) ? V : 0;
}

int StrictInt(const QString &Text)
{
    int V = 0;
    if (!TextToInt(Text, V))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return V;
}

double FloatOrZero(const QString &Text)
{
    double V = 0;
    return SettingTextToFloat(Text, V) ? V : 0;
}

void SelectText(QComboBox *C, const QString &Text)
{
    const int I = C->findText(Text);
    if (I >= 0)
        C->setCurrentIndex(I);
}

void SelectPosition(QComboBox *C, const QString &Key)
{
    const int I = ReadIniValue(Gen, Key, -1).toInt();
    C->setCurrentIndex(I >= 0 && I < C->count() ? I : -1);
}

} // namespace

TSetupOptions::TSetupOptions(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("SetupOptions"));
    // Wide enough for the whole tab row, in bold English or in Arabic, on
    // any of the desktop font sets.
    setFixedSize(690, 470);
    LogoImages = new TList_Image();
    ScannerLister = new TScannerLister(this);
    connect(ScannerLister, &TScannerLister::Listed, this,
            [this](const QList<TScannerSource> &Sources, bool Ok) { ScannersArrived(Sources, Ok); });

    PageControl1 = new Tk11PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 674, 410);
    tsGeneral = Page(PageControl1, "tsGeneral", "خيارات عامة", "General Options");
    tsFirm = Page(PageControl1, "tsFirm", "بيانات المنشأة", "Firm setup");
    tsClock = Page(PageControl1, "tsClock", "خيارات الالة", "Clock Options");
    tsBadge = Page(PageControl1, "tsBadge", "خيارات البطاقة", "Badge options");
    tsAutoPoll = Page(PageControl1, "tsAutoPoll", "سحب الحركات تلقائيا", "AutoPoll");
    tsDevices = Page(PageControl1, "tsDevices", "الاجهزة الملحقة", "Attached devices");
    tsMenu = Page(PageControl1, "tsMenu", "القائمة", "Menu");
    BuildGeneral();
    BuildFirm();
    BuildClock();
    BuildBadge();
    BuildAutoPoll();
    BuildDevices();
    BuildMenu();

    btnOk = Button(this, "btnOk", "موافق", "Ok", 582, 430);
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { OkClick(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter);
    Fx->Set_Caption_a(QStringLiteral("اعدادات عامة"));
    Fx->Set_Caption_e(QStringLiteral("Setup options"));
    Fx->BiStrings().Add(1, QStringLiteral("وقت المراجعة غير صحيح"), QStringLiteral("Invalid margine value"));
    Fx->BiStrings().Add(2, QStringLiteral("وقت التنفيذ غير صحيح"), QStringLiteral("Invalid autopoll applying time"));
    Fx->BiStrings().Add(3, QStringLiteral("يجب اختيار يوم على الاقل"), QStringLiteral("please choose at least one day"));
    Fx->BiStrings().Add(4, QStringLiteral("سيتم إلغاء شعار الشركة."), QStringLiteral("The Logo Will be Deleted"));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };
    Fx->Loaded();
}

TSetupOptions::~TSetupOptions() { delete LogoImages; }

QString TSetupOptions::Msg(int Id) const { return Fx->GetBiText(Id); }

void TSetupOptions::BuildGeneral()
{
    QWidget *P = tsGeneral;
    Caption(P, "صيغة التاريخ", "Date format", 10, 10, 150);
    CmbDateFormat = List(P, "CmbDateFormat", 165, 10, 120,
                         {"dd/mm/yyyy", "dd/mm/yy", "mm/dd/yyyy", "mm/dd/yy", "yyyy/mm/dd", "yy/mm/dd"});
    Caption(P, "فاصل التاريخ", "Date separator", 310, 10, 150);
    cmbDateSep = List(P, "cmbDateSep", 465, 10, 60, {"/", "-", "."});
    Caption(P, "عدد السجلات المعروضة في الشاشة الرئيسية", "displayed cells count", 10, 40, 250);
    GrowCount = Edit(P, "GrowCount", 265, 40, 60, DeInteger);
    Caption(P, "معدل اجر العمل الاضافي للعطلات", "Holidays overtime Pay Rate", 10, 66, 250);
    HOverTimeScale = Edit(P, "HOverTimeScale", 265, 66, 60, DeFloat);
    Caption(P, "معدل اجر العمل الاضافي", "Overtime Pay Rate", 10, 92, 250);
    OverTimeScale = Edit(P, "OverTimeScale", 265, 92, 60, DeFloat);
    Caption(P, "وحدة العمل الاضافي (بالدقائق)", "Overtime unit (in minutes)", 10, 118, 250);
    OverTimeUnit = Edit(P, "OverTimeUnit", 265, 118, 60, DeInteger);
    LeaveEarly = Check(P, "LeaveEarly", "لا تحسب الانصراف المبكر تأخيرا", "Don't count leaving early as late", 10, 150);
    cTimeAM_PM = Check(P, "cTimeAM_PM", "استخدام صباحا ومساء", "Use Time AM PM", 10, 174);
    UseHijri = Check(P, "UseHijri", "استخدام التاريخ الهجري", "Use Hijri date system", 10, 198);
    chIgnoreEarly = Check(P, "chIgnoreEarly", "تجاهل الحضور المبكر قبل بداية الوردية",
                          "Ignore early time before the start of the shift", 10, 222);
    chExcludeWeekEnd = Check(P, "chExcludeWeekEnd", "استثناء العطلة الاسبوعية من اجازات الموظف",
                             "Exclude Week End From Emp Vac", 10, 246);
    chShowallTableField = Check(P, "chShowallTableField", "عرض كل بيانات الجدول", "Show all table data", 10, 270);
    chShowAllCardDesignData =
        Check(P, "chShowAllCardDesignData", "عرض كل بيانات تصميم الكارت", "Show All Card Design Data", 10, 294);
    chPrintAdminPassword =
        Check(P, "chPrintAdminPassword", "الطباعة تحتاج كلمة سر المدير", "Print Need Admin Password ", 330, 150, 270);
    auto *Print = new QWidget(P);
    Print->setGeometry(330, 176, 280, 60);
    Caption(Print, "اقصى عدد طباعة للكارت", "Max print_count for one card", 0, 4, 180);
    xmaxPrint_count = Edit(Print, "xmaxPrint_count", 185, 4, 60);
    Caption(Print, "كلمة سر الطباعة", "Print Password", 0, 32, 180);
    xPrintPassword = Edit(Print, "xPrintPassword", 185, 32, 90);
    TkPasswordEcho(xPrintPassword);
    chPrintAdminPassword->Set_Control(Print);
}

void TSetupOptions::BuildFirm()
{
    QWidget *P = tsFirm;
    auto Row = [P](const char *Name, const char *Arabic, const char *English, int Y) {
        Caption(P, Arabic, English, 10, Y, 120);
        return Edit(P, Name, 135, Y, 330);
    };
    xFirmName = Row("xFirmName", "اسم المنشأة", "Firm name", 10);
    xFirmAddress = Row("xFirmAddress", "العنوان", "Address", 36);
    xFirmPhone = Row("xFirmPhone", "الهاتف", "Phone", 62);
    xFirmFax = Row("xFirmFax", "الفاكس", "Fax", 88);
    xFirmFooter = Row("xFirmFooter", "تذييل", "Footer", 114);
    pnlLogo = new QFrame(P);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    pnlLogo->setGeometry(135, 145, 330, 200);
    imgLogo = new QLabel(pnlLogo);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(0, 0, 200, 150);
    imgLogo->setScaledContents(true);
    btnAddLogo = Button(pnlLogo, "btnAddLogo", "اضافة", "Add", 210, 0);
    btnDeleteLogo = Button(pnlLogo, "btnDeleteLogo", "حذف", "Delete", 210, 32);
    pbLogo = new QProgressBar(pnlLogo);
    pbLogo->setObjectName(QStringLiteral("pbLogo"));
    pbLogo->setGeometry(0, 160, 320, 16);
    pbLogo->setValue(0);
    connect(btnAddLogo, &Tk11BitBtn::OnClick, this, Guarded([this] { AddLogoClick(); }));
    connect(btnDeleteLogo, &Tk11BitBtn::OnClick, this, Guarded([this] { DeleteLogoClick(); }));
    // The logo group is not offered to the user.
    pnlLogo->hide();
}

void TSetupOptions::BuildClock()
{
    QWidget *P = tsClock;
    Caption(P, "تجاهل البصمات المكررة خلال (دقائق)", "Ignore Duplicate Punches Time", 10, 10, 250);
    TimeGap = Edit(P, "TimeGap", 265, 10, 60, DeInteger);
    ChkIgnoreIn = Check(P, "ChkIgnoreIn", "تجاهل الحركات قبل", "Ignore Transactions Before", 10, 40, 250);
    IgnoreTransbefTime = TimeBox(P, "IgnoreTransbefTime", 265, 40);
    ChkIgnoreIn->Set_Control(IgnoreTransbefTime);
    ClockReset = Check(P, "ClockReset", "مسح ذاكرة الحركات بالساعة بعد القراءة",
                       "Reset clock trans. memory after reading", 10, 70);
    KeepTransFile = Check(P, "KeepTransFile", "الاحتفاظ بملفات الحركات", "Keep transactions files", 10, 94);
    UseSerialAmano = Check(P, "UseSerialAmano", "استخدام الرقم التسلسلي لساعات امانو", "Use Serial Amano for mapping.",
                           10, 118);
    UseBeginEndShifts =
        Check(P, "UseBeginEndShifts", "استخدام بداية ونهاية الورديات", "Use begin end for shifts.", 10, 142);
    chZKInOut = Check(P, "chZKInOut", "ترتيب الحضور والانصراف في ساعات ZK", "ZK clocks check-in/check-out order", 10,
                      166);
}

void TSetupOptions::BuildBadge()
{
    QWidget *P = tsBadge;
    Caption(P, "طول البطاقة", "badge Lenght ", 10, 10, 150);
    BadgeDigits = Edit(P, "BadgeDigits", 165, 10, 60, DeInteger);
    Caption(P, "اقصى طول للبطاقة", "Max badge Len ", 10, 36, 150);
    MaxBadgeDigits = Edit(P, "MaxBadgeDigits", 165, 36, 60, DeInteger);
    Caption(P, "الازاحة", "Offset ", 10, 62, 150);
    BadgeOffset = Edit(P, "BadgeOffset", 165, 62, 30, DeInteger);
    BadgeOffset->setMaxLength(1);
    R1 = new Tk11RadioButton(P);
    R2 = new Tk11RadioButton(P);
    R3 = new Tk11RadioButton(P);
    const char *Names[] = {"R1", "R2", "R3"};
    const char *Arabic[] = {"تلقائي", "مثل رقم الموظف", "يدوي"};
    const char *English[] = {"Auto", "Same as employee Id", "Manual"};
    Tk11RadioButton *Radios[] = {R1, R2, R3};
    for (int I = 0; I < 3; ++I) {
        Radios[I]->setObjectName(QLatin1String(Names[I]));
        Radios[I]->setGeometry(10, 96 + 24 * I, 220, 21);
        Radios[I]->Set_Caption_a(U(Arabic[I]));
        Radios[I]->Set_Caption_e(U(English[I]));
    }
    Caption(P, "يبدأ من", "Start with ", 10, 172, 150);
    BabgeseqStart = Edit(P, "BabgeseqStart", 165, 172, 100);
    AlphaNumeric = Check(P, "AlphaNumeric", "بطاقة حروف وارقام", "Alphanumeric Badge", 10, 200);
}

void TSetupOptions::BuildAutoPoll()
{
    QWidget *P = tsAutoPoll;
    chkAutoPoll = Check(P, "chkAutoPoll", "تفعيل السحب التلقائي", "Enable autopoll", 10, 10);
    struct {
        Tk60CheckBox **Box;
        const char *Name, *Arabic, *English;
    } Days[] = {{&sat, "sat", "السبت", "Saturday"},   {&sun, "sun", "الاحد", "Sunday"},
                {&mon, "mon", "الاثنين", "Monday"},   {&tus, "tus", "الثلاثاء", "Tuesday"},
                {&wed, "wed", "الاربعاء", "Wednesday"}, {&thu, "thu", "الخميس", "Thursday"},
                {&fri, "fri", "الجمعة", "Friday"}};
    int Y = 40;
    for (auto &D : Days) {
        *D.Box = Check(P, D.Name, D.Arabic, D.English, 10, Y, 150);
        Y += 24;
    }
    Caption(P, "وقت التنفيذ", "Apply time", 200, 40, 120);
    AutoPollTime = TimeBox(P, "AutoPollTime", 325, 40);
    Caption(P, "هامش (دقائق)", "Margine ", 200, 66, 120);
    AutoPollTimeM = Edit(P, "AutoPollTimeM", 325, 66, 60);
}

void TSetupOptions::BuildDevices()
{
    QWidget *P = tsDevices;
    Caption(P, "الطابعة الافتراضية :", "Default Printer :", 10, 10, 150);
    cbDefaultPrinter = List(P, "cbDefaultPrinter", 165, 10, 300);
    Caption(P, "طابعة الكروت :", "Card Printer :", 10, 38, 150);
    cbCardPrinter = List(P, "cbCardPrinter", 165, 38, 300);
    cbCamera = List(P, "cbCamera", 165, 66, 300);
    cbCamera->hide();
    Caption(P, "الماسح الضوئي :", "Scanner :", 10, 66, 150);
    cbScanner = List(P, "cbScanner", 165, 66, 300);
    Caption(P, "برنامج الكاميرا:", "Camera File:", 10, 98, 150);
    xCamraFile = Edit(P, "xCamraFile", 165, 98, 300);
    btnCameraFile = Button(P, "btnCameraFile", "...", "...", 470, 96, 30);
    Caption(P, "مجلد صور الكاميرا  :", "Camera Image Folder  :", 10, 126, 150);
    xCameraImageFolder = Edit(P, "xCameraImageFolder", 165, 126, 300);
    btnCameraFolder = Button(P, "btnCameraFolder", "...", "...", 470, 124, 30);
    chlbAllowresize = Check(P, "chlbAllowresize", "تغيير حجم الصورة قبل الحفظ", "Resize image before save", 10, 160);
    Caption(P, "العرض", "Width", 10, 188, 80);
    xW = Edit(P, "xW", 95, 188, 60, DeInteger);
    Caption(P, "الارتفاع", "Hieght", 170, 188, 80);
    xH = Edit(P, "xH", 255, 188, 60, DeInteger);
    Caption(P, "تحويل الصورة الى :", "Convert Image To :", 10, 220, 150);
    lstImageType = List(P, "lstImageType", 165, 220, 100, {"GIF", "JPG", "BMP"});
    connect(btnCameraFile, &Tk11BitBtn::OnClick, this, Guarded([this] {
                if (const QString File = AskCameraProgram(this, xCamraFile->text()); !File.isEmpty())
                    xCamraFile->setText(File);
            }));
    connect(btnCameraFolder, &Tk11BitBtn::OnClick, this, Guarded([this] {
                TFileAsk Ask(fkPicture, QString(), QStringLiteral("Archive folder"));
                Ask.PickFolder = true;
                Ask.StartIn = xCameraImageFolder->text();
                QString D = AskFileName(this, Ask);
                if (D.isEmpty())
                    return;
                if (!D.endsWith(QLatin1Char('/')))
                    D += QLatin1Char('/');
                xCameraImageFolder->setText(D);
            }));
}

void TSetupOptions::BuildMenu()
{
    QWidget *P = tsMenu;
    Caption(P, "النمط", "Style", 10, 10, 100);
    ComboBox2 = List(P, "ComboBox2", 115, 10, 200);
    ToolBarPreview = new QFrame(P);
    ToolBarPreview->setObjectName(QStringLiteral("ToolBarPreview"));
    ToolBarPreview->setGeometry(330, 10, 270, 30);
    ToolBarPreview->setFrameShape(QFrame::StyledPanel);
    Caption(P, "Border Skin لون الحواف:", "Border Skin لون الحواف:", 10, 42, 150);
    cbSkin = List(P, "cbSkin", 165, 42, 150);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { RefreshPreview(); });
    connect(cbSkin, &QComboBox::textActivated, this, Guarded([](const QString &Name) {
                if (FormData && !Name.isEmpty()) {
                    FormData->sSkinManager1->SetSkinName(Name);
                    FormData->sSkinManager1->SetActive(true);
                }
            }));

    // The theme group is kept from the user; its values go back unchanged.
    grpTheme = new QFrame(P);
    grpTheme->setObjectName(QStringLiteral("grpTheme"));
    grpTheme->setGeometry(10, 74, 600, 300);
    struct {
        TSetupColorBox **Box;
        const char *Name, *Arabic, *English;
    } Colors[] = {{&Maincolor, "Maincolor", "اللون الرئيسي", "Main color"},
                  {&Tocolor, "Tocolor", "الى", "To"},
                  {&FromColor, "FromColor", "من", "From"},
                  {&buttonColors, "buttonColors", "لون الازرار", "Buttons color"},
                  {&Hovercolor, "Hovercolor", "لون التمرير", "Hover color"},
                  {&MenuBakground, "MenuBakground", "خلفية القائمة", "Menu background"}};
    int Y = 0;
    for (auto &C : Colors) {
        Caption(grpTheme, C.Arabic, C.English, 0, Y, 120);
        *C.Box = new TSetupColorBox(grpTheme);
        (*C.Box)->setObjectName(QLatin1String(C.Name));
        (*C.Box)->setGeometry(125, Y, 60, 22);
        (*C.Box)->OnChange = [this] { RefreshPreview(); };
        Y += 26;
    }
    chButtonFlat = Check(grpTheme, "chButtonFlat", "ازرار مسطحة", "Button Flat", 200, 0, 180);
    chbtnTransparent = Check(grpTheme, "chbtnTransparent", "ازرار شفافة", "Button Transaprent", 200, 24, 180);
    chUseGlassButton = Check(grpTheme, "chUseGlassButton", "ازرار زجاجية", "Use glass buttons", 200, 48, 180);
    for (Tk60CheckBox *C : {chButtonFlat, chbtnTransparent, chUseGlassButton})
        connect(C, &QCheckBox::toggled, this, [this] { RefreshPreview(); });
    Caption(grpTheme, "استدارة الزوايا", "Corner radius", 200, 76, 120);
    txtCornerRadius = Edit(grpTheme, "txtCornerRadius", 325, 76, 50, DeInteger);
    Caption(grpTheme, "التدوير", "Rounding", 200, 102, 120);
    txtRounding = Edit(grpTheme, "txtRounding", 325, 102, 50, DeInteger);
    for (Tk11Edit *E : {txtCornerRadius, txtRounding})
        connect(E, &QLineEdit::textChanged, this, [this] { RefreshPreview(); });
    btnFont = Button(grpTheme, "btnFont", "الخط", "Font", 200, 132);
    btnResetLayout = Button(grpTheme, "btnResetLayout", "اعاده الافتراضى", "Reset Layout", 305, 132, 120);
    connect(btnFont, &Tk11BitBtn::OnClick, this, Guarded([this] { FontClick(); }));
    connect(btnResetLayout, &Tk11BitBtn::OnClick, this, Guarded([this] { ResetLayoutClick(); }));
    P0 = new QFrame(grpTheme);
    P0->setObjectName(QStringLiteral("P0"));
    P0->setGeometry(0, 170, 430, 60);
    P0->setAutoFillBackground(true);
    // The theme's button colours shown on buttons that paint themselves in
    // them, the hover colour under the mouse.
    auto Preview = [this](const char *Name, int X, const char *Arabic, const char *English) {
        auto *B = new Tk60ColorButton(P0);
        B->setObjectName(QLatin1String(Name));
        B->setGeometry(X, 15, 120, 30);
        B->Set_Caption_a(U(Arabic));
        B->Set_Caption_e(U(English));
        return B;
    };
    PreviewMenuButton = Preview("PreviewMenuButton", 10, "قائمة", "Menu");
    PreviewButton = Preview("PreviewButton", 140, "زر", "Button");
    grpTheme->hide();
}

void TSetupOptions::RefreshPreview()
{
    const bool Transparent = chbtnTransparent->Checked();
    const int Rounding = IntOrZero(txtRounding->text());
    QPalette Pal = P0->palette();
    Pal.setColor(QPalette::Window, TkColor(std::uint32_t(FromColor->Value())));
    P0->setPalette(Pal);
    P0->setStyleSheet(QStringLiteral("QFrame#P0 { border-radius: %1px; background: qlineargradient(x1:0, y1:0, x2:0, "
                                     "y2:1, stop:0 %2, stop:1 %3); }")
                          .arg(Rounding)
                          .arg(TkColor(std::uint32_t(FromColor->Value())).name(),
                               TkColor(std::uint32_t(Tocolor->Value())).name()));
    for (Tk60ColorButton *B : {PreviewMenuButton, PreviewButton}) {
        B->setFont(ThemeFont);
        const QColor Face = TkColor(std::uint32_t(B == PreviewMenuButton ? MenuBakground->Value() : buttonColors->Value()));
        // A transparent button shows the panel's colour under it.
        B->SetBackColor(Transparent ? TkColor(std::uint32_t(FromColor->Value())) : Face);
        B->SetHoverColor(TkColor(std::uint32_t(Hovercolor->Value())));
    }
    QPalette T = ToolBarPreview->palette();
    T.setColor(QPalette::Window, TkColor(std::uint32_t(Maincolor->Value())));
    ToolBarPreview->setAutoFillBackground(true);
    ToolBarPreview->setPalette(T);
    ToolBarPreview->setProperty("TMSStyle", ComboBox2->currentData());
}

void TSetupOptions::FontClick()
{
    bool Ok = false;
    const QFont F = QFontDialog::getFont(&Ok, PreviewMenuButton->font(), this);
    if (!Ok)
        return;
    ThemeFont = F;
    RefreshPreview();
}

void TSetupOptions::ResetLayoutClick()
{
    ThemeFont = QFont(QStringLiteral("Tahoma"), 8);
    Maincolor->SetValue(14931654);
    Tocolor->SetValue(16382709);
    FromColor->SetValue(14931654);
    buttonColors->SetValue(14931654);
    Hovercolor->SetValue(15793151);
    MenuBakground->SetValue(14931654);
    chButtonFlat->SetChecked(true);
    chbtnTransparent->SetChecked(true);
    RefreshPreview();
}

void TSetupOptions::FxBeforeOpen()
{
    StyleForm(this, false);
    // A caption whose box is disabled (the print limits while printing needs
    // no password) is drawn engraved in the shadow colour: a grey that still
    // reads on the page, not the skin's pale one.
    for (Tk11CustomLabel *L : findChildren<Tk11CustomLabel *>()) {
        QPalette P = L->palette();
        P.setColor(QPalette::Dark, QColor(0x70, 0x70, 0x70));
        L->setPalette(P);
    }
    // 1. Styles and the shared settings.
    ComboBox2->blockSignals(true);
    ComboBox2->clear();
    for (const QString &Name : StyleNames())
        ComboBox2->addItem(Name, int(StyleFromName(Name, 0)));
    ComboBox2->blockSignals(false);
    LoadSettings(0, 0);
    if (SetupData.MSStylei >= 0 && SetupData.MSStylei < ComboBox2->count())
        ComboBox2->setCurrentIndex(SetupData.MSStylei);
    if (FormData) {
        cbSkin->addItems(FormData->sSkinManager1->SkinNames());
        const QString Current = FormData->sSkinManager1->LoadedSkin();
        cbSkin->setCurrentIndex(cbSkin->findText(Current, Qt::MatchFixedString));
    }
    // 2-4. Theme controls; the printers.
    Maincolor->SetValue(SetupData.Maincolor);
    Tocolor->SetValue(SetupData.Tocolor);
    FromColor->SetValue(SetupData.FromColor);
    buttonColors->SetValue(SetupData.buttonColors);
    Hovercolor->SetValue(SetupData.Hovercolor);
    MenuBakground->SetValue(SetupData.MenuBackground);
    chUseGlassButton->SetChecked(SetupData.UseglassButton);
    chbtnTransparent->SetChecked(SetupData.Transparent);
    chButtonFlat->SetChecked(SetupData.Flat);
    txtCornerRadius->setText(QString::number(SetupData.CornerRadius));
    txtRounding->setText(QString::number(SetupData.Rounding));
    ThemeFont = SetupData.fontbutton;
    RefreshPreview();
    tsAutoPoll->SetTabVisible(false);
    const QStringList Printers = QPrinterInfo::availablePrinterNames();
    cbDefaultPrinter->clear();
    cbDefaultPrinter->addItems(Printers);
    cbCardPrinter->clear();
    cbCardPrinter->addItems(Printers);
    // 5. Scanners, then every list's stored position (the printers' too, so
    // a workstation without scanner support keeps its printer choice).
    cbScanner->clear();
    FScannersListed = false;
    ScannerLister->Start(ScannerTimeLimitMs);
    SelectIniPositions();
    // 6. Picture options.
    int W = ReadIniValue(Gen, QStringLiteral("ImageWidth"), 0).toInt();
    int H = ReadIniValue(Gen, QStringLiteral("ImageHeight"), 0).toInt();
    if (W <= 0 || H <= 0) {
        W = 800;
        H = 600;
    }
    xW->SetAsInteger(W);
    xH->SetAsInteger(H);
    SelectText(lstImageType, ReadIniValue(Gen, QStringLiteral("ImageType"), QStringLiteral("GIF")).toString());
    chlbAllowresize->SetChecked(VarToBool(ReadIniValue(Gen, QStringLiteral("ResizeImageBeforeSave"), false)));
    xCamraFile->setText(ReadIniValue(Gen, QStringLiteral("CameraFileExe"), QString()).toString());
    xCameraImageFolder->setText(ReadIniValue(Gen, QStringLiteral("CameraImageFolder"), QString()).toString());
    // Values kept on this workstation only.
    const QString Firm = QStringLiteral("Firm");
    xFirmName->setText(ReadIniValue(Firm, QStringLiteral("Name"), QString()).toString());
    xFirmAddress->setText(ReadIniValue(Firm, QStringLiteral("Address"), QString()).toString());
    xFirmPhone->setText(ReadIniValue(Firm, QStringLiteral("Phone"), QString()).toString());
    xFirmFax->setText(ReadIniValue(Firm, QStringLiteral("Fax"), QString()).toString());
    xFirmFooter->setText(ReadIniValue(Firm, QStringLiteral("Footer"), QString()).toString());
    UseHijri->SetChecked(VarToBool(ReadIniValue(Gen, QStringLiteral("UseHijri"), false)));
    chIgnoreEarly->SetChecked(VarToBool(ReadIniValue(Gen, QStringLiteral("IgnoreEarlyBeforeShift"), false)));
    chExcludeWeekEnd->SetChecked(VarToBool(ReadIniValue(Gen, QStringLiteral("ExcludeWeekEndFromVac"), false)));
    chZKInOut->SetChecked(VarToBool(ReadIniValue(Gen, QStringLiteral("ZKInOutOrder"), false)));
    TimeGap->SetAsInteger(qMax(0, ReadIniValue(Gen, QStringLiteral("TimeGap"), 0).toInt()));
    // 7. The calendar cannot change once attendance has been recorded.
    for (const char *Table : {"Emp_trans", "Emp_vac"}) {
        try {
            if (CountRecords(QLatin1String(Table), QString()) > 0)
                UseHijri->setEnabled(false);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &) {
            // No such table on this server: nothing recorded.
        }
    }
    // 8. The shared settings.
    const TClientSetupRec &S = ClientSetup;
    BadgeDigits->SetAsInteger(S.BadgeDigits);
    MaxBadgeDigits->SetAsInteger(S.MaxBadgeDigits);
    BadgeOffset->setText(QString::number(S.BadgeOffset));
    ChkIgnoreIn->SetChecked(S.IgnoreTransbef);
    IgnoreTransbefTime->setText(S.IgnoreTransbefTime);
    AlphaNumeric->SetChecked(S.AlphaNumericBabge);
    BabgeseqStart->setText(S.BadgeSeqStart);
    if (S.BadgeSeq == 0)
        R1->setChecked(true);
    else if (S.BadgeSeq == 1)
        R2->setChecked(true);
    else if (S.BadgeSeq == 2)
        R3->setChecked(true);
    LeaveEarly->SetChecked(S.LeaveEarly);
    chkAutoPoll->SetChecked(S.AutoPoll);
    Tk60CheckBox *const Days[] = {sat, sun, mon, tus, wed, thu, fri};
    for (int I = 0; I < 7; ++I)
        Days[I]->SetChecked(S.AutPDays.mid(I, 1) == QLatin1String("1"));
    AutoPollTime->setText(S.AutoPExecT);
    AutoPollTimeM->setText(QString::number(S.AutoPExecM));
    GrowCount->SetAsInteger(S.GRowCount);
    KeepTransFile->SetChecked(S.KeepTransFile);
    OverTimeUnit->SetAsInteger(S.OverTimeUnit);
    OverTimeScale->setText(SettingFloatText(S.OverTimeScale));
    HOverTimeScale->setText(SettingFloatText(S.HOverTimeScale));
    ClockReset->SetChecked(S.ClockReset);
    UseSerialAmano->SetChecked(S.UseSerialAmano);
    UseBeginEndShifts->SetChecked(S.UseBeginEndShifts);
    chShowallTableField->SetChecked(S.ShowallTableField);
    chShowAllCardDesignData->SetChecked(S.ShowAllCardDesignData);
    cTimeAM_PM->SetChecked(S.TimeAM_PM);
    PageControl1->SetActivePage(tsGeneral);
    SelectText(CmbDateFormat, S.DateFormat);
    SelectText(cmbDateSep, S.DateSeparator);
    chPrintAdminPassword->SetChecked(S.PrintNeedAdminPassword);
    xmaxPrint_count->setText(QString::number(S.maxPrint_count));
    xPrintPassword->setText(S.PrintPassword);
    // 9. The logo the settings name.
    if (SetupData.LogoPath.isEmpty())
        SetupData.LogoPath = S.LogoPath;
    if (!SetupData.LogoPath.isEmpty())
        LogoImages->ShowImage(imgLogo, QStringLiteral("Logo"), SetupData.LogoPath);
}

void TSetupOptions::ScannersArrived(const QList<TScannerSource> &Sources, bool Ok)
{
    cbScanner->clear();
    for (const TScannerSource &S : Sources)
        cbScanner->addItem(S.ProductName(), S.Name);
    FScannersListed = Ok;
    SelectPosition(cbScanner, QStringLiteral("ScannerIndex"));
}

void TSetupOptions::SelectIniPositions()
{
    SelectPosition(cbDefaultPrinter, QStringLiteral("DPrinterIndex"));
    SelectPosition(cbCardPrinter, QStringLiteral("CPrinterIndex"));
    SelectPosition(cbCamera, QStringLiteral("CameraIndex"));
    SelectPosition(cbScanner, QStringLiteral("ScannerIndex"));
}

void TSetupOptions::OkClick()
{
    // Everything is checked before anything is written.
    if (chkAutoPoll->Checked()) {
        int Failed = 0;
        bool AnyDay = false;
        for (Tk60CheckBox *D : {sat, sun, mon, tus, wed, thu, fri})
            AnyDay = AnyDay || D->Checked();
        int Margin = 0;
        if (!AnyDay)
            Failed = 3;
        else if (TimeMinutes(MaskedText(AutoPollTime)) == 0)
            Failed = 2;
        else if (!TextToInt(AutoPollTimeM->text(), Margin) || Margin <= 0 || Margin > 32767)
            Failed = 1;
        if (Failed) {
            ShowMsg(Msg(Failed));
            PageControl1->SetActivePage(tsAutoPoll);
            return;
        }
    }
    const int MaxPrint = StrictInt(xmaxPrint_count->text());

    // The theme.
    SetupData.MSStyle = TTMSStyle(ComboBox2->currentData().toInt());
    SetupData.MSStyleName = ComboBox2->currentText();
    SetupData.MSStylei = ComboBox2->currentIndex();
    SetupData.CornerRadius = IntOrZero(txtCornerRadius->text());
    SetupData.Rounding = IntOrZero(txtRounding->text());
    if (FormData && !FormData->sSkinManager1->SkinName().isEmpty())
        SetupData.BorderSkinName = FormData->sSkinManager1->SkinName();
    SetupData.UseglassButton = chUseGlassButton->Checked();
    SetupData.Maincolor = Maincolor->Value();
    SetupData.Tocolor = Tocolor->Value();
    SetupData.FromColor = FromColor->Value();
    SetupData.buttonColors = buttonColors->Value();
    SetupData.Hovercolor = Hovercolor->Value();
    SetupData.MenuBackground = MenuBakground->Value();
    SetupData.Flat = chButtonFlat->Checked();
    SetupData.Transparent = chbtnTransparent->Checked();
    SetupData.fontbutton = ThemeFont;

    // The workstation's devices and pictures. A picture size that is no
    // positive number is stored as the default size.
    WriteIniValue(Gen, QStringLiteral("DPrinter"), cbDefaultPrinter->currentText().trimmed());
    WriteIniValue(Gen, QStringLiteral("DPrinterIndex"), cbDefaultPrinter->currentIndex());
    WriteIniValue(Gen, QStringLiteral("CPrinter"), cbCardPrinter->currentText().trimmed());
    WriteIniValue(Gen, QStringLiteral("CPrinterIndex"), cbCardPrinter->currentIndex());
    WriteIniValue(Gen, QStringLiteral("Camera"), cbCamera->currentText().trimmed());
    WriteIniValue(Gen, QStringLiteral("CameraIndex"), cbCamera->currentIndex());
    if (FScannersListed) {
        WriteIniValue(Gen, QStringLiteral("Scanner"), cbScanner->currentText().trimmed());
        WriteIniValue(Gen, QStringLiteral("ScannerIndex"), cbScanner->currentIndex());
    }
    WriteIniValue(Gen, QStringLiteral("CameraFileExe"), xCamraFile->text().trimmed());
    WriteIniValue(Gen, QStringLiteral("CameraImageFolder"), xCameraImageFolder->text().trimmed());
    int W = 0, H = 0;
    const bool SizeOk = TextToInt(xW->text(), W) && TextToInt(xH->text(), H) && W > 0 && H > 0;
    WriteIniValue(Gen, QStringLiteral("ImageWidth"), SizeOk ? W : 800);
    WriteIniValue(Gen, QStringLiteral("ImageHeight"), SizeOk ? H : 600);
    WriteIniValue(Gen, QStringLiteral("ResizeImageBeforeSave"), chlbAllowresize->Checked());
    WriteIniValue(Gen, QStringLiteral("ImageType"), lstImageType->currentText());
    LoadImageSettings();
    const QString Firm = QStringLiteral("Firm");
    WriteIniValue(Firm, QStringLiteral("Name"), xFirmName->text());
    WriteIniValue(Firm, QStringLiteral("Address"), xFirmAddress->text());
    WriteIniValue(Firm, QStringLiteral("Phone"), xFirmPhone->text());
    WriteIniValue(Firm, QStringLiteral("Fax"), xFirmFax->text());
    WriteIniValue(Firm, QStringLiteral("Footer"), xFirmFooter->text());
    WriteIniValue(Gen, QStringLiteral("UseHijri"), UseHijri->Checked());
    WriteIniValue(Gen, QStringLiteral("IgnoreEarlyBeforeShift"), chIgnoreEarly->Checked());
    WriteIniValue(Gen, QStringLiteral("ExcludeWeekEndFromVac"), chExcludeWeekEnd->Checked());
    WriteIniValue(Gen, QStringLiteral("ZKInOutOrder"), chZKInOut->Checked());
    WriteIniValue(Gen, QStringLiteral("TimeGap"), qMax(0, IntOrZero(TimeGap->text())));

    // The shared settings, with their limits.
    TClientSetupRec &S = ClientSetup;
    S.OverTimeUnit = qMax(1, IntOrZero(OverTimeUnit->text()));
    S.OverTimeScale = FloatOrZero(OverTimeScale->text());
    if (S.OverTimeScale < 0)
        S.OverTimeScale = 1;
    S.HOverTimeScale = FloatOrZero(HOverTimeScale->text());
    if (S.HOverTimeScale < 0)
        S.HOverTimeScale = 1;
    S.ShowallTableField = chShowallTableField->Checked();
    S.LeaveEarly = LeaveEarly->Checked();
    S.IgnoreTransbef = ChkIgnoreIn->Checked() && !IsEmptyTime(MaskedText(IgnoreTransbefTime));
    S.IgnoreTransbefTime = MaskedText(IgnoreTransbefTime);
    S.BadgeDigits = qMin(10, IntOrZero(BadgeDigits->text()));
    S.MaxBadgeDigits = qMax(qMin(40, IntOrZero(MaxBadgeDigits->text())), S.BadgeDigits);
    S.BadgeOffset = IntOrZero(BadgeOffset->text());
    S.BadgeSeqStart = BabgeseqStart->text();
    if (R1->isChecked())
        S.BadgeSeq = 0;
    else if (R2->isChecked())
        S.BadgeSeq = 1;
    else if (R3->isChecked())
        S.BadgeSeq = 2;
    S.AlphaNumericBabge = AlphaNumeric->Checked();
    S.DateFormat = CmbDateFormat->currentText();
    S.DateSeparator = cmbDateSep->currentText();
    S.TimeAM_PM = cTimeAM_PM->Checked();
    S.AutoPoll = chkAutoPoll->Checked();
    QString Days;
    for (Tk60CheckBox *D : {sat, sun, mon, tus, wed, thu, fri})
        Days += D->Checked() ? QLatin1Char('1') : QLatin1Char('0');
    S.AutPDays = Days;
    S.AutoPExecT = MaskedText(AutoPollTime);
    const int Margin = IntOrZero(AutoPollTimeM->text());
    S.AutoPExecM = std::int16_t(Margin >= -32768 && Margin <= 32767 ? Margin : 0);
    S.KeepTransFile = KeepTransFile->Checked();
    S.ClockReset = ClockReset->Checked();
    S.UseSerialAmano = UseSerialAmano->Checked();
    S.UseBeginEndShifts = UseBeginEndShifts->Checked();
    S.PrintNeedAdminPassword = chPrintAdminPassword->Checked();
    S.maxPrint_count = MaxPrint;
    S.PrintPassword = xPrintPassword->text();
    const int Rows = IntOrZero(GrowCount->text());
    S.GRowCount = std::int16_t(Rows >= 0 && Rows <= 32767 ? Rows : 31);
    S.ShowAllCardDesignData = chShowAllCardDesignData->Checked();
    S.LogoPath = SetupData.LogoPath;
    SaveSettings(0, 0);
    accept();
}

void TSetupOptions::AddLogoFile(const QString &FileName)
{
    QString Stored;
    LogoImages->Upload_APPImage(pbLogo, imgLogo, FileName, QString(), QStringLiteral("Logo"), false, Stored);
    if (Stored.isEmpty())
        return;
    SetupData.LogoPath = Stored;
    LogoImages->ShowImage(imgLogo, QStringLiteral("Logo"), Stored);
}

void TSetupOptions::AddLogoClick()
{
    const QString F = AskFileName(this, TFileAsk(fkPicture, QStringLiteral("Pictures (*.bmp *.gif *.jpg *.jpeg *.png *.tif *.tiff)"),
                                                 QStringLiteral(" Locate picture")));
    if (!F.isEmpty())
        AddLogoFile(F);
}

void TSetupOptions::DeleteLogoClick()
{
    if (!Sure(Msg(4)))
        return;
    SetupData.LogoPath.clear();
    imgLogo->clear();
}

void ShowSetupOptions()
{
    QPointer<TSetupOptions> Form = new TSetupOptions(nullptr);
    Form->exec();
    delete Form.data();
}

void RegisterOptionsOpeners()
{
    RegisterMenuOpener(QStringLiteral("mAttachedDevices"), [] { ShowSetupOptions(); });
    ShowProgramOptionsHook = [] { ShowSetupOptions(); };
}
