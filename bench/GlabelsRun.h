#pragma once
// glabels-3-batch as the card benchmarks' comparison: a document of one
// template and its objects merging a CSV file, run as a process of its own,
// with its wall time, peak memory and the pages and size of its PDF.
#include "BenchProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The transform every glabels object needs, or glabels draws and merges nothing.
inline QString GlabelsAffine() { return QStringLiteral(" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" a5=\"0\""); }

struct TGlabelsRun {
    bool Installed = false;
    TRun Run;
    QString Pages;
    qint64 PdfKiB = 0;
};

// Template: the <Template> element; Objects: the label's objects.
inline TGlabelsRun RunGlabels(const QString &Dir, const QString &Template, const QString &Objects, const QString &Csv)
{
    TGlabelsRun G;
    const QString Exe = QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch"));
    if (Exe.isEmpty())
        return G;
    G.Installed = true;
    const QString Doc = Dir + QStringLiteral("/doc.glabels"), Pdf = Dir + QStringLiteral("/out.pdf");
    QFile F(Doc);
    F.open(QIODevice::WriteOnly);
    F.write(QStringLiteral("<?xml version=\"1.0\"?><Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">%1"
                           "<Objects id=\"0\" rotate=\"False\">%2</Objects><Merge type=\"Text/Comma/Line1Keys\" src=\"%3\"/>"
                           "</Glabels-document>")
                .arg(Template, Objects, Csv)
                .toUtf8());
    F.close();
    G.Run = RunProcess(Exe, {QStringLiteral("-o"), Pdf, Doc}, Dir + QStringLiteral("/glabels.out"));
    QProcess Info;
    Info.start(QStringLiteral("pdfinfo"), {Pdf});
    Info.waitForFinished(-1);
    G.Pages = QString::fromUtf8(Info.readAllStandardOutput()).section(QStringLiteral("Pages:"), 1).section(u'\n', 0, 0).trimmed();
    G.PdfKiB = QFileInfo(Pdf).size() / 1024;
    return G;
}

} // namespace
