/*
 * Shows a small modal box with the product title and a version text. ShowAppAbout settles the
 * version first, from the server or from a local fallback, and only then builds the dialog, which
 * works from the stored text alone. The constructor lays out the controls and sets up a Tk11Form,
 * whose BeforeOpen hook calls FxBeforeOpen to write the captions. The Ok button and plain Escape
 * both end the box through close().
 */
#include "Client/Source/Core/About.h"
#include "Client/Source/Core/ClientMainForm.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/ServerMethods.h"
#include "Client/Source/Core/FormParts.h"
#include "Library/K11/K11.h"
#include "Library/K11/K11_App.h"
#include "Library/K11/K11_Controls.h"

#include "Platform/Base/Exceptions.h"
#include "Platform/Base/TraceLog.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The product logo: a card with a photo frame and text lines.
class TAboutLogo : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        P.setRenderHint(QPainter::Antialiasing);
        const QRectF R = QRectF(rect()).adjusted(4, 10, -4, -10);
        P.setPen(QPen(QColor(0x2c, 0x5a, 0x8c), 2));
        P.setBrush(QColor(0xe8, 0xf0, 0xfa));
        P.drawRoundedRect(R, 8, 8);
        const QRectF Photo(R.left() + 8, R.top() + 8, R.width() * 0.32, R.height() - 16);
        P.setBrush(QColor(0x9c, 0xb8, 0xd8));
        P.drawRoundedRect(Photo, 4, 4);
        P.setPen(QPen(QColor(0x2c, 0x5a, 0x8c), 3, Qt::SolidLine, Qt::RoundCap));
        // With the 110 by 120 logo used below, the card is 102 by 100 at (4, 10), so the lines lie
        // at heights 26, 60 and 94 and end at x 96, 88 and 80.
        for (int I = 0; I < 3; ++I) {
            const qreal Y = R.top() + 16 + I * (R.height() - 32) / 2.0;
            P.drawLine(QPointF(Photo.right() + 10, Y), QPointF(R.right() - 10 - I * 8, Y));
        }
    }
};

} // namespace

TAppAbout::TAppAbout(const QString &Version, QWidget *Owner) : QDialog(Owner), Version(Version)
{
    setObjectName(QStringLiteral("AppAbout"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(360, 230);
    Caption = NewTitlePanel(this, "pnlCaption", 360, 30, QStringLiteral("معلومات"), QStringLiteral("About"));
    Logo = new TAboutLogo(this);
    Logo->setObjectName(QStringLiteral("imgLogo"));
    Logo->setGeometry(12, 44, 110, 120);
    // The height follows the font, 36 pixels for the 22-pixel title and 27 for the 13-pixel texts,
    // so the three labels do not overlap at the tops given below. Both language slots get the same
    // font.
    auto MakeLabel = [this](const char *Name, int Top, int PixelSize, bool Bold) {
        auto *L = new Tk11Label(this);
        L->setObjectName(QString::fromLatin1(Name));
        L->setGeometry(134, Top, 214, PixelSize + 14);
        L->SetTransparent(true);
        QFont F = L->font();
        F.setPixelSize(PixelSize);
        F.setBold(Bold);
        L->Set_Font_a(F);
        L->Set_Font_e(F);
        return L;
    };
    lblTitle = MakeLabel("lblTitle", 52, 22, true);
    lblVersion = MakeLabel("lblVersion", 92, 13, false);
    lblDescription = MakeLabel("lblDescription", 122, 13, false);
    btnOk = NewDialogButton(this, "btnOk", QRect(250, 186, 98, 30), QStringLiteral("موافق"), QStringLiteral("Ok"),
                            QKeySequence(Qt::Key_Return));
    connect(btnOk, &Tk11BitBtn::OnClick, this, Guarded([this] { Button_Click(); }));

    Fx = new Tk11Form(this);
    Fx->SetOptions(FoAutoCenter | FoAutoFree);
    Fx->Set_Caption_a(QStringLiteral("معلومات"));
    Fx->Set_Caption_e(QStringLiteral("About"));
    Fx->BeforeOpen = [this](QObject *, bool &) { FxBeforeOpen(); };
    // Loaded comes after the options, captions and hook, so that they are in place when it runs.
    Fx->Loaded();
    update();
}

void TAppAbout::FxBeforeOpen()
{
    lblVersion->Set_Caption_e(QStringLiteral("Ver: ") + Version);
    lblVersion->Set_Caption_a(QStringLiteral("الإصدار: ") + Version);
    lblTitle->Set_Caption_a(QStringLiteral("Halvero"));
    lblTitle->Set_Caption_e(QStringLiteral("Halvero"));
    lblDescription->Set_Caption_a(QStringLiteral("Halvero"));
    lblDescription->Set_Caption_e(QStringLiteral("Halvero"));
}

void TAppAbout::Button_Click() { close(); }

void TAppAbout::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowAppAbout(QWidget *Owner)
{
    QString Version;
    try {
        if (!MethodAdminClient)
            throw Exception(QStringLiteral("Not connected"));
        Version = MethodAdminClient->GetVersion();
    } catch (const EAbort &) {
        // An abort goes on to the caller and no box appears, unlike a failed version call, which
        // ends in the fallback.
        throw;
    } catch (const std::exception &E) {
        WriteLogLine(QStringLiteral("About: the server's version could not be read: ") + ExceptionText(E));
        Version = ClientVersion;
    }
    // The form is set to FoAutoFree, so the dialog may already be gone when exec() returns. The
    // QPointer is then null and the delete below does nothing; otherwise it frees the dialog.
    QPointer<TAppAbout> About = new TAppAbout(Version, Owner);
    About->exec();
    delete About.data();
}
