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
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/MigrateForm.h"
#include "Client/Source/Records/Setup_list_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/K90/K90.h"

#include <QLockFile>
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

} // namespace

int RunProgram(int &argc, char **argv, const TProgramStarter &Starter)
{
    K11Initialize();
    TkApplication App(argc, argv);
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

    // Two copies on one data folder would empty each other's Temp folder and
    // write the same INI file: the second one says so and ends. A folder
    // where no lock can be made at all does not stop the program.
    QLockFile Lock(AppPath() + QStringLiteral("halvero.lock"));
    Lock.setStaleLockTime(0);
    if (!Lock.tryLock(0) && Lock.error() == QLockFile::LockFailedError) {
        ShowError(BiText(QStringLiteral("البرنامج يعمل بالفعل لهذا المستخدم (مجلد البيانات %1).").arg(AppPath()),
                         QStringLiteral("Halvero is already running for this user (data folder %1).").arg(AppPath())));
        return 1;
    }

    DM = new TDM();
    FormData = new TFormData();
    RegisterFeatureOpeners();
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
    FreeServerProxies();
    delete FormData;
    delete DM;
    return Code;
}
