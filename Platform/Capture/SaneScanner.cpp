/*
 * Scans pages through SANE in two layers. ScanPages does the blocking device work on the calling
 * thread: it holds the SANE lock, opens a scanner, sets its options, reads each page's bytes and
 * has SaneFrameToImage turn them into a picture. TSaneScanner instead starts a helper process and
 * follows its standard output, where lines of a word, a tab and a text announce pages saved in a
 * temporary folder and then the outcome. Outcome lines, a process that ends early and a folder
 * that cannot be made all lead to Finish, which clears the state before it emits Finished.
 */
#include "Platform/Capture/SaneScanner.h"

#include "Platform/Capture/SaneFrame.h"

#include "Platform/Capture/SaneSources.h"

#include "Platform/Base/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <sane/sane.h>
#include <sane/saneopts.h>

namespace {

// The scanner's reasons in the interface's language (the scanner's own
// process is told the language when it starts).
QString Bi(const QString &Arabic, const QString &English)
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? Arabic : English;
}

QString StatusText(SANE_Status S)
{
    switch (S) {
    case SANE_STATUS_UNSUPPORTED: return Bi(QStringLiteral("العملية غير مدعومة"), QStringLiteral("Operation not supported"));
    case SANE_STATUS_CANCELLED: return Bi(QStringLiteral("ألغيت العملية"), QStringLiteral("Operation was cancelled"));
    case SANE_STATUS_DEVICE_BUSY: return Bi(QStringLiteral("الجهاز مشغول"), QStringLiteral("Device busy"));
    case SANE_STATUS_INVAL: return Bi(QStringLiteral("قيمة غير صالحة"), QStringLiteral("Invalid argument"));
    case SANE_STATUS_EOF: return Bi(QStringLiteral("انتهت البيانات"), QStringLiteral("End of file reached"));
    case SANE_STATUS_JAMMED: return Bi(QStringLiteral("انحشر الورق فى وحدة التغذية"), QStringLiteral("Document feeder jammed"));
    case SANE_STATUS_NO_DOCS: return Bi(QStringLiteral("لا أوراق فى وحدة التغذية"), QStringLiteral("Document feeder out of documents"));
    case SANE_STATUS_COVER_OPEN: return Bi(QStringLiteral("غطاء الماسح الضوئى مفتوح"), QStringLiteral("Scanner cover is open"));
    case SANE_STATUS_IO_ERROR: return Bi(QStringLiteral("خطأ فى الاتصال بالجهاز"), QStringLiteral("Error during device I/O"));
    case SANE_STATUS_NO_MEM: return Bi(QStringLiteral("نفدت الذاكرة"), QStringLiteral("Out of memory"));
    case SANE_STATUS_ACCESS_DENIED: return Bi(QStringLiteral("رُفض الوصول إلى الجهاز"), QStringLiteral("Access to resource has been denied"));
    default: return QString::fromLocal8Bit(sane_strstatus(S));
    }
}

// Sets one option by name; options the device lacks or refuses are skipped,
// so one list serves scanners of different makes.
void SetOption(SANE_Handle H, const QString &Name, const QString &Value)
{
    // SANE keeps the number of options in option 0, so the search starts at 1 and ends at the
    // first missing descriptor.
    for (SANE_Int I = 1;; ++I) {
        const SANE_Option_Descriptor *D = sane_get_option_descriptor(H, I);
        if (!D)
            return;
        if (!D->name || QString::fromLatin1(D->name) != Name || !SANE_OPTION_IS_SETTABLE(D->cap))
            continue;
        SANE_Int Info = 0;
        switch (D->type) {
        case SANE_TYPE_STRING: {
            QByteArray Buf = Value.toLocal8Bit();
            // The backend may write the value it settled on back into the buffer, so it must be at
            // least D->size long. With size 30, a 7-byte value is padded with zeros to 30; with
            // size 5 it still gets 8, its terminator included.
            Buf.resize(std::max<int>(D->size, Buf.size() + 1), '\0');
            sane_control_option(H, I, SANE_ACTION_SET_VALUE, Buf.data(), &Info);
            break;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_BOOL: {
            // Text that is no number becomes 0, and for a switch anything but 1, true or yes means
            // off.
            SANE_Word W = D->type == SANE_TYPE_BOOL ? (Value == "1" || Value.toLower() == "true" || Value.toLower() == "yes")
                                                    : SANE_Word(Value.toInt());
            sane_control_option(H, I, SANE_ACTION_SET_VALUE, &W, &Info);
            break;
        }
        case SANE_TYPE_FIXED: {
            // SANE's fixed-point numbers count in 1/65536: 1.5 is sent as 98304.
            SANE_Word W = SANE_FIX(Value.toDouble());
            sane_control_option(H, I, SANE_ACTION_SET_VALUE, &W, &Info);
            break;
        }
        default: break;
        }
        return;
    }
}

// The source option's current value and the values it allows.
QString CurrentSource(SANE_Handle H, QStringList *Values)
{
    for (SANE_Int I = 1;; ++I) {
        const SANE_Option_Descriptor *D = sane_get_option_descriptor(H, I);
        if (!D)
            return QString();
        if (!D->name || std::strcmp(D->name, SANE_NAME_SCAN_SOURCE) != 0 || D->type != SANE_TYPE_STRING)
            continue;
        if (Values && D->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const *S = D->constraint.string_list; *S; ++S)
                *Values << QString::fromLocal8Bit(*S);
        QByteArray Buf(std::max<int>(D->size, 1), '\0');
        if (sane_control_option(H, I, SANE_ACTION_GET_VALUE, Buf.data(), nullptr) != SANE_STATUS_GOOD)
            return QString();
        return QString::fromLocal8Bit(Buf.constData());
    }
}

QString ScanStoppedText() { return Bi(QStringLiteral("أوقف المسح"), QStringLiteral("The scan was stopped")); }

} // namespace

QImage SaneFrameToImage(const SANE_Parameters &P, const QByteArray &Data, int Lines, QString &Error)
{
    const int W = P.pixels_per_line, BPL = P.bytes_per_line;
    if (W <= 0 || Lines <= 0 || BPL <= 0) {
        Error = Bi(QStringLiteral("أرسل الماسح الضوئى صفحة فارغة"), QStringLiteral("The scanner delivered an empty page"));
        return QImage();
    }
    const bool Rgb = P.format == SANE_FRAME_RGB;
    if (!Rgb && P.format != SANE_FRAME_GRAY) {
        Error = Bi(QStringLiteral("يرسل الماسح الضوئى الألوان فى مرات منفصلة، وهذا غير مدعوم"),
                   QStringLiteral("The scanner delivers colour in separate passes, which is not supported"));
        return QImage();
    }
    if (P.depth != 1 && P.depth != 8 && P.depth != 16) {
        Error = Bi(QStringLiteral("عمق العينة %1 للماسح الضوئى غير مدعوم"), QStringLiteral("The scanner's sample depth %1 is not supported")).arg(P.depth);
        return QImage();
    }
    // A device whose rows are too short for their pixels would have us read
    // past the bytes it sent.
    if (BPL < (qint64(W) * (Rgb ? 3 : 1) * P.depth + 7) / 8 || Data.size() < qint64(Lines) * BPL) {
        // The least row length is the pixels' bits rounded up to whole bytes: 10 pixels need 2
        // bytes as line art and 30 as 8-bit RGB. The sums are done in qint64 so that large sizes
        // do not overflow int.
        Error = Bi(QStringLiteral("صفوف الصفحة من الماسح الضوئى أقصر من نقاطها"), QStringLiteral("The scanner's page rows are shorter than their pixels"));
        return QImage();
    }
    QImage Img(W, Lines, QImage::Format_ARGB32);
    if (Img.isNull()) {
        Error = Bi(QStringLiteral("الصفحة الممسوحة أكبر من أن تتسع لها الذاكرة"), QStringLiteral("The scanned page is too large to hold in memory"));
        return QImage();
    }
    for (int Y = 0; Y < Lines; ++Y) {
        // Rows are BPL apart, not W, since a device may pad them.
        const auto *Row = reinterpret_cast<const uchar *>(Data.constData()) + qsizetype(Y) * BPL;
        auto *Out = reinterpret_cast<QRgb *>(Img.scanLine(Y));
        for (int X = 0; X < W; ++X) {
            int R, G, B;
            if (P.depth == 1) {
                // The leftmost pixel is the top bit: X = 10 looks at bit 0x20 of byte 1.
                const bool Black = Row[X / 8] & (0x80 >> (X % 8));
                R = G = B = Black ? 0 : 255;
            } else if (P.depth == 8) {
                if (Rgb) {
                    R = Row[3 * X];
                    G = Row[3 * X + 1];
                    B = Row[3 * X + 2];
                } else {
                    R = G = B = Row[X];
                }
            } else {
                // SANE sends 16-bit samples in the machine's own byte order, so the shift gives
                // the high byte on any machine: 0xABCD becomes 0xAB.
                const auto *Row16 = reinterpret_cast<const quint16 *>(Row);
                if (Rgb) {
                    R = Row16[3 * X] >> 8;
                    G = Row16[3 * X + 1] >> 8;
                    B = Row16[3 * X + 2] >> 8;
                } else {
                    R = G = B = Row16[X] >> 8;
                }
            }
            Out[X] = qRgb(R, G, B);
        }
    }
    return Img;
}

QString FeederSourceValue(const QStringList &SourceValues)
{
    // The first match wins, so Flatbed, ADF Front, ADF Duplex gives ADF Front. ScanPages also
    // passes a list of one value to ask whether the current source is a feeder.
    for (const QString &V : SourceValues)
        if (V.contains(QLatin1String("ADF"), Qt::CaseInsensitive) || V.contains(QLatin1String("feeder"), Qt::CaseInsensitive))
            return V;
    return QString();
}

QString ScanPages(int SourceIndex, const TScanOptionList &Options, const std::function<void(const QImage &)> &OnPage,
                  const std::atomic_bool *Stop, const std::function<void(const QString &)> &OnOutcome,
                  const std::function<void()> &OnData)
{
    // The outcome is told before the device is closed: closing stops the
    // backend's reader, which can leave the process unable to go on.
    const auto Outcome = [&OnOutcome](const QString &Error) {
        if (OnOutcome)
            OnOutcome(Error);
        return Error;
    };
    // Locked before the session is made and so released after it is gone, because locals are
    // destroyed in reverse order.
    const QMutexLocker Lock(&SaneLock());
    TSaneSession Session;
    if (!Session.Ok())
        return Outcome(Bi(QStringLiteral("تعذر بدء دعم الماسحات الضوئية (SANE)"), QStringLiteral("Scanner support (SANE) could not be started")));
    const QList<TScannerSource> Sources = ScannerSources();
    if (SourceIndex < 0 || SourceIndex >= Sources.size())
        return Outcome(Bi(QStringLiteral("لا يوجد ماسح ضوئى رقم %1"), QStringLiteral("There is no scanner number %1")).arg(SourceIndex + 1));
    SANE_Handle H = nullptr;
    SANE_Status S = sane_open(Sources[SourceIndex].Name.toLocal8Bit().constData(), &H);
    if (S != SANE_STATUS_GOOD)
        return Outcome(Bi(QStringLiteral("تعذر فتح الماسح الضوئى %1: %2"), QStringLiteral("The scanner %1 cannot be opened: %2"))
                           .arg(Sources[SourceIndex].ProductName(), StatusText(S)));
    for (const auto &[Name, Value] : Options) {
        // The option's value is not used; the device's own source values decide the name. A
        // missing feeder ends the scan, since going on would scan from another source.
        if (Name == QLatin1String(KFeederOption)) {
            QStringList Values;
            CurrentSource(H, &Values);
            const QString F = FeederSourceValue(Values);
            if (F.isEmpty()) {
                const QString Error = Outcome(
                    Bi(QStringLiteral("الماسح الضوئى %1 ليس له وحدة تغذية أوراق"), QStringLiteral("The scanner %1 has no document feeder"))
                        .arg(Sources[SourceIndex].ProductName()));
                sane_close(H);
                return Error;
            }
            SetOption(H, QStringLiteral(SANE_NAME_SCAN_SOURCE), F);
        } else {
            SetOption(H, Name, Value);
        }
    }
    // Read back from the device, since SetOption ignores refusals and the feeder may be selected
    // without any option asking for it.
    const bool Feeder = !FeederSourceValue({CurrentSource(H, nullptr)}).isEmpty();
    QString Error;
    int Pages = 0;
    for (;;) {
        // A stop seen here, between pages, leaves Error empty; one seen while reading discards the
        // unfinished page and gives ScanStoppedText.
        if (Stop && *Stop)
            break;
        S = sane_start(H);
        if (S == SANE_STATUS_NO_DOCS && Pages > 0)
            break; // the feeder is empty: every page is in
        if (S != SANE_STATUS_GOOD) {
            Error = Bi(QStringLiteral("تعذر بدء المسح: %1"), QStringLiteral("The scan could not start: %1")).arg(StatusText(S));
            break;
        }
        SANE_Parameters P;
        // Asked after sane_start, because before it SANE gives only an estimate.
        if ((S = sane_get_parameters(H, &P)) != SANE_STATUS_GOOD) {
            Error = Bi(QStringLiteral("لم يذكر الماسح الضوئى مقاس الصفحة: %1"), QStringLiteral("The scanner gave no page size: %1")).arg(StatusText(S));
            break;
        }
        QByteArray Data;
        if (P.lines > 0 && P.bytes_per_line > 0)
            Data.reserve(qsizetype(P.lines) * P.bytes_per_line);
        QByteArray Buf(65536, '\0');
        for (;;) {
            if (Stop && *Stop) {
                Error = ScanStoppedText();
                break;
            }
            SANE_Int Len = 0;
            // May return fewer bytes than asked for, and may block, so Stop is noticed only once
            // it returns.
            S = sane_read(H, reinterpret_cast<SANE_Byte *>(Buf.data()), SANE_Int(Buf.size()), &Len);
            if (S == SANE_STATUS_EOF)
                break;
            if (S != SANE_STATUS_GOOD) {
                Error = Bi(QStringLiteral("توقف الماسح الضوئى فى منتصف الصفحة: %1"), QStringLiteral("The scanner stopped in the middle of a page: %1"))
                            .arg(StatusText(S));
                break;
            }
            Data.append(Buf.constData(), Len);
            if (OnData && Len > 0)
                OnData();
        }
        if (!Error.isEmpty())
            break;
        // P.lines is -1 when the device does not know the length beforehand, so rows are counted
        // from the bytes: 250000 bytes at 2500 a row make 100, and a partial last row is dropped.
        // If 120 rows were announced but 100 came, the page has 100.
        const int Lines = P.bytes_per_line > 0 ? int(Data.size() / P.bytes_per_line) : 0;
        const QImage Page = SaneFrameToImage(P, Data, P.lines > 0 ? std::min(P.lines, Lines) : Lines, Error);
        if (Page.isNull())
            break;
        ++Pages;
        OnPage(Page);
        if (!Feeder)
            break;
    }
    Outcome(Error);
    // SANE wants sane_cancel after a scan, a successful one too, before the handle is closed.
    sane_cancel(H);
    sane_close(H);
    return Error;
}

namespace {

// Cuts the process loose from its owner so that it can end in its own time. Deletion is deferred,
// as this can run inside one of the process's own signals.
void LetProcessGo(QProcess *P, bool AskToStop, int GraceMs)
{
    // Finish comes here without a process when the page folder could not be made.
    if (!P)
        return;
    P->disconnect();
    // A parent would delete the QProcess with itself, and that destructor kills the process and
    // waits for it.
    P->setParent(nullptr);
    if (P->state() == QProcess::NotRunning) {
        // No finished signal will follow, so the object has to be disposed of here.
        P->deleteLater();
        return;
    }
    QObject::connect(P, &QProcess::finished, P, &QObject::deleteLater);
    if (AskToStop)
        P->terminate();
    // P is the timer's context, so the kill is dropped if the process ends and the object is
    // deleted first.
    QTimer::singleShot(GraceMs, P, [P] { P->kill(); });
}

// A process that has said all it had to say, left to end by itself.
void KillProcessLater(QProcess *P) { LetProcessGo(P, false, 3000); }

} // namespace

void EndProcessLater(QProcess *P, int GraceMs) { LetProcessGo(P, true, GraceMs); }

TSaneScanner::TSaneScanner(QObject *Parent) : QObject(Parent), FSilence(new QTimer(this))
{
    FSilence->setSingleShot(true);
    connect(FSilence, &QTimer::timeout, this, [this] {
        if (!FProcess)
            return;
        FTimedOut = true;
        // Set before the kill so that ProcessEnded keeps this reason instead of reporting an
        // unexpected end.
        FError = Bi(QStringLiteral("لم يستجب الماسح الضوئى خلال %1 ثانية، فأُوقف المسح"),
                    QStringLiteral("The scanner did not answer for %1 seconds; the scan was ended"))
                     .arg(FTimeLimitMs / 1000);
        FProcess->kill();
    });
}

TSaneScanner::~TSaneScanner()
{
    FSilence->stop();
    EndProcessLater(FProcess);
    delete FFolder;
}

bool TSaneScanner::Start(int SourceIndex, const TScanOptionList &Options)
{
    if (FProcess)
        return false;
    FError.clear();
    FStopAsked = FTimedOut = false;
    QDir().mkpath(TempPath());
    FFolder = new QTemporaryDir(TempPath() + QStringLiteral("Scanner-XXXXXX"));
    if (!FFolder->isValid()) {
        // No place for the pages: said like any other failed scan.
        FError = Bi(QStringLiteral("تعذر إنشاء مجلد للصفحات الممسوحة فى %1"), QStringLiteral("No folder for the scanned pages can be made in %1"))
                     .arg(TempPath());
        // Finish waits for the event loop, so the caller gets Finished only after Start has
        // returned true.
        QTimer::singleShot(0, this, [this] { Finish(); });
        return true;
    }
    QStringList Args{QStringLiteral("scan"), QString::number(SourceIndex), FFolder->path()};
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        Args.insert(0, QStringLiteral("--arabic"));
    // The command line becomes, for example, --arabic scan 0 folder resolution=300.
    for (const auto &[Name, Value] : Options)
        Args << Name + QLatin1Char('=') + Value;
    FProcess = new QProcess(this);
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    FProcess->setStandardInputFile(QProcess::nullDevice());
    FProcess->setStandardErrorFile(QProcess::nullDevice());
    connect(FProcess, &QProcess::readyReadStandardOutput, this, &TSaneScanner::ReadAnswers);
    connect(FProcess, &QProcess::finished, this, &TSaneScanner::ProcessEnded);
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError E) {
        // A process that never started emits no finished, so its end is reported by hand; a crash
        // is followed by finished and needs nothing here.
        if (E == QProcess::FailedToStart) {
            FError = Bi(QStringLiteral("تعذر بدء برنامج الماسح الضوئى %1"), QStringLiteral("The scanner program %1 could not be started"))
                         .arg(FProcess->program());
            ProcessEnded();
        }
    });
    // The scanner's silence is counted from when its process runs.
    connect(FProcess, &QProcess::started, this, [this] {
        if (FTimeLimitMs > 0)
            FSilence->start(FTimeLimitMs);
    });
    FProcess->start(HelperProgramPath(QStringLiteral("halvero-scan")), Args);
    return true;
}

void TSaneScanner::ReadAnswers()
{
    if (!FProcess)
        return;
    FPending += FProcess->readAllStandardOutput();
    // Output arrives in arbitrary pieces, so only whole lines are taken: if a read ends in the
    // middle of a line, that part waits in FPending for the rest. FProcess is tested again each
    // time round because a slot of PageScanned may run an event loop in which the scan finishes.
    for (qsizetype End; FProcess && (End = FPending.indexOf('\n')) >= 0;) {
        const QString Line = QString::fromUtf8(FPending.left(End));
        FPending.remove(0, End + 1);
        const QString Kind = Line.section(u'\t', 0, 0), Rest = Line.section(u'\t', 1);
        // Whatever the scanner's process says shows that the scanner works.
        if (FTimeLimitMs > 0)
            FSilence->start(FTimeLimitMs);
        if (Kind == QLatin1String("page")) {
            // Only files in this scan's own folder are taken.
            const QString File = QDir(FFolder->path()).filePath(QFileInfo(Rest).fileName());
            // The picture is loaded into memory here, so its file can go at once and pages do not
            // pile up in the folder.
            QImage Page(File);
            QFile::remove(File);
            if (Page.isNull()) {
                // A later done or error line does not replace this reason, as Rest is taken only
                // while FError is empty.
                FError = Bi(QStringLiteral("تعذرت قراءة صفحة ممسوحة"), QStringLiteral("A scanned page could not be read"));
                Stop();
                continue;
            }
            emit PageScanned(Page.convertToFormat(QImage::Format_ARGB32));
        } else if (Kind == QLatin1String("done") || Kind == QLatin1String("error")) {
            // The scan's outcome: the process closes the device and ends by
            // itself, and is ended should it linger; nobody waits for it.
            if (FError.isEmpty())
                FError = Rest;
            Finish();
            return;
        }
    }
}

void TSaneScanner::Finish()
{
    // Everything is put back before the signal, so a slot can start the next scan straight away;
    // hence the copy of the error and no member use after the emit.
    const QString Error = FError;
    FSilence->stop();
    KillProcessLater(FProcess);
    FProcess = nullptr;
    delete FFolder;
    FFolder = nullptr;
    FPending.clear();
    emit Finished(Error);
}

void TSaneScanner::ProcessEnded()
{
    if (!FProcess)
        return;
    ReadAnswers(); // its last answers, when it gave them
    if (!FProcess)
        return;
    // A reason set earlier, such as a timeout or an unreadable page, wins over the stop, and the
    // stop over the unexpected end.
    if (FError.isEmpty())
        FError = FStopAsked ? ScanStoppedText()
                            : Bi(QStringLiteral("انتهى برنامج الماسح الضوئى على غير المتوقع"),
                                 QStringLiteral("The scanner program ended unexpectedly"));
    Finish();
}

void TSaneScanner::Stop()
{
    if (!FProcess || FStopAsked)
        return;
    FStopAsked = true;
    FProcess->terminate();
    // P is copied because by then FProcess may be null or belong to a later scan; as context it
    // also cancels the kill once the process object is gone.
    QTimer::singleShot(3000, FProcess, [P = FProcess] { P->kill(); });
}
