// Data packets from anywhere: read one; what reads must open in a data set,
// write back, and read again to the same packet (the writer's output must
// always be readable and stable), and a data set's own save of it must load.
#include "Platform/Data/DataPacket.h"
#include "Platform/Data/DataSet.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace {

void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Msg)
{
    if (Type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(Msg));
        abort();
    }
}

[[noreturn]] void Finding(const char *What, const QString &Detail)
{
    fprintf(stderr, "fuzz_DataPacket: %s: %s\n", What, qPrintable(Detail.left(3000)));
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(QuietMessages);
    static int QtArgc = 1;
    static char Name[] = "fuzz_DataPacket";
    static char *QtArgv[] = {Name, nullptr};
    new QCoreApplication(QtArgc, QtArgv);  // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Bytes, size_t Size)
{
    const QByteArray Input(reinterpret_cast<const char *>(Bytes), qsizetype(Size));
    TDataPacket P;
    try {
        P = ReadXmlDataPacket(Input);
    } catch (const EDatabaseError &) {
        return 0;  // refused with a message: fine
    }

    const QByteArray Saved = XmlDataPacketBytes(P);
    TDataPacket Again;
    try {
        Again = ReadXmlDataPacket(Saved);
    } catch (const EDatabaseError &E) {
        Finding("the writer's output does not read back", E.Message() + QStringLiteral("\n") + QString::fromUtf8(Saved));
    }
    const QByteArray SavedAgain = XmlDataPacketBytes(Again);
    if (SavedAgain != Saved)
        Finding("write-read-write changes the packet",
                QString::fromUtf8(Saved) + QStringLiteral("\n----\n") + QString::fromUtf8(SavedAgain));

    TDataSet D;
    try {
        D.SetXMLData(Input);
    } catch (const EDatabaseError &) {
        return 0;  // values the fields refuse (a text too long for its width ...)
    }
    const QByteArray Own = D.XMLData();
    TDataSet E;
    try {
        E.SetXMLData(Own);
    } catch (const EDatabaseError &X) {
        Finding("a data set's save does not load", X.Message() + QStringLiteral("\n") + QString::fromUtf8(Own));
    }
    if (E.RecordCount() != D.RecordCount() || E.ChangeCount() != D.ChangeCount())
        Finding("a data set's save loads different rows", QString::fromUtf8(Own));
    E.CancelUpdates();
    D.CancelUpdates();
    if (E.RecordCount() != D.RecordCount())
        Finding("cancelled logs differ", QString::fromUtf8(Own));
    return 0;
}
