/*
 * Runs a modal picture editor: a picture is loaded from a file, edited in memory as ARGB32, and on
 * OK handed back as the name of a PNG written to the temp folder. Most menu and toolbar entries
 * send a command word to RunCommand, which works on the whole picture or a copy of the selection,
 * puts the result back, keeps the earlier picture for a one-level undo and refreshes the view. The
 * view reads picture, scale and selection from the dialog and returns mouse drags as rectangles in
 * picture pixels. Heavy pixel work and encoding go through RunOffThread with captured references,
 * so the code after such a call relies on the result being ready.
 */
#include "Client/Source/ImageCtrl/FullImageEditor/ImageEdit.h"
#include "Platform/Base/Dialogs/FileDialogs.h"

#include "Client/Source/ImageCtrl/FullImageEditor/AdjustDialogs.h"
#include "Client/Source/ImageCtrl/FullImageEditor/EffectsDialog.h"
#include "Client/Source/ImageCtrl/FullImageEditor/GeometryDialogs.h"
#include "Client/Source/ImageCtrl/ImageConvert.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_BiStrings.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Base/ProgramPaths.h"
#include "Platform/Base/RunOffThread.h"
#include "Platform/Imaging/ImageClipboard.h"
#include "Platform/Imaging/ImageOpsBasic.h"
#include "Platform/Imaging/ImageOpsConvolve.h"
#include "Platform/Imaging/PictureCodec.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace {

// Factors, not percent: 0.1 is 10% and 16.0 is 1600%, the ends of the zoom list. A scale clamped
// to them is never zero, which the view's divisions by the scale need.
constexpr double KMinScale = 0.1, KMaxScale = 16.0;

// An image already in ARGB32 is returned as it is, sharing its pixels, so the call costs nothing
// then. Code that reads scan lines as QRgb depends on this format.
QImage ToArgb32(const QImage &I) {
    return I.format() == QImage::Format_ARGB32 ? I : I.convertToFormat(QImage::Format_ARGB32);
}

// Only the last suffix counts, in either case: "a.b.JPG" gives pfJpeg. A missing or unknown suffix
// gives -1, which Save tests before it encodes.
int FormatOfExtension(const QString &File) {
    const QString Ext = QFileInfo(File).suffix().toLower();
    if (Ext == u"png")
        return pfPng;
    if (Ext == u"jpg" || Ext == u"jpeg")
        return pfJpeg;
    if (Ext == u"bmp")
        return pfBmp;
    if (Ext == u"gif")
        return pfGif;
    if (Ext == u"tif" || Ext == u"tiff")
        return pfTiff;
    return -1;
}

// Writes Picture, made opaque, on a worker: encoding a big picture takes
// long enough to freeze the window otherwise.
void SaveOpaque(const QImage &Picture, const QString &Name, int Format) {
    // The lambda holds references to the arguments, so they have to live until the worker is done.
    // Callers put this in a try block and report a failed save from the exception.
    RunOffThread([&] { SavePicture(OpaqueForSave(Picture), Name, Format, -1); });
}

// The squares shown under transparent parts, in view pixels.
void PaintChecker(QPainter &P, const QRectF &Area) {
    constexpr int Cell = 8;
    P.fillRect(Area, QColor(255, 255, 255));
    const QRect R = Area.toAlignedRect();
    // Grey squares step by two cells and odd rows start one cell further right. For an area
    // starting at 0,0, row 0 has them at X = 0, 16, 32 and row 1 at 8, 24, 40; the white between
    // is the fill above. Each square is cut to Area, so none spills over its border.
    for (int Y = R.top() - R.top() % Cell; Y <= R.bottom(); Y += Cell)
        for (int X = R.left() - R.left() % Cell + ((Y / Cell) % 2 ? Cell : 0); X <= R.right(); X += 2 * Cell)
            P.fillRect(QRectF(X, Y, Cell, Cell).intersected(Area), QColor(204, 204, 204));
}

// Part (from its top-left corner) drawn over Target at Dest, clipped.
void WriteBack(QImage &Target, const QImage &Part, const QRect &Dest) {
    QPainter P(&Target);
    // Source mode replaces the pixels, alpha included. With normal blending a part cleared to
    // alpha 0 would leave the old pixels as they were.
    P.setCompositionMode(QPainter::CompositionMode_Source);
    // No more than Dest.size() of Part is taken, so a pasted picture that reaches past the edge
    // loses its right and bottom.
    P.drawImage(Dest.topLeft(), Part, QRect(QPoint(0, 0), Dest.size()));
}

} // namespace

QString TTImageEdit_::Tr(const char *Arabic, const char *English) {
    // Asks the application's direction, not a widget's: the editor window is set to left to right
    // in any language, and its texts must not follow that.
    return QString::fromUtf8(QGuiApplication::layoutDirection() == Qt::RightToLeft ? Arabic : English);
}

// ---------------------------------------------------------------------------

TEditorView::TEditorView(TTImageEdit_ *Editor) : QWidget(nullptr), Editor_(Editor) {
    setObjectName(QStringLiteral("Imageview1"));
    // Without tracking, moves arrive only while a button is down, and the position text and the
    // hover cursor would stand still.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(Pal);
}

// Has to run after any change of the picture's size or of the scale. Sizes round up so a last
// partial pixel is not cut: 101 pixels at 0.25 give 25.25, so 26. With no picture the view is 1 by
// 1.
void TEditorView::Resize() {
    const QImage &Pic = Editor_->Picture_;
    const double S = Editor_->Scale_;
    resize(std::max(1, int(std::ceil(Pic.width() * S))), std::max(1, int(std::ceil(Pic.height() * S))));
    update();
}

QPoint TEditorView::ToPicture(const QPoint &ViewPos) const {
    const double S = Editor_->Scale_;
    // Floor, not a plain cast, so a point left of the view stays outside the picture: -3 at scale
    // 4 is -0.75 and gives -1, where a cast would give 0. The result is not clamped; callers that
    // need a point inside do that.
    return QPoint(int(std::floor(ViewPos.x() / S)), int(std::floor(ViewPos.y() / S)));
}

QPointF TEditorView::HandlePos(int H) const {
    const QRect &R = Editor_->Selection_;
    const double S = Editor_->Scale_;
    // The far edges come from left + width, because QRect::right() is one pixel short of the
    // border.
    const double L = R.left() * S, T = R.top() * S, Rt = (R.left() + R.width()) * S, B = (R.top() + R.height()) * S;
    const double Mx = (L + Rt) / 2, My = (T + B) / 2;
    // Clockwise from the top-left corner. The handle numbers, the hit test and the cursor table
    // all index by this order, so it must change in all of them together.
    const QPointF P[8] = {{L, T}, {Mx, T}, {Rt, T}, {Rt, My}, {Rt, B}, {Mx, B}, {L, B}, {L, My}};
    return H >= 0 && H < 8 ? P[H] : QPointF();
}

int TEditorView::HandleAt(const QPointF &ViewPos) const {
    if (!Editor_->SelectionActive_)
        return hNone;
    // Handles are tried before the inside of the frame, so a corner resizes rather than moves. The
    // reach of 4 is in view pixels and stays the same at every zoom. Where handles overlap the
    // lowest number wins: on a frame without area all eight share one point and the top-left one
    // answers.
    for (int H = 0; H < 8; ++H) {
        const QPointF D = ViewPos - HandlePos(H);
        if (std::fabs(D.x()) <= 4 && std::fabs(D.y()) <= 4)
            return H;
    }
    const QRectF Frame(HandlePos(hTopLeft), HandlePos(hBottomRight));
    return Frame.contains(ViewPos) ? hMove : hNone;
}

void TEditorView::paintEvent(QPaintEvent *E) {
    QPainter P(this);
    // A preview stands in for the picture on screen only; the picture itself stays as it was until
    // a dialog is accepted.
    const QImage &Shown = Preview_.isNull() ? Editor_->Picture_ : Preview_;
    if (Shown.isNull())
        return;
    const double S = Editor_->Scale_;
    // Nearest neighbour, so single pixels stay crisp when zoomed in. Only
    // the picture's part under the exposed area is drawn, so a scroll or a
    // small repaint costs what it shows, not the whole picture.
    P.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect Exposed = E->rect();
    const int X0 = std::max(0, int(std::floor(Exposed.left() / S))), Y0 = std::max(0, int(std::floor(Exposed.top() / S)));
    // The far side is exclusive and rounded up with one column to spare, so pixels partly exposed
    // are drawn whole. At scale 4, an exposed strip from 10 to 21 gives X0 = 2 and X1 = 6 + 1 = 7,
    // unless the picture ends sooner.
    const int X1 = std::min(Shown.width(), int(std::ceil((Exposed.right() + 1) / S)) + 1);
    const int Y1 = std::min(Shown.height(), int(std::ceil((Exposed.bottom() + 1) / S)) + 1);
    // Shown as it will be handed back and saved: a picture opened with
    // transparent parts keeps them, so they show over squares; any other is
    // made opaque (some adjustments leave alpha 0 behind, which would
    // otherwise hide the picture).
    const bool Transparent = Editor_->KeepsTransparency_;
    // The RGB32 image is a second header over the same bytes, so alpha is ignored without a copy.
    // It does not own those bytes: Shown must stay alive and unchanged while Drawn is in use.
    const QImage Drawn = !Transparent && Shown.format() == QImage::Format_ARGB32
                             ? QImage(Shown.constBits(), Shown.width(), Shown.height(), Shown.bytesPerLine(),
                                      QImage::Format_RGB32)
                             : Shown;
    if (X1 > X0 && Y1 > Y0) {
        // Computed back from whole picture pixels, not from the exposed area, so source and target
        // match at exactly the scale and neighbouring repaints line up.
        const QRectF Target(X0 * S, Y0 * S, (X1 - X0) * S, (Y1 - Y0) * S);
        if (Transparent)
            PaintChecker(P, Target.intersected(QRectF(0, 0, Shown.width() * S, Shown.height() * S)));
        P.drawImage(Target, Drawn, QRectF(X0, Y0, X1 - X0, Y1 - Y0));
    }
    if (Editor_->SelectionActive_) {
        // A one-pixel pen draws the right and bottom lines just past the rectangle, so it is made
        // one smaller to keep them on the selection's last view pixels.
        const QRectF F = QRectF(HandlePos(hTopLeft), HandlePos(hBottomRight)).adjusted(0, 0, -1, -1);
        QPen Pen(Qt::black, 1, Qt::DashLine);
        // A solid white frame goes under the black dashes, so the line can be seen on dark and on
        // light pictures.
        P.setPen(QPen(Qt::white, 1));
        P.drawRect(F);
        P.setPen(Pen);
        P.drawRect(F);
        P.setPen(QPen(Qt::black, 1));
        for (int H = 0; H < 8; ++H) {
            const QPointF C = HandlePos(H);
            const QRectF Box(C.x() - 3, C.y() - 3, 6, 6);
            P.fillRect(Box, Qt::white);
            P.drawRect(Box);
        }
    }
}

void TEditorView::mousePressEvent(QMouseEvent *E) {
    const QPointF Pos = E->position();
    // A button other than the left counts as hitting nothing. It therefore never starts a handle
    // drag, but outside select mode it still drops the selection below.
    Dragging_ = E->button() == Qt::LeftButton ? HandleAt(Pos) : int(hNone);
    if (Dragging_ != hNone) {
        // A drag is worked out from the press point and the selection as it was then, not from the
        // last move. Rounding does not add up this way, and a frame stopped at the border follows
        // the mouse back correctly.
        PressView_ = Pos;
        PressSelection_ = Editor_->Selection_;
        return;
    }
    if (!Editor_->SelectMode_) {
        Editor_->Deselect();
        return;
    }
    // Only the start is noted. An existing selection stays until the first move with the left
    // button down replaces it.
    DragStart_ = ToPicture(Pos.toPoint());
}

void TEditorView::mouseReleaseEvent(QMouseEvent *) { Dragging_ = hNone; }

// Off the view the status bar names no position: the last one is stale.
void TEditorView::leaveEvent(QEvent *) { Editor_->Status_->clear(); }

QString TTImageEdit_::StatusText() const { return Status_->text(); }

void TEditorView::mouseMoveEvent(QMouseEvent *E) {
    const QPoint P = ToPicture(E->position().toPoint());
    Editor_->Status_->setText(QStringLiteral("x:%1 - y:%2").arg(P.x()).arg(P.y()));
    const QImage &Pic = Editor_->Picture_;
    const double S = Editor_->Scale_;
    if (!(E->buttons() & Qt::LeftButton)) {
        // The cursor tells what a press would do.
        static const Qt::CursorShape Shapes[9] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor,  Qt::SizeAllCursor};
        const int H = HandleAt(E->position());
        if (H == hNone)
            unsetCursor();
        else
            setCursor(Shapes[H]);
        return;
    }
    if (Dragging_ == hMove) {
        const QRect &R = PressSelection_;
        // The distance in picture pixels: 40 view pixels at scale 8 move the frame by 5.
        const QPointF D = (E->position() - PressView_) / S;
        // The frame keeps its size and stops at the border: 30 wide at 60 in a picture 100 wide,
        // dragged by 25, asks for 85 and gets 70. The max with 0 keeps the upper limit from
        // falling below the lower one, which std::clamp does not allow.
        const int L = std::clamp(R.left() + int(std::lround(D.x())), 0, std::max(0, Pic.width() - R.width()));
        const int T = std::clamp(R.top() + int(std::lround(D.y())), 0, std::max(0, Pic.height() - R.height()));
        Editor_->SetSelection(QRect(L, T, R.width(), R.height()));
        return;
    }
    if (Dragging_ != hNone) {
        // The dragged edges go to the nearest pixel border under the mouse;
        // past the opposite edge the frame turns over.
        const QRect &R = PressSelection_;
        int L = R.left(), T = R.top(), Rt = R.left() + R.width(), B = R.top() + R.height();
        // Rounded, not floored, because an edge lies between pixels: at scale 8, x = 29 is 3.625
        // and goes to border 4. The picture's width itself is a valid border.
        const int X = std::clamp(int(std::lround(E->position().x() / S)), 0, Pic.width());
        const int Y = std::clamp(int(std::lround(E->position().y() / S)), 0, Pic.height());
        const int H = Dragging_;
        // A corner handle passes one of the two horizontal tests and one of the two vertical ones;
        // a side handle passes a single test, so its other three edges stay.
        if (H == hTopLeft || H == hLeft || H == hBottomLeft)
            L = X;
        if (H == hTopRight || H == hRight || H == hBottomRight)
            Rt = X;
        if (H == hTopLeft || H == hTop || H == hTopRight)
            T = Y;
        if (H == hBottomLeft || H == hBottom || H == hBottomRight)
            B = Y;
        // A left edge dragged to 50 past a right edge at 40 gives left 40 and width 10.
        // SetSelection is used rather than Select, so handles also work with select mode off.
        Editor_->SetSelection(QRect(std::min(L, Rt), std::min(T, B), std::abs(Rt - L), std::abs(B - T)));
        return;
    }
    if (!Editor_->SelectMode_)
        return;
    // The later point is not included: a drag from pixel 10 to pixel 14 selects four columns.
    // Clamping both ends lets a drag beyond the view stop at the picture's border.
    const int L = std::clamp(std::min(DragStart_.x(), P.x()), 0, Pic.width());
    const int R = std::clamp(std::max(DragStart_.x(), P.x()), 0, Pic.width());
    const int T = std::clamp(std::min(DragStart_.y(), P.y()), 0, Pic.height());
    const int B = std::clamp(std::max(DragStart_.y(), P.y()), 0, Pic.height());
    Editor_->Select(QRect(L, T, R - L, B - T));
}

// ---------------------------------------------------------------------------

TTImageEdit_::TTImageEdit_(QWidget *Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("TImageEdit_"));
    setWindowTitle(Tr("تحرير صورة", "Edit Picture"));
    // A fixed window without title-bar buttons: OK or Cancel close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(694, 490);
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);

    auto *Menu = new QMenuBar(this);
    L->setMenuBar(Menu);
    auto *Caption = new QWidget(this);
    Caption->setObjectName(QStringLiteral("CaptionPanel"));
    Caption->setAutoFillBackground(true);
    QPalette CP = Caption->palette();
    CP.setColor(QPalette::Window, QColor(0xDC, 0xE1, 0xDC)); // 14475740
    Caption->setPalette(CP);
    auto *CL = new QHBoxLayout(Caption);
    auto *Title = new QLabel(Tr("تحرير صورة", "Edit Picture"), Caption);
    QFont F(QStringLiteral("Arial"));
    F.setPixelSize(19);
    F.setBold(true);
    Title->setFont(F);
    Title->setStyleSheet(QStringLiteral("color: navy"));
    CL->addWidget(Title, 1);
    auto *Ok = new QPushButton(Tr("موافق", "Ok"), Caption);
    Ok->setObjectName(QStringLiteral("btnOk"));
    auto *Cancel = new QPushButton(Tr("الغاء", "Cancel"), Caption);
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    // In a dialog, Enter presses an auto-default button. With that off, Enter in the zoom box sets
    // the zoom and does not close the editor.
    Ok->setAutoDefault(false);
    Cancel->setAutoDefault(false);
    connect(Ok, &QPushButton::clicked, this, &TTImageEdit_::OkClicked);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    CL->addWidget(Ok);
    CL->addWidget(Cancel);
    L->addWidget(Caption);

    auto *Bar = new QToolBar(this);
    Bar->setObjectName(QStringLiteral("ToolBar"));
    L->addWidget(Bar);

    // Made without a parent; the scroll area takes ownership in setWidget below.
    View_ = new TEditorView(this);
    Scroll_ = new QScrollArea(this);
    Scroll_->setWidget(View_);
    // The view sets its own size in Resize. If the scroll area stretched it to the viewport,
    // zooming would bring no scroll bars.
    Scroll_->setWidgetResizable(false);
    Scroll_->setAlignment(Qt::AlignCenter);
    L->addWidget(Scroll_, 1);
    auto *StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Three panels; only the first is written (the mouse position).
    for (const int W : {180, 50, 50}) {
        auto *Panel = new QLabel(StatusBar);
        Panel->setFixedWidth(W);
        StatusBar->addWidget(Panel);
        if (!Status_)
            Status_ = Panel;
    }
    L->addWidget(StatusBar);

    auto Add = [this](QMenu *M, const char *A, const char *E, std::function<void()> Fn,
                      const QKeySequence &Key = QKeySequence()) {
        QAction *Act = M->addAction(Tr(A, E));
        if (!Key.isEmpty())
            Act->setShortcut(Key);
        connect(Act, &QAction::triggered, this, std::move(Fn));
        return Act;
    };
    // A hidden entry stays in its menu without being shown, and its shortcut
    // still works. Qt takes an invisible action for a disabled one (its
    // shortcut never fires), so the working action, with the shortcut, lives
    // on the window, and the menu holds an invisible entry that runs it.
    auto AddHidden = [this](QMenu *M, const char *Name, const char *A, const char *E, std::function<void()> Fn,
                            const QKeySequence &Key = QKeySequence()) {
        auto *Act = new QAction(Tr(A, E), this);
        Act->setObjectName(QLatin1String(Name));
        Act->setShortcut(Key);
        connect(Act, &QAction::triggered, this, std::move(Fn));
        addAction(Act);
        QAction *Entry = M->addAction(Act->text());
        Entry->setVisible(false);
        connect(Entry, &QAction::triggered, Act, &QAction::trigger);
        return Act;
    };
    // The lambda keeps the pointer, not a copy of the text, so C has to outlive the window. The
    // calls below pass string literals.
    auto Cmd = [this](const char *C) { return [this, C] { RunCommand(QString::fromLatin1(C)); }; };

    // The File menu is hidden as a whole; the toolbar opens files.
    QMenu *File = Menu->addMenu(Tr("ملف", "&File"));
    File->menuAction()->setVisible(false);
    QAction *OpenAct = AddHidden(File, "Open1", "فتح", "Open...", [this] {
        // Each file that loads replaces the one before, so the last one that decodes stays in the
        // editor. A cancelled dialog gives an empty list and the loop does nothing.
        const QStringList Names = AskFileNames(this, TFileAsk(fkPicture, QStringLiteral("*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff")));
        // Each chosen file in turn; the caption shows its bare name, while
        // saving keeps its full path.
        for (const QString &N : Names)
            if (QFileInfo(N).isFile() && LoadImageFile(N))
                setWindowTitle(QFileInfo(N).fileName());
        RunCommand(QStringLiteral("HISTOGRAM"));
    });
    QAction *SaveAct = AddHidden(File, "Save1", "حفظ", "Save", [this] { Save(); });
    AddHidden(File, "SaveAs1", "حفظ باسم", "Save As...", [this] { SaveAs(); });

    QMenu *Edit = Menu->addMenu(Tr("تعديل", "&Edit"));
    UndoAction_ = Add(Edit, "تراجع", "Undo", [this] { Undo(); }, QKeySequence(Qt::CTRL | Qt::Key_Z));
    UndoAction_->setObjectName(QStringLiteral("Undo1"));
    // KeepForUndo enables it at the first edit, and loading another file disables it again.
    UndoAction_->setEnabled(false);
    QAction *CutAct = AddHidden(Edit, "Cut1", "قص", "Cut", [this] {
        // The copy must come first, since CLEAR wipes the pixels it reads. Copying keeps no undo
        // step, so one Undo brings the cut part back.
        RunCommand(QStringLiteral("COPYTOCLIPBOARD"));
        RunCommand(QStringLiteral("CLEAR"));
    }, QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction *CopyAct = AddHidden(Edit, "Copy1", "نسخ", "Copy", Cmd("COPYTOCLIPBOARD"), QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction *PasteAct =
        AddHidden(Edit, "Paste1", "لصق", "Paste", Cmd("PASTEFROMCLIPBOARD"), QKeySequence(Qt::CTRL | Qt::Key_V));
    AddHidden(Edit, "Clear1", "مسح", "Clear", Cmd("CLEAR"));
    // Select mode has to be on first: Select, which SelectAll uses, ignores calls while it is off.
    Add(Edit, "اختيار الكل", "Select All", [this] { SelectMode_ = true; SelectAll(); });
    Add(Edit, "الغاء الاختيار", "Deselect", [this] { Deselect(); });
    Add(Edit, "تعريف الاختيار", "Define Selection...", [this] { DefineSelection(); });

    QMenu *Image = Menu->addMenu(Tr("صورة", "&Image"));
    Add(Image, "قص الصورة", "Crop", [this] { Crop(); });
    AddHidden(Image, "Resize1", "تعديل الحجم", "Resize...", Cmd("RESIZE"));
    // The command word for rotating is TRANSLATE, and PreviewDialogFor maps it to the rotate
    // dialog. Both places must use the same word, or the entry does nothing.
    Add(Image, "دوران", "Rotate...", Cmd("TRANSLATE"));
    Add(Image, "انحراف", "Skew...", Cmd("SKEW"));
    Add(Image, "تباين تلقائى", "AutoContrast", Cmd("AUTOCONTRAST"));
    // No operation stands behind it: the dispatcher changes nothing.
    AddHidden(Image, "AutoLevels1", "مستويات تلقائى", "Auto Levels", Cmd("HISTOSTRETCH"));
    Add(Image, "تعديل التباين والوضوح", "Adjust Contrast...", Cmd("CONTRASTBRIGHTNESSGAMMA"));
    Add(Image, "تعديل الالوان", "Adjust Color...", Cmd("ADJUSTCOLOR"));
    AddHidden(Image, "ImageProperties1", "خصائص الصورة", "Image Properties...", [this] {
        PropertiesForm_->Open(FileName_, Picture_);
        PropertiesForm_->exec();
    });
    QMenu *Conv = Image->addMenu(Tr("تحويل الى ", "Convert to..."));
    Add(Conv, "رمادى", "Greyscale", [this] { Greyscale(); });
    Add(Conv, "ابيض واسود", "Binary", Cmd("BINARIZE"));

    QMenu *Filters = Menu->addMenu(Tr("فلتر", "&Filters"));
    Add(Filters, "قلب", "Invert", Cmd("INVERT"));
    Add(Filters, "مكتبة الفلاتر", "Filter Gallery", Cmd("EFFECT"));
    Add(Filters, "ضبابى", "Blur", Cmd("BLURMORE"));
    Add(Filters, "أوضح", "Sharpen", Cmd("SHARPEN"));
    // The arithmetic dialog is left out (it has no pictures to combine), so
    // its entry does nothing.
    AddHidden(Filters, "Arithmetic1", "حسابى", "Arithmetic", [] {});
    AddHidden(Filters, "Convolution1", "التفاف", "Convolution...", Cmd("CONVOLUTION"));

    QMenu *ViewM = Menu->addMenu(Tr("عرض", "View"));
    Add(ViewM, "تصغير", "Zoom Out", [this] { ZoomOut(); });
    Add(ViewM, "تكبير", "Zoom In", [this] { ZoomIn(); });
    Add(ViewM, "ملئ الشاشة", "Fit to Screen", [this] { FitToScreen(); });
    Add(ViewM, "الحجم الفعلى", "Actual Pixels", [this] { SetScale(1.0); });

    // Toolbar entries marked hidden have no shortcut, so hiding them is enough.
    auto Hidden = [](QAction *A) {
        A->setVisible(false);
        return A;
    };
    Hidden(Bar->addAction(Tr("جديد", "New")));
    Bar->addAction(Tr("فتح", "Open"), this, [OpenAct] { OpenAct->trigger(); });
    Hidden(Bar->addAction(Tr("حفظ", "Save"), this, [SaveAct] { SaveAct->trigger(); }));
    Bar->addAction(CutAct->text(), this, [CutAct] { CutAct->trigger(); });
    Bar->addAction(CopyAct->text(), this, [CopyAct] { CopyAct->trigger(); });
    Hidden(Bar->addAction(PasteAct->text(), this, [PasteAct] { PasteAct->trigger(); }));
    // Turning select mode off leaves the present selection in place; the next press outside its
    // frame drops it.
    auto *Arrow = Bar->addAction(Tr("سهم", "Arrow"), this, [this] { SelectMode_ = false; });
    Arrow->setCheckable(true);
    Arrow->setChecked(true);
    // The text tool draws nothing; like the arrow it drops the selection.
    auto *TextTool = Hidden(Bar->addAction(Tr("نص", "Text"), this, [this] {
        SelectMode_ = false;
        Deselect();
    }));
    TextTool->setCheckable(true);
    auto *SelectTool = Bar->addAction(Tr("اختيار", "Select"), this, [this] { SelectMode_ = true; });
    SelectTool->setCheckable(true);
    // An action group is exclusive by default, so checking one tool unchecks the others.
    auto *Group = new QActionGroup(this);
    Group->addAction(Arrow);
    Group->addAction(TextTool);
    Group->addAction(SelectTool);
    Bar->addAction(Tr("قلب رأسى", "Flip vertical"), this, Cmd("FLIPVERTICAL"));
    Bar->addAction(Tr("قلب افقى", "Flip horizontal"), this, Cmd("FLIPHORIZONTAL"));
    ZoomBox_ = new QComboBox(Bar);
    ZoomBox_->setObjectName(QStringLiteral("ZoomBox"));
    ZoomBox_->setEditable(true);
    // Typed percentages are applied without being added to the list.
    ZoomBox_->setInsertPolicy(QComboBox::NoInsert);
    ZoomBox_->addItems({QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                        QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%"), QStringLiteral("200%"),
                        QStringLiteral("400%"), QStringLiteral("800%"), QStringLiteral("1600%"), QStringLiteral("Fit")});
    ZoomBox_->setCurrentText(QStringLiteral("100%"));
    ZoomBox_->setToolTip(Tr("تكبير", "Zoom"));
    Bar->addWidget(ZoomBox_);
    // Typed text takes effect on Enter; a chosen item at once.
    connect(ZoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this] { SetZoomText(ZoomBox_->currentText()); });
    // The activated signal comes from the user's choice and not from setCurrentText, so the code
    // can write the current scale into the box without setting the zoom again.
    connect(ZoomBox_, &QComboBox::activated, this, [this](int I) { SetZoomText(ZoomBox_->itemText(I)); });

    // Laid out left to right whatever the language; only the texts follow
    // it. The menus are windows of their own, which would take the
    // application's direction. The tool dialogs below keep the language's.
    setLayoutDirection(Qt::LeftToRight);
    // Has to come after the menus are built, because findChildren finds only those that already
    // exist.
    for (QMenu *M : findChildren<QMenu *>())
        M->setLayoutDirection(Qt::LeftToRight);

    // The tool dialogs are children of this window, so Qt deletes them with it. Each is built once
    // and used again for every run of its command.
    ContrastForm_ = new TContrastCtrlForm(this);
    BinaryForm_ = new TBinaryCtrlForm(this);
    ColorAdjForm_ = new TColorAdjCtrlForm(this);
    RotateForm_ = new TRotateCtrlForm(this);
    ConvForm_ = new TConvCtrlForm(this);
    ResizeForm_ = new TResizeCtrlForm(this);
    SkewForm_ = new TSkewCtrlForm(this);
    SelectionForm_ = new TSelectionForm(this);
    EffectsForm_ = new TEffectsCtrlForm(this);
    PropertiesForm_ = new TPropertiesCtrlForm(this);

    // The boxes carry the window's name, not the file's path the caption shows.
    ShowMessage = [this](const QString &T) {
        AskPlatformBox(this, QMessageBox::Warning, Tr("تحرير صورة", "Edit Picture"), T, QMessageBox::Ok);
    };
    // Like the message box above and the name question below, this is a replaceable function. The
    // callers test it first: with none set, done() closes without asking and SaveAs gives up.
    AskSaveChanges = [this](const QString &T) {
        return int(AskPlatformBox(this, QMessageBox::Question, Tr("تحرير صورة", "Edit Picture"), T,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    AskSaveName = [this] {
        return AskFileName(this, TFileAsk(fkPicture, QStringLiteral("*.jpg *.png *.bmp *.gif *.tif"), QString(), true));
    };
    View_->Resize();
}

TTImageEdit_::~TTImageEdit_() = default;

void TTImageEdit_::Message(const QString &Text) {
    if (ShowMessage)
        ShowMessage(Text);
}

// Nothing in the editor changes until the file has been read and decoded. After a failure the old
// picture, name, undo step and selection are still in force, and false is returned.
bool TTImageEdit_::LoadImageFile(const QString &FileName) {
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly)) {
        Message(Tr("الملف غير موجود: ", "The file cannot be opened: ") + LtrIsolate(FileName));
        return false;
    }
    QString Error;
    const QByteArray Bytes = F.readAll();
    QImage Img;
    // Once the window is up it keeps painting while a big picture decodes;
    // before it opens there is nothing to keep alive, and callers' timers
    // should not run in between.
    if (isVisible())
        RunOffThread([&] { Img = DecodePicture(Bytes, &Error); });
    else
        Img = DecodePicture(Bytes, &Error);
    if (Img.isNull()) {
        Message(Tr("الملف ليس صورة: ", "The file is not a picture: ") + LtrIsolate(FileName));
        return false;
    }
    FileName_ = FileName;
    setWindowTitle(FileName);
    // Dropped before the new picture arrives, since the old rectangle may lie outside it.
    Deselect();
    KeepsTransparency_ = false;
    // The pixels decide, not the format: a file with an alpha channel whose values are all 255
    // counts as opaque. One value below 255 is enough, and the scan stops there. Painting, saving
    // and OK all go by this flag.
    if (Img.hasAlphaChannel()) {
        const QImage A = Img.convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < A.height() && !KeepsTransparency_; ++Y) {
            const auto *Row = reinterpret_cast<const QRgb *>(A.constScanLine(Y));
            for (int X = 0; X < A.width(); ++X)
                if (qAlpha(Row[X]) < 255) {
                    KeepsTransparency_ = true;
                    break;
                }
        }
    }
    SetPicture(Img);
    // An undo step kept from the previous file would bring its picture back under the new name.
    HasUndo_ = false;
    UndoAction_->setEnabled(false);
    Modified_ = false;
    return true;
}

// Leaves the undo step and the modified flag alone; LoadImageFile resets them after this call.
void TTImageEdit_::SetPicture(const QImage &Image) {
    if (Status_)
        Status_->clear(); // a position on the old picture
    Picture_ = ToArgb32(Image);
    View_->SetPreview(QImage());
    View_->Resize();
}

// Call it once the new picture is in place: the view takes its size from it, and a preview left
// set would go on hiding it.
void TTImageEdit_::Changed() {
    Modified_ = true;
    View_->SetPreview(QImage());
    View_->Resize();
}

void TTImageEdit_::ShowPreview(const QImage &Part, const QRect &Dest) {
    // A null Dest means that Part stands for the whole picture, and it may have another size.
    if (Dest.isNull()) {
        View_->SetPreview(Part);
        return;
    }
    // The part is written into a full copy, so the picture itself stays unchanged when the dialog
    // is cancelled.
    QImage Shown = Picture_.copy();
    WriteBack(Shown, Part, Dest);
    View_->SetPreview(Shown);
}

void TTImageEdit_::ClearPreview() { View_->SetPreview(QImage()); }

// Gives null for a command that has no preview dialog, and RunCommand then looks among the direct
// operations. RESIZE and SKEW are left out on purpose: RunCommand handles them earlier, because
// they do not work on a selection.
TPreviewDialog *TTImageEdit_::PreviewDialogFor(const QString &Command) const {
    const std::pair<const char *, TPreviewDialog *> Dialogs[] = {
        {"CONTRASTBRIGHTNESSGAMMA", ContrastForm_}, {"BINARIZE", BinaryForm_}, {"ADJUSTCOLOR", ColorAdjForm_},
        {"EFFECT", EffectsForm_},  {"TRANSLATE", RotateForm_}, {"CONVOLUTION", ConvForm_}};
    for (const auto &[Name, Dialog] : Dialogs)
        if (Command == QLatin1String(Name))
            return Dialog;
    return nullptr;
}

bool TTImageEdit_::RunDialogCommand(TPreviewDialog *D, QImage &Work, const QRect &Dest) {
    // The dialog needs its picture before it opens. The preview is removed whether it was accepted
    // or not, and Work changes only on OK, so false tells the caller that nothing happened.
    D->SetWork(Work, Dest);
    const bool Ok = D->exec() == QDialog::Accepted;
    ClearPreview();
    if (Ok)
        Work = D->Result();
    return Ok;
}

void TTImageEdit_::RunCommand(const QString &Command) {
    // Words are compared in upper case. An unknown word ends with Changes false, so neither the
    // picture nor the undo step is touched.
    const QString C = Command.toUpper();
    if (C == u"HISTOGRAM") {
        // Sent after every Open: it changes nothing, but the window now
        // counts as worked on.
        WorkedOn_ = true;
        return;
    }
    if (Picture_.isNull())
        return;
    // Costs no copy: QImage shares its pixels, and the first write to the picture gives it new
    // ones while Before keeps the old.
    const QImage Before = Picture_;
    QImage Work;
    if (C == u"RESIZE" || C == u"SKEW") {
        // The whole picture changes its size: the selection goes.
        bool Ok;
        if (C == u"RESIZE") {
            ResizeForm_->SetSource(Picture_);
            Ok = ResizeForm_->exec() == QDialog::Accepted;
            Work = ResizeForm_->Result();
        } else {
            SkewForm_->SetSource(Picture_);
            Ok = SkewForm_->exec() == QDialog::Accepted;
            // The skew dialog's result is worked out here, on the worker and only after OK,
            // because it handles the full picture.
            if (Ok)
                RunOffThread([this, &Work] { Work = SkewForm_->Result(); });
        }
        if (!Ok || Work.isNull())
            return;
        // A rectangle measured on the old size would mean another place on the new one.
        Deselect();
        Picture_ = ToArgb32(Work);
        KeepForUndo(Before);
        Changed();
        return;
    }
    bool OnSelection = SelectionActive_;
    // Pasting is let through because it needs only the corner: a frame without area still says
    // where the pasted picture goes.
    if (OnSelection && Selection_.isEmpty() && C != u"PASTEFROMCLIPBOARD")
        return; // a selection without area: nothing to work on
    // A null Dest tells the dialogs and ShowPreview that the whole picture is meant.
    QRect Dest = OnSelection ? Selection_ : QRect();
    // Shared until the operation writes to it, on the worker.
    Work = OnSelection ? Picture_.copy(Dest) : Picture_;
    std::function<void(QImage &)> Op;
    bool Changes = true;
    try {
        // A dialog command finishes inside this call. The simple operations only set Op, which
        // runs on the worker further down. CLEAR fills with white at alpha 0, so the area looks
        // white in an opaque picture and shows squares in one that keeps transparency.
        if (TPreviewDialog *Dialog = PreviewDialogFor(C))
            Changes = RunDialogCommand(Dialog, Work, Dest);
        else if (C == u"AUTOCONTRAST")
            Op = [](QImage &I) { AutoLevels(I); };
        else if (C == u"CLEAR")
            Op = [](QImage &I) { I.fill(QColor(255, 255, 255, 0)); };
        else if (C == u"FLIPVERTICAL")
            Op = [](QImage &I) { FlipVertical(I); };
        else if (C == u"FLIPHORIZONTAL")
            Op = [](QImage &I) { FlipHorizontal(I); };
        else if (C == u"INVERT")
            Op = [](QImage &I) { I.invertPixels(QImage::InvertRgba); };
        else if (C == u"BLURMORE" || C == u"SHARPEN")
            Op = [C](QImage &I) { ApplyNamedKernel(I, C); };
        else if (C == u"COPYTOCLIPBOARD") {
            // Copies the selection, or the whole picture without one. Changes is false so that
            // copying does not use up the undo step.
            CopyBitmap32ToClipboard(Work);
            Changes = false;
        } else if (C == u"PASTEFROMCLIPBOARD") {
            QImage Pasted;
            if (!PasteBitmap32FromClipboard(Pasted) || Pasted.isNull())
                return;
            Work = ToArgb32(Pasted);
            const QPoint At = SelectionActive_ ? Selection_.topLeft() : QPoint(0, 0);
            // Only the part inside the picture is kept: 300 by 200 pasted at x = 250, y = 0 into
            // 400 by 300 leaves 150 by 200. A corner on the right or bottom border leaves nothing,
            // and the command stops below.
            Dest = QRect(At, Work.size()).intersected(Picture_.rect());
            if (Dest.isEmpty())
                return;
            // Select ignores calls with select mode off. The pasted part stays selected, so it can
            // be worked on at once.
            SelectMode_ = true;
            Select(Dest);
            // Without this a paste with no earlier selection would replace the whole picture below
            // instead of being written at Dest.
            OnSelection = true;
        } else
            Changes = false;
        if (Op) {
            Work = ToArgb32(Work);
            RunOffThread([&Op, &Work] { Op(Work); });
        }
    } catch (const std::exception &E) {
        // Until now only Work has been written to, so after an exception the picture and the undo
        // step are as before.
        Message(QString::fromUtf8(E.what()));
        return;
    }
    if (!Changes)
        return; // nothing changed: the last real edit stays the one to undo
    // With a selection only Dest is overwritten. Without one the result becomes the picture, and
    // its size may differ.
    if (OnSelection)
        WriteBack(Picture_, ToArgb32(Work), Dest);
    else
        Picture_ = ToArgb32(Work);
    KeepForUndo(Before);
    Changed();
}

// Takes the picture as it was before the edit, so callers that change the picture first must have
// held on to it. It replaces the previous undo step.
void TTImageEdit_::KeepForUndo(const QImage &Before) {
    UndoPicture_ = Before;
    HasUndo_ = true;
    UndoAction_->setEnabled(true);
    WorkedOn_ = true;
}

void TTImageEdit_::Undo() {
    if (!HasUndo_)
        return;
    // One level: a second Undo gives the same picture again.
    Picture_ = UndoPicture_;
    // The earlier picture may be smaller: after a resize from 800 to 1600 wide is undone, a
    // selection at x = 1200 no longer fits.
    if (SelectionActive_ && !Picture_.rect().contains(Selection_))
        Deselect();
    // An undo also marks the picture as modified, so closing still asks about saving.
    Changed();
}

void TTImageEdit_::Crop() {
    if (!SelectionActive_ || Selection_.isEmpty())
        return;
    KeepForUndo(Picture_);
    // The copy must come before Deselect, which empties Selection_.
    Picture_ = Picture_.copy(Selection_);
    Deselect();
    Changed();
}

void TTImageEdit_::Greyscale() {
    if (Picture_.isNull())
        return;
    KeepForUndo(Picture_);
    QImage G = Picture_;
    RunOffThread([&G] {
        // G still shares its pixels with the picture and the undo step. The copy is forced here,
        // on the worker, so that a big one does not hold up the window.
        G.detach();
        for (int Y = 0; Y < G.height(); ++Y) {
            auto *Row = reinterpret_cast<QRgb *>(G.scanLine(Y));
            for (int X = 0; X < G.width(); ++X) {
                const QRgb P = Row[X];
                // Rec. 601 luma in integers: 61 R + 174 G + 21 B over 256.
                const int I = (qRed(P) * 61 + qGreen(P) * 174 + qBlue(P) * 21) >> 8;
                // The weights add up to 256, so white stays 255; pure red gives 255 * 61 = 15555,
                // shifted to 60. Every pixel comes out opaque.
                Row[X] = qRgba(I, I, I, 255);
            }
        }
    });
    Picture_ = G;
    Changed();
}

void TTImageEdit_::Select(const QRect &R) {
    // The check for select mode is all that sets this apart from SetSelection, which handle drags
    // call directly.
    if (!SelectMode_)
        return;
    SetSelection(R);
}

void TTImageEdit_::SetSelection(const QRect &R) {
    SelectionActive_ = true;
    // Kept inside the picture; a frame of no area keeps its corner.
    const QRect Pic = Picture_.rect();
    const int L = std::clamp(R.left(), 0, Pic.width()), T = std::clamp(R.top(), 0, Pic.height());
    // The lower limit L keeps the width from going negative. In a picture 100 wide, a frame at 90
    // with width 30 ends at 100 and becomes 10 wide.
    const int Rt = std::clamp(R.left() + std::max(0, R.width()), L, Pic.width());
    const int B = std::clamp(R.top() + std::max(0, R.height()), T, Pic.height());
    Selection_ = QRect(L, T, Rt - L, B - T);
    View_->update();
}

void TTImageEdit_::DefineSelection() {
    if (Picture_.isNull())
        return;
    // Starts from the whole picture; with select mode off nothing is selected.
    Deselect();
    SelectAll();
    SelectionForm_->Open();
    SelectionForm_->exec();
}

void TTImageEdit_::SelectAll() { Select(Picture_.rect()); }

void TTImageEdit_::Deselect() {
    if (!SelectionActive_)
        return;
    SelectionActive_ = false;
    Selection_ = QRect();
    View_->update();
}

void TTImageEdit_::UpdateZoomBox() {
    // The 'g' format drops needless zeros: 0.125 shows as 12.5% and 1.0 as 100%.
    ZoomBox_->setCurrentText(QString::number(Scale_ * 100, 'g', 6) + QLatin1Char('%'));
}

void TTImageEdit_::SetScale(double S) {
    if (Status_)
        Status_->clear(); // the picture moved under the mouse
    // Clamped before the box is updated, so the box shows the scale in force: zooming in from 12
    // asks for 24 and shows 1600%.
    Scale_ = std::clamp(S, KMinScale, KMaxScale);
    UpdateZoomBox();
    View_->Resize();
}

bool TTImageEdit_::SetZoomText(const QString &Text) {
    QString T = Text.trimmed();
    if (T.compare(u"Fit", Qt::CaseInsensitive) == 0) {
        FitToScreen();
        return true;
    }
    // The sign is optional, and the text is trimmed again after it is cut off, so "50 %" is read
    // as 50.
    if (T.endsWith(QLatin1Char('%')))
        T.chop(1);
    bool Ok = false;
    const double V = T.trimmed().toDouble(&Ok);
    if (!Ok || !std::isfinite(V) || V <= 0) {
        Message(Tr("نسبة التكبير غير صحيحة: ", "Not a zoom percentage: ") + Text);
        // Puts the present scale back in place of the text that was refused.
        UpdateZoomBox();
        return false;
    }
    // A number out of range is not refused but pulled in: 5 gives 10% and 5000 gives 1600%.
    SetScale(std::clamp(V, 10.0, 1600.0) / 100.0);
    View_->setFocus();
    return true;
}

void TTImageEdit_::ZoomIn() { SetScale(Scale_ * 2); }
void TTImageEdit_::ZoomOut() { SetScale(std::max(Scale_ / 2, 0.125)); }

void TTImageEdit_::FitToScreen() {
    if (Picture_.isNull())
        return;
    const QSize Area = Scroll_->viewport()->size();
    // The smaller ratio makes both sides fit, with 16 view pixels left over. A viewport of 616 by
    // 416 and a picture of 1200 by 1000 give 0.5 and 0.4, so 0.4.
    const double S = std::min((Area.width() - 16.0) / Picture_.width(), (Area.height() - 16.0) / Picture_.height());
    // A viewport smaller than the margin gives a negative ratio, which the clamp turns into the
    // lowest scale.
    Scale_ = std::clamp(S, KMinScale, KMaxScale);
    // The box shows a whole percent while the scale keeps its exact value, so 0.3337 reads 33%.
    // SetScale would show the fraction.
    ZoomBox_->setCurrentText(QString::number(std::lround(Scale_ * 100)) + QLatin1Char('%'));
    View_->Resize();
}

bool TTImageEdit_::Save() {
    // SaveAs sets a name and calls back here; it returns early on an empty one, so the two do not
    // call each other endlessly.
    if (FileName_.isEmpty())
        return SaveAs();
    const int Format = FormatOfExtension(FileName_);
    if (Format < 0) {
        Message(Tr("امتداد الملف غير معروف: ", "Unknown picture file extension: ") + FileName_);
        return false;
    }
    // Saved as handed back: a picture opened with transparent parts keeps
    // them where the format can, and the user is told what it cannot keep.
    const TAlphaLoss Loss = KeepsTransparency_ ? AlphaLostBy(Picture_, Format) : alphaKept;
    try {
        // The picture goes to the encoder with its alpha only when the file came with transparent
        // parts. Otherwise alpha is removed first, since some edits leave values below 255 that
        // the user never saw.
        if (KeepsTransparency_)
            RunOffThread([&] { SavePicture(Picture_, FileName_, Format, -1); });
        else
            SaveOpaque(Picture_, FileName_, Format);
    } catch (const std::exception &E) {
        Message(QString::fromUtf8(E.what()));
        return false;
    }
    // Reached only when the encoder did not throw, so after a failed save the changes still count
    // as unsaved.
    Modified_ = false;
    // The notice comes after the file is written, and the save still counts as done.
    if (Loss == alphaPartlyLost)
        Message(Tr("صيغة GIF لا تحفظ الأجزاء نصف الشفافة: حُفظ كل منها معتما أو شفافا تماما. احفظ الصورة بصيغة PNG للإبقاء عليها.",
                   "GIF cannot keep half-transparent parts: each was saved either opaque or fully transparent. "
                   "Save the picture as PNG to keep them."));
    else if (Loss == alphaLost)
        Message(Tr("هذه الصيغة لا تحفظ الشفافية: حُفظت الأجزاء الشفافة معتمة. احفظ الصورة بصيغة PNG للإبقاء عليها.",
                   "This format cannot keep transparency: the transparent parts were saved opaque. "
                   "Save the picture as PNG to keep them."));
    return true;
}

bool TTImageEdit_::SaveAs() {
    QString N = AskSaveName ? AskSaveName() : QString();
    if (N.isEmpty())
        return false;
    // A name without a suffix would be refused by Save, so "holiday" becomes "holiday.jpg".
    if (QFileInfo(N).suffix().isEmpty())
        N += QStringLiteral(".jpg");
    const QString Old = FileName_;
    // Save writes to FileName_, so the new name must be set before the call and taken back if it
    // fails.
    FileName_ = N;
    if (!Save()) {
        FileName_ = Old;
        return false;
    }
    setWindowTitle(N);
    return true;
}

void TTImageEdit_::OkClicked() {
    if (Picture_.isNull()) {
        // With no picture there is nothing to hand back, so OK ends as Cancel does.
        reject();
        return;
    }
    // The folder must exist before the file is written into it.
    QDir().mkpath(TempPath());
    QString Name;
    GuidTempFileName(QStringLiteral(".png"), true, Name);
    try {
        // PNG is used whatever format was opened: it loses no pixels and can hold alpha. The
        // opened file itself is not written to here.
        if (KeepsTransparency_)
            RunOffThread([&] { SavePicture(Picture_, Name, pfPng, -1); });
        else
            SaveOpaque(Picture_, Name, pfPng);
    } catch (const std::exception &E) {
        Message(QString::fromUtf8(E.what()));
        // The window stays open after a failed write, so the edits are not lost.
        return;
    }
    // Set before done(), so that the caller finds the temp file under this name once the dialog
    // has closed.
    FileName_ = Name;
    Modified_ = false;
    done(Accepted);
}

void TTImageEdit_::done(int Result) {
    // Cancel and Escape arrive here through QDialog::reject. Both flags are needed: opening a file
    // counts as worked on but leaves nothing modified, so closing right after it asks nothing.
    if (Result != Accepted && WorkedOn_ && Modified_ && AskSaveChanges) {
        // The program's own working files in Temp mean nothing to the
        // user: the question names the picture instead.
        const bool Internal =
            !FileName_.isEmpty() && QFileInfo(FileName_).absolutePath() == QDir(TempPath()).absolutePath();
        // Yes goes through SaveAs, so a name is asked for even when the picture has one. No falls
        // through and closes without saving.
        const int A = AskSaveChanges(Tr("حفظ التغييرات في ", "Save Changes to ") +
                                     (FileName_.isEmpty() ? Tr("صورة جديدة", "new picture")
                                      : Internal          ? Tr("الصورة", "the picture")
                                                          : LtrIsolate(QDir::toNativeSeparators(FileName_))) +
                                     QLatin1Char('?'));
        // A save that did not happen (its name dialog cancelled, or it
        // failed) keeps the editor and its changes, as Cancel does.
        if (A == QMessageBox::Cancel || (A == QMessageBox::Yes && !SaveAs()))
            return;
    }
    QDialog::done(Result);
}

QDialogButtonBox *NewOkCancelButtons(QDialog *D) {
    auto *B = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, D);
    // The standard captions would come from Qt's own translation; these follow the same language
    // choice as the editor.
    B->button(QDialogButtonBox::Ok)->setText(TTImageEdit_::Tr("موافق", "Ok"));
    B->button(QDialogButtonBox::Cancel)->setText(TTImageEdit_::Tr("الغاء", "Cancel"));
    QObject::connect(B, &QDialogButtonBox::accepted, D, &QDialog::accept);
    QObject::connect(B, &QDialogButtonBox::rejected, D, &QDialog::reject);
    return B;
}

// FileName goes in as the picture to open and comes back as the edited file. When the camera
// setting is required but empty, it returns false before opening anything and leaves FileName as
// it was.
bool ShowImageEditor(QString &FileName, bool CheckCamera) {
    if (CheckCamera && ReadIniValue(QStringLiteral("GenSetting"), QStringLiteral("CameraFileExe")).toString().isEmpty())
        return false;
    TTImageEdit_ Editor(QApplication::activeWindow());
    // The result is not looked at: if the file cannot be loaded, the user sees the message and the
    // editor opens without a picture.
    if (!FileName.isEmpty())
        Editor.LoadImageFile(FileName);
    if (Editor.exec() == QDialog::Accepted) {
        FileName = Editor.CurrentFile();
        return true;
    }
    // After Cancel the name is emptied, so the caller must keep its own copy if it still needs the
    // original.
    FileName.clear();
    return false;
}
