// The card designer with a 60-object two-sided design (texts with labels,
// pictures, QR codes and barcodes, 30 on each side) against a real
// halvero-server: the time to save it (generation, pictures, the row stored
// on the server), the time to load it back onto the work panels, and the
// time one work panel takes to paint with its 30 objects and with all 60 on
// one side (what a drag repaints). Median of 20 runs each.
#include "Client/Source/Cards/Designer/Card_Design_Form_2.h"
#include "Client/Source/Core/SecurityTestSupport.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/Field.h"
#include "Support/FieldList.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy, so sorting leaves the caller's timings in run order. With an even count it
// returns the upper of the two middle values: 20 runs give V[10], the eleventh smallest. The list
// must not be empty, since V[0] would then be read from nothing.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// Lays objects out in a grid of five columns with steps of 62 across and 32 down. I = 29 lands in
// column 4, row 5, at Left 253 and Top 165, and ends at 311 by 193, inside the 324 by 205 that
// main stores for each side.
TObject_Data Object(int I, bool Front)
{
    TObject_Data D;
    SetObjectDefaults(D, false);
    D.FrontSide = Front;
    D.BackSide = !Front;
    D.Left = 5 + (I % 5) * 62;
    D.Top = 5 + (I / 5) * 32;
    D.Width = 58;
    D.Height = 28;
    // Cycling through four kinds gives a side of 30 objects 8 texts, 8 pictures, 7 QR codes and 7
    // barcodes. The DataFields must name columns of the Staff table that main creates.
    switch (I % 4) {
    case 0: D.IsText = true; D.DataFields = "Name"; D.FrameStyle = 0; break;
    case 1: D.IsImage = true; D.DataFields = "Photo"; break;
    case 2: D.IsQR = true; D.DataFields = "Name|Id"; break;
    default: D.IsBarcode = true; D.DataFields = "Id"; D.BarcodeType = "bcCode128B"; break;
    }
    return D;
}

// Renders the panel into one image allocated outside the timed part. The painter's setup and its
// end() are inside it, so finishing the drawing is counted too. Nanoseconds divided by 1e6 give
// milliseconds.
double PaintMs(QWidget *Panel)
{
    QImage Img(Panel->size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> T;
    for (int I = 0; I < 20; ++I) {
        QElapsedTimer E;
        E.start();
        QPainter P(&Img);
        Panel->render(&P);
        P.end();
        T.push_back(E.nsecsElapsed() / 1e6);
    }
    return Median(T);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, because Qt picks its platform plugin
    // there; offscreen lets the form run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    TMsgRecorder Msgs;
    TSecurityServer S;
    if (!S.Start()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    auto *Schema = new QBuffer;
    Schema->setData(FieldListPacket({{QStringLiteral("AutoNo"), 7, 250, false, true},
                                     {QStringLiteral("Name"), 0, 50},
                                     {QStringLiteral("Id"), 0, 20},
                                     {QStringLiteral("Photo"), 6}}));
    if (!MethodAdminClient->CreateTableSchema("Staff", Schema, nullptr, 0)) {
        std::fprintf(stderr, "no table\n");
        return 1;
    }
    // The design row and the form must both carry this id, as the row is selected by Table_id.
    const int TableId = MethodAdminClient->DLookup("Table_List", "Table_id", "Table_Name='Staff'").toInt();
    {
        // The design row has to be on the server before the form opens its design list below. Post
        // only completes the row in the data set; ApplyProviderUpdates sends it.
        TClientDataSet D;
        OpenProviderDataSet(&D, "BenchDesigns", QStringLiteral("Select * from [Table_Reports] where [Table_id]=%1").arg(TableId),
                            QString(), true);
        D.Append();
        D.FieldByName("Table_id")->SetAsInteger(TableId);
        D.FieldByName("Rep_ID")->SetAsInteger(1);
        D.FieldByName("Report_Name")->SetAsString("Bench");
        for (const char *C : {"frpwidth", "bpwidth"})
            D.FieldByName(C)->SetAsInteger(324);
        for (const char *C : {"frpHieght", "bpHieght"})
            D.FieldByName(C)->SetAsInteger(205);
        D.Post();
        if (!ApplyProviderUpdates(&D, "BenchDesigns", false)) {
            std::fprintf(stderr, "no design row\n");
            return 1;
        }
    }
    TCardDesignForm2 F;
    F.SetTable(TableId, "Staff", QString());
    F.OpenDesignList(QString());
    F.show();
    for (int I = 0; I < 30; ++I) {
        F.AddObject(Object(I, true));
        F.AddObject(Object(I, false));
    }
    const int Objects = int(F.DesignObjects().size());
    std::vector<double> Save, Load;
    for (int Run = 0; Run < 20; ++Run) {
        // Set again in each round, so that every SaveDesign call starts from a design marked as
        // changed.
        F.Modified = true;
        QElapsedTimer E;
        E.start();
        if (!F.SaveDesign(false)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(Msgs.LastText()));
            return 1;
        }
        Save.push_back(E.nsecsElapsed() / 1e6);
        // Clearing the panels counts towards the load time. Each load reads back what the save
        // just before it stored.
        E.restart();
        F.ClearDesigner();
        if (!F.LoadDesign(true)) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        Load.push_back(E.nsecsElapsed() / 1e6);
    }
    // Lets events still queued from the last load run now, rather than disturb the first paint
    // timing.
    QApplication::processEvents();
    const double Front30 = PaintMs(F.FrontPanel);
    // All 60 objects on one side: every back object moved to the front.
    for (QWidget *P : F.SidePanels(false))
        P->setParent(F.FrontPanel), P->show();
    // Same panel and image size as before, so the difference comes from the added objects.
    // setParent hides a widget, hence the show() above; without it they would not be painted.
    const double Front60 = PaintMs(F.FrontPanel);
    std::printf("objects on the work panels: %d (labels count as their own panels)\n", Objects);
    std::printf("save (generate, store on the server): median %.1f ms\n", Median(Save));
    std::printf("load back onto the work panels:      median %.1f ms\n", Median(Load));
    std::printf("paint one work panel, 30 objects:    median %.2f ms\n", Front30);
    std::printf("paint one work panel, 60 objects:    median %.2f ms\n", Front60);
    S.Stop();
    return 0;
}
