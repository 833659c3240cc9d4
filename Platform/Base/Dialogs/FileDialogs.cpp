#include "Platform/Base/Dialogs/FileDialogs.h"
#include "Platform/Base/IniFile.h"
#include "Platform/Base/ProgramPaths.h"

#include <QComboBox>
#include <QDate>
#include <QRegularExpression>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QPainterPath>
#include <QPushButton>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QtMath>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString Section = QStringLiteral("FileFolders");

QString KeyOf(TFileKind Kind)
{
    switch (Kind) {
    case fkPicture: return QStringLiteral("Pictures");
    case fkDocument: return QStringLiteral("Documents");
    case fkWorkbook: return QStringLiteral("Workbooks");
    case fkReport: return QStringLiteral("Reports");
    case fkProgram: return QStringLiteral("Programs");
    }
    return QStringLiteral("Documents");
}

// The user's own folder for the kind; the home folder where it is missing.
QString UserFolder(TFileKind Kind)
{
    if (Kind == fkProgram && QFileInfo(QStringLiteral("/usr/bin")).isDir())
        return QStringLiteral("/usr/bin");
    const QString F = QStandardPaths::writableLocation(Kind == fkPicture ? QStandardPaths::PicturesLocation
                                                                          : QStandardPaths::DocumentsLocation);
    if (!F.isEmpty() && QFileInfo(F).isDir())
        return F;
    return QDir::homePath();
}

// Qt's dialog with the caller's check on accepting.
class TCheckedFileDialog : public QFileDialog {
public:
    TCheckedFileDialog(QWidget *Parent, const QString &Title, std::function<bool(const QString &)> Check)
        : QFileDialog(Parent, Title), FCheck(std::move(Check))
    {
    }
    void accept() override
    {
        const QStringList Files = selectedFiles();
        if (FCheck && !Files.isEmpty() && !FCheck(Files.first()))
            return;
        QFileDialog::accept();
    }

private:
    std::function<bool(const QString &)> FCheck;
};

} // namespace

QString StartFolder(TFileKind Kind)
{
    const QString Kept = TIniFile(IniFileName()).ReadString(Section, KeyOf(Kind), QString());
    if (!Kept.isEmpty() && QFileInfo(Kept).isDir())
        return Kept;
    return UserFolder(Kind);
}

void RememberFolder(TFileKind Kind, const QString &Path)
{
    if (Path.isEmpty())
        return;
    const QFileInfo I(Path);
    const QString Folder = I.isDir() ? I.absoluteFilePath() : I.absolutePath();
    try {
        TIniFile(IniFileName()).WriteString(Section, KeyOf(Kind), Folder);
    } catch (...) {
        // An INI file that cannot be written only costs the remembered folder.
    }
}

// Qt's Arabic captions carry vowel signs above and below the line ("ألغِ",
// "الطّابعة") that a box of the usual height draws on its frame or cuts off:
// such buttons, labels and number boxes grow by what the signs need, evenly
// above and below; a group box's title moves down by it.
void FitTextsToTheirSigns(QWidget *Dialog)
{
    const auto Over = [](const QFont &F, QString Text) {
        Text.remove(u'&');
        if (Text.isEmpty())
            return 0;
        const QFontMetrics Fm(F);
        QPainterPath Glyphs;
        Glyphs.addText(0, 0, F, Text);
        const QRectF Ink = Glyphs.boundingRect();
        return qMax(qCeil(-Ink.top()) - Fm.ascent(), qCeil(Ink.bottom()) - Fm.descent());
    };
    for (QWidget *W : Dialog->findChildren<QWidget *>()) {
        int By = 0;
        if (auto *B = qobject_cast<QPushButton *>(W))
            By = Over(B->font(), B->text());
        else if (auto *L = qobject_cast<QLabel *>(W))
            By = Over(L->font(), L->text());
        else if (auto *S = qobject_cast<QAbstractSpinBox *>(W))
            // A number box centres its text with no row to spare: an Arabic
            // unit ("مم") that reaches the font's full descent needs one more.
            By = S->text().isEmpty() ? 0 : Over(S->font(), S->text()) + 1;
        else if (auto *G = qobject_cast<QGroupBox *>(W); G && Over(G->font(), G->title()) > 0) {
            const int Down = Over(G->font(), G->title()) + 1;
            G->setStyleSheet(QStringLiteral("QGroupBox { margin-top: %1px; } QGroupBox::title { subcontrol-origin: margin; padding-top: %2px; }")
                                 .arg(QFontMetrics(G->font()).height() + Down)
                                 .arg(Down));
        }
        if (By > 0)
            W->setMinimumHeight(W->sizeHint().height() + 2 * (By + 1));
    }
}

void IsolateFilterPatterns(QFileDialog *Dialog)
{
    // In a right-to-left line the patterns' leading "*." is a neutral that
    // the line takes to its other end ("png *.jpg *.tiff.*"): each entry's
    // patterns are isolated as one left-to-right run. Qt reads the filters
    // it uses from its own list, not from these texts.
    if (!Dialog->isRightToLeft())
        return;
    auto *Types = Dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    if (!Types)
        return;
    static const QRegularExpression Entry(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
    const QChar Lri(0x2066), Pdi(0x2069);
    for (int I = 0; I < Types->count(); ++I) {
        const QString Text = Types->itemText(I);
        if (Text.contains(Lri))
            continue;
        const QRegularExpressionMatch M = Entry.match(Text);
        Types->setItemText(I, M.hasMatch() ? M.captured(1) + u'(' + Lri + M.captured(2) + Pdi + u')' : Lri + Text + Pdi);
    }
}

bool TQtDialogFitter::eventFilter(QObject *Watched, QEvent *Event)
{
    // Once the dialog shows, when Qt has filled in the texts it sets late
    // (a printer's location, page sizes with their units).
    static const char *const QtDialogs[] = {"QFileDialog",   "QColorDialog",           "QFontDialog",    "QInputDialog",
                                            "QPrintDialog",  "QPrintPropertiesDialog", "QPageSetupDialog"};
    if (Event->type() != QEvent::Show || !Watched->isWidgetType())
        return false;
    auto *D = qobject_cast<QDialog *>(Watched);
    if (!D || D->property("hvSignsFitted").toBool())
        return false;
    for (const char *Name : QtDialogs)
        if (D->inherits(Name)) {
            D->setProperty("hvSignsFitted", true);
            if (auto *F = qobject_cast<QFileDialog *>(D))
                IsolateFilterPatterns(F);
            QTimer::singleShot(0, D, [D] { FitTextsToTheirSigns(D); });
            break;
        }
    return false;
}

QString DatedFileName(const QString &Base, const QString &Suffix)
{
    QString Name = Base.trimmed();
    for (QChar &C : Name)
        if (C == u'/' || C == u'\\' || C == u':' || C == u'*' || C == u'?' || C == u'"' || C == u'<' ||
            C == u'>' || C == u'|' || C.unicode() < 32)
            C = u'_';
    if (!Name.isEmpty())
        Name += u' ';
    return Name + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + u'.' + Suffix;
}

namespace {

QStringList Run(QWidget *Parent, const TFileAsk &Ask, bool Many)
{
    TCheckedFileDialog D(Parent, Ask.Title, Ask.Acceptable);
    D.setOption(QFileDialog::DontUseNativeDialog);
    if (!Ask.ObjectName.isEmpty())
        D.setObjectName(Ask.ObjectName);
    D.setAcceptMode(Ask.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    D.setFileMode(Ask.PickFolder ? QFileDialog::Directory
                  : Ask.Save     ? QFileDialog::AnyFile
                  : Many         ? QFileDialog::ExistingFiles
                                 : QFileDialog::ExistingFile);
    if (Ask.PickFolder)
        D.setOption(QFileDialog::ShowDirsOnly);
    if (!Ask.Filter.isEmpty())
        D.setNameFilters(Ask.Filter.split(QStringLiteral(";;")));
    if (!Ask.DefaultSuffix.isEmpty())
        D.setDefaultSuffix(Ask.DefaultSuffix);
    D.setDirectory(!Ask.StartIn.isEmpty() && QFileInfo(Ask.StartIn).isDir() ? Ask.StartIn : StartFolder(Ask.Kind));
    if (!Ask.ProposedName.isEmpty())
        D.selectFile(Ask.ProposedName);
    if (Ask.Setup)
        Ask.Setup(D);
    IsolateFilterPatterns(&D);
    FitTextsToTheirSigns(&D);
    if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty())
        return {};
    const QStringList Chosen = D.selectedFiles();
    RememberFolder(Ask.Kind, Chosen.first());
    return Chosen;
}

} // namespace

QString AskFileName(QWidget *Parent, const TFileAsk &A) { return Run(Parent, A, false).value(0); }

QStringList AskFileNames(QWidget *Parent, const TFileAsk &A) { return Run(Parent, A, true); }

TPathTextTranslator::TPathTextTranslator(std::unique_ptr<QTranslator> Texts, QObject *Parent)
    : QTranslator(Parent), FTexts(std::move(Texts))
{
}

namespace {

// Texts of Qt's print and file dialogs that its Arabic translation lacks,
// so those dialogs show no English in the Arabic interface.
QString ArabicFillIn(const char *Context, const char *Source)
{
    struct TFill {
        const char *Context, *Source, *Arabic;
    };
    static const TFill Fills[] = {
        {"QPrintSettingsOutput", "Pages", "الصّفحات"},
        {"QPrintSettingsOutput", "Double Sided Printing", "الطّباعة على الوجهين"},
        {"QPrintSettingsOutput", "Off", "وجه واحد"},
        {"QPrintSettingsOutput", "Long side binding", "التّجليد على الحافّة الطّويلة"},
        {"QPrintSettingsOutput", "Short side binding", "التّجليد على الحافّة القصيرة"},
        {"QPrintSettingsOutput",
         "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
         "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         "حدّد الصّفحات أو المجالات مفصولة بفواصل، والمجال رقمان بينهما شرطة: 3,5-7,9 تطبع الصّفحات 3 و5 و6 و7 و9."},
        {"QPrintPropertiesWidget", "Advanced", "متقدّم"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
         "بعض الخيارات متعارضة، صحّحها من فضلك."},
        {"QAbstractFileIconProvider", "Folder", "مجلّد"},
        {"QAbstractFileIconProvider", "Drive", "قرص"},
    };
    if (!Context || !Source)
        return QString();
    for (const TFill &F : Fills)
        if (qstrcmp(Context, F.Context) == 0 && qstrcmp(Source, F.Source) == 0)
            return QString::fromUtf8(F.Arabic);
    return QString();
}

} // namespace

QString TPathTextTranslator::translate(const char *Context, const char *Source, const char *Disambiguation, int N) const
{
    QString Text = FTexts ? FTexts->translate(Context, Source, Disambiguation, N) : QString();
    if (Text.isEmpty() && FTexts && FTexts->language().startsWith(QLatin1String("ar")))
        Text = ArabicFillIn(Context, Source);
    // In these dialogs' messages "%1" is the file or folder.
    static const char *const PathContexts[] = {"QFileDialog", "QPrintDialog"};
    for (const char *C : PathContexts)
        if (Context && qstrcmp(Context, C) == 0) {
            Text.replace(QStringLiteral("%1"), QChar(0x2066) + QStringLiteral("%1") + QChar(0x2069));
            break;
        }
    return Text;
}

bool TPathTextTranslator::isEmpty() const { return !FTexts || FTexts->isEmpty(); }
