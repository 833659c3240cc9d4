// The main window on a private X server with two screens of different scale:
// its DPI box follows a move to the other screen and a change of the screen's
// scale, and the chosen side-menu button carries the skin module's accent bar
// at its leading edge in both reading directions.
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/FormData.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/SkinManager.h"
#include "Platform/Base/ProgramPaths.h"
#include "Support/VirtualDisplay.h"

#include <QApplication>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {
TVirtualDisplay *GDisplay = nullptr;
}

class tst_MainWindowScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!GDisplay->Missing().isEmpty())
            QSKIP(qPrintable(GDisplay->Missing()));
        QVERIFY2(GDisplay->Error().isEmpty(), qPrintable(GDisplay->Error()));
        QVERIFY(FDir.isValid());
        SetProgramFileName(FDir.filePath(QStringLiteral("halvero")));
        FormData = new TFormData();
        // Only the window is under test: its start-up never runs here.
        TClientMainForm::EndProgramHook = [](bool) {};
    }
    void cleanupTestCase()
    {
        TClientMainForm::EndProgramHook = nullptr;
        delete FormData;
    }
    void init()
    {
        FForm = std::make_unique<TClientMainForm>();
        FForm->Timer->stop();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() { FForm.reset(); }
    void dpiBoxFollowsTheScreen();
    void accentBarComesFromTheSkinModule();

private:
    QTemporaryDir FDir;
    std::unique_ptr<TClientMainForm> FForm;
};

void tst_MainWindowScreen::dpiBoxFollowsTheScreen()
{
    const QList<QScreen *> Screens = QGuiApplication::screens();
    QCOMPARE(Screens.size(), 2);
    FForm->windowHandle()->setScreen(Screens[0]);
    QTRY_COMPARE(FForm->seDPI->value(), 96);
    FForm->windowHandle()->setScreen(Screens[1]);
    QTRY_COMPARE(FForm->seDPI->value(), 144);
    // The user changes the desktop's scale while the program runs.
    FForm->windowHandle()->setScreen(Screens[0]);
    QTRY_COMPARE(FForm->seDPI->value(), 96);
    QVERIFY(GDisplay->SetDesktopDpi(120));
    QTRY_COMPARE(FForm->seDPI->value(), 120);
    QVERIFY(GDisplay->SetDesktopDpi(96));
    QTRY_COMPARE(FForm->seDPI->value(), 96);
}

void tst_MainWindowScreen::accentBarComesFromTheSkinModule()
{
    const QColor Exit = TsSkinManager::CurrentColor(QStringLiteral("Exit"), QColor(0xd9, 0x53, 0x4f));
    FormData->AccentBarWidth = 9;
    auto *B = FForm->findChild<TsSpeedButtonMod *>(QStringLiteral("btnGroup0"));
    QVERIFY(B);
    B->SetSkinSection(QStringLiteral("SELBTN"));
    for (const Qt::LayoutDirection D : {Qt::LeftToRight, Qt::RightToLeft}) {
        B->setLayoutDirection(D);
        const QImage Img = B->grab().toImage().scaled(B->size());
        const int Inside = D == Qt::LeftToRight ? 7 : Img.width() - 8;
        const int Outside = D == Qt::LeftToRight ? 11 : Img.width() - 12;
        QCOMPARE(Img.pixelColor(Inside, 2).rgb(), Exit.rgb());
        QVERIFY(Img.pixelColor(Outside, 2).rgb() != Exit.rgb());
    }
    // A button that is not chosen has no bar.
    B->SetSkinSection(QStringLiteral("SPEEDBUTTON"));
    B->setLayoutDirection(Qt::LeftToRight);
    QVERIFY(B->grab().toImage().pixelColor(1, 2).rgb() != Exit.rgb());
    FormData->AccentBarWidth = 4;
}

int main(int argc, char **argv)
{
    TVirtualDisplay X({QStringLiteral("800x600x24"), QStringLiteral("800x600x24")});
    GDisplay = &X;
    X.UseForQt();
    // The second screen draws at 150 %.
    if (!X.Name().isEmpty()) {
        X.SetResources(1, "Xft.dpi:\t144\n");
        X.SetDesktopDpi(96);
    }
    QApplication App(argc, argv);
    tst_MainWindowScreen T;
    return QTest::qExec(&T, argc, argv);
}

#include "tst_MainWindowScreen.moc"
