#include "Client/Source/Core/Common.h"

#include <vector>
#include "Library/K11/K11.h"
#include "Library/K11/K11_TextUtils.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUuid>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

bool ResizeImageBeforeSave = false;
int ImageTypeIndex = 0;
QString ImageFileExt;
int ImageWidth = 0;
int ImageHeight = 0;
bool IsAccess = false;
quint8 DBType = 0;

namespace {

// Takes the next "|"-separated value off the front of Text.
QString TakeValue(QString &Text)
{
    if (Text.startsWith(u'|'))
        Text.remove(0, 1);
    qsizetype End = Text.indexOf(u'|');
    if (End < 0)
        End = Text.size();
    const QString V = Text.left(End);
    Text.remove(0, End);
    return V;
}

int IntOrZero(const QString &S)
{
    bool Ok = false;
    const int V = S.toInt(&Ok, 10);
    return Ok ? V : 0;
}

// The fourteen flags in field order, paired with their bit in their mask.
struct TPermBit {
    bool TzSecUserInfo::*Flag;
    bool Features;  // else Op_Table
    int Bit;
};
const TPermBit PermBits[14] = {
    {&TzSecUserInfo::GGAdd, true, 0},           {&TzSecUserInfo::GGDelete, true, 1},
    {&TzSecUserInfo::GAddUser, true, 2},        {&TzSecUserInfo::GDeleteUser, true, 3},
    {&TzSecUserInfo::GEditPerm, true, 4},       {&TzSecUserInfo::GViewUserLog, true, 5},
    {&TzSecUserInfo::TCreateEditTable, false, 0}, {&TzSecUserInfo::DeleteTable, false, 1},
    {&TzSecUserInfo::Create_Edit_Report, false, 2}, {&TzSecUserInfo::TAdd_Data, false, 3},
    {&TzSecUserInfo::Delete_Data, false, 4},    {&TzSecUserInfo::Edit_Data, false, 5},
    {&TzSecUserInfo::Print_Report, false, 6},   {&TzSecUserInfo::ClearUserLog, false, 7},
};

QPointer<QMdiArea> &RegisteredArea()
{
    static QPointer<QMdiArea> A;
    return A;
}

} // namespace

TzSecUserInfo ParseAccountInfo(const QString &Text)
{
    TzSecUserInfo R;
    QString S = Text;
    R.UserId = IntOrZero(TakeValue(S));
    R.UserName = TakeValue(S);
    R.AccountNumber = IntOrZero(TakeValue(S));
    for (const TPermBit &P : PermBits)
        R.*P.Flag = TextIsTrue(TakeValue(S));
    return R;
}

void UnpackPermissions(int Features, int OpTable, TzSecUserInfo &Info)
{
    for (const TPermBit &P : PermBits)
        Info.*P.Flag = (((P.Features ? Features : OpTable) >> P.Bit) & 1) != 0;
}

void PackPermissions(const TzSecUserInfo &Info, int &Features, int &OpTable)
{
    Features = 0;
    OpTable = 0;
    for (const TPermBit &P : PermBits)
        if (Info.*P.Flag)
            (P.Features ? Features : OpTable) += 1 << P.Bit;
}

QString PickLangText(const QString &Arabic, const QString &English)
{
    return AppIsRightToLeft() ? Arabic : English;
}

QString NewTempFileName(const QString &Ext, bool WithPath)
{
    const QString Folder = AppPath() + QStringLiteral("Temp");
    if (!QFileInfo::exists(Folder))
        QDir().mkdir(Folder);
    const QUuid G = QUuid::createUuid();
    uchar B[16];
    for (int I = 0; I < 4; ++I)
        B[I] = uchar(G.data1 >> (8 * I));
    B[4] = uchar(G.data2);
    B[5] = uchar(G.data2 >> 8);
    B[6] = uchar(G.data3);
    B[7] = uchar(G.data3 >> 8);
    for (int I = 0; I < 8; ++I)
        B[8 + I] = G.data4[I];
    const QString Hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(B), 16).toHex().toUpper());
    return WithPath ? Folder + u'/' + Hex + Ext : Hex;
}

void DeleteFolderFiles(const QString &Folder)
{
    try {
        QString Dir = Folder;
        if (!Dir.endsWith(u'/'))
            Dir += u'/';
        const QStringList Names = QDir(Dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QString &Name : Names) {
            const QString Path = Dir + Name;
            // unlink removes files and links (a link to a folder included)
            // without following them; real folders refuse and stay.
#ifdef Q_OS_UNIX
            ::unlink(QFile::encodeName(Path).constData());
#else
            if (!QFile::remove(Path)) {
                const QFileInfo Info(Path);
                if (Info.isSymLink() || Info.isJunction())
                    QDir().rmdir(Path);
            }
#endif
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    } catch (...) {
    }
}

void ClearTempFolder()
{
    const QString Temp = AppPath() + QStringLiteral("Temp");
    DeleteFolderFiles(Temp);
    // The scanner's page folders are the program's own, made in Temp: they go
    // with the files (links inside them are removed, never followed).
    const QFileInfoList Folders = QDir(Temp).entryInfoList({QStringLiteral("Scan-*"), QStringLiteral("Scanner-*")},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &F : Folders)
        if (!F.isSymLink())
            QDir(F.absoluteFilePath()).removeRecursively();
}

void EmptyTempFolder()
{
    // Windows' own folders (data entry, scanner) go too: the program is
    // ending, so none of them is in use. Links are removed, never followed.
    const QString Temp = AppPath() + QStringLiteral("Temp");
    DeleteFolderFiles(Temp);
    for (const QFileInfo &F : QDir(Temp).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!F.isSymLink())
            QDir(F.absoluteFilePath()).removeRecursively();
}

bool RememberIniValue(const QString &Section, const QString &Key, const QVariant &Value)
{
    try {
        WriteIniValue(Section, Key, Value);
        return true;
    } catch (const EInOutError &E) {
        AppendLogLine(QStringLiteral("Error: ") + ExceptionText(E));
        return false;
    }
}

void AppendLogLine(const QString &Text)
{
    // As the trace: a log that cannot be written does not stop the work.
    try {
        AppendTextLine(LogFileName(), Text);
    } catch (const EInOutError &) {
    }
}

std::unique_ptr<QBuffer> ReadFileToStream(const QString &FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, F.errorString()));
    auto Stream = std::make_unique<QBuffer>();
    Stream->setData(F.readAll());
    if (F.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Error reading \"%1\". %2").arg(FileName, F.errorString()));
    Stream->open(QIODevice::ReadWrite);
    Stream->seek(Stream->size());
    return Stream;
}

void LoadImageSettings()
{
    const QString Sec = QStringLiteral("GenSetting");
    ResizeImageBeforeSave = VarToBool(ReadIniValue(Sec, QStringLiteral("ResizeImageBeforeSave"), false));
    const QString Type = ReadIniValue(Sec, QStringLiteral("ImageType"), QStringLiteral("GIF")).toString();
    if (Type == QLatin1String("PNG")) {
        ImageTypeIndex = 1;
        ImageFileExt = QStringLiteral(".png");
    } else if (Type == QLatin1String("JPG")) {
        ImageTypeIndex = 2;
        ImageFileExt = QStringLiteral(".jpg");
    } else if (Type == QLatin1String("BMP")) {
        ImageTypeIndex = 3;
        ImageFileExt = QStringLiteral(".bmp");
    } else if (Type == QLatin1String("GIF")) {
        ImageTypeIndex = 0;
        ImageFileExt = QStringLiteral(".gif");
    }
    // A size that is not a number keeps the default rather than stopping the
    // window that loads the options; the log says why.
    const auto Size = [&](const char *Key, int Default) {
        const QString S = ReadIniValue(Sec, QLatin1String(Key), Default).toString();
        bool Ok = false;
        const int V = S.trimmed().toInt(&Ok);
        if (Ok)
            return V;
        try {
            AppendLogLine(QStringLiteral("LoadImageSettings: %1 is not a number: %2").arg(QLatin1String(Key), S));
        } catch (...) {
        }
        return Default;
    };
    ImageWidth = Size("ImageWidth", 800);
    ImageHeight = Size("ImageHeight", 600);
}

void SetMainMdiArea(QMdiArea *Area)
{
    RegisteredArea() = Area;
    // A list window fills the area maximized; Qt would restore it to its
    // first small size whenever another child window comes up over it.
    if (Area)
        Area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
}

void CloseChildWindow(QWidget *Form)
{
    if (auto *Sub = qobject_cast<QMdiSubWindow *>(Form->parentWidget()))
        Sub->close();
    else
        Form->close();
}

QMdiSubWindow *ShowMdiChild(QMdiArea *Area, QWidget *Child, Qt::WindowFlags Flags)
{
    const QSize Designed = Child->size().expandedTo(Child->minimumSize());
    QMdiSubWindow *Sub = Area->addSubWindow(Child, Flags);
    Sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's own share (title bar, borders) comes on top of the form.
    const auto Framed = [Sub](QSize Form) {
        const QMargins M = Sub->contentsMargins();
        return Form + QSize(M.left() + M.right(), M.top() + M.bottom());
    };
    Sub->ensurePolished();
    Sub->resize(Framed(Designed));
    Sub->show();
    // Showing lets the form's window manager put back the size the user
    // left it at.
    Sub->resize(Framed(Child->size().expandedTo(Child->minimumSize())));
    const QRect Room = Area->viewport()->rect();
    QPoint At = Sub->pos();
    At.setX(std::max(0, std::min(At.x(), Room.width() - Sub->width())));
    At.setY(std::max(0, std::min(At.y(), Room.height() - Sub->height())));
    Sub->move(At);
    return Sub;
}

QMdiArea *MainMdiArea()
{
    if (RegisteredArea())
        return RegisteredArea();
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *M = qobject_cast<QMainWindow *>(W))
            if (auto *A = qobject_cast<QMdiArea *>(M->centralWidget()))
                return A;
    return nullptr;
}

bool CloseAllMDIChildren(QMdiArea *Area)
{
    if (!Area)
        return true;
    const QList<QMdiSubWindow *> Children = Area->subWindowList();
    for (QMdiSubWindow *C : Children) {
        QPointer<QMdiSubWindow> P(C);
        if (P)
            P->close();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A refusing child stays open; one hidden without being freed is gone too.
    for (QMdiSubWindow *C : Area->subWindowList())
        if (C->isVisible() || !C->testAttribute(Qt::WA_DeleteOnClose))
            if (!C->isHidden())
                return false;
    return true;
}

bool CloseAllMDIChildren() { return CloseAllMDIChildren(MainMdiArea()); }

namespace {
std::vector<std::function<void()>> &HardExitHooks()
{
    static std::vector<std::function<void()>> Hooks;
    return Hooks;
}
} // namespace

void AtHardExit(std::function<void()> Hook) { HardExitHooks().push_back(std::move(Hook)); }

void HardExit()
{
    for (const auto &Hook : HardExitHooks())
        try {
            Hook();
        } catch (...) {
        }
    // exit(), not quit(): quitting closes the windows first, and the main
    // window would ask its close question on the way out.
    try {
        if (QCoreApplication::instance())
            QCoreApplication::exit(0);
    } catch (...) {
    }
    std::_Exit(0);
}
