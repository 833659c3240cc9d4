#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"
#include "Client/Source/ImageCtrl/FullImageEditor/GeometryDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/Resample.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

QImage Pattern(int W = 40, int H = 30) {
    QImage I(W, H, QImage::Format_ARGB32);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            I.setPixel(X, Y, qRgba((X * 13) & 255, (Y * 29) & 255, (X * Y * 3) & 255, 255));
    return I;
}

struct Editor {
    TTImageEdit_ E;
    QStringList Problems;
    Editor() {
        E.ShowMessage = [this](const QString &M) { Problems << M; };
        E.AskSaveChanges = [](const QString &) { return 0x00010000; /* No */ };
        E.ResizeForm()->ShowProblem = E.ShowMessage;
        E.ConvForm()->ShowProblem = E.ShowMessage;
        E.SetPicture(Pattern());
    }
    // Runs Command; Act works the dialog once it is up.
    void Run(const char *Command, std::function<void()> Act) {
        QTimer::singleShot(0, std::move(Act));
        E.RunCommand(QString::fromLatin1(Command));
    }
};

using TMatrix = TConvCtrlForm::TMatrix;

} // namespace

class TstEditorDialogs : public QObject {
    Q_OBJECT
private slots:
    void resizeValuesStayInStep_data() {
        QTest::addColumn<QSize>("Source");
        QTest::addColumn<QString>("Field");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<bool>("Keep");
        QTest::addColumn<QList<int>>("Expected"); // width, height, width %, height %
        QTest::newRow("width, ratio kept") << QSize(200, 100) << "w" << "50" << true << QList<int>{50, 25, 25, 25};
        QTest::newRow("height, ratio kept") << QSize(200, 100) << "h" << "30" << true << QList<int>{60, 30, 30, 30};
        QTest::newRow("width, ratio free") << QSize(200, 100) << "w" << "50" << false << QList<int>{50, 100, 25, 100};
        QTest::newRow("percent, synchron") << QSize(200, 100) << "wp" << "150" << true << QList<int>{300, 150, 150, 150};
        QTest::newRow("percent, not synchron") << QSize(200, 100) << "hp" << "50" << false << QList<int>{200, 50, 100, 50};
        QTest::newRow("half rounds to even") << QSize(4, 2) << "w" << "5" << true << QList<int>{5, 2, 125, 100};
        QTest::newRow("letters count as 0") << QSize(200, 100) << "w" << "ab" << true << QList<int>{0, 0, 0, 0};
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
        D.RatioCheck->setChecked(Keep);
        D.SynchronCheck->setChecked(Keep);
        QLineEdit *E = Field == u"w"    ? D.WidthEdit
                       : Field == u"h"  ? D.HeightEdit
                       : Field == u"wp" ? D.WPercentEdit
                       : Field == u"hp" ? D.HPercentEdit
                                        : D.RatioEdit;
        E->selectAll();
        QTest::keyClicks(E, Text); // the other fields follow every key
        const TResizeValues &V = D.Values();
        QCOMPARE((QList<int>{V.NewWidth, V.NewHeight, V.WidthPercent, V.HeightPercent}), Expected);
        QCOMPARE(D.WidthEdit->text(), QString::number(Expected[0]));
        QCOMPARE(D.HPercentEdit->text(), QString::number(Expected[3]));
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
            emit D->WidthEdit->textEdited(QStringLiteral("20"));
            D->accept();
        });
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
        QTest::newRow("centre block only") << -1 << -1 << 3;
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
        M[2][2] = M[3][3] = M[4][4] = 1;
        if (Row >= 0)
            M[Row][Column] = -2;
        QCOMPARE(TConvCtrlForm::KernelSize(M), Size);
    }

    void kernelRingRotation() {
        TMatrix M{};
        int N = 1;
        for (auto &Row : M)
            for (int &V : Row)
                V = N++;
        TMatrix R = TConvCtrlForm::Rotate45(M);
        QCOMPARE(R[3][0], M[0][0]); // outer ring: three cells, top-left to middle of the left column
        QCOMPARE(R[3][1], M[1][1]); // middle ring: two cells
        QCOMPARE(R[3][2], M[2][2]); // inner ring: one cell
        QCOMPARE(R[0][3], M[0][6]); // top-right corner to the middle of the top row
        QCOMPARE(R[3][3], M[3][3]); // the centre stays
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
            M[2][3] = M[3][2] = M[3][4] = M[4][3] = 1;
            M[3][3] = 4;
            D->ShowGrid(M);
            D->Divisor->setText(QStringLiteral("0"));
            D->accept();
            QVERIFY(D->isVisible());
            D->Divisor->setText(QStringLiteral("x"));
            D->accept();
            QVERIFY(D->isVisible());
            QCOMPARE(Ed.Problems.size(), 2);
            D->Divisor->setText(QStringLiteral("8"));
            D->accept();
        });
        QCOMPARE(Ed.Problems.size(), 2);
        QImage Expected = Before.copy();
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
        RotateBitmap(Expected, 90);
        FlipHorizontal(Expected);
        QCOMPARE(Ed.E.Picture(), Expected);
    }

    void skewGivesTheBoundingBox() {
        const QImage Src = Pattern();
        std::array<QPointF, 4> P{QPointF(0, 0), QPointF(40, 0), QPointF(40, 30), QPointF(0, 30)};
        QCOMPARE(SkewPicture(Src, P), Src); // identity: the picture as it is
        for (QPointF &C : P)
            C += QPointF(50, 70); // where it lies does not matter
        QCOMPARE(SkewPicture(Src, P), Src);
        P[1] += QPointF(20, -10); // top-right corner pulled out and up
        const QImage S = SkewPicture(Src, P);
        QCOMPARE(S.size(), QSize(60, 40));
        QCOMPARE(qAlpha(S.pixel(59, 0)), 255); // the pulled corner is picture
        QCOMPARE(qAlpha(S.pixel(1, 1)), 0);    // above the left edge: outside
        QCOMPARE(qAlpha(S.pixel(59, 39)), 0);  // below the right edge: outside
        const std::array<QPointF, 4> Flat{QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
        QCOMPARE(SkewPicture(Src, Flat), Src); // degenerate: unchanged
    }

    void selectionByNumbers() {
        Editor Ed;
        Ed.E.SetPicture(Pattern(10, 30));
        TSelectionForm *D = Ed.E.SelectionForm();
        QTimer::singleShot(0, [&] {
            // Quarters and halves, halves to even: 10 / 4 = 2.5 -> 2.
            QCOMPARE(Ed.E.Selection(), QRect(2, 8, 5, 15));
            D->W->setValue(8);
            QCOMPARE(Ed.E.Selection(), QRect(2, 8, 8, 15));
            D->X->setValue(9); // limited to the picture
            QCOMPARE(Ed.E.Selection(), QRect(9, 8, 1, 15));
            D->accept();
        });
        Ed.E.DefineSelection();
        QVERIFY(Ed.E.SelectionActive());
        Ed.E.RunCommand(QStringLiteral("INVERT"));
        QCOMPARE(Ed.E.Picture().pixel(8, 10), Pattern(10, 30).pixel(8, 10));
        QVERIFY(Ed.E.Picture().pixel(9, 10) != Pattern(10, 30).pixel(9, 10));
    }

    void propertiesShowTheFacts() {
        TPropertiesCtrlForm D(nullptr);
        QImage I(64, 32, QImage::Format_ARGB32);
        I.fill(Qt::white);
        I.setPixel(3, 3, qRgb(1, 2, 3));
        D.Open(QStringLiteral("a.png"), I);
        QCOMPARE(D.Facts->text(), QStringLiteral("Filename : a.png\nSize : 64 x 32\nColors : 2\nMemory : 8kb"));
    }

    void galleryParameters() {
        Editor Ed;
        Ed.E.SetPicture(Pattern(300, 200));
        TEffectsCtrlForm *D = Ed.E.EffectsForm();
        Ed.Run("EFFECT", [&] {
            D->ChooseEffect(14); // Scroll: offsets within the picture
            QCOMPARE(D->Params[0]->maximum(), 299);
            QCOMPARE(D->Params[1]->maximum(), 199);
            QVERIFY(D->Params[1]->isVisibleTo(D));
            QVERIFY(!D->Params[2]->isVisibleTo(D));
            D->ChooseEffect(12); // Emboss takes no values
            for (QSpinBox *P : D->Params)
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
            TEffectsCtrlForm::RunEffect(Expected, 1, {300, 0, 0}, D->Seed());
            QTRY_COMPARE_WITH_TIMEOUT(Ed.E.View()->Preview(), Expected, 5000);
            D->accept();
        });
        QVERIFY(Expected != Before);
        QCOMPARE(Ed.E.Picture(), Expected);
    }

    void skewThroughTheEditor() {
        Editor Ed;
        const QImage Before = Ed.E.Picture();
        Ed.E.SetSelectMode(true);
        Ed.E.Select(QRect(2, 2, 5, 5));
        Ed.Run("SKEW", [&] {
            Ed.E.SkewForm()->MoveCorner(2, QPointF(10, 10));
            Ed.E.SkewForm()->accept();
        });
        QCOMPARE(Ed.E.Picture().size(), QSize(50, 40));
        QVERIFY(!Ed.E.SelectionActive());
        Ed.E.Undo();
        QCOMPARE(Ed.E.Picture(), Before);
    }
};

QTEST_MAIN(TstEditorDialogs)
#include "tst_EditorDialogs.moc"
