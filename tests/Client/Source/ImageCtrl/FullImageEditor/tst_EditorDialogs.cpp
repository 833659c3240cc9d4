/*
 * Works the picture editor's dialogs with key presses, clicks and direct calls, and compares the
 * outcome with the picture the imaging functions give for the same values. Most tests go through
 * Editor, whose Run starts a command and lets a function act inside the open dialog; what the user
 * would get is compared after Run has returned. Others use a dialog alone or call its static
 * functions. Expected pictures are built from Pattern, which gives the same pixels for the same
 * size, so exact equality can be asked for.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"
#include "Client/Source/ImageCtrl/FullImageEditor/GeometryDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsColor.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/Resample.h"
#include "Support/TypeText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Makes an opaque picture whose colours change from pixel to pixel, so a shift, flip or blur shows
// in a comparison. The pixel at column 3, row 2 has red 39, green 58 and blue 18.
QImage Pattern(int W = 40, int H = 30) {
    QImage I(W, H, QImage::Format_ARGB32);
    // The mask keeps each channel within 0 to 255 by letting it wrap: column 20 gives 260, which
    // becomes red 4.
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            I.setPixel(X, Y, qRgba((X * 13) & 255, (Y * 29) & 255, (X * Y * 3) & 255, 255));
    return I;
}

// An editor that can run without anybody answering it. Its messages are gathered in Problems,
// where a test can count them, and the question about saving changes is always answered with No.
struct Editor {
    TTImageEdit_ E;
    QStringList Problems;
    Editor() {
        E.ShowMessage = [this](const QString &M) { Problems << M; };
        E.AskSaveChanges = [](const QString &) { return 0x00010000; /* No */ };
        // These two dialogs report through handlers of their own, which are given the editor's.
        // That has to come after ShowMessage is set, or they would get whatever was there before.
        E.ResizeForm()->ShowProblem = E.ShowMessage;
        E.ConvForm()->ShowProblem = E.ShowMessage;
        E.SetPicture(Pattern());
    }
    // Runs Command; Act works the dialog once it is up.
    void Run(const char *Command, std::function<void()> Act) {
        // The timer is set before the command because RunCommand returns only when the dialog is
        // closed; the zero timer fires in the dialog's own event loop. Act therefore has to close
        // the dialog by accept, reject or a click, or Run does not come back. Act may use the
        // test's local variables by reference, since they outlive the call.
        QTimer::singleShot(0, std::move(Act));
        E.RunCommand(QString::fromLatin1(Command));
    }
};

using TMatrix = TConvCtrlForm::TMatrix;

} // namespace

// No test leans on another: each makes its own editor, dialog or picture. Within one test the
// editor's dialogs are kept between openings, and several tests open the same one twice to see
// what is reset and what stays.
class TstEditorDialogs : public QObject {
    Q_OBJECT
private slots:
    void resizeValuesStayInStep_data() {
        QTest::addColumn<QSize>("Source");
        QTest::addColumn<QString>("Field");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<bool>("Keep");
        QTest::addColumn<QList<int>>("Expected"); // width, height, width %, height %
        // Width 50 of 200 is 25 percent, and with the ratio kept the height follows to 25 percent
        // of 100.
        QTest::newRow("width, ratio kept") << QSize(200, 100) << "w" << "50" << true << QList<int>{50, 25, 25, 25};
        QTest::newRow("height, ratio kept") << QSize(200, 100) << "h" << "30" << true << QList<int>{60, 30, 30, 30};
        QTest::newRow("width, ratio free") << QSize(200, 100) << "w" << "50" << false << QList<int>{50, 100, 25, 100};
        QTest::newRow("percent, synchron") << QSize(200, 100) << "wp" << "150" << true << QList<int>{300, 150, 150, 150};
        QTest::newRow("percent, not synchron") << QSize(200, 100) << "hp" << "50" << false << QList<int>{200, 50, 100, 50};
        // Width 5 of 4 is 125 percent. The height would be 2.5, which goes to the even 2, and that
        // is 100 percent of the source height of 2.
        QTest::newRow("half rounds to even") << QSize(4, 2) << "w" << "5" << true << QList<int>{5, 2, 125, 100};
        QTest::newRow("letters count as 0") << QSize(200, 100) << "w" << "ab" << true << QList<int>{0, 0, 0, 0};
        // The ratio is width over height: the width stays 200 and the height becomes 200 / 4 = 50.
        QTest::newRow("ratio typed") << QSize(200, 100) << "r" << "4" << true << QList<int>{200, 50, 100, 50};
    }
    void resizeValuesStayInStep() {
        QFETCH(QSize, Source);
        QFETCH(QString, Field);
        QFETCH(QString, Text);
        QFETCH(bool, Keep);
        QFETCH(QList<int>, Expected);
        TResizeCtrlForm D(nullptr);
        D.SetSource(Pattern(Source.width(), Source.height()));
        // Keep switches both boxes together: the ratio box governs the sizes and the synchron box
        // the percentages, and the rows use one flag for either case.
        D.RatioCheck->setChecked(Keep);
        D.SynchronCheck->setChecked(Keep);
        QLineEdit *E = Field == u"w"    ? D.WidthEdit
                       : Field == u"h"  ? D.HeightEdit
                       : Field == u"wp" ? D.WPercentEdit
                       : Field == u"hp" ? D.HPercentEdit
                                        : D.RatioEdit;
        E->selectAll();
        // The first key replaces the selected text, so "50" passes through 5, which would give a
        // height of 2.5 and so 2. Were the second key reckoned from that rounded 5 x 2, the height
        // would come to 20; the expected 25 asks that it is worked out from the source.
        QTest::keyClicks(E, Text); // the other fields follow every key
        const TResizeValues &V = D.Values();
        QCOMPARE((QList<int>{V.NewWidth, V.NewHeight, V.WidthPercent, V.HeightPercent}), Expected);
        // The fields must show the numbers as well as hold them. After letters the width field
        // itself has to read 0, not the letters typed.
        QCOMPARE(D.WidthEdit->text(), QString::number(Expected[0]));
        QCOMPARE(D.HPercentEdit->text(), QString::number(Expected[3]));
    }

    // Number boxes beside the sliders: contrast and gamma take Enter, gamma
    // reads a real number times 100; out of range values are limited.
    void contrastBoxes_data() {
        QTest::addColumn<QString>("Box");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QList<int>>("Expected"); // contrast, brightness, gamma
        // The gamma slider counts in hundredths, so 1.5 in the box stands at 150; in the next row
        // 9 would be 900 and stops at the limit of 500.
        QTest::newRow("gamma 1.5") << "g" << "1.5" << QList<int>{0, 0, 150};
        QTest::newRow("gamma 9") << "g" << "9" << QList<int>{0, 0, 500};
        QTest::newRow("contrast -3") << "c" << "-3" << QList<int>{-3, 0, 100};
        QTest::newRow("contrast 250") << "c" << "250" << QList<int>{100, 0, 100};
        QTest::newRow("brightness letters") << "b" << "ab" << QList<int>{0, 0, 100};
    }
    void contrastBoxes() {
        QFETCH(QString, Box);
        QFETCH(QString, Text);
        QFETCH(QList<int>, Expected);
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TContrastCtrlForm *D = Ed.E.ContrastForm();
        Ed.Run("CONTRASTBRIGHTNESSGAMMA", [&] {
            D->Brightness->setValue(40); // Enter takes every box, this one too
            TSliderBox *S = Box == u"g" ? D->Gamma : Box == u"c" ? D->Contrast : D->Brightness;
            // The box is emptied first, so the typed text stands alone and is not added to the
            // number shown.
            S->Box->clear();
            QTest::keyClicks(S->Box, Text);
            if (Box == u"b")
                QCOMPARE(D->Brightness->value(), 40); // nothing before Enter
            QTest::keyClick(S->Box, Qt::Key_Return);
            QVERIFY(D->isVisible()); // Enter sets the sliders, it does not close
            // The second expected number counts only in the brightness row. In the others the 40
            // set above must still be there, because Enter reads the brightness box too and finds
            // 40 in it.
            QCOMPARE((QList<int>{D->Contrast->value(), D->Brightness->value(), D->Gamma->value()}),
                     (QList<int>{Expected[0], Box == u"b" ? Expected[1] : 40, Expected[2]}));
            D->reject();
        });
        // Every opening starts at 0, 0 and 1.00, so OK at once changes nothing.
        Ed.Run("CONTRASTBRIGHTNESSGAMMA", [&] {
            // The box shows gamma as the real number, 1 for a slider at 100.
            QCOMPARE(D->Gamma->Box->text(), QStringLiteral("1"));
            QCOMPARE(D->Brightness->value(), 0);
            D->accept();
        });
        QCOMPARE(Ed.E.Picture(), Before);
    }

    // A brightness typed into its box counts however the box is left: by
    // Tab, by Enter, or by pressing OK straight away; the next opening shows
    // the slider's starting value in the box.
    void typedBrightnessCounts_data() {
        QTest::addColumn<QString>("Leave");
        QTest::newRow("Tab") << "tab";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("OK at once") << "ok";
    }
    void typedBrightnessCounts() {
        QFETCH(QString, Leave);
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TContrastCtrlForm *D = Ed.E.ContrastForm();
        // Read inside the dialog, compared once it is closed.
        bool Active = false;
        // The values are carried out of the dialog because a failed comparison inside the function
        // would leave it at once and skip the call that closes the dialog. The -1 cannot be taken
        // for an expected result.
        int Left = -1, Reopened = -1;
        QString ReopenedBox;
        Ed.Run("CONTRASTBRIGHTNESSGAMMA", [&] {
            QLineEdit *Box = D->Brightness->Box;
            // Leaving a box by Tab works through keyboard focus, which needs an active window, so
            // the test waits for that before typing.
            QApplication::setActiveWindow(D);
            Active = QTest::qWaitForWindowActive(D);
            Box->setFocus();
            Box->selectAll();
            QTest::keyClicks(Box, QStringLiteral("60"));
            if (Leave == u"tab")
                QTest::keyClick(Box, Qt::Key_Tab);
            else if (Leave == u"enter")
                QTest::keyClick(Box, Qt::Key_Return);
            // Read before OK is pressed. When OK is the way of leaving, the slider need not have
            // followed yet, so that case is judged by the picture alone.
            Left = D->Brightness->value();
            QTest::mouseClick(D->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // If OK did not close the dialog, this does, so that Run can return and the test can
            // fail properly.
            if (D->isVisible())
                D->reject();
        });
        QVERIFY(Active);
        if (Leave != u"ok")
            QCOMPARE(Left, 60);
        QImage Expected = Before.copy();
        // The slider's 60 goes to the function as 0.6, with contrast 0 and gamma 1.0 left neutral.
        ApplyContrastBrightnessGamma(Expected, 0, 0.6, 1.0);
        QVERIFY2(Ed.E.Picture() == Expected, "the typed brightness was not applied");
        Ed.Run("CONTRASTBRIGHTNESSGAMMA", [&] {
            Reopened = D->Brightness->value();
            ReopenedBox = D->Brightness->Box->text();
            D->reject();
        });
        QCOMPARE(Reopened, 0);
        QCOMPARE(ReopenedBox, QStringLiteral("0"));
    }

    // The angle box takes what is typed: a whole number limited to a full
    // turn either way, anything else as 0; OK turns the picture by it.
    void rotateAngleTyped_data() {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Angle");
        QTest::newRow("400") << "400" << 360;
        QTest::newRow("-500") << "-500" << -360;
        QTest::newRow("letters") << "ab" << 0;
        QTest::newRow("90") << "90" << 90;
        // The two characters are the Arabic-Indic digits 9 and 0.
        QTest::newRow("Arabic-Indic 90") << QStringLiteral("\u0669\u0660") << 90;
    }
    void rotateAngleTyped() {
        QFETCH(QString, Text);
        QFETCH(int, Angle);
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TRotateCtrlForm *D = Ed.E.RotateForm();
        // Starts at 45, which no row expects, so an angle left as it was cannot pass for a typed
        // one.
        D->Angle->setValue(45);
        // 1000 lies outside the full turn either way, so the comparison fails if the function in
        // the dialog never ran.
        int Typed = 1000;
        Ed.Run("TRANSLATE", [&] {
            QLineEdit *Box = D->Angle->findChild<QLineEdit *>();
            Box->selectAll();
            TypeText(Box, Text);
            Typed = D->Angle->value();
            D->accept();
        });
        QCOMPARE(Typed, Angle);
        QImage Expected = Before.copy();
        // An angle of 0 must leave the picture untouched. The limited values 360 and -360 do go
        // through RotateBitmap, so the expected picture takes the same path as an angle that was
        // typed in full.
        if (Angle != 0)
            RotateBitmap(Expected, Angle);
        QVERIFY(Ed.E.Picture() == Expected);
    }

    // The fixed values read "90°" in both languages: the sign is drawn after
    // the number also in a right-to-left line.
    void rotateFixedValueTexts() {
        Editor Ed;
        const QList<QRadioButton *> Fixed = Ed.E.RotateForm()->findChildren<QRadioButton *>();
        QCOMPARE(Fixed.size(), 4);
        for (QRadioButton *R : Fixed) {
            const QString T = R->text();
            QVERIFY2(T.contains(QRegularExpression(QStringLiteral("^(0|90|180|270)°$"))), qPrintable(T));
            for (Qt::LayoutDirection Dir : {Qt::LeftToRight, Qt::RightToLeft}) {
                // The text is laid out the way a label would do it, once for each direction. The
                // line width of 500 leaves room for the whole text on one line, so the positions
                // can be compared.
                QTextLayout L(T, R->font());
                QTextOption O;
                O.setTextDirection(Dir);
                L.setTextOption(O);
                L.beginLayout();
                QTextLine Line = L.createLine();
                Line.setLineWidth(500);
                L.endLayout();
                const int Digit = int(T.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
                // Compares places on the line and not places in the string: the sign always
                // follows the digits in the string, but in a right-to-left line it could still be
                // drawn to their left.
                QVERIFY2(Line.cursorToX(T.indexOf(u'°')) > Line.cursorToX(Digit),
                         qPrintable(T + (Dir == Qt::RightToLeft ? QStringLiteral(": the sign comes first right to left") : QStringLiteral(": the sign comes first"))));
            }
        }
    }

    void thresholdBoxFollowsEveryKey() {
        Editor Ed;
        TBinaryCtrlForm *D = Ed.E.BinaryForm();
        QImage Expected = Ed.E.Picture();
        Threshold(Expected, 77);
        Ed.Run("BINARIZE", [&] {
            QCOMPARE(D->Level->value(), 128);
            // The box is cleared before each typing, and the value is read without Enter. While
            // "77" is typed the box must keep the text as it stands, or the second digit would
            // land in a changed number.
            D->Level->Box->clear();
            QTest::keyClicks(D->Level->Box, QStringLiteral("x"));
            QCOMPARE(D->Level->value(), 0); // letters count as 0
            D->Level->Box->clear();
            QTest::keyClicks(D->Level->Box, QStringLiteral("77"));
            QCOMPARE(D->Level->value(), 77);
            QCOMPARE(D->Level->Box->text(), QStringLiteral("77"));
            D->accept();
        });
        QCOMPARE(Ed.E.Picture(), Expected);
    }

    // Only the tab whose slider moved last applies; Reset puts every slider
    // back to 0.
    void colourTabs() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TColorAdjCtrlForm *D = Ed.E.ColorAdjForm();
        Ed.Run("ADJUSTCOLOR", [&] {
            D->Red->setValue(40);
            D->Tabs->setCurrentIndex(1);
            D->Hue->Box->setText(QStringLiteral("10"));
            // setText does not send textEdited, so the signal is sent by hand to have the dialog
            // treat the text as typed.
            emit D->Hue->Box->textEdited(QStringLiteral("10"));
            QCOMPARE(D->AppliedTab(), TColorAdjCtrlForm::tbHSL);
            QCOMPARE(D->Red->value(), 40); // kept, but not applied
            D->accept();
        });
        // The expected picture has the hue of 10 and nothing of the red 40, which was moved before
        // it.
        QImage Expected = Before.copy();
        AdjustHSL(Expected, 10, 0, 0);
        QCOMPARE(Ed.E.Picture(), Expected);
        Ed.Run("ADJUSTCOLOR", [&] {
            QCOMPARE(D->Tabs->currentIndex(), 0); // opens on RGB with every slider at 0
            QCOMPARE(D->Hue->value(), 0);
            D->Black->setValue(-30);
            D->Yellow->setValue(20);
            QCOMPARE(D->AppliedTab(), TColorAdjCtrlForm::tbCMYK);
            D->findChild<QPushButton *>(QStringLiteral("btnReset"))->click();
            // Reads back the two sliders moved just before Reset.
            for (TSliderBox *S : {D->Yellow, D->Black})
                QCOMPARE(S->value(), 0);
            // After Reset, moving a slider on another tab must decide again which tab applies. The
            // result is reckoned from the picture of the first round, which was accepted and is
            // now the editor's own.
            D->Green->setValue(-20);
            D->accept();
        });
        QImage Green = Expected.copy();
        AdjustRGB(Green, 0, -20, 0);
        QCOMPARE(Ed.E.Picture(), Green);
    }

    void galleryBoxTakesEnter() {
        Editor Ed;
        TEffectsCtrlForm *D = Ed.E.EffectsForm();
        Ed.Run("EFFECT", [&] {
            D->ChooseEffect(11); // Add Border
            D->Params[0]->Box->clear();
            QTest::keyClicks(D->Params[0]->Box, QStringLiteral("5000"));
            // Unlike the threshold box, this one does not follow the keys: the starting value 512
            // holds until Enter. Then 5000 is limited to 4096, and the box is rewritten to show
            // it.
            QCOMPARE(D->Params[0]->value(), 512);
            QTest::keyClick(D->Params[0]->Box, Qt::Key_Return);
            QVERIFY(D->isVisible());
            QCOMPARE(D->Params[0]->value(), 4096);
            QCOMPARE(D->Params[0]->Box->text(), QStringLiteral("4096"));
            D->reject();
        });
    }

    void rotateFixedValues() {
        Editor Ed;
        TRotateCtrlForm *D = Ed.E.RotateForm();
        // The number is a place in the row of fixed turns, counted from 0, so 2 is 180 degrees.
        // Both calls are read back from the angle box, and going back to 0 shows that it follows
        // in either direction.
        D->ChooseFixed(2);
        QCOMPARE(D->Angle->value(), 180);
        D->ChooseFixed(0);
        QCOMPARE(D->Angle->value(), 0);
    }

    // With "Preview" off, choosing or typing a kernel waits for the Preview
    // button, and OK applies what the view shows.
    void kernelPreviewOnRequest() {
        Editor Ed;
        Ed.E.show();
        const QImage Before = Ed.E.Picture();
        TConvCtrlForm *D = Ed.E.ConvForm();
        QImage Blurred = Before.copy();
        Ed.Run("CONVOLUTION", [&] {
            QCOMPARE(D->Kernels->currentRow(), 0); // "No filtering"
            // The first preview is awaited before the box is unchecked. One still on its way would
            // otherwise raise the count later and look like a preview nobody asked for.
            QTRY_VERIFY_WITH_TIMEOUT(D->PreviewsShown() > 0, 5000);
            D->PreviewCheck->setChecked(false);
            const int Shown = D->PreviewsShown();
            D->ChooseKernel(ConvKernelNames().indexOf(QStringLiteral("Blur")));
            // Gives an unwanted preview 100 ms to turn up before the count is compared.
            QTest::qWait(100);
            QCOMPARE(D->PreviewsShown(), Shown);
            D->accept(); // the view still shows the picture unchanged
        });
        QCOMPARE(Ed.E.Picture(), Before);
        Ed.Run("CONVOLUTION", [&] {
            // The second opening still has the box unchecked and still has the kernel chosen in
            // the first, so the test reads the kernel from the grid and need not choose it again.
            QVERIFY(!D->PreviewCheck->isChecked());
            TConvCtrlForm::TMatrix M{};
            QVERIFY(D->ReadGrid(M));
            // The grid is always 7 x 7 with the kernel in its middle. For size 3, First is (7 - 3)
            // / 2 = 2, so rows and columns 2 to 4 are taken.
            const int Size = TConvCtrlForm::KernelSize(M), First = (7 - Size) / 2;
            TConvKernel K{};
            for (int R = 0; R < Size; ++R)
                for (int C = 0; C < Size; ++C)
                    K[R * Size + C] = M[First + R][First + C];
            // The kernel's cells lie packed at the front, row after row with Size cells to a row.
            // The divisor has its fixed place at 49, behind the 49 cells of the largest kernel.
            K[49] = D->Divisor->text().toInt();
            ConvolveBitmap(Blurred, K, Size);
            D->findChild<QPushButton *>(QStringLiteral("btnPreview"))->click();
            QTRY_COMPARE_WITH_TIMEOUT(Ed.E.View()->Preview(), Blurred, 5000);
            D->accept();
        });
        // A kernel that changed nothing would make the last comparison pass for no reason, so the
        // blur must differ from the original.
        QVERIFY(Blurred != Before);
        QCOMPARE(Ed.E.Picture(), Blurred);
    }

    // Sizes of 0 or letters are refused and the picture stays; so is a
    // half of a 1 x 1 picture.
    void resizeRefusesEmptySizes_data() {
        QTest::addColumn<QSize>("Source");
        QTest::addColumn<QString>("Field");
        QTest::addColumn<QString>("Text");
        QTest::newRow("width 0") << QSize(40, 30) << "w" << "0";
        QTest::newRow("width letters") << QSize(40, 30) << "w" << "abc";
        QTest::newRow("percent letters") << QSize(40, 30) << "wp" << "x";
        QTest::newRow("too big") << QSize(40, 30) << "w" << "40000";
        // Half of one pixel is 0.5, which rounds to the even 0 and is refused as an empty size.
        QTest::newRow("1 x 1 at half") << QSize(1, 1) << "wp" << "50";
    }
    void resizeRefusesEmptySizes() {
        QFETCH(QSize, Source);
        QFETCH(QString, Field);
        QFETCH(QString, Text);
        Editor Ed;
        Ed.E.SetPicture(Pattern(Source.width(), Source.height()));
        const QImage Before = Ed.E.Picture();
        TResizeCtrlForm *D = Ed.E.ResizeForm();
        Ed.Run("RESIZE", [&] {
            QLineEdit *E = Field == u"w" ? D->WidthEdit : D->WPercentEdit;
            E->selectAll();
            QTest::keyClicks(E, Text);
            // accept must refuse and leave the dialog open, so reject is needed to let Run return.
            D->accept();
            QVERIFY(D->isVisible());
            D->reject();
        });
        // One message, the same picture and nothing to undo: the refusal must not leave an empty
        // step in the undo history either.
        QCOMPARE(Ed.Problems.size(), 1);
        QCOMPARE(Ed.E.Picture(), Before);
        QVERIFY(!Ed.E.CanUndo());
    }

    // Every effect of the gallery takes a 1 x 1 picture.
    void galleryOnOnePixel() {
        for (int N = 1; N <= 26; ++N) {
            QImage I = Pattern(1, 1);
            // The arguments are the effect's number, its three values and the seed of its random
            // numbers. The one demand is that a picture is left.
            TEffectsCtrlForm::RunEffect(I, N, {128, 1, 1}, 7);
            QVERIFY2(!I.isNull(), qPrintable(QString::number(N)));
        }
    }

    void resizeThroughTheEditor() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TResizeCtrlForm *D = Ed.E.ResizeForm();
        Ed.Run("RESIZE", [&] {
            D->WidthEdit->setText(QStringLiteral("0"));
            emit D->WidthEdit->textEdited(QStringLiteral("0"));
            D->accept(); // refused: stays open
            QVERIFY(D->isVisible());
            QCOMPARE(Ed.Problems.size(), 1);
            // Only the signal is sent, without changing the field's text, so the dialog has to
            // take the 20 that comes with it. The same opening must accept a good size after
            // refusing a bad one.
            emit D->WidthEdit->textEdited(QStringLiteral("20"));
            D->accept();
        });
        // The ratio is kept without being asked for: width 20 of 40 is half, so 30 becomes 15.
        QCOMPARE(Ed.E.Picture().size(), QSize(20, 15));
        QImage Expected;
        QVERIFY(ResizeBitmap(Before, Expected, 20, 15, 6));
        QCOMPARE(Ed.E.Picture(), Expected);
        Ed.E.Undo();
        QCOMPARE(Ed.E.Picture(), Before);
    }

    void kernelSize_data() {
        QTest::addColumn<int>("Row");
        QTest::addColumn<int>("Column");
        QTest::addColumn<int>("Size");
        // A row of -1 means that no cell is added to the centre block.
        QTest::newRow("centre block only") << -1 << -1 << 3;
        // The size comes from the farthest cell in use, counted from the centre at 3, 3. Row 1 is
        // two away, so the size is 2 x 2 + 1 = 5; column 6 or row 0 is three away and gives 7.
        QTest::newRow("row 1, column 3") << 1 << 3 << 5;
        QTest::newRow("column 5") << 4 << 5 << 5;
        QTest::newRow("column 6") << 5 << 6 << 7;
        QTest::newRow("row 0") << 0 << 2 << 7;
    }
    void kernelSize() {
        QFETCH(int, Row);
        QFETCH(int, Column);
        QFETCH(int, Size);
        TMatrix M{};
        // The two outer cells of this diagonal lie one away from the centre, so the size is at
        // least 3. The added cell is negative, which must count as used like any other value that
        // is not 0.
        M[2][2] = M[3][3] = M[4][4] = 1;
        if (Row >= 0)
            M[Row][Column] = -2;
        QCOMPARE(TConvCtrlForm::KernelSize(M), Size);
    }

    void kernelRingRotation() {
        TMatrix M{};
        // Numbers the cells from 1 to 49, so that no two are alike and each can be followed
        // through the turn.
        int N = 1;
        for (auto &Row : M)
            for (int &V : Row)
                V = N++;
        // An eighth of a turn moves each ring by an eighth of its length: the rings have 24, 16
        // and 8 cells, which makes 3, 2 and 1. The turn is anticlockwise, from the top-left corner
        // down the left side.
        TMatrix R = TConvCtrlForm::Rotate45(M);
        QCOMPARE(R[3][0], M[0][0]); // outer ring: three cells, top-left to middle of the left column
        QCOMPARE(R[3][1], M[1][1]); // middle ring: two cells
        QCOMPARE(R[3][2], M[2][2]); // inner ring: one cell
        QCOMPARE(R[0][3], M[0][6]); // top-right corner to the middle of the top row
        QCOMPARE(R[3][3], M[3][3]); // the centre stays
        // Seven more turns make eight in all, a full circle, after which each cell must be back in
        // its place.
        for (int I = 1; I < 8; ++I)
            R = TConvCtrlForm::Rotate45(R);
        QCOMPARE(R, M);
    }

    void kernelDialogRefusesDivisorZero() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        TConvCtrlForm *D = Ed.E.ConvForm();
        Ed.Run("CONVOLUTION", [&] {
            TMatrix M{};
            // The four neighbours of the centre hold 1 and the centre 4. Their sum is 8, so the
            // divisor of 8 entered at the end keeps the brightness.
            M[2][3] = M[3][2] = M[3][4] = M[4][3] = 1;
            M[3][3] = 4;
            D->ShowGrid(M);
            D->Divisor->setText(QStringLiteral("0"));
            D->accept();
            QVERIFY(D->isVisible());
            D->Divisor->setText(QStringLiteral("x"));
            D->accept();
            QVERIFY(D->isVisible());
            // The 0 and the letter have each brought one message. The count stays at 2 after the
            // good divisor, so that one is taken in silence.
            QCOMPARE(Ed.Problems.size(), 2);
            D->Divisor->setText(QStringLiteral("8"));
            D->accept();
        });
        QCOMPARE(Ed.Problems.size(), 2);
        QImage Expected = Before.copy();
        // The same cross as a 3 x 3 kernel, packed into the first nine places with zeros at the
        // corners.
        TConvKernel K{0, 1, 0, 1, 4, 1, 0, 1, 0};
        K[49] = 8;
        ConvolveBitmap(Expected, K, 3);
        QCOMPARE(Ed.E.Picture(), Expected);
        QVERIFY(Ed.E.Picture() != Before);
    }

    void rotateAppliesAngleAndFlips() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        Ed.Run("TRANSLATE", [&] {
            Ed.E.RotateForm()->Angle->setValue(90);
            Ed.E.RotateForm()->FlipH->setChecked(true);
            Ed.E.RotateForm()->accept();
        });
        QImage Expected = Before.copy();
        // The order matters: the picture is turned first and flipped afterwards. At 90 degrees the
        // other order gives a different picture.
        RotateBitmap(Expected, 90);
        FlipHorizontal(Expected);
        QCOMPARE(Ed.E.Picture(), Expected);
    }

    void skewGivesTheBoundingBox() {
        const QImage Src = Pattern();
        // The corners run clockwise from the top left: top right, bottom right, bottom left.
        std::array<QPointF, 4> P{QPointF(0, 0), QPointF(40, 0), QPointF(40, 30), QPointF(0, 30)};
        QCOMPARE(SkewPicture(Src, P), Src); // identity: the picture as it is
        for (QPointF &C : P)
            C += QPointF(50, 70); // where it lies does not matter
        QCOMPARE(SkewPicture(Src, P), Src);
        // The corner moves from 90, 70 to 110, 60. The shape now spans 50 to 110 across and 60 to
        // 100 down, which gives the 60 x 40 of the result.
        P[1] += QPointF(20, -10); // top-right corner pulled out and up
        const QImage S = SkewPicture(Src, P);
        QCOMPARE(S.size(), QSize(60, 40));
        QCOMPARE(qAlpha(S.pixel(59, 0)), 255); // the pulled corner is picture
        // This pixel lies at about 51, 61 in the plane of the corners, while the top edge starts
        // at 50, 70 and is still near 69.8 there, so the pixel is above it.
        QCOMPARE(qAlpha(S.pixel(1, 1)), 0);    // above the left edge: outside
        QCOMPARE(qAlpha(S.pixel(59, 39)), 0);  // below the right edge: outside
        // Four equal corners enclose no area, so there is nothing to map the picture onto.
        const std::array<QPointF, 4> Flat{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
        QCOMPARE(SkewPicture(Src, Flat), Src); // degenerate: unchanged
    }

    // Define Selection starts at the middle half (201 / 4 = 50.25 -> 50,
    // 100.5 -> 100); every up-down step, Enter and OK apply; OK leaves the
    // dialog open. With select mode off nothing is ever selected.
    // On an Arabic desktop the boxes show and take Arabic-Indic digits: the
    // same numbers apply.
    void selectionByNumbers_data() {
        QTest::addColumn<bool>("SelectMode");
        QTest::addColumn<QLocale>("Digits");
        QTest::newRow("select mode on") << true << QLocale::c();
        QTest::newRow("select mode off") << false << QLocale::c();
        QTest::newRow("select mode on, Arabic-Indic digits") << true << QLocale(QLocale::Arabic, QLocale::Egypt);
    }
    void selectionByNumbers() {
        QFETCH(bool, SelectMode);
        QFETCH(QLocale, Digits);
        Editor Ed;
        Ed.E.SetPicture(Pattern(201, 100));
        Ed.E.SetSelectMode(SelectMode);
        TSelectionForm *D = Ed.E.SelectionForm();
        D->setLocale(Digits);
        QList<QRect> Seen;
        // Notes the selection after each action, an empty rectangle when there is none, so the
        // whole sequence is compared at the end as one list.
        const auto Note = [&] { Seen << (Ed.E.SelectionActive() ? Ed.E.Selection() : QRect()); };
        QString Shown;
        // The timer is set directly because DefineSelection is called in place of a command; it
        // too returns only once the dialog is closed.
        QTimer::singleShot(0, [&] {
            Note();
            Shown = D->W->text();
            D->W->stepBy(1); // the up arrow: 100 -> 105
            Note();
            // Enter in the width box must leave the last selection alone while the left box is
            // empty, so the third entry repeats the second. The typed 20 is kept and shows up with
            // the next step.
            D->X->findChild<QLineEdit *>()->clear(); // an empty box: Enter applies nothing
            TypeInto(D->W->findChild<QLineEdit *>(), Digits.toString(20));
            QTest::keyClick(D->W, Qt::Key_Return);
            Note();
            // The top goes from 25 to 20. The arrow applies all four boxes, so the width of 20
            // comes in as well, and the empty left box gives 0.
            D->Y->stepBy(-1); // the arrows still apply, the empty box as 0
            Note();
            TypeInto(D->X->findChild<QLineEdit *>(), Digits.toString(7));
            QTest::keyClick(D->X, Qt::Key_Return);
            Note();
            QTest::mouseClick(D->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // Puts the dialog's visibility into the same list: an x of 1 says it was still open
            // after OK.
            Seen << QRect(D->isVisible(), 0, 0, 0);
            QCOMPARE(D->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
            D->close();
        });
        Ed.E.DefineSelection();
        // The width of 100 must be shown in the digits of the locale given to the dialog.
        QCOMPARE(Shown, Digits.toString(100));
        const QList<QRect> Expected =
            SelectMode ? QList<QRect>{QRect(50, 25, 100, 50), QRect(50, 25, 105, 50), QRect(50, 25, 105, 50),
                                      QRect(0, 20, 20, 50), QRect(7, 20, 20, 50), QRect(1, 0, 0, 0)}
                       : QList<QRect>{QRect(), QRect(), QRect(), QRect(), QRect(), QRect(1, 0, 0, 0)};
        QCOMPARE(Seen, Expected);
        if (SelectMode) {
            Ed.E.RunCommand(QStringLiteral("INVERT"));
            // The selection starts at column 7 and row 20. Column 6 is just outside and must keep
            // its colour, column 7 is the first inside and must change.
            QCOMPARE(Ed.E.Picture().pixel(6, 30), Pattern(201, 100).pixel(6, 30));
            QVERIFY(Ed.E.Picture().pixel(7, 30) != Pattern(201, 100).pixel(7, 30));
        }
    }

    void propertiesShowTheFacts() {
        TPropertiesCtrlForm D(nullptr);
        QImage I(64, 32, QImage::Format_ARGB32);
        I.fill(Qt::white);
        I.setPixel(3, 3, qRgb(1, 2, 3));
        D.Open(QStringLiteral("a.png"), I);
        // Two colours, because one pixel differs from the white. The memory is 64 x 32 pixels of 4
        // bytes, 8192 bytes or 8kb.
        QCOMPARE(D.Facts->text(), QStringLiteral("Filename : a.png\nSize : 64 x 32\nColors : 2\nMemory : 8kb"));
    }

    void galleryParameters() {
        Editor Ed;
        Ed.E.SetPicture(Pattern(300, 200));
        TEffectsCtrlForm *D = Ed.E.EffectsForm();
        Ed.Run("EFFECT", [&] {
            D->ChooseEffect(14); // Scroll: offsets within the picture
            // An offset runs from 0 to one less than the side, so 300 x 200 gives the limits 299
            // and 199.
            QCOMPARE(D->Params[0]->maximum(), 299);
            QCOMPARE(D->Params[1]->maximum(), 199);
            QVERIFY(D->Params[1]->isVisibleTo(D));
            QVERIFY(!D->Params[2]->isVisibleTo(D));
            // The effects are changed within one opening, so each choice has to hide the boxes and
            // replace the limits left by the one before.
            D->ChooseEffect(12); // Emboss takes no values
            for (TSliderBox *P : D->Params)
                QVERIFY(!P->isVisibleTo(D));
            D->ChooseEffect(11);
            QCOMPARE(D->Params[0]->value(), 512);
            QCOMPARE(D->Params[0]->maximum(), 4096);
            D->reject();
        });
        QCOMPARE(Ed.E.Picture(), Pattern(300, 200));
    }

    void galleryResultIsThePreview() {
        Editor Ed;
        Ed.E.show();
        const QImage Before = Ed.E.Picture();
        TEffectsCtrlForm *D = Ed.E.EffectsForm();
        QImage Expected;
        Ed.Run("EFFECT", [&] {
            D->ChooseEffect(1); // noise: the result must be the noise the user saw
            D->Params[0]->setValue(300);
            Expected = Before.copy();
            // Noise depends on chance, so the expected picture is made with the dialog's own seed
            // while it is open. A new seed on accept would make the result differ from the preview
            // the user agreed to.
            TEffectsCtrlForm::RunEffect(Expected, 1, {300, 0, 0}, D->Seed());
            QTRY_COMPARE_WITH_TIMEOUT(Ed.E.View()->Preview(), Expected, 5000);
            D->accept();
        });
        QVERIFY(Expected != Before);
        QCOMPARE(Ed.E.Picture(), Expected);
    }

    // A press near a corner drags that corner alone; anywhere else the
    // whole quadrilateral moves.
    void skewCornerDrag() {
        TSkewCtrlForm D(nullptr);
        // The size is set by hand so that the canvas is large enough for the picture at scale 1;
        // distances on the canvas then equal distances in the picture.
        D.resize(465, 451);
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        D.SetSource(Pattern(40, 30));
        QWidget *C = D.Canvas();
        QCOMPARE(D.CanvasScale(), 1.0); // a small picture is shown at its size
        auto Drag = [C](QPoint From, QPoint By) {
            QTest::mousePress(C, Qt::LeftButton, {}, From);
            const QPointF To = From + By;
            // The move is built by hand so that it says the left button is held down. The first
            // button is none, because a move does not change one.
            QMouseEvent Move(QEvent::MouseMove, To, C->mapToGlobal(To), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(C, &Move);
            QTest::mouseRelease(C, Qt::LeftButton, {}, To.toPoint());
        };
        // The press is 2 pixels off the corner. The corner moves by the length of the drag, from
        // 40, 0 to 50, 20, and does not jump to the pointer, which would give 52, 18.
        Drag((D.CornerOnCanvas(1) + QPointF(2, -2)).toPoint(), QPoint(10, 20));
        QCOMPARE(D.Corners[1], QPointF(50, 20));
        QCOMPARE(D.Corners[0], QPointF(0, 0));
        // The middle between two opposite corners is far from all four, so the whole shape moves.
        // Corner 1 goes on from where the first drag left it, from 50, 20 to 55, 15.
        Drag(((D.CornerOnCanvas(0) + D.CornerOnCanvas(2)) / 2).toPoint(), QPoint(5, -5));
        QCOMPARE(D.Corners[0], QPointF(5, -5));
        QCOMPARE(D.Corners[1], QPointF(55, 15));
        QCOMPARE(D.Corners[3], QPointF(5, 25));
    }

    // Image > Rotate... from the menu bar: the "Antialiasing" box is
    // unchecked at every opening, a click on it previews again, and it
    // changes nothing in the result.
    void rotateAntialiasingBox() {
        Editor Ed;
        Ed.E.show();
        QAction *Rotate = nullptr;
        for (QAction *Top : Ed.E.findChild<QMenuBar *>()->actions())
            if (Top->isVisible() && Top->text() == QStringLiteral("&Image"))
                for (QAction *A : Top->menu()->actions())
                    if (A->isVisible() && A->text() == QStringLiteral("Rotate..."))
                        Rotate = A;
        QVERIFY(Rotate);
        TRotateCtrlForm *D = Ed.E.RotateForm();
        auto *Box = D->findChild<QCheckBox *>(QStringLiteral("AntialiasingCheck"));
        QVERIFY(Box);
        QCOMPARE(Box->text(), QStringLiteral("Antialiasing"));
        QImage Expected = Pattern();
        RotateBitmap(Expected, 30);
        // The first round leaves the box checked, so the second shows that it does not stay so.
        for (int Round = 0; Round < 2; ++Round) {
            // A failed check inside the timer's function leaves that function alone. This flag
            // tells the test whether the function ran to its end.
            bool Worked = false;
            QTimer::singleShot(0, [&] {
                QVERIFY(D->isVisible());
                QVERIFY(!Box->isChecked());
                D->Angle->setValue(30);
                QTRY_COMPARE(Ed.E.View()->Preview(), Expected);
                const int Before = D->PreviewsShown();
                // The click is aimed 8 pixels from the left edge, at half the height, to land on
                // the box and not merely on the widget.
                QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(8, Box->height() / 2)); // on its box
                QVERIFY(Box->isChecked());
                // The picture is the same with or without the box, so a fresh preview can be told
                // only by the count.
                QTRY_VERIFY(D->PreviewsShown() > Before);
                QCOMPARE(Ed.E.View()->Preview(), Expected);
                Worked = true;
                D->accept();
            });
            // Takes back the turn of the round before, so that both rounds start from the same
            // picture and can expect the same result.
            Ed.E.Undo();
            Rotate->trigger();
            QVERIFY(Worked);
            QCOMPARE(Ed.E.Picture(), Expected);
        }
    }

    // The skew outline's dashes crawl while the dialog is up, and stop with it.
    void skewOutlineCrawls() {
        TSkewCtrlForm D(nullptr);
        D.resize(465, 451);
        D.SetSource(Pattern(200, 150));
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        const double Start = D.DashOffset();
        const QImage First = D.Canvas()->grab().toImage();
        // The offset falls as the dashes move. A whole unit of change is awaited, and then the
        // canvas must really look different.
        QTRY_VERIFY(D.DashOffset() <= Start - 1.0);
        QTRY_VERIFY(D.Canvas()->grab().toImage() != First);
        D.hide();
        const double Stopped = D.DashOffset();
        // A timer still running after hide would change the offset within these 100 ms.
        QTest::qWait(100);
        QCOMPARE(D.DashOffset(), Stopped);
    }

    void skewThroughTheEditor() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        Ed.E.SetSelectMode(true);
        // The selection is there to be ignored: the skew takes the whole picture and the selection
        // is gone afterwards.
        Ed.E.Select(QRect(2, 2, 5, 5));
        Ed.Run("SKEW", [&] {
            Ed.E.SkewForm()->MoveCorner(2, QPointF(10, 10));
            Ed.E.SkewForm()->accept();
        });
        // The bottom-right corner moves from 40, 30 to 50, 40, which becomes the new size because
        // the other corners stay within it.
        QCOMPARE(Ed.E.Picture().size(), QSize(50, 40));
        QVERIFY(!Ed.E.SelectionActive());
        Ed.E.Undo();
        QCOMPARE(Ed.E.Picture(), Before);
    }
};

QTEST_MAIN(TstEditorDialogs)
#include "tst_EditorDialogs.moc"
