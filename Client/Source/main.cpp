// Program entry: language from the INI file, the application object that
// keeps exceptions out of the event loop, and the main window.
#include "Client/Source/Core/Common.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_TextUtils.h"

#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

namespace {

const QString Title = QStringLiteral("Halvero");

void ApplyLanguageFromIni()
{
    const bool Arabic = StrToIntOrZero(ReadIniValue(QStringLiteral("Global"), QStringLiteral("GUI"), 0).toString()) == 1;
    QApplication::setLayoutDirection(Arabic ? Qt::RightToLeft : Qt::LeftToRight);
}

// Stands in for the main window until the full one lands: the frame window
// for child windows, with the first-show work of the real one.
class TPlaceholderMainForm : public QMainWindow {
public:
    TPlaceholderMainForm()
    {
        setObjectName(QStringLiteral("ClientMainForm"));
        ApplyLanguageFromIni();
        auto *Area = new QMdiArea(this);
        Area->setObjectName(QStringLiteral("MdiArea"));
        setCentralWidget(Area);
        SetMainMdiArea(Area);
        resize(1024, 700);
    }

protected:
    void showEvent(QShowEvent *E) override
    {
        QMainWindow::showEvent(E);
        if (FShown)
            return;
        FShown = true;
        GuardSlot([this] {
            setWindowTitle(u' ' + Title);
            ClearTempFolder();
            LoadImageSettings();
            QDir().mkdir(AppPath() + QStringLiteral("Temp"));
            ClearTempFolder();
        });
    }

private:
    bool FShown = false;
};

} // namespace

int main(int argc, char *argv[])
{
    K11Initialize();
    TkApplication App(argc, argv);
    ApplyLanguageFromIni();
    App.setApplicationName(Title);
    App.setApplicationVersion(QStringLiteral("1.0.63"));

    std::unique_ptr<TPlaceholderMainForm> MainForm;
    try {
        MainForm = std::make_unique<TPlaceholderMainForm>();
    } catch (...) {
        // No main window: the program ends without a message.
        return 0;
    }
    MainForm->show();
    return App.exec();
}
