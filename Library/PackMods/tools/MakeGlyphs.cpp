// Draws the button glyphs shipped in Client/Resources/Graphics/Buttons.
// Run: hv_make_glyphs <output folder>. The pictures are 24x24, 32-bit BMP
// files with an alpha channel (BITMAPV5HEADER), so edges stay smooth on any
// button face; the bottom-left pixel is fully transparent for readers that
// take it as the transparent colour.
#include <QtGui>
#include <functional>

namespace {

// Side of the square canvas in pixels. Round, the centre of Arrow and main follow it; the other
// coordinates are literals laid out for 24, so a new size means redrawing the shapes.
const int S = 24;

// Writes the header field by field and then the pixels, so the order and width of each streamed
// value is the file format itself. For a 24x24 picture pixelBytes is 24 * 24 * 4 = 2304, the
// pixels start at 14 + 124 = 138 and the file size field is 2442. Returns false when the file
// cannot be opened.
bool WriteBmp32(const QImage& src, const QString& fileName)
{
    // main paints in premultiplied format; this conversion gives straight alpha and one 32-bit
    // value per pixel, which the row loop relies on.
    const QImage img = src.convertToFormat(QImage::Format_ARGB32);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream ds(&f);
    // QDataStream defaults to big-endian, while BMP is little-endian: 0x4D42 must reach the disk
    // as the letters "BM".
    ds.setByteOrder(QDataStream::LittleEndian);
    const quint32 headerSize = 124, pixelBytes = quint32(img.width() * img.height() * 4);
    const quint32 offset = 14 + headerSize;
    ds << quint16(0x4D42) << quint32(offset + pixelBytes) << quint16(0) << quint16(0) << offset;
    // The positive height declares rows stored from the bottom up, which the row loop below must
    // match. 2835 pixels per metre is about 72 dpi.
    ds << headerSize << qint32(img.width()) << qint32(img.height()) << quint16(1) << quint16(32)
       << quint32(3) /*BI_BITFIELDS*/ << pixelBytes << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    // Channel masks for red, green, blue and alpha, in that order. They match the layout of QRgb,
    // so pixels can be written as whole values without reordering channels.
    ds << quint32(0x00FF0000) << quint32(0x0000FF00) << quint32(0x000000FF) << quint32(0xFF000000);
    ds << quint32(0x73524742); // 'sRGB'
    // Endpoints and gamma have no effect with the sRGB colour space, but their 48 bytes must be
    // present for the header to reach its declared 124.
    for (int i = 0; i < 9; ++i) ds << quint32(0); // endpoints
    ds << quint32(0) << quint32(0) << quint32(0); // gamma
    ds << quint32(4) << quint32(0) << quint32(0) << quint32(0); // intent, profile, reserved
    // Last row first, as the positive height requires. Rows need no padding, since 4-byte pixels
    // always end on the 4-byte boundary that BMP asks for.
    for (int y = img.height() - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) ds << quint32(line[x]);
    }
    return ds.status() == QDataStream::Ok;
}

QColor C(const char* hex) { return QColor(QString::fromLatin1(hex)); }

// Draws around the canvas centre, so one right-pointing shape serves all directions. Qt's y axis
// points down and positive angles turn clockwise: 90 points down, -90 up and 180 left. The
// painter's state is saved and restored, so callers can go on in canvas coordinates.
void Arrow(QPainter& p, qreal angleDeg, const QColor& c, bool doubleBar = false, bool bar = false)
{
    p.save();
    p.translate(S / 2.0, S / 2.0);
    p.rotate(angleDeg); // 0 = pointing right
    QPainterPath path;
    path.moveTo(-7, -3.5); path.lineTo(1, -3.5); path.lineTo(1, -8); path.lineTo(9, 0);
    path.lineTo(1, 8); path.lineTo(1, 3.5); path.lineTo(-7, 3.5); path.closeSubpath();
    // The shaft arrow is replaced by a plain triangle whose tip stops at x = 4, leaving room for
    // the bar that starts at x = 5.
    if (bar || doubleBar) {
        path = QPainterPath();
        path.moveTo(-6, -8); path.lineTo(4, 0); path.lineTo(-6, 8); path.closeSubpath();
    }
    QLinearGradient g(0, -8, 0, 8);
    g.setColorAt(0, c.lighter(140)); g.setColorAt(1, c.darker(115));
    p.setBrush(g); p.setPen(QPen(c.darker(160), 1));
    p.drawPath(path);
    if (bar) p.drawRoundedRect(QRectF(5, -8, 3, 16), 1, 1);
    p.restore();
}

// The disc behind several glyphs. The half-pixel origin puts the 1-pixel outline on whole pixels:
// 2.5 + 19 = 21.5, so the ink spans 2 to 22. Its pen and gradient brush stay set on the painter,
// so callers choose their own before adding a mark.
void Round(QPainter& p, const QColor& c)
{
    QRadialGradient g(S / 2.0 - 3, S / 2.0 - 4, 14);
    g.setColorAt(0, c.lighter(150)); g.setColorAt(1, c.darker(110));
    p.setBrush(g); p.setPen(QPen(c.darker(150), 1));
    p.drawEllipse(QRectF(2.5, 2.5, S - 5, S - 5));
}

void Plus(QPainter& p) { Round(p, C("#2e9d48")); p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 7), QPointF(12, 17)); p.drawLine(QPointF(7, 12), QPointF(17, 12)); }

void Cross(QPainter& p, const QColor& c) { Round(p, c); p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(16, 16)); p.drawLine(QPointF(16, 8), QPointF(8, 16)); }

// With ring the tick is white on a disc of colour c; without it the tick itself takes c and a
// thicker stroke, as it stands alone on the button face.
void Check(QPainter& p, const QColor& c, bool ring) {
    if (ring) Round(p, c);
    QPainterPath path; path.moveTo(6.5, 12.5); path.lineTo(10.5, 16.5); path.lineTo(18, 7.5);
    // drawPath would otherwise fill the open tick with the brush left by Round.
    p.setBrush(Qt::NoBrush); p.setPen(QPen(ring ? QColor(Qt::white) : c, ring ? 2.8 : 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path); }

// twoLids adds a red cross over the lower right corner; the bin itself is the same either way.
void Bin(QPainter& p, const QColor& c, bool twoLids = false) {
    QLinearGradient g(5, 0, 19, 0); g.setColorAt(0, c.lighter(130)); g.setColorAt(1, c.darker(120));
    p.setBrush(g); p.setPen(QPen(c.darker(160), 1));
    QPainterPath body; body.moveTo(6, 8); body.lineTo(18, 8); body.lineTo(16.5, 21); body.lineTo(7.5, 21); body.closeSubpath();
    p.drawPath(body);
    p.drawRoundedRect(QRectF(4.5, 5, 15, 3), 1, 1);
    p.drawRect(QRectF(10, 3, 4, 2));
    p.setPen(QPen(c.lighter(170), 1.2));
    // The ribs run from 10.5 to 19, inside the body's 8 to 21, and stay within its narrowing
    // sides.
    for (qreal x : {9.5, 12.0, 14.5}) p.drawLine(QPointF(x, 10.5), QPointF(x, 19));
    if (twoLids) { p.setPen(QPen(C("#c62828"), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 14), QPointF(21, 20)); p.drawLine(QPointF(21, 14), QPointF(15, 20)); }
}

// Painted from back to front: the body with its cut corner, the shutter, the label, then the dark
// slot on the shutter.
void Disk(QPainter& p) {
    const QColor c = C("#2f5f9e");
    QLinearGradient g(0, 3, 0, 21); g.setColorAt(0, c.lighter(140)); g.setColorAt(1, c);
    p.setBrush(g); p.setPen(QPen(c.darker(150), 1));
    QPainterPath body; body.moveTo(3.5, 3.5); body.lineTo(17.5, 3.5); body.lineTo(20.5, 6.5); body.lineTo(20.5, 20.5);
    body.lineTo(3.5, 20.5); body.closeSubpath(); p.drawPath(body);
    p.setBrush(C("#f4f7fb")); p.setPen(Qt::NoPen); p.drawRect(QRectF(6.5, 4.5, 10, 6));
    p.setBrush(C("#dce6f2")); p.drawRect(QRectF(6, 13, 12, 7));
    p.setBrush(c.darker(130)); p.drawRect(QRectF(13, 5.5, 2.5, 4));
}

// The handle comes first so that the lens and its rim cover the handle's upper end.
void Magnifier(QPainter& p) {
    p.setPen(QPen(C("#5d4037"), 3.2, Qt::SolidLine, Qt::RoundCap)); p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    QRadialGradient g(8, 8, 9); g.setColorAt(0, QColor(255, 255, 255, 240)); g.setColorAt(1, C("#9cc9f0"));
    p.setBrush(g); p.setPen(QPen(C("#37474f"), 2)); p.drawEllipse(QRectF(3, 3, 12, 12));
}

void Calendar(QPainter& p, bool month) {
    p.setBrush(Qt::white); p.setPen(QPen(C("#546e7a"), 1)); p.drawRoundedRect(QRectF(3.5, 4.5, 17, 16), 2, 2);
    p.setBrush(C("#d84343")); p.setPen(Qt::NoPen); p.drawRect(QRectF(4, 5, 16, 4.5));
    p.setBrush(C("#546e7a")); p.drawRect(QRectF(7, 2.5, 2, 4)); p.drawRect(QRectF(15, 2.5, 2, 4));
    // The pixel size replaces the point size given to the constructor, so the text keeps its size
    // whatever the screen's resolution.
    if (month) { QFont f("DejaVu Sans", 6, QFont::Bold); f.setPixelSize(8); p.setFont(f); p.setPen(C("#263238"));
        p.drawText(QRectF(3.5, 9.5, 17, 11), Qt::AlignCenter, "31"); return; }
    p.setBrush(C("#78909c"));
    // Four columns by three rows of day cells. The last starts at 5.5 + 3 * 3.5 = 16 and 11 + 2 *
    // 3 = 17, and ends at 18.2 and 19, inside the frame.
    for (int r = 0; r < 3; ++r) for (int k = 0; k < 4; ++k) p.drawRect(QRectF(5.5 + k * 3.5, 11 + r * 3, 2.2, 2));
}

void Printer(QPainter& p) {
    p.setBrush(Qt::white); p.setPen(QPen(C("#607d8b"), 1)); p.drawRect(QRectF(7, 3.5, 10, 6));
    QLinearGradient g(0, 9, 0, 18); g.setColorAt(0, C("#b0bec5")); g.setColorAt(1, C("#607d8b"));
    p.setBrush(g); p.setPen(QPen(C("#37474f"), 1)); p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 2, 2);
    // The printed sheet is painted after the housing so that it lies over its front and hangs out
    // below.
    p.setBrush(Qt::white); p.setPen(QPen(C("#607d8b"), 1)); p.drawRect(QRectF(7, 14.5, 10, 6.5));
    p.setPen(QPen(C("#90a4ae"), 1)); p.drawLine(QPointF(9, 17), QPointF(15, 17)); p.drawLine(QPointF(9, 19), QPointF(14, 19));
    p.setBrush(C("#66bb6a")); p.setPen(Qt::NoPen); p.drawEllipse(QRectF(17, 11, 2, 2));
}

void Refresh(QPainter& p) {
    p.setBrush(Qt::NoBrush); p.setPen(QPen(C("#1e88e5"), 3, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arc runs
    // from 100 to 350 degrees, leaving a gap at the upper right; the head sits at its start near
    // the top, pointing clockwise.
    p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 250 * 16);
    QPainterPath head; head.moveTo(10, 1.5); head.lineTo(15.5, 5.5); head.lineTo(10, 9.5); head.closeSubpath();
    p.setBrush(C("#1e88e5")); p.setPen(Qt::NoPen); p.drawPath(head);
}

void Door(QPainter& p) {
    p.setBrush(C("#8d6e63")); p.setPen(QPen(C("#4e342e"), 1)); p.drawRect(QRectF(4.5, 3.5, 10, 17));
    p.setBrush(C("#f9a825")); p.setPen(Qt::NoPen); p.drawEllipse(QRectF(11.5, 11, 2, 2));
    // The arrow is centred on the canvas, so its tip at x = 21 passes the door's right edge at
    // 14.5 and reads as leaving.
    Arrow(p, 0, C("#e53935"));
}

void Pencil(QPainter& p) {
    // The pencil is drawn lying along the x axis with its point at the negative end; the turn of
    // -45 degrees brings the point to the lower left.
    p.save(); p.translate(12, 12); p.rotate(-45);
    QLinearGradient g(0, -3, 0, 3); g.setColorAt(0, C("#ffd54f")); g.setColorAt(1, C("#f57f17"));
    p.setBrush(g); p.setPen(QPen(C("#8d5a00"), 1)); p.drawRect(QRectF(-6, -3, 13, 6));
    p.setBrush(C("#f48fb1")); p.drawRect(QRectF(7, -3, 3, 6));
    QPainterPath tip; tip.moveTo(-6, -3); tip.lineTo(-10.5, 0); tip.lineTo(-6, 3); tip.closeSubpath();
    p.setBrush(C("#ffe0b2")); p.drawPath(tip);
    p.restore();
}

void Eraser(QPainter& p) {
    p.save(); p.translate(12, 12); p.rotate(-35);
    p.setBrush(C("#ef9a9a")); p.setPen(QPen(C("#b71c1c"), 1)); p.drawRoundedRect(QRectF(-9, -4.5, 9, 9), 1.5, 1.5);
    p.setBrush(C("#90caf9")); p.setPen(QPen(C("#1565c0"), 1)); p.drawRoundedRect(QRectF(0, -4.5, 9, 9), 1.5, 1.5);
    // Undoes the tilt first, so the line under the eraser is level.
    p.restore();
    p.setPen(QPen(C("#90a4ae"), 1.2)); p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

void Coins(QPainter& p) {
    p.setBrush(C("#43a047")); p.setPen(QPen(C("#1b5e20"), 1)); p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2, 2);
    p.setBrush(C("#a5d6a7")); p.setPen(Qt::NoPen); p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    QFont f("DejaVu Sans"); f.setPixelSize(7); f.setBold(true); p.setFont(f); p.setPen(C("#1b5e20"));
    p.drawText(QRectF(8.5, 8.5, 7, 7), Qt::AlignCenter, "$");
}

void Pages(QPainter& p) {
    // The back sheet (k = 1) goes first, 3 pixels right and 1 up, so the front one covers it.
    for (int k = 1; k >= 0; --k) {
        p.setBrush(Qt::white); p.setPen(QPen(C("#78909c"), 1)); p.drawRect(QRectF(5.5 + k * 3, 3.5 + k * -1 + 1, 12, 16));
    }
    p.setPen(QPen(C("#42a5f5"), 1.3));
    for (int r = 0; r < 5; ++r) p.drawLine(QPointF(8, 7.5 + r * 2.6), QPointF(15, 7.5 + r * 2.6));
}

void Envelope(QPainter& p) {
    p.setBrush(C("#fff8e1")); p.setPen(QPen(C("#8d6e63"), 1)); p.drawRect(QRectF(3.5, 6.5, 17, 12));
    p.setBrush(Qt::NoBrush); p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
}

void Hand(QPainter& p) {
    Round(p, C("#7e57c2"));
    p.setBrush(Qt::white); p.setPen(Qt::NoPen); p.drawEllipse(QRectF(9, 9, 6, 6));
    // The ring needs an empty brush: a white fill would swallow the dot and the violet gap around
    // it.
    p.setPen(QPen(Qt::white, 1.6)); p.setBrush(Qt::NoBrush); p.drawEllipse(QRectF(6, 6, 12, 12));
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text drawing need a QGuiApplication, so it must exist before the glyphs with text
    // are drawn.
    QGuiApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    const QColor nav = C("#1976d2"), blue = C("#1e88e5");
    // File name and drawing function for each picture. Functions that take only the painter are
    // listed directly; lambdas fix the colour and flags of the others, so variants such as First
    // and left share one shape.
    const QList<QPair<QString, std::function<void(QPainter&)>>> glyphs = {
        {"Add.bmp", Plus},
        {"delete.bmp", [](QPainter& p) { Bin(p, C("#78909c")); }},
        {"Delete2.bmp", [](QPainter& p) { Cross(p, C("#e53935")); }},
        {"deleteAll.bmp", [](QPainter& p) { Bin(p, C("#78909c"), true); }},
        {"cancel.bmp", [](QPainter& p) { Cross(p, C("#8e24aa")); }},
        {"cancel2.bmp", [](QPainter& p) { Cross(p, C("#d84315")); }},
        {"save.bmp", Disk},
        {"Refresh2.bmp", Refresh},
        {"Exit.bmp", Door},
        {"Print.bmp", Printer},
        {"Ok2.bmp", [](QPainter& p) { Check(p, C("#2e7d32"), false); }},
        {"OK4.bmp", [](QPainter& p) { Check(p, C("#2e9d48"), true); }},
        {"Search.bmp", Magnifier},
        {"Cal.bmp", [](QPainter& p) { Calendar(p, false); }},
        {"Month.bmp", [](QPainter& p) { Calendar(p, true); }},
        {"Up.bmp", [=](QPainter& p) { Arrow(p, -90, blue); }},
        {"Down.bmp", [=](QPainter& p) { Arrow(p, 90, blue); }},
        {"Downn.bmp", [=](QPainter& p) { Arrow(p, 90, C("#00897b")); }},
        {"Goto.bmp", [=](QPainter& p) { Arrow(p, 0, C("#00897b")); }},
        {"Next.bmp", [=](QPainter& p) { Arrow(p, 0, nav); }},
        {"left.bmp", [=](QPainter& p) { Arrow(p, 180, nav); }},
        {"First.bmp", [=](QPainter& p) { Arrow(p, 180, nav, false, true); }},
        {"Last.bmp", [=](QPainter& p) { Arrow(p, 0, nav, false, true); }},
        {"Edit.bmp", Pencil},
        {"Clear.bmp", Eraser},
        {"payment.bmp", Coins},
        {"DocList.bmp", Pages},
        {"SMS.bmp", Envelope},
        {"Pick.bmp", Hand},
    };
    int failed = 0;
    for (const auto& [name, draw] : glyphs) {
        QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and the shapes cover only part of it.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        // Painting must be finished before the image is changed directly and saved.
        p.end();
        img.setPixel(0, S - 1, qRgba(0, 0, 0, 0));
        // A failed file is counted and reported but does not stop the rest; the exit code is 1 if
        // at least one failed.
        if (!WriteBmp32(img, outDir + "/" + name)) { ++failed; qWarning("cannot write %s", qPrintable(name)); }
    }
    return failed ? 1 : 0;
}
