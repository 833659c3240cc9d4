#include "Library/K11/K11.h"

#include <QDateTime>
#include <QFont>
#include <QFontDatabase>
#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <cstdlib>

const QString K11ArabicKeyboardLayout = QStringLiteral("00000401");
const QString K11EnglishKeyboardLayout = QStringLiteral("00000409");

void K11ApplyProcessSettings()
{
    std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
    TFormatSettings &FS = FormatSettings();
    FS.TimeAMString = QStringLiteral("ص");
    FS.TimePMString = QStringLiteral("م");
    FS.ShortTimeFormat = QStringLiteral("h:m ampm");
    FS.LongTimeFormat = QStringLiteral("h:m ampm");
}

void K11Initialize()
{
    static bool Done = false;
    if (Done)
        return;
    Done = true;
    K11ApplyProcessSettings();
    if (qGuiApp)
        K11InstallFonts();
}

void K11InstallFonts()
{
    static bool Done = false;
    if (Done || !qGuiApp)
        return;
    Done = true;
    const QStringList Installed = QFontDatabase::families();
    auto BothScripts = [](const QString &Family) {
        const QList<QFontDatabase::WritingSystem> Ws = QFontDatabase::writingSystems(Family);
        return Ws.contains(QFontDatabase::Latin) && Ws.contains(QFontDatabase::Arabic);
    };
    QString ProgramFamily;
    const QString Preferred = QStringLiteral("DejaVu Sans");
    if (Installed.contains(Preferred) && BothScripts(Preferred))
        ProgramFamily = Preferred;
    else
        for (const QString &F : QFontDatabase::families(QFontDatabase::Arabic))
            if (!QFontDatabase::isPrivateFamily(F) && BothScripts(F)) {
                ProgramFamily = F;
                break;
            }
    if (ProgramFamily.isEmpty())
        return;
    // Qt takes a substitute only for a family that is not installed, so a
    // machine with the real Windows fonts keeps them.
    for (const char *Windows : {"Tahoma", "Arial", "MS Sans Serif", "Arial Rounded MT Bold", "Microsoft Sans Serif",
                                "MS Shell Dlg", "MS Shell Dlg 2"})
        QFont::insertSubstitution(QLatin1String(Windows), ProgramFamily);
    // Qt's own windows (file dialogs, message boxes) and every widget that
    // keeps the default font: the platform's size, the program's family.
    QFont App = QApplication::font();
    App.setFamilies({ProgramFamily});
    QApplication::setFont(App);
}

bool AppIsRightToLeft()
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

QString IniValueText(const QVariant &Value)
{
    if (!Value.isValid() || Value.isNull())
        return QString();
    switch (Value.typeId()) {
    case QMetaType::Bool:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        QString S = QString::number(Value.toDouble(), 'g', 15);
        if (FormatSettings().DecimalSeparator != u'.')
            S.replace(u'.', FormatSettings().DecimalSeparator);
        return S;
    }
    default:
        return Value.toString();
    }
}

QVariant ReadIniValue(const QString &Section, const QString &Key, const QVariant &Default)
{
    const TIniFile Ini(IniFileName());
    return QVariant(Ini.ReadString(Section, Key, IniValueText(Default)));
}

void WriteIniValue(const QString &Section, const QString &Key, const QVariant &Value)
{
    TIniFile Ini(IniFileName());
    Ini.WriteString(Section, Key, IniValueText(Value));
}

bool VarToBool(const QVariant &Value)
{
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool();
    const QString S = Value.toString().trimmed();
    if (S.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool Ok = false;
    const double D = S.toDouble(&Ok);
    return Ok && D != 0;
}
