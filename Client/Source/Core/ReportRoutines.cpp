/*
 * Loads report layouts, picks their printer and mirrors them for right-to-left reading.
 * LoadReportFile takes its printer from the same two list functions that callers can use, so an
 * index chosen from ReportPrinterNames fits as long as the list is unchanged. Those functions ask
 * a replaceable source first and Qt otherwise. MirrorReport works in place on a report that is
 * already loaded.
 */
#include "Client/Source/Core/ReportRoutines.h"

#include "Platform/Base/ProgramPaths.h"
#include "Platform/Report/Report.h"

#include <QPrinterInfo>

namespace {

// A static inside a function is created on first use, so a source can be set even while other
// globals are still being initialised.
std::function<QStringList()> &PrinterNamesSource()
{
    static std::function<QStringList()> F;
    return F;
}

std::function<QString()> &DefaultPrinterSource()
{
    static std::function<QString()> F;
    return F;
}

}  // namespace

QStringList ReportPrinterNames()
{
    if (PrinterNamesSource())
        return PrinterNamesSource()();
    return QPrinterInfo::availablePrinterNames();
}

QString ReportDefaultPrinterName()
{
    if (DefaultPrinterSource())
        return DefaultPrinterSource()();
    return QPrinterInfo::defaultPrinterName();
}

// Both sources are replaced together; passing an empty function for one brings back Qt's answer
// for it.
void SetReportPrinterSource(std::function<QStringList()> Names, std::function<QString()> DefaultName)
{
    PrinterNamesSource() = std::move(Names);
    DefaultPrinterSource() = std::move(DefaultName);
}

bool LoadReportFile(TfrxReport &Report, const QString &FileName, int PrinterIndex, bool FullPath)
{
    const QString File = FullPath ? FileName : ResourcePath(QStringLiteral("Reports/") + FileName);
    if (!Report.LoadFromFile(File))
        return false;
    if (PrinterIndex == -1) {
        // The settings' "default printer" value.
        Report.PrintOptions.Printer = ReportDefaultPrinterName();
    } else {
        const QStringList Names = ReportPrinterNames();
        // Thrown after the layout was loaded, so Report is already filled when the caller catches
        // it. With no printers even index 0 raises.
        if (PrinterIndex < 0 || PrinterIndex >= Names.size())
            throw EReportError(QStringLiteral("Printer index out of range (%1)").arg(PrinterIndex));
        Report.PrintOptions.Printer = Names[PrinterIndex];
    }
    return true;
}

void MirrorReport(TfrxReport &Report)
{
    for (int P = 1; P < Report.PageCount(); ++P) {
        TfrxComponent *Page = Report.Object(P);
        for (const auto &Child : Page->Objects()) {
            auto *Band = dynamic_cast<TfrxBand *>(Child.get());
            if (!Band)
                continue;
            // The mirror axis is the middle of the band. In a band 700 wide, an object at 50 with
            // width 100 moves to 700 - 50 - 100 = 550.
            const double W = Band->EffectiveWidth();
            for (const auto &Obj : Band->Objects()) {
                Obj->Left = W - Obj->Left - Obj->Width;
                auto *Memo = dynamic_cast<TfrxMemoView *>(Obj.get());
                if (!Memo)
                    continue;
                Memo->RTLReading = true;
                Memo->GapX = 4;
                // The else matters: two separate tests would turn left into right and straight
                // back. Other alignments stay as they are.
                if (Memo->HAlign == haLeft)
                    Memo->HAlign = haRight;
                else if (Memo->HAlign == haRight)
                    Memo->HAlign = haLeft;
                // A reference, so the changes land in the memo itself. Frames with both side lines
                // or neither are symmetric and stay untouched; top and bottom bits are kept.
                int &Typ = Memo->Frame.Typ;
                if ((Typ & ftLeft) && !(Typ & ftRight))
                    Typ = (Typ & ~ftLeft) | ftRight;
                else if ((Typ & ftRight) && !(Typ & ftLeft))
                    Typ = (Typ & ~ftRight) | ftLeft;
            }
        }
    }
}
