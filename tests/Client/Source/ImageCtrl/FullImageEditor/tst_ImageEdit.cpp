/*
 * Drives the picture editor window and its dialogs through commands, key presses and mouse events,
 * then compares the resulting picture, selection, texts and saved files with values worked out
 * separately. The tests build a fresh editor, usually inside a wrapper that answers its questions
 * from variables, so a picture or an undo step does not pass from one test to the next. Code that
 * opens a modal dialog blocks until the dialog closes, so the code that will answer it is queued
 * before the call. The layout direction and the clipboard belong to the whole application, so
 * tests that change the direction set it back and the clipboard test empties it first.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"
#include "Client/Source/ImageCtrl/FullImageEditor/GeometryDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageClipboard.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/PictureCodec.h"
#include "Client/Source/ImageCtrl/OnModal.h"
#include "Platform/Base/ProgramPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>
#include <QClipboard>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>

namespace {

// A picture whose every pixel differs from its neighbours, so a misplaced
// write shows.
QImage Pattern(int W = 80, int H = 100) {
    // The image starts uninitialised and the loops write each pixel once. Red grows by 7 a column
    // and green by 5 a row, both wrapping at 256, so pixel (3, 4) is (21, 20, 12) and column 37
    // has red 259 & 255 = 3. Alpha is 255 throughout. The result depends on the size alone, so a
    // test can call this again instead of keeping a copy.
    QImage I(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            I.setPixel(X, Y, qRgba((X * 7) & 255, (Y * 5) & 255, (X * Y) & 255, 255));
    return I;
}

// A file that cannot be opened gives an empty array, so the format or decoding check that follows
// fails rather than the read itself.
QByteArray ReadAll(const QString &Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Wraps one editor and replaces its three callbacks, so messages and questions are recorded
// instead of opening boxes that would wait for a user. The callbacks hold a pointer to this
// object, so it has to stay where it was constructed.
struct Editor {
    TTImageEdit_ E;
    QStringList Messages;
    QStringList Questions;
    // Read at the moment a question is asked, so a test can change it between two attempts to
    // close the same editor.
    int Answer = QMessageBox::No;
    Editor() {
        E.ShowMessage = [this](const QString &M) { Messages << M; };
        E.AskSaveChanges = [this](const QString &Q) {
            Questions << Q;
            return Answer;
        };
        // An empty name stands for a save dialog that was cancelled. Tests that really save put
        // their own callback here.
        E.AskSaveName = [] { return QString(); };
        // Every wrapped editor starts with the 80 x 100 pattern. Setting it does not count as a
        // change: closing straight afterwards asks nothing.
        E.SetPicture(Pattern());
    }
    // P is in view pixels, so at 200 % it is twice the picture position. B is the set of buttons
    // held after the event, while the event's own button is passed as the left one even for moves.
    // sendEvent delivers directly, so the editor has reacted by the time this returns, and the
    // window need not be shown.
    void Mouse(QEvent::Type T, QPoint P, Qt::MouseButtons B) {
        QMouseEvent Ev(T, QPointF(P), E.View()->mapToGlobal(QPointF(P)), Qt::LeftButton, B, Qt::NoModifier);
        QApplication::sendEvent(E.View(), &Ev);
    }
    // One move straight to the end point is enough for the editor to follow the drag. The release
    // passes NoButton because the released button is no longer held by then.
    void Drag(QPoint From, QPoint To) {
        Mouse(QEvent::MouseButtonPress, From, Qt::LeftButton);
        Mouse(QEvent::MouseMove, To, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, To, Qt::NoButton);
    }
    // The window's own action of a menu entry, where its shortcut lives.
    QAction *WindowAction(const char *Name) {
        // Looks at the actions attached to the window itself, not at those found in menus or among
        // child objects. The result is null when no action has that object name, which callers
        // check or rely on not happening.
        for (QAction *A : E.actions())
            if (A->objectName() == QLatin1String(Name))
                return A;
        return nullptr;
    }
};

// Every menu and toolbar entry as "Menu/Entry/...", sorted into those a user
// sees and those present but hidden (hidden too under a hidden menu).
void ListEntries(const QList<QAction *> &Actions, const QString &Path, bool Shown, QStringList &Visible,
                 QStringList &Hidden) {
    // Walks the tree depth first and records an entry before its submenu, so the order of both
    // lists follows the order on screen. Separators and embedded widgets have no entry text to
    // compare and are skipped.
    for (QAction *A : Actions) {
        if (A->isSeparator() || qobject_cast<QWidgetAction *>(A))
            continue;
        const QString P = Path + A->text();
        // The parent's state is carried down: an entry whose own flag says visible still counts as
        // hidden when a menu above it is hidden, as under "&File".
        const bool S = Shown && A->isVisible();
        (S ? Visible : Hidden) << P;
        if (A->menu())
            ListEntries(A->menu()->actions(), P + QLatin1Char('/'), S, Visible, Hidden);
    }
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table whose rows are
// fed one by one to the slot of the same name. A failed QVERIFY or QCOMPARE returns from the
// function it stands in, so inside a lambda it leaves just the lambda.
class TstImageEdit : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. The path is relative to the working directory, and mkpath
    // also succeeds when the folder is already there.
    void initTestCase() { QDir().mkpath(QStringLiteral("Temp")); }

    // Scale is the zoom expected after Enter. Refused texts expect 2.0, the zoom set beforehand,
    // while numbers out of range are accepted and pulled to the nearest limit: 5 % becomes 0.1 and
    // 99999 % becomes 16.
    void zoomText_data() {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<bool>("Accepted");
        QTest::addColumn<double>("Scale");
        QTest::newRow("percent") << "150%" << true << 1.5;
        QTest::newRow("no percent sign") << "150" << true << 1.5;
        QTest::newRow("real") << "12.5%" << true << 0.125;
        QTest::newRow("below range") << "5%" << true << 0.1;
        QTest::newRow("above range") << "99999%" << true << 16.0;
        QTest::newRow("letters") << "abc" << false << 2.0;
        QTest::newRow("empty") << "%" << false << 2.0;
        QTest::newRow("negative") << "-50%" << false << 2.0;
    }
    void zoomText() {
        QFETCH(QString, Text);
        QFETCH(bool, Accepted);
        QFETCH(double, Scale);
        Editor Ed;
        // No accepted row ends at 2.0, so a text that was wrongly ignored cannot pass for one that
        // was applied.
        Ed.E.SetScale(2.0);
        const QImage Before = Ed.E.Picture();
        // Typed into the box and confirmed with Enter, as a user does.
        QLineEdit *Line = Ed.E.ZoomBox()->lineEdit();
        Line->clear();
        QTest::keyClicks(Line, Text);
        QCOMPARE(Ed.E.Scale(), 2.0); // nothing happens before Enter
        QTest::keyClick(Line, Qt::Key_Return);
        QCOMPARE(Ed.E.Scale(), Scale);
        QCOMPARE(Ed.Messages.size(), Accepted ? 0 : 1);
        QCOMPARE(Ed.E.Picture(), Before);
        // The view takes the size of the zoomed picture, rounded up to whole pixels: the 80-pixel
        // width is 120 at 150 % and 10 at 12.5 %.
        QCOMPARE(Ed.E.View()->width(), int(std::ceil(80 * Scale)));
    }

    void zoomInOutLimits() {
        Editor Ed;
        // At the upper limit of 1600 % another step in leaves the zoom alone. A step out from 25 %
        // halves it, and the box has to show the half percent of 12.5 % rather than a rounded
        // number.
        Ed.E.SetScale(16.0);
        Ed.E.ZoomIn();
        QCOMPARE(Ed.E.Scale(), 16.0);
        QCOMPARE(Ed.E.ZoomBox()->currentText(), QStringLiteral("1600%"));
        Ed.E.SetScale(0.25);
        Ed.E.ZoomOut();
        QCOMPARE(Ed.E.Scale(), 0.125);
        QCOMPARE(Ed.E.ZoomBox()->currentText(), QStringLiteral("12.5%"));
    }

    // From and To are view pixels, Expected is x, y, width and height in picture pixels. A
    // reversed drag gives the same rectangle as a forward one. Points beyond the 80 x 100 picture
    // are cut to its border: x from 50 to 300 leaves a width of 80 - 50 = 30, and y from 5 to -30
    // leaves rows 0 to 5. At 200 % each coordinate is halved, so (20, 80) starts at (10, 40).
    void selectionDrag_data() {
        QTest::addColumn<double>("Scale");
        QTest::addColumn<QPoint>("From");
        QTest::addColumn<QPoint>("To");
        QTest::addColumn<QRect>("Expected");
        QTest::newRow("up-left to down-right") << 1.0 << QPoint(10, 40) << QPoint(50, 90) << QRect(10, 40, 40, 50);
        QTest::newRow("reversed x") << 1.0 << QPoint(50, 40) << QPoint(10, 90) << QRect(10, 40, 40, 50);
        QTest::newRow("past the right edge") << 1.0 << QPoint(50, 40) << QPoint(300, 90) << QRect(50, 40, 30, 50);
        QTest::newRow("past the top") << 1.0 << QPoint(5, 5) << QPoint(20, -30) << QRect(5, 0, 15, 5);
        QTest::newRow("zoomed in") << 2.0 << QPoint(20, 80) << QPoint(100, 180) << QRect(10, 40, 40, 50);
    }
    void selectionDrag() {
        QFETCH(double, Scale);
        QFETCH(QPoint, From);
        QFETCH(QPoint, To);
        QFETCH(QRect, Expected);
        Editor Ed;
        Ed.E.SetScale(Scale);
        Ed.Drag(From, To); // arrow tool: no selection
        QVERIFY(!Ed.E.SelectionActive());
        Ed.E.SetSelectMode(true);
        Ed.Drag(From, To);
        QVERIFY(Ed.E.SelectionActive());
        QCOMPARE(Ed.E.Selection(), Expected);
    }

    // The frame's handles resize the selection and a drag inside moves it,
    // whatever the tool; edges land on the nearest pixel border and stay in
    // the picture.
    void selectionHandles_data() {
        // Movements are halved at 200 %, so (20, 10) adds 10 to the width and 5 to the height. An
        // edge handle ignores the other axis: the 99 in the top edge row has no effect. The left
        // edge moved by 40 goes from 10 to 50, past the right edge at 40, and the two swap,
        // leaving x 40 and width 10. In the move row 5.5 and -3.5 become 6 and -4. A move keeps
        // the size and stops at 80 - 30 = 50 and 100 - 40 = 60.
        QTest::addColumn<int>("Handle");
        QTest::addColumn<QPoint>("By"); // view pixels, at 200 %
        QTest::addColumn<QRect>("Expected");
        const QRect S(10, 20, 30, 40);
        QTest::newRow("bottom-right corner") << int(TEditorView::hBottomRight) << QPoint(20, 10) << QRect(10, 20, 40, 45);
        QTest::newRow("top edge") << int(TEditorView::hTop) << QPoint(99, -12) << QRect(10, 14, 30, 46);
        QTest::newRow("left edge over the right") << int(TEditorView::hLeft) << QPoint(80, 0) << QRect(40, 20, 10, 40);
        QTest::newRow("top past the picture") << int(TEditorView::hTopLeft) << QPoint(-4, -500) << QRect(8, 0, 32, 60);
        QTest::newRow("move") << int(TEditorView::hMove) << QPoint(11, -7) << S.translated(6, -4);
        QTest::newRow("move held inside") << int(TEditorView::hMove) << QPoint(900, 900) << QRect(50, 60, 30, 40);
    }
    void selectionHandles() {
        QFETCH(int, Handle);
        QFETCH(QPoint, By);
        QFETCH(QRect, Expected);
        Editor Ed;
        Ed.E.SetScale(2.0);
        Ed.E.SetSelectMode(true);
        Ed.E.Select(QRect(10, 20, 30, 40));
        Ed.E.SetSelectMode(false); // arrow tool: handles still work
        TEditorView *V = Ed.E.View();
        // Moving has no handle of its own to ask the position of, so the drag starts in the middle
        // of the frame: view point (50, 80) is picture point (25, 40), well away from the handles
        // on the border.
        const QPoint From = Handle == TEditorView::hMove ? QPoint(50, 80) : V->HandlePos(Handle).toPoint();
        QCOMPARE(V->HandleAt(From), Handle);
        // A move with no button held is a hover. It changes the cursor before anything is dragged,
        // and the shape has to match the direction in which the handle will work.
        Ed.Mouse(QEvent::MouseMove, From, Qt::NoButton);
        QCOMPARE(V->cursor().shape(), Handle == TEditorView::hMove ? Qt::SizeAllCursor
                                      : Handle == TEditorView::hBottomRight || Handle == TEditorView::hTopLeft
                                          ? Qt::SizeFDiagCursor
                                      : Handle == TEditorView::hLeft ? Qt::SizeHorCursor
                                                                     : Qt::SizeVerCursor);
        // The drag starts on the exact point just hovered, so By is the whole distance the handle
        // travels.
        Ed.Drag(From, From + By);
        QVERIFY(Ed.E.SelectionActive());
        QCOMPARE(Ed.E.Selection(), Expected);
        // A press outside the frame with the arrow tool drops it.
        Ed.Drag(QPoint(2, 2), QPoint(2, 2));
        QVERIFY(!Ed.E.SelectionActive());
    }

    // A press and a move inside one pixel make a selection without area:
    // commands then have nothing to work on (they used to act on the whole
    // picture).
    void selectionWithoutAreaChangesNothing() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        Ed.E.SetSelectMode(true);
        Ed.Drag(QPoint(10, 10), QPoint(10, 10));
        // An active selection and a selection with area are separate states. Here the first holds
        // without the second, and commands must not take the empty rectangle to mean that there is
        // no selection.
        QVERIFY(Ed.E.SelectionActive());
        QVERIFY(Ed.E.Selection().isEmpty());
        // These commands, and the crop after them, cover changes of colour, content, position and
        // size. Besides leaving the pixels alone they must not record an undo step.
        for (const char *C : {"INVERT", "CLEAR", "FLIPVERTICAL"})
            Ed.E.RunCommand(QString::fromLatin1(C));
        Ed.E.Crop();
        QCOMPARE(Ed.E.Picture(), Before);
        QVERIFY(!Ed.E.CanUndo());
    }

    // A heavy command runs on a worker: timers and paints go on meanwhile.
    void heavyCommandKeepsTheWindowAlive() {
        Editor Ed;
        // Three million pixels keep the worker busy long enough for the timer to fire before the
        // command is done.
        Ed.E.SetPicture(Pattern(2000, 1500));
        int Ticks = 0;
        QTimer Tick;
        // An interval of zero fires on each pass of the event loop, so any tick counted during the
        // command proves that events were being handled.
        Tick.setInterval(0);
        QObject::connect(&Tick, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Tick.start();
        // The call handles events while it waits but returns after the work is finished, which is
        // why the result can be compared on the following lines.
        Ed.E.RunCommand(QStringLiteral("SHARPEN"));
        QVERIFY(Ticks > 0);
        QImage Expected = Pattern(2000, 1500);
        ApplyNamedKernel(Expected, QStringLiteral("SHARPEN"));
        QCOMPARE(Ed.E.Picture(), Expected);
        // Counting starts again so that ticks from the sharpening cannot hide a greyscale
        // conversion that blocks the window.
        Ticks = 0;
        Ed.E.Greyscale();
        QVERIFY(Ticks > 0);
        const QRgb P = Ed.E.Picture().pixel(1234, 567);
        QVERIFY(qRed(P) == qGreen(P) && qGreen(P) == qBlue(P));
    }

    // The view shows the picture as it will be saved: opaque. An HSL
    // adjustment leaves alpha 0 and used to make the picture vanish.
    void viewShowsThePictureOpaque() {
        Editor Ed;
        QImage Clear(20, 10, QImage::Format_ARGB32);
        // This format stores colour and alpha separately, so the colour survives an alpha of 0.
        // Painting that honoured the alpha would show none of it.
        Clear.fill(qRgba(200, 30, 40, 0));
        Ed.E.SetPicture(Clear);
        Ed.E.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Ed.E));
        const QImage Shot = Ed.E.View()->grab().toImage();
        // QColor built from a pixel value drops the alpha, so the comparison is of the colour
        // alone.
        QCOMPARE(QColor(Shot.pixel(5, 5)), QColor(200, 30, 40));
    }

    // A picture opened with transparent parts is shown as it is handed back
    // and saved: its clear half shows squares (never black), its
    // half-transparent red half is blended with them (never solid red).
    // Saved as PNG it keeps them; saved as GIF or JPEG the user is told what
    // the format could not keep.
    void transparentPartsShowAndSaveAsTheyAre() {
        QTemporaryDir Dir;
        QImage Logo(40, 20, QImage::Format_ARGB32);
        Logo.fill(qRgba(0, 0, 0, 0));
        // The right half, columns 20 to 39, becomes red at about half opacity. The left half keeps
        // the clear black it was filled with.
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 20; X < 40; ++X)
                Logo.setPixel(X, Y, qRgba(255, 0, 0, 128));
        const QString File = Dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(Logo.save(File));
        Editor Ed;
        QVERIFY(Ed.E.LoadImageFile(File));
        // Loading from the file makes the editor keep the transparency, unlike a picture handed
        // over with SetPicture in the test above, which is shown opaque.
        QVERIFY(Ed.E.KeepsTransparency());
        Ed.E.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Ed.E));
        const QImage Shot = Ed.E.View()->grab().toImage();
        QSet<QRgb> Clear;
        // Collects the distinct colours of the clear half with the alpha masked off. The set must
        // hold exactly white and light grey, so a single black or blended pixel fails the test.
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 20; ++X)
                Clear << (Shot.pixel(X, Y) & 0xFFFFFF);
        QCOMPARE(Clear, (QSet<QRgb>{0xFFFFFF, 0xCCCCCC}));
        // With alpha 128 about half of the background comes through. Over white, red stays 255 and
        // green and blue are about 127; over grey (204) they come to about 230 and 102. The limits
        // take in both and shut out solid red, whose green is 0.
        for (const QPoint P : {QPoint(26, 2), QPoint(35, 2)}) { // over grey, over white
            const QColor C = Shot.pixelColor(P);
            QVERIFY2(C.red() > 220 && C.green() > 90 && C.green() < 140 && C.green() == C.blue(), qPrintable(C.name()));
        }

        // Told says whether the save must produce a message. A half-transparent pixel comes back
        // with alpha 128 from PNG but fully opaque from GIF and JPEG.
        struct TCase {
            const char *Name;
            int Alpha; // at (30, 10) once read back
            bool Told;
        };
        for (const TCase &C : {TCase{"kept.png", 128, false}, TCase{"kept.gif", 255, true}, TCase{"flat.jpg", 255, true}}) {
            Ed.Messages.clear();
            const QString Out = Dir.filePath(QString::fromLatin1(C.Name));
            // The callback refers to this round's Out, so it is replaced in each round before
            // SaveAs calls it.
            Ed.E.AskSaveName = [&] { return Out; };
            QVERIFY(Ed.E.SaveAs());
            const QImage Back = DecodePicture(ReadAll(Out)).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(qAlpha(Back.pixel(30, 10)), C.Alpha);
            // Told converts to 0 or 1, so this also catches a second message for the same save.
            QCOMPARE(Ed.Messages.size(), int(C.Told));
            if (C.Told)
                QVERIFY2(Ed.Messages[0].contains(QLatin1String("PNG")), qPrintable(Ed.Messages[0]));
        }
    }

    // The status bar names the position under the mouse, and none once the
    // mouse has left the picture, the zoom changed or another picture came.
    void statusBarForgetsAStalePosition() {
        Editor Ed;
        // Moves the mouse to the same view point each time and returns the text that results, so
        // the differences below come from the zoom.
        const auto Move = [&] {
            Ed.Mouse(QEvent::MouseMove, QPoint(7, 9), Qt::NoButton);
            return Ed.E.StatusText();
        };
        QCOMPARE(Move(), QStringLiteral("x:7 - y:9"));
        // The leave event is sent by hand because the mouse moves were too: no real pointer is
        // over the view.
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(Ed.E.View(), &Leave);
        QCOMPARE(Ed.E.StatusText(), QString());
        QCOMPARE(Move(), QStringLiteral("x:7 - y:9"));
        Ed.E.SetScale(2.0);
        QCOMPARE(Ed.E.StatusText(), QString());
        // The pixel under the mouse is found by rounding down: 7 / 2 = 3.5 gives 3 and 9 / 2 = 4.5
        // gives 4. Selection edges, in contrast, go to the nearest border.
        QCOMPARE(Move(), QStringLiteral("x:3 - y:4"));
        Ed.E.SetPicture(Pattern(10, 10));
        QCOMPARE(Ed.E.StatusText(), QString());
    }

    // The closing question names the file the user opened, or "the picture"
    // when the editor works on one of the program's own files in Temp.
    void saveQuestionNamesWhatTheUserKnows() {
        QTemporaryDir Dir;
        const QString Mine = Dir.filePath(QStringLiteral("card.png"));
        QDir().mkpath(TempPath());
        // A name of 32 hexadecimal digits in the program's temporary folder serves as one of its
        // own files. The guard after it removes the file even if a check returns early.
        const QString Internal = TempPath() + QStringLiteral("0123456789ABCDEF0123456789ABCDEF.png");
        const auto Gone = qScopeGuard([&] { QFile::remove(Internal); });
        for (const QString &F : {Mine, Internal}) {
            QVERIFY(Pattern().save(F));
            Editor Ed;
            QVERIFY(Ed.E.LoadImageFile(F));
            Ed.E.show();
            // Without a change the editor would close silently and there would be no question to
            // look at.
            Ed.E.RunCommand(QStringLiteral("INVERT"));
            Ed.E.reject();
            QCOMPARE(Ed.Questions.size(), 1);
            // For the user's file the start of the question and the path are checked, not the full
            // text. The internal file needs an exact match, which also proves that its name does
            // not leak into the question.
            if (F == Mine)
                QVERIFY2(Ed.Questions[0].startsWith(QLatin1String("Save Changes to ")) && Ed.Questions[0].contains(Mine),
                         qPrintable(Ed.Questions[0]));
            else
                QCOMPARE(Ed.Questions[0], QStringLiteral("Save Changes to the picture?"));
        }
    }

    // A drag with the select tool on the shown editor, by real mouse
    // events, crops what was dragged: 200 x 120 screen pixels are 200 x 120
    // picture pixels at 100 %, 100 x 60 at 200 %.
    void dragThenCropTakesWhatWasDragged_data() {
        QTest::addColumn<double>("Scale");
        QTest::addColumn<QSize>("Cropped");
        QTest::newRow("100 %") << 1.0 << QSize(200, 120);
        QTest::newRow("200 %") << 2.0 << QSize(100, 60);
    }
    void dragThenCropTakesWhatWasDragged() {
        QFETCH(double, Scale);
        QFETCH(QSize, Cropped);
        Editor Ed;
        Ed.E.SetPicture(Pattern(400, 300));
        Ed.E.show();
        // The window has to be on screen before Qt Test's mouse functions are used on its view.
        QVERIFY(QTest::qWaitForWindowExposed(&Ed.E));
        Ed.E.SetScale(Scale);
        Ed.E.SetSelectMode(true);
        QWidget *V = Ed.E.View();
        // The two points are 200 x 120 view pixels apart. At 200 % they are picture points (15,
        // 20) and (115, 80), hence 100 x 60.
        const QPoint From(30, 40), To(230, 160);
        QTest::mousePress(V, Qt::LeftButton, {}, From);
        // Ten moves of 20 x 12 pixels, the last landing exactly on To, so the editor gets the
        // intermediate positions that a hand would give.
        for (int I = 1; I <= 10; ++I)
            QTest::mouseMove(V, From + (To - From) * I / 10);
        QTest::mouseRelease(V, Qt::LeftButton, {}, To);
        Ed.E.Crop();
        QCOMPARE(Ed.E.Picture().size(), Cropped);
    }

    void dialogsLiveAndDieWithTheEditor() {
        // A QPointer turns null when its object is destroyed, which makes the dialog's end
        // observable after the editor has gone.
        QPointer<QDialog> Contrast;
        {
            Editor Ed;
            Contrast = Ed.E.ContrastForm();
            // Queued before the command because RunCommand waits in the dialog. The zero timer
            // fires in the dialog's event loop and closes it.
            QTimer::singleShot(0, [&] { Ed.E.ContrastForm()->reject(); });
            Ed.E.RunCommand(QStringLiteral("CONTRASTBRIGHTNESSGAMMA"));
            QCOMPARE(static_cast<QDialog *>(Ed.E.ContrastForm()), Contrast.data()); // the same one each time
        }
        // The editor was destroyed at the end of the block above, and the dialog must have gone
        // with it.
        QVERIFY(Contrast.isNull());
    }

    // Entries the window keeps hidden are present but not shown; the rest
    // are shown.
    void menusShowWhatTheyShould() {
        Editor Ed;
        QStringList Visible, Hidden;
        // The menu bar is listed first and the tool bar second into the same two lists. The
        // comparisons below depend on that order.
        ListEntries(Ed.E.findChild<QMenuBar *>()->actions(), QString(), true, Visible, Hidden);
        ListEntries(Ed.E.findChild<QToolBar *>(QStringLiteral("ToolBar"))->actions(), QStringLiteral("Toolbar/"), true,
                    Visible, Hidden);
        // The lists are compared whole and in order, so an entry added, renamed, moved or shown by
        // mistake fails here. The ampersands belong to the text and mark the keyboard letter.
        QCOMPARE(Visible, QStringList({
            "&Edit", "&Edit/Undo", "&Edit/Select All", "&Edit/Deselect", "&Edit/Define Selection...",
            "&Image", "&Image/Crop", "&Image/Rotate...", "&Image/Skew...", "&Image/AutoContrast",
            "&Image/Adjust Contrast...", "&Image/Adjust Color...", "&Image/Convert to...",
            "&Image/Convert to.../Greyscale", "&Image/Convert to.../Binary",
            "&Filters", "&Filters/Invert", "&Filters/Filter Gallery", "&Filters/Blur", "&Filters/Sharpen",
            "View", "View/Zoom Out", "View/Zoom In", "View/Fit to Screen", "View/Actual Pixels",
            "Toolbar/Open", "Toolbar/Cut", "Toolbar/Copy", "Toolbar/Arrow", "Toolbar/Select",
            "Toolbar/Flip vertical", "Toolbar/Flip horizontal"}));
        QCOMPARE(Hidden, QStringList({
            "&File", "&File/Open...", "&File/Save", "&File/Save As...",
            "&Edit/Cut", "&Edit/Copy", "&Edit/Paste", "&Edit/Clear",
            "&Image/Resize...", "&Image/Auto Levels", "&Image/Image Properties...",
            "&Filters/Arithmetic", "&Filters/Convolution...",
            "Toolbar/New", "Toolbar/Save", "Toolbar/Paste", "Toolbar/Text"}));
    }

    // Cut, Copy and Paste are hidden entries whose shortcuts still work.
    void hiddenEntriesKeepTheirShortcuts() {
        Editor Ed;
        Ed.E.show();
        QApplication::setActiveWindow(&Ed.E);
        // Shortcuts are delivered to the active window, so keys sent before it becomes active
        // would go unanswered.
        QVERIFY(QTest::qWaitForWindowActive(&Ed.E));
        Ed.E.View()->setFocus();
        const QImage Before = Ed.E.Picture();
        const QRect Sel(10, 20, 30, 40);
        Ed.E.SetSelectMode(true);
        Ed.E.Select(Sel);
        // Emptied so that something left from earlier cannot pass for the result of Ctrl+C.
        QApplication::clipboard()->clear();
        QTest::keyClick(Ed.E.View(), Qt::Key_C, Qt::ControlModifier);
        QImage Copied;
        QVERIFY(PasteBitmap32FromClipboard(Copied));
        // QImage comparison takes the pixel format into account, so the pasted image is converted
        // before it is compared.
        QCOMPARE(Copied.convertToFormat(QImage::Format_ARGB32), Before.copy(Sel));
        QCOMPARE(Ed.E.Picture(), Before);

        QTest::keyClick(Ed.E.View(), Qt::Key_X, Qt::ControlModifier);
        // Cut leaves white with alpha 0 in the selection. QRect's bottom and right are the last
        // row and column inside it, 59 and 39 here, which is why the loops include them.
        QImage Cleared = Before; // untouched outside the selection
        for (int Y = Sel.top(); Y <= Sel.bottom(); ++Y)
            for (int X = Sel.left(); X <= Sel.right(); ++X)
                Cleared.setPixel(X, Y, qRgba(255, 255, 255, 0));
        QCOMPARE(Ed.E.Picture(), Cleared);

        // With the selection dropped, the pasted part lands at (0, 0) and becomes the new
        // selection.
        Ed.E.Deselect();
        QTest::keyClick(Ed.E.View(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(Ed.E.SelectionActive());
        QCOMPARE(Ed.E.Selection(), QRect(QPoint(0, 0), Sel.size())); // pasted at the top-left corner
        QCOMPARE(Ed.E.Picture().copy(Ed.E.Selection()), Before.copy(Sel));
    }

    // The hidden entries that open a dialog still do, through the window's
    // action of each.
    void hiddenEntriesOpenTheirDialogs() {
        Editor Ed;
        // Pairs the object name of each window action with the dialog instance it has to open. The
        // comparison below is by address, so a second dialog of the same kind would not pass.
        const std::pair<const char *, QDialog *> Entries[] = {{"Resize1", Ed.E.ResizeForm()},
                                                             {"ImageProperties1", Ed.E.PropertiesForm()},
                                                             {"Convolution1", Ed.E.ConvForm()}};
        for (const auto &[Name, Dialog] : Entries) {
            QAction *A = Ed.WindowAction(Name);
            QVERIFY2(A, Name);
            QVERIFY(A->isEnabled());
            QDialog *Opened = nullptr;
            // Has to be set up before trigger, which waits until the dialog is closed. Should no
            // dialog appear, Opened stays null and the comparison fails.
            OnModal<QDialog>([&Opened](QDialog *D) {
                Opened = D;
                D->reject();
            });
            A->trigger();
            QCOMPARE(Opened, Dialog);
        }
        // Each dialog was rejected, so the picture must still equal a newly computed pattern.
        QCOMPARE(Ed.E.Picture(), Pattern());
    }

    // Open passes "HISTOGRAM" to the dispatcher, also when cancelled: the
    // picture stays, nothing becomes undoable, and the window counts as
    // worked on.
    void openDispatchesHistogram() {
        QTemporaryDir Dir;
        const QString Source = Dir.filePath(QStringLiteral("a.bmp"));
        QVERIFY(Pattern(30, 20).save(Source, "BMP"));
        for (const bool Choose : {true, false}) {
            Editor Ed;
            QVERIFY(!Ed.E.WorkedOn());
            OnModal<QFileDialog>([&](QFileDialog *D) {
                if (Choose) {
                    D->selectFile(Source);
                    // QFileDialog makes its accept protected, while QDialog's is public. The call
                    // is virtual, so the file dialog's own version still runs.
                    static_cast<QDialog *>(D)->accept();
                } else {
                    D->reject();
                }
            });
            QAction *Open = Ed.WindowAction("Open1");
            QVERIFY(Open);
            Open->trigger();
            QCOMPARE(Ed.E.Picture().size(), Choose ? QSize(30, 20) : QSize(80, 100));
            // Three separate states: opening counts as work on the window even after a cancel, but
            // the picture is not modified and there is nothing to undo. The closing question
            // depends on the modification.
            QVERIFY(Ed.E.WorkedOn());
            QVERIFY(!Ed.E.Modified());
            QVERIFY(!Ed.E.CanUndo());
            Ed.E.show();
            Ed.E.reject();
            QVERIFY(Ed.Questions.isEmpty()); // nothing changed: no question
        }
    }

    // The caption names the file: its path when loaded, its bare name after
    // Open. Open takes several files and loads each in turn; the last stays.
    void captionAndOpenOfSeveralFiles() {
        QTemporaryDir Dir;
        const QString A = Dir.filePath(QStringLiteral("a.bmp")), B = Dir.filePath(QStringLiteral("b.png"));
        QVERIFY(Pattern(30, 20).save(A, "BMP"));
        QVERIFY(Pattern(40, 10).save(B, "PNG"));
        Editor Ed;
        QCOMPARE(Ed.E.windowTitle(), QStringLiteral("Edit Picture"));
        QVERIFY(Ed.E.LoadImageFile(A));
        QCOMPARE(Ed.E.windowTitle(), A);
        QStringList Captions;
        QList<QSize> Sizes;
        // Connected after the first load, so it records only what Open does. The picture's size is
        // taken with each caption to show which picture was in place when the title changed.
        connect(&Ed.E, &QWidget::windowTitleChanged, this, [&](const QString &T) {
            Captions << T;
            Sizes << Ed.E.Picture().size();
        });
        OnModal<QFileDialog>([&](QFileDialog *D) {
            D->setDirectory(Dir.path());
            // Several names are given as quoted strings separated by a space. The next line checks
            // that the dialog understood them as two files.
            D->selectFile(QStringLiteral("\"b.png\" \"a.bmp\""));
            QCOMPARE(D->selectedFiles().size(), 2);
            static_cast<QDialog *>(D)->accept();
        });
        Ed.WindowAction("Open1")->trigger();
        // The filter keeps titles that begin with the bare name, so a title showing the full path
        // in between does not disturb the check that b.png came before a.bmp.
        QCOMPARE(Captions.filter(QRegularExpression(QStringLiteral("^[ab]\\."))),
                 (QStringList{QStringLiteral("b.png"), QStringLiteral("a.bmp")}));
        // The size recorded with the last title is that of a.bmp, so the picture was already in
        // place when its caption appeared.
        QCOMPARE(Sizes.last(), QSize(30, 20));
        QCOMPARE(Ed.E.windowTitle(), QStringLiteral("a.bmp"));
        QCOMPARE(Ed.E.CurrentFile(), A); // saving still goes to the file opened
        QVERIFY(Ed.Messages.isEmpty());
    }

    // A fixed window of 694 x 490 without title-bar buttons, laid out left
    // to right in both languages (menus, tool bar and status bar included)
    // with its texts in the interface's language; the status bar has three
    // panels of 180, 50 and 50 pixels from the left and the first follows
    // the mouse in picture coordinates.
    void windowSizeAndStatusPanels() {
        for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            // Set before the editor is constructed, so that it is built under the direction being
            // tested.
            QApplication::setLayoutDirection(Dir);
            Editor Ed;
            Ed.E.show();
            QVERIFY(QTest::qWaitForWindowExposed(&Ed.E));
            // Equal size, minimum and maximum are what keep the window from being resized.
            QCOMPARE(Ed.E.size(), QSize(694, 490));
            QCOMPARE(Ed.E.minimumSize(), QSize(694, 490));
            QCOMPARE(Ed.E.maximumSize(), QSize(694, 490));
            const Qt::WindowFlags F = Ed.E.windowFlags();
            QVERIFY(!(F & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
            auto *Bar = Ed.E.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
            QVERIFY(Bar);
            QList<QLabel *> Panels;
            // Only direct children count as panels. A label nested inside another widget would
            // upset the count of three.
            for (QLabel *L : Bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                Panels << L;
            QCOMPARE(Panels.size(), 3);
            // The order of child objects says nothing about their place on screen, so the panels
            // are sorted by x. Panels[0] is then the leftmost one in both languages.
            std::sort(Panels.begin(), Panels.end(), [](QLabel *X, QLabel *Y) { return X->x() < Y->x(); });
            QVERIFY2(Ed.E.layoutDirection() == Qt::LeftToRight, "the editor is mirrored");
            QList<QWidget *> Parts{Ed.E.findChild<QMenuBar *>(), Ed.E.findChild<QToolBar *>(), Bar};
            for (QMenu *M : Ed.E.findChildren<QMenu *>())
                Parts << M;
            // The menu bar, tool bar and status bar make three, so more than four means that at
            // least two menus were found and the loop below really tests them.
            QVERIFY(Parts.size() > 4);
            for (QWidget *W : Parts)
                QVERIFY2(W && W->layoutDirection() == Qt::LeftToRight, W ? qPrintable(W->objectName() + QLatin1String(" is mirrored")) : "missing");
            const QString File = Ed.E.findChild<QMenuBar *>()->actions().value(0)->text();
            // The interface language follows the layout direction. The English text begins with an
            // ampersand, which is not an Arabic character, so the comparison holds both ways.
            QCOMPARE(File.front().script() == QChar::Script_Arabic, Dir == Qt::RightToLeft);
            QCOMPARE(Panels[0]->width(), 180);
            QCOMPARE(Panels[1]->width(), 50);
            QCOMPARE(Panels[2]->width(), 50);
            // The status bar's rectangle is converted to window coordinates to show that the fixed
            // height does not cut it off.
            QVERIFY(Ed.E.rect().contains(QRect(Bar->mapTo(&Ed.E, QPoint(0, 0)), Bar->size())));
            Ed.Mouse(QEvent::MouseMove, QPoint(7, 9), Qt::NoButton);
            QCOMPARE(Panels[0]->text(), QStringLiteral("x:7 - y:9"));
            QVERIFY(Panels[1]->text().isEmpty() && Panels[2]->text().isEmpty());
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The names come in lower, mixed and upper case on purpose: the dispatcher accepts them
    // whatever their case.
    void commandOnSelectionTouchesOnlyIt_data() {
        QTest::addColumn<QString>("Command");
        QTest::newRow("invert") << "invert";
        QTest::newRow("flip") << "FlipHorizontal";
        QTest::newRow("clear") << "CLEAR";
        QTest::newRow("blur") << "BLURMORE";
    }
    void commandOnSelectionTouchesOnlyIt() {
        QFETCH(QString, Command);
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        const QRect Sel(10, 20, 30, 40);
        Ed.E.SetSelectMode(true);
        Ed.E.Select(Sel);
        Ed.E.RunCommand(Command);
        const QImage After = Ed.E.Picture();
        QCOMPARE(After.size(), Before.size());
        // Expected inside: the command on the part alone.
        Editor Alone;
        // A second editor holds just the selected part, without a selection. Equal results show
        // that a blur near the selection's border takes nothing from the pixels beyond it.
        Alone.E.SetPicture(Before.copy(Sel));
        Alone.E.RunCommand(Command);
        const QImage Part = Alone.E.Picture();
        bool InsideChanged = false;
        for (int Y = 0; Y < After.height(); ++Y)
            for (int X = 0; X < After.width(); ++X) {
                if (Sel.contains(X, Y)) {
                    // The part has its own origin, so picture pixel (12, 25) is compared with part
                    // pixel (2, 5).
                    QCOMPARE(After.pixel(X, Y), Part.pixel(X - Sel.left(), Y - Sel.top()));
                    InsideChanged |= After.pixel(X, Y) != Before.pixel(X, Y);
                } else {
                    QCOMPARE(After.pixel(X, Y), Before.pixel(X, Y));
                }
            }
        // Guards against a command that was not recognised: it would change nothing in either
        // editor and pass all the comparisons above.
        QVERIFY(InsideChanged);
    }

    void undo() {
        Editor Ed;
        const QImage Original = Ed.E.Picture();
        QAction *Undo = Ed.E.findChild<QAction *>(QStringLiteral("Undo1"));
        QVERIFY(Undo);
        QVERIFY(!Undo->isEnabled());
        // The action is disabled at this point, and triggering a disabled action has no effect.
        Undo->trigger(); // nothing to undo: the picture stays
        QCOMPARE(Ed.E.Picture(), Original);
        // Neither a command that just reads the picture nor an unknown name may store an undo
        // step.
        Ed.E.RunCommand(QStringLiteral("COPYTOCLIPBOARD")); // changes nothing, so nothing to undo
        Ed.E.RunCommand(QStringLiteral("NOSUCHCOMMAND"));
        QVERIFY(!Undo->isEnabled());
        Ed.E.RunCommand(QStringLiteral("INVERT"));
        const QImage Inverted = Ed.E.Picture();
        Ed.E.RunCommand(QStringLiteral("FLIPVERTICAL"));
        QVERIFY(Undo->isEnabled());
        Undo->trigger();
        QCOMPARE(Ed.E.Picture(), Inverted);
        // Undo goes back a single step. The second trigger neither reaches the original picture
        // nor brings the flip back.
        Undo->trigger();
        QCOMPARE(Ed.E.Picture(), Inverted);
        // Crop goes through the same undo.
        Ed.E.SetSelectMode(true);
        // Cropping changes the size, so its undo has to bring back the full 80 x 100 picture and
        // not just pixels. The selection is dropped because it referred to the picture before the
        // crop.
        Ed.E.Select(QRect(5, 5, 10, 10));
        Ed.E.Crop();
        QCOMPARE(Ed.E.Picture().size(), QSize(10, 10));
        QVERIFY(!Ed.E.SelectionActive());
        Undo->trigger();
        QCOMPARE(Ed.E.Picture(), Inverted);
    }

    void cancelAsksAfterAChange() {
        {
            Editor Ed; // nothing done: closes without a question
            // Shown first because visibility is how the test tells whether reject closed the
            // window.
            Ed.E.show();
            Ed.E.reject();
            QVERIFY(Ed.Questions.isEmpty());
            QVERIFY(!Ed.E.isVisible());
        }
        Editor Ed;
        Ed.E.show();
        Ed.E.RunCommand(QStringLiteral("INVERT"));
        Ed.Answer = QMessageBox::Cancel;
        Ed.E.reject();
        QCOMPARE(Ed.Questions.size(), 1);
        QVERIFY(Ed.E.isVisible()); // Cancel keeps the editor open
        // Yes, then the save dialog is cancelled: nothing was saved, so the
        // editor stays with its change, as after Cancel.
        Ed.Answer = QMessageBox::Yes;
        // Yes leads to the save name callback, which the wrapper answers with an empty name.
        Ed.E.reject();
        QCOMPARE(Ed.Questions.size(), 2);
        QVERIFY(Ed.E.isVisible());
        QVERIFY(Ed.E.Modified());
        Ed.Answer = QMessageBox::No; // No drops the change and closes
        Ed.E.reject();
        QCOMPARE(Ed.Questions.size(), 3);
        QVERIFY(!Ed.E.isVisible());
        QCOMPARE(Ed.E.result(), int(QDialog::Rejected));
    }

    // In Arabic the editor's own question names its buttons in Arabic, as
    // every other box of the program does.
    void arabicQuestionHasArabicButtons() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        const auto Back = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        // Built without the wrapper, since its callbacks would take the place of the message box
        // whose buttons are to be read.
        TTImageEdit_ E; // the real boxes
        E.SetPicture(Pattern());
        E.show();
        E.RunCommand(QStringLiteral("INVERT"));
        QStringList Captions;
        // Set up before reject, which waits in the box. The captions are read while the box is
        // open, and the click on Cancel then lets reject return.
        OnModal<QMessageBox>([&](QMessageBox *B) {
            for (QAbstractButton *Button : B->buttons())
                Captions << Button->text();
            B->button(QMessageBox::Cancel)->click();
        });
        E.reject();
        // The order of the buttons may differ between platforms, so both lists are sorted before
        // they are compared.
        Captions.sort();
        QStringList Arabic{QStringLiteral("نعم"), QStringLiteral("لا"), QStringLiteral("إهمال")};
        Arabic.sort();
        QCOMPARE(Captions, Arabic);
        QVERIFY(E.isVisible()); // and Cancel kept it
    }

    void okReturnsARealPng() {
        QTemporaryDir Dir;
        const QString Source = Dir.filePath(QStringLiteral("card.jpg"));
        QVERIFY(Pattern().save(Source, "BMP")); // content decides, not the name
        QString FileName = Source;
        QImage Shown;
        // ShowImageEditor creates its editor itself and waits for it, so this function finds the
        // open window and works in it. The picture is copied before OkClicked, while the editor
        // still exists.
        OnModal<TTImageEdit_>([&](TTImageEdit_ *E) {
            E->ShowMessage = [](const QString &) {};
            E->RunCommand(QStringLiteral("INVERT"));
            Shown = E->Picture();
            E->OkClicked();
        });
        // On success the name passed in is replaced by that of a new PNG file, and the source path
        // is no longer in it.
        QVERIFY(ShowImageEditor(FileName, false));
        QVERIFY(FileName != Source);
        QVERIFY(FileName.endsWith(QStringLiteral(".png")));
        const QByteArray Bytes = ReadAll(FileName);
        QCOMPARE(DetectPictureFormat(Bytes), QByteArray("png"));
        // Both sides are brought to one pixel format, since a decoder may return another. The
        // editor's picture also goes through the step that makes it opaque, as the saved one does.
        QCOMPARE(DecodePicture(Bytes).convertToFormat(QImage::Format_ARGB32), OpaqueForSave(Shown).convertToFormat(QImage::Format_ARGB32));
        QFile::remove(FileName);

        QString Cancelled = Source;
        // Closing an unchanged editor counts as a cancel: the result is false and the name is
        // emptied, so a caller that needs the source path has to keep its own copy.
        OnModal<TTImageEdit_>([](TTImageEdit_ *E) { E->close(); });
        QVERIFY(!ShowImageEditor(Cancelled, false));
        QVERIFY(Cancelled.isEmpty());
    }

    // The extension selects the format whatever its case, as the row with a.JPG checks.
    void saveWritesTheFormatOfTheExtension_data() {
        QTest::addColumn<QString>("Name");
        QTest::addColumn<QByteArray>("Format");
        QTest::newRow("png") << "a.png" << QByteArray("png");
        QTest::newRow("jpg") << "a.JPG" << QByteArray("jpeg");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("bmp");
        QTest::newRow("gif") << "a.gif" << QByteArray("gif");
        QTest::newRow("tiff") << "a.tiff" << QByteArray("tiff");
    }
    void saveWritesTheFormatOfTheExtension() {
        QFETCH(QString, Name);
        QFETCH(QByteArray, Format);
        QTemporaryDir Dir;
        Editor Ed;
        const QString Path = Dir.filePath(Name);
        Ed.E.AskSaveName = [&] { return Path; };
        // A change comes first so that SaveAs has a modified state to clear.
        Ed.E.RunCommand(QStringLiteral("INVERT"));
        QVERIFY(Ed.E.Modified());
        QVERIFY(Ed.E.SaveAs());
        QVERIFY(!Ed.E.Modified());
        // The format is detected from the bytes written, because the name would look right even
        // with the wrong content.
        QCOMPARE(DetectPictureFormat(ReadAll(Path)), Format);
    }

    void badFilesChangeNothing() {
        QTemporaryDir Dir;
        // A picture extension on plain text: loading has to fail on the content. The second file
        // does not exist at all, and each failure must give one message.
        const QString Text = Dir.filePath(QStringLiteral("x.png"));
        QFile F(Text);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("not a picture");
        F.close();
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        QVERIFY(!Ed.E.LoadImageFile(Text));
        QVERIFY(!Ed.E.LoadImageFile(Dir.filePath(QStringLiteral("missing.png"))));
        QCOMPARE(Ed.Messages.size(), 2);
        QCOMPARE(Ed.E.Picture(), Before);
        QVERIFY(Ed.E.CurrentFile().isEmpty());
        // A 1 x 1 picture takes every command.
        Ed.E.SetPicture(Pattern(1, 1));
        // A single pixel has no neighbours for a blur or sharpen to read and no range of values
        // for the contrast to stretch. The size is what is checked, along with the commands
        // returning at all.
        for (const char *C : {"INVERT", "BLURMORE", "SHARPEN", "AUTOCONTRAST", "FLIPVERTICAL"})
            Ed.E.RunCommand(QString::fromLatin1(C));
        QCOMPARE(Ed.E.Picture().size(), QSize(1, 1));
    }

    void contrastPreviewsLiveAndAppliesOnOk() {
        Editor Ed;
        Ed.E.show();
        const QImage Before = Ed.E.Picture();
        const QRect Sel(0, 0, 40, 50);
        Ed.E.SetSelectMode(true);
        Ed.E.Select(Sel);
        TContrastCtrlForm *D = Ed.E.ContrastForm();
        QImage Part = Before.copy(Sel);
        // The expected result is computed directly on the selected part: slider position 50
        // corresponds to a brightness of 0.5.
        ApplyBrightness(Part, 0.5);
        bool Previewed = false;
        // Runs inside the dialog that RunCommand opens below. Accepting at its end is what lets
        // RunCommand return.
        QTimer::singleShot(0, [&] {
            for (int V = 10; V <= 50; V += 10) // a drag: the view ends on the last value
                D->Brightness->setValue(V);
            // The preview need not be ready when setValue returns, so the comparison is repeated
            // for up to five seconds. Results for 10 to 40 may show in between, but the one for 50
            // has to remain.
            QTRY_COMPARE_WITH_TIMEOUT(Ed.E.View()->Preview().copy(Sel), Part, 5000);
            Previewed = true;
            QCOMPARE(Ed.E.Picture(), Before); // preview only
            // The preview covers the whole picture, not just the selection. Point (60, 70) lies
            // outside the 40 x 50 selection and must be unchanged.
            QCOMPARE(Ed.E.View()->Preview().pixel(60, 70), Before.pixel(60, 70));
            D->accept();
        });
        Ed.E.RunCommand(QStringLiteral("ContrastBrightnessGamma"));
        // A failed check in the timer function returns before the flag is set or the dialog
        // accepted, so this shows that the preview was really reached.
        QVERIFY(Previewed);
        QCOMPARE(Ed.E.Picture().copy(Sel), Part);
        QCOMPARE(Ed.E.Picture().pixel(60, 70), Before.pixel(60, 70));
        QVERIFY(Ed.E.View()->Preview().isNull());

        // Cancel drops the preview and changes nothing.
        const QImage Now = Ed.E.Picture();
        // The slider is moved before the reject, so there is a changed setting for Cancel to throw
        // away.
        QTimer::singleShot(0, [&] {
            Ed.E.BinaryForm()->Level->setValue(20);
            Ed.E.BinaryForm()->reject();
        });
        Ed.E.RunCommand(QStringLiteral("BINARIZE"));
        QCOMPARE(Ed.E.Picture(), Now);
        QVERIFY(Ed.E.View()->Preview().isNull());
    }

    void screenshots() {
        // Writes pictures for a person to look at, so it runs only when the environment variable
        // names an output folder.
        const QString Out = qEnvironmentVariable("HV_TEST_OUTPUT");
        if (Out.isEmpty())
            QSKIP("HV_TEST_OUTPUT not set");
        QDir().mkpath(Out + QStringLiteral("/imageeditor"));
        for (const auto Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            QApplication::setLayoutDirection(Dir);
            Editor Ed;
            Ed.E.show();
            Ed.E.SetSelectMode(true);
            Ed.E.Select(QRect(10, 10, 40, 30));
            Ed.E.SetScale(2.0);
            const QString Lang = Dir == Qt::RightToLeft ? QStringLiteral("ar") : QStringLiteral("en");
            QVERIFY(Ed.E.grab().save(Out + QStringLiteral("/imageeditor/editor-") + Lang + QStringLiteral(".png")));
            // The dialogs are shown directly here rather than through their commands, so those
            // that display the picture or its data are given it by hand first.
            Ed.E.SkewForm()->SetSource(Ed.E.Picture());
            Ed.E.SkewForm()->MoveCorner(1, QPointF(30, -10));
            Ed.E.SelectionForm()->Open();
            Ed.E.PropertiesForm()->Open(QStringLiteral("card.png"), Ed.E.Picture());
            Ed.E.EffectsForm()->ChooseEffect(10);
            Ed.E.ResizeForm()->SetSource(Ed.E.Picture());
            // The forms have different classes, so the list names QDialog as the common type.
            for (QDialog *D : std::initializer_list<QDialog *>{
                     Ed.E.ContrastForm(), Ed.E.BinaryForm(), Ed.E.ColorAdjForm(), Ed.E.RotateForm(), Ed.E.ConvForm(),
                     Ed.E.ResizeForm(), Ed.E.SkewForm(), Ed.E.EffectsForm(), Ed.E.SelectionForm(),
                     Ed.E.PropertiesForm()}) {
                D->show(); // laid out as a user sees it
                D->adjustSize();
                // Grabbing waits until the dialog is on screen with its final layout. The file
                // name joins the object name and the language, which keeps the two passes from
                // overwriting each other.
                QVERIFY(QTest::qWaitForWindowExposed(D));
                QVERIFY(D->grab().save(Out + QStringLiteral("/imageeditor/") + D->objectName() + QLatin1Char('-') +
                                       Lang + QStringLiteral(".png")));
                D->hide();
            }
            QCOMPARE(Ed.E.windowTitle(), Dir == Qt::RightToLeft ? QStringLiteral("تحرير صورة")
                                                                : QStringLiteral("Edit Picture"));
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// Supplies a main function with a QApplication and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstImageEdit)
#include "tst_ImageEdit.moc"
