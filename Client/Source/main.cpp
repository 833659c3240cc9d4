// Program entry: language from the INI file, the application object that
// keeps exceptions out of the event loop, the connection and skin modules,
// and the main window, whose timer runs the rest of the start-up.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/FormData.h"
#include "Client/Source/Core/GroupsUsersSec.h"
#include "Client/Source/Core/MainCommands.h"
#include "Client/Source/Core/SetupOptions.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "Client/Source/Records/Setup_list_Form.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_TextUtils.h"
#include "Library/K90/K90.h"

#include <memory>

namespace {

// Features of the other subsystems hand their openers to the main menu
// here as they are built; an item without one stays disabled.
void RegisterFeatureOpeners()
{
    RegisterSecurityOpeners();
    RegisterOptionsOpeners();
    RegisterRecordsOpeners();
    RegisterListOpeners();
}

} // namespace

int main(int argc, char *argv[])
{
    K11Initialize();
    TkApplication App(argc, argv);
    // The library generations start in their fixed order; the later ones set
    // the screen cursors, which needs the application object.
    K90::InitializeLibrary(&K11Initialize);
    const bool Arabic = StrToIntOrZero(ReadIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 0).toString()) == 1;
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
    App.setApplicationName(AppTitle);
    App.setApplicationDisplayName(AppTitle);
    App.setApplicationVersion(ClientVersion);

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
