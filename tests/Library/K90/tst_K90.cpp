/*
 * Checks that starting K90 runs the generation-11 step it is handed and then puts its own time
 * marks and hand cursor in place, using a recording step that first spoils both.
 */
#include "Library/K11/K11.h"
#include "Library/K60/K60.h"
#include "Library/K90/K90.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Filled by RecordingK11; a single "K11" after the start shows that the step ran exactly once.
QStringList gOrder;
void RecordingK11()
{
    gOrder << "K11";
    K11Initialize();
    // What the generation-11 step leaves is what K60 and K90 must confirm.
    FormatSettings().TimeAMString = "AM-from-elsewhere";
    // Empties cursor slot 1, so a hand found there later must have been set after this step.
    K60::SetScreenCursor(1, std::nullopt);
}
} // namespace

class tst_K90 : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void startsInOrderAndLeavesTheHandCursor()
    {
        // Must precede the start, as the paths compared below belong to this program name.
        SetProgramFileName(FDir.filePath("halvero"));
        K90::InitializeLibrary(&RecordingK11);
        QCOMPARE(gOrder, QStringList{"K11"});
        QCOMPARE(FormatSettings().TimeAMString, QString::fromUtf8("ص"));
        QCOMPARE(FormatSettings().TimePMString, QString::fromUtf8("م"));
        QCOMPARE(FormatSettings().LongTimeFormat, QString("h:m ampm"));
        QCOMPARE(K90::AppPath, AppPath());
        QCOMPARE(K90::IniFileName, IniFileName());
        QCOMPARE(K90::LogFileName, LogFileName());
        QCOMPARE(K60::IniFileName, IniFileName());
        QVERIFY(K60::ScreenCursor(1).has_value());
        QCOMPARE(K60::ScreenCursor(1)->shape(), Qt::PointingHandCursor);

        // K90 alone puts the hand back into slot 1.
        K60::SetScreenCursor(1, std::nullopt);
        K90::Initialize();
        QCOMPARE(K60::ScreenCursor(1)->shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(tst_K90)
#include "tst_K90.moc"
