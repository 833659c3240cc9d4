// Report documents from anywhere: read one, write it back and read that again
// (the writer's output must always be readable and stable), then prepare it
// over a tiny data set and draw its first pages at a low resolution.
#include "Platform/Report/Report.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

namespace {

void QuietMessages(QtMsgType Type, const QMessageLogContext &, const QString &Msg)
{
    // A fatal message is printed and ends the process, so the run stops on the input that caused
    // it. Messages of the other types are dropped, since thousands of inputs would flood the log.
    if (Type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(Msg));
        abort();
    }
}

QByteArray TinyPng()
{
    QImage Img(4, 3, QImage::Format_RGB32);
    Img.fill(Qt::blue);
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    Img.save(&B, "PNG");
    return Png;
}

TfrxUserDataSet &Data()
{
    // Built by the lambda on the first call and never deleted, so all inputs share one data set.
    // The rows mix plain values with awkward ones: a zero, a negative fraction, a null name, bytes
    // that are no picture and a null photo.
    static TfrxUserDataSet *D = [] {
        auto *S = new TfrxUserDataSet(QStringLiteral("dbTable"),
                                      {QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Photo")});
        S->SetBlobField(QStringLiteral("Photo"));
        S->AppendRow({QStringLiteral("Ahmad"), 12, TinyPng()});
        S->AppendRow({QStringLiteral("سارة"), 0, QByteArray("not a picture")});
        S->AppendRow({QString(), -3.5, QVariant()});
        return S;
    }();
    return *D;
}

[[noreturn]] void Finding(const char *What, const QString &Detail)
{
    fprintf(stderr, "fuzz_ReportXml: %s: %s\n", What, qPrintable(Detail.left(2000)));
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *Argc, char ***Argv)
{
    // The platform plugin is chosen while the application object is constructed, so this must be
    // set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // QGuiApplication keeps references to its argument count and array, so they are static to
    // outlive this function.
    static int QtArgc = 1;
    static char Name[] = "fuzz_ReportXml";
    static char *QtArgv[] = {Name, nullptr};
    new QGuiApplication(QtArgc, QtArgv);  // lives for the whole run
    Data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Bytes, size_t Size)
{
    // fromRawData does not copy: Input is valid only as long as Bytes, which covers this call.
    const QByteArray Input = QByteArray::fromRawData(reinterpret_cast<const char *>(Bytes), qsizetype(Size));
    TfrxReport R;
    try {
        R.LoadFromBytes(Input);
    } catch (const EReportError &) {
        return 0;  // refused with a message: fine
    }

    const QByteArray Saved = R.SaveToBytes();
    TfrxReport Again;
    try {
        Again.LoadFromBytes(Saved);
    } catch (const EReportError &E) {
        Finding("the writer's output does not read back", E.Message() + QStringLiteral("\n") + QString::fromUtf8(Saved));
    }
    const QByteArray SavedAgain = Again.SaveToBytes();
    if (SavedAgain != Saved) {
        const QList<QByteArray> A = Saved.split('\n'), B = SavedAgain.split('\n');
        qsizetype Line = 0;
        while (Line < A.size() && Line < B.size() && A[Line] == B[Line])
            ++Line;
        Finding("write-read-write changes the document",
                QStringLiteral("line %1 was\n%2\nand is\n%3")
                    .arg(Line + 1)
                    .arg(QString::fromUtf8(A.value(Line)), QString::fromUtf8(B.value(Line))));
    }

    TfrxUserDataSet &D = Data();
    // The data set is shared between inputs, so it goes back to its first row before this report
    // uses it.
    D.First();
    R.AddDataSet(&D);
    if (R.PrepareReport()) {
        for (int I = 0; I < std::min(2, R.PreparedPageCount()); ++I)
            (void)R.RenderPage(I, 8);
    }
    return 0;
}
