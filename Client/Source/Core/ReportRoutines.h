#pragma once
// The report routines the client's forms share: loading a report layout with
// a printer, and mirroring a left-to-right layout for the right-to-left
// interface.
#include <QStringList>
#include <functional>

class TfrxReport;

// Loads FileName (FullPath) or "Reports/" + FileName (the data folder's copy, else the shipped one) into Report;
// false when the file is missing or unreadable (nothing is raised then).
// Then the printer-list entry PrinterIndex becomes the report's printer;
// -1 means the default printer. An index beyond the list raises
// EReportError.
bool LoadReportFile(TfrxReport &Report, const QString &FileName, int PrinterIndex, bool FullPath);

// Turns a loaded left-to-right layout into a right-to-left one: on every page
// after the first entry of the page list (the data page), every object of
// every band moves to the mirrored position; memos read right to left, with a
// text gap of 4, left and right alignment swapped and a one-sided frame line
// moved to the other side.
void MirrorReport(TfrxReport &Report);

// The printer list the routines index (installed printers, in the system's
// order), and its default entry.
QStringList ReportPrinterNames();
QString ReportDefaultPrinterName();
// Replaces where the printer list comes from (tests without printers).
void SetReportPrinterSource(std::function<QStringList()> Names, std::function<QString()> DefaultName);
