// Program entry: language from the INI file, the application object that
// keeps exceptions out of the event loop, one running copy per data folder,
// the connection and skin modules, and the main window, whose timer runs
// the rest of the start-up.
#include "Client/Source/Program.h"
#include "Client/Source/Cards/Card_Design_Form.h"
#include "Client/Source/Cards/CardList/Rep_User_Table.h"
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Clocks/Finger_Search.h"
#include "Client/Source/Clocks/Setup_Clock.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/SetupOptions.h"
#include "Client/Source/Core/StyleForm.h"
#include "Client/Source/ImageCtrl/Form_Camera.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Client/Source/Records/Setup_list_Form.h"
#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/K90/K90.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLockFile>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace {

// Features of the other subsystems hand their openers to the main menu
// here as they are built; an item without one stays disabled.
void RegisterFeatureOpeners()
{
    RegisterSecurityOpeners();
    RegisterOptionsOpeners();
    RegisterClockOpeners();
    RegisterFingerSearchOpener();
    RegisterRecordsOpeners();
    RegisterTableDesignerOpener();
    RegisterListOpeners();
    RegisterCardDesignOpeners();
    RegisterParamCardDesignOpener();
    RegisterCardListOpeners();
}

// The program's icon, drawn at the sizes window frames and task bars ask
// for: an identity card on the program's blue.
QIcon ProgramIcon()
{
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap P(Size, Size);
        P.fill(Qt::transparent);
        QPainter G(&P);
        G.setRenderHint(QPainter::Antialiasing);
        const qreal U = Size / 16.0;
        G.setPen(Qt::NoPen);
        G.setBrush(QColor(0x1f, 0x4e, 0x8c));
        G.drawRoundedRect(QRectF(0, 0, Size, Size), 3 * U, 3 * U);
        G.setBrush(Qt::white);
        G.drawRoundedRect(QRectF(2 * U, 4 * U, 12 * U, 8 * U), 1.2 * U, 1.2 * U);
        G.setBrush(QColor(0xf0, 0xb4, 0x3c));
        G.drawEllipse(QRectF(3.3 * U, 5.6 * U, 3.4 * U, 3.4 * U));
        G.setBrush(QColor(0x1f, 0x4e, 0x8c));
        G.drawRect(QRectF(8 * U, 6 * U, 4.8 * U, 1.1 * U));
        G.drawRect(QRectF(8 * U, 8.2 * U, 3.6 * U, 1.1 * U));
        G.drawRect(QRectF(3.3 * U, 10 * U, 9.5 * U, 0.8 * U));
        G.end();
        Icon.addPixmap(P);
    }
    return Icon;
}

} // namespace

int RunProgram(int &argc, char **argv, const TProgramStarter &Starter)
{
    K11Initialize();
    TkApplication App(argc, argv);
    // The fonts need the application object, which the start-up above had not.
    K11InstallFonts();
    if (Starter)
        Starter();
    // The library generations start in their fixed order; the later ones set
    // the screen cursors, which needs the application object.
    K90::InitializeLibrary(&K11Initialize);
    const bool Arabic = StrToIntOrZero(ReadIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 0).toString()) == 1;
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    App.setApplicationName(AppTitle);
    App.setApplicationDisplayName(AppTitle);
    App.setApplicationVersion(ClientVersion);
    // Qt's own texts (file dialogs, standard buttons) in the program's language.
    auto Loaded = std::make_unique<QTranslator>();
    const bool HaveTexts = Arabic && Loaded->load(QLocale(QLocale::Arabic), QStringLiteral("qt"), QStringLiteral("_"),
                                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    TPathTextTranslator QtTexts(std::move(Loaded));
    if (HaveTexts)
        App.installTranslator(&QtTexts);
    // Qt's own dialogs, whoever opens them, show their Arabic whole.
    TQtDialogFitter QtDialogs;
    if (Arabic)
        App.installEventFilter(&QtDialogs);
    // Every window, dialogs and child windows included, shows it.
    App.setWindowIcon(ProgramIcon());

    // Two copies on one data folder would empty each other's Temp folder and
    // write the same INI file: the second one says so and ends. A folder
    // where no lock can be made at all does not stop the program.
    QLockFile Lock(AppPath() + QStringLiteral("halvero.lock"));
    Lock.setStaleLockTime(0);
    if (!Lock.tryLock(0) && Lock.error() == QLockFile::LockFailedError) {
        ShowError(BiText(QStringLiteral("البرنامج يعمل بالفعل لهذا المستخدم (مجلد البيانات %1).").arg(LtrIsolate(AppPath())),
                         QStringLiteral("Halvero is already running for this user (data folder %1).").arg(AppPath())));
        return 1;
    }

    // Nothing in Temp outlives the program, however it ends (one copy runs
    // per data folder, so no other copy is using it).
    AtHardExit([] { EmptyTempFolder(); });

    DM = new TDM();
    FormData = new TFormData();
    RegisterFeatureOpeners();
    TCamCaptureForm::Styler = [](QWidget *Form) { StyleForm(Form, false); };
    std::unique_ptr<TClientMainForm> MainForm;
    try {
        MainForm = std::make_unique<TClientMainForm>();
    } catch (...) {
        // No main window: the program ends without a message.
        return 0;
    }
    MainForm->show();
    const int Code = App.exec();
    MainForm.reset();
    EmptyTempFolder();
    FreeServerProxies();
    delete FormData;
    delete DM;
    return Code;
}
