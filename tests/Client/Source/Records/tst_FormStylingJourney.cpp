// The themed looks of the data-entry window and of what it opens, in the
// real program against a real server, in English and in Arabic: the
// window's caption band, its toolbar and search panel as the styling paints
// its gradient panels, the card designer (from the window's Design button)
// and the list of card designs (from Print) styled with the skinned grid's
// looks. Each window is also checked as the menu walk checks it (sizes,
// clipping). The pictures' colours are read from what is drawn on screen.
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Cards/ReportList.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/ThemeSettings.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_Colors.h"
#include "Client/Source/Records/General_Table_Form.h"
#include "JourneySteps.h"
#include "Library/K11/K11_Buttons.h"
#include "Library/PackMods/AlphaComponentMineDB.h"
#include "Library/PackMods/acDBGridMod.h"
#include "Support/Program/MenuWalk.h"

#include <QHeaderView>

namespace {

QString Hex(const QColor &C) { return C.name(QColor::HexRgb); }

// The colour drawn at P of W, as a user sees it.
QColor Drawn(QWidget *W, QPoint P) { return W->grab().toImage().pixelColor(P); }

// A band: its class, height, the colour of its face (at Face, where nothing
// covers it), its font size in points, the colour of its text and whether
// any of that text shows in it.
void ReportBand(const char *Tag, TsPanelMod *P, QPoint Face = QPoint(4, 4))
{
    if (!P)
        TProgramScript::Abort(QStringLiteral("%1 is no skinned panel").arg(QLatin1String(Tag)));
    const QImage Img = P->grab().toImage();
    // Text pixels: as light as the text colour, anywhere in the band.
    int Light = 0;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            Light += Img.pixelColor(X, Y).lightness() > 230;
    TProgramScript::Report(QStringLiteral("%1 class=%2 h=%3 face=%4 pt=%5 a=%6 e=%7 text=%8 lit=%9")
                               .arg(QLatin1String(Tag), QLatin1String(P->metaObject()->className()))
                               .arg(P->height())
                               .arg(Hex(Img.pixelColor(Face)))
                               .arg(P->font().pointSize())
                               .arg(P->Get_Font_a().pointSize())
                               .arg(P->Get_Font_e().pointSize())
                               .arg(Hex(P->FontColor()))
                               .arg(Light > 0 ? QStringLiteral("yes") : QStringLiteral("no")));
}

// A skinned grid's looks: its class, cell and title colours and the
// title's text colour.
void ReportGrid(const char *Tag, QWidget *G)
{
    auto *T = qobject_cast<TsGridTableMod *>(G);
    if (!T)
        TProgramScript::Abort(QStringLiteral("%1 is no skinned grid").arg(QLatin1String(Tag)));
    QHeaderView *H = T->horizontalHeader();
    TProgramScript::Report(QStringLiteral("%1 cells=%2 titles=%3 titletext=%4 drawn=%5")
                               .arg(QLatin1String(Tag), Hex(T->palette().color(QPalette::Base)),
                                    Hex(H->palette().color(QPalette::Button)), Hex(H->palette().color(QPalette::ButtonText)),
                                    Hex(Drawn(T->viewport(), QPoint(T->viewport()->width() - 3, T->viewport()->height() - 3)))));
}

void ReportFaults(const char *Tag, QWidget *W)
{
    for (const QString &F : WindowFaults(W))
        TProgramScript::Fail(QStringLiteral("%1: %2").arg(QLatin1String(Tag), F));
}

const QHash<QString, TScenario> Scenarios = {
    {QStringLiteral("looks"),
     [](TProgramScript &S) {
         S.LogInAdmin();
         S.Do(QStringLiteral("a table with a record and a card design"), [] { EnsureUserTable(); });
         OpenEntry(S, QStringLiteral("WalkPeople"));
         S.Do(QStringLiteral("look at the entry window"), [&S] {
             TGeneralTableForm *F = EntryForm(S);
             ReportBand("BAND", F->PFFormCap);
             TProgramScript::Report(QStringLiteral("CAPTION ") + F->PFFormCap->Caption());
             // The toolbar's end margin: its buttons start at its reading start.
             ReportBand("TOOLBAR", qobject_cast<TsPanelMod *>(F->PformToolbar),
                        QPoint(AppIsRightToLeft() ? 2 : F->PformToolbar->width() - 3, F->PformToolbar->height() / 2));
             ReportFaults("entry", F);
             ClickWidget(F->btnSearch);
         });
         S.Then(
             QStringLiteral("the search panel shows"), [&S] { return EntryForm(S) && EntryForm(S)->Pform1->isVisible(); },
             [&S] {
                 TGeneralTableForm *F = EntryForm(S);
                 ReportBand("SEARCH", qobject_cast<TsPanelMod *>(F->Pform1));
                 ReportFaults("search", F);
                 ClickWidget(F->btn2);
                 ClickWidget(F->btnDesign);
             });
         S.Then(
             QStringLiteral("look at the card designer"), [] { return Modal("CardDesignForm2") != nullptr; },
             [&S] {
                 S.Settle(200);
                 auto *D = static_cast<TCardDesignForm2 *>(Modal("CardDesignForm2"));
                 // The form's own colour in its margin, where nothing lies over it.
                 const QPoint Free(2, D->height() / 2);
                 TProgramScript::Report(QStringLiteral("DESIGNER form=%1 theme=%2 drawn=%3")
                                            .arg(Hex(D->palette().color(QPalette::Window)),
                                                 Hex(TkColor(std::uint32_t(SetupData.MenuBackground))), Hex(Drawn(D, Free))));
                 ReportGrid("DESIGNS", D->GDesigns);
                 TProgramScript::Report(QStringLiteral("DESIGNROWS %1").arg(D->GDesigns->rowCount()));
                 ReportFaults("designer", D);
                 ClickWidget(D->btnClose);
             });
         S.Then(
             QStringLiteral("print from the entry window"), [&S] { return EntryForm(S) != nullptr; },
             [&S] { ClickWidget(EntryForm(S)->btnPrint); });
         S.Then(
             QStringLiteral("look at the list of designs"), [] { return Modal("ReportListF") != nullptr; },
             [&S] {
                 S.Settle(100);
                 auto *L = static_cast<TReportListF *>(Modal("ReportListF"));
                 ReportGrid("PRINTLIST", L->GValueList);
                 ReportFaults("print list", L);
                 ClickWidget(L->findChild<QWidget *>(QStringLiteral("btn4")));
             });
         CloseEntryAndExit(S);
     }},
};

} // namespace

class tst_FormStylingJourney : public QObject {
    Q_OBJECT
private slots:
    void titleBandsAndDesignerLooks_data() { JourneyLanguages(); }
    void titleBandsAndDesignerLooks();
};

void tst_FormStylingJourney::titleBandsAndDesignerLooks()
{
    QFETCH(QString, Language);
    TJourneyServer J;
    QVERIFY2(J.Start(), qPrintable(J.Server.Error()));
    const TProgramResult R = J.Run(QStringLiteral("looks"), Language, 180000);
    QVERIFY2(R.Finished && R.ExitCode == 0 && R.Fails().isEmpty(), qPrintable(R.Describe()));
    // The caption band: at least 35 high (the window gives it 40), the
    // theme's band colour $FA0000 (blue), white 14-point text in both
    // languages' fonts, showing the table's name.
    QCOMPARE(R.Starting(QStringLiteral("BAND ")),
             QStringList{QStringLiteral("class=TsGradientPanelMod h=40 face=#0000fa pt=14 a=14 e=14 text=#ffffff lit=yes")});
    QCOMPARE(R.Starting(QStringLiteral("CAPTION ")), QStringList{QStringLiteral("WalkPeople")});
    // The toolbar and the search panel are gradient panels but no bands:
    // their own height and font, the panel colour $FBF0E6.
    const QStringList Toolbar = R.Starting(QStringLiteral("TOOLBAR "));
    QVERIFY2(Toolbar.size() == 1 && Toolbar[0].startsWith(QLatin1String("class=TsGradientPanelMod h=40 face=#e6f0fb ")) &&
                 !Toolbar[0].contains(QLatin1String("pt=14")),
             qPrintable(Toolbar.join(u'\n')));
    const QStringList Search = R.Starting(QStringLiteral("SEARCH "));
    QVERIFY2(Search.size() == 1 && Search[0].startsWith(QLatin1String("class=TsGradientPanelMod h=270 face=#e6f0fb ")),
             qPrintable(Search.join(u'\n')));
    // The designer takes the theme: the form's colour, and the skinned
    // grid's cells $F0F0F0 with titles in $FA0000.
    // (the form colour of the settings a fresh server holds: $E3D6C6)
    QCOMPARE(R.Starting(QStringLiteral("DESIGNER ")), QStringList{QStringLiteral("form=#c6d6e3 theme=#c6d6e3 drawn=#c6d6e3")});
    QCOMPARE(R.Starting(QStringLiteral("DESIGNS ")),
             QStringList{QStringLiteral("cells=#f0f0f0 titles=#f0f0f0 titletext=#0000fa drawn=#f0f0f0")});
    QCOMPARE(R.Starting(QStringLiteral("DESIGNROWS ")), QStringList{QStringLiteral("1")});
    QCOMPARE(R.Starting(QStringLiteral("PRINTLIST ")),
             QStringList{QStringLiteral("cells=#f0f0f0 titles=#f0f0f0 titletext=#0000fa drawn=#f0f0f0")});
    // Nothing else was said on the way; the end of the program is asked.
    QCOMPARE(R.Boxes(), QStringList{(Language == QLatin1String("ar") ? QStringLiteral("سيتم إنهاء العمل بالبرنامج. هل أنت متأكد؟")
                                                                     : QStringLiteral("Attempt to end the program. Are you sure?")) +
                                    QStringLiteral(" -> Yes")});
}

HV_PROGRAM_TEST_MAIN(tst_FormStylingJourney, Scenarios)
#include "tst_FormStylingJourney.moc"
