#pragma once
// What the card tests share: card objects made as the designer makes them.
#include "Client/Source/Cards/CardDocument.h"
#include "Client/Source/Cards/Object_Data.h"
#include "Client/Source/Core/ProviderData.h"
#include "Platform/Base/Crc32.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Data/Field.h"
#include "Platform/Report/Report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QWidget>

inline TObject_Data CardObject(const char *Kind, const QString &Fields, bool Back, int L, int T, int W, int H)
{
    TObject_Data D;
    SetObjectDefaults(D, QString::fromLatin1(Kind) != QLatin1String("Text"));
    D.Kind = QString::fromLatin1(Kind);
    D.DataFields = Fields;
    D.FrontSide = !Back;
    D.BackSide = Back;
    D.Left = L;
    D.Top = T;
    D.Width = W;
    D.Height = H;
    return D;
}

// A left-button drag on W from one point to another (W's coordinates), as
// the mouse sends it.
inline void Drag(QWidget *W, QPoint From, QPoint To)
{
    auto Send = [W](QEvent::Type T, QPoint Global, Qt::MouseButton B, Qt::MouseButtons Bs) {
        QMouseEvent E(T, QPointF(W->mapFromGlobal(Global)), QPointF(Global), B, Bs, {});
        QApplication::sendEvent(W, &E);
    };
    const QPoint G0 = W->mapToGlobal(From), G1 = W->mapToGlobal(To);
    Send(QEvent::MouseButtonPress, G0, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, G1, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, G1, Qt::LeftButton, Qt::NoButton);
}

// Stores a card design of Objects (the default sides) on the server as the
// table's design RepId; the first one is the default. False when the server
// refuses it.
inline bool StoreCardDesign(int TableId, int RepId, const QList<TObject_Data> &Objects)
{
    TfrxReport R;
    BuildCardReport(R, TCardSides(), Objects);
    const QByteArray Doc = R.SaveToBytes();
    TClientDataSet D;
    const QString Provider = QStringLiteral("TestDesigns");
    OpenProviderDataSet(&D, Provider,
                        QStringLiteral("Select * from [Table_Reports] where [Table_Reports].[Table_id]=%1").arg(TableId),
                        QString(), true);
    D.Append();
    D.FieldByName(QStringLiteral("Table_id"))->SetAsInteger(TableId);
    D.FieldByName(QStringLiteral("Rep_ID"))->SetAsInteger(RepId);
    D.FieldByName(QStringLiteral("Report_Name"))->SetAsString(QStringLiteral("Card %1").arg(RepId));
    D.FieldByName(QStringLiteral("Report"))->SetAsBytes(Doc);
    D.FieldByName(QStringLiteral("Report_CRC"))->SetAsInteger(qint32(Crc32Of(Doc)));
    D.FieldByName(QStringLiteral("ISDefualtRep"))->SetAsInteger(RepId == 1 ? 1 : 0);
    D.Post();
    return ApplyProviderUpdates(&D, Provider, false);
}

// Answers Qt's print dialog as a user printing to a PDF file does: picks
// the "Print to File (PDF)" entry, types the file name and presses Print.
// False when the dialog does not offer it.
inline bool PrintDialogToPdf(QPrintDialog *Dlg, const QString &File)
{
    auto *Printers = Dlg->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *Name = Dlg->findChild<QLineEdit *>(QStringLiteral("filename"));
    auto *Buttons = Dlg->findChild<QDialogButtonBox *>();
    if (!Printers || !Name || !Buttons)
        return false;
    const int Pdf = Printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
    if (Pdf < 0)
        return false;
    Printers->setCurrentIndex(Pdf);
    Name->setText(File);
    for (QAbstractButton *B : Buttons->buttons())
        if (Buttons->buttonRole(B) == QDialogButtonBox::AcceptRole) {
            B->click();
            return true;
        }
    return false;
}
