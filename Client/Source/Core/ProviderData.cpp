#include "Client/Source/Core/ProviderData.h"
#include "Client/Source/Core/Common.h"
#include "Client/Source/Core/DataModule.h"
#include "Client/Source/Core/PermissionBoxes.h"
#include "Library/K11/K11_Form_Msg.h"
#include "Platform/Data/ClientDataSet.h"
#include "Platform/Remote/WireEncoding.h"
#include <QRegularExpression>
#include <QWidget>

static TMethodAdminClient *Proxy()
{
    if (!MethodAdminClient)
        throw EDBXError(QStringLiteral("Not connected to the server"));
    return MethodAdminClient;
}

void OpenProviderDataSet(TClientDataSet *DataSet, const QString &ProviderName, const QString &SQL,
                         const QString &Spare, bool DoOpen)
{
    Q_UNUSED(Spare);
    try {
        DataSet->Close();
        DataSet->SetRemoteServer(DM ? DM->TMethodAdmin : nullptr);
        DataSet->SetProviderName(ProviderName);
        Proxy()->SetProviderSQLEncr(LetterEncode(ProviderName), UrlAndLetterEncode(SQL), QString());
        if (DoOpen)
            DataSet->Open();
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        ShowError(ErrorLine(ExceptionText(E)));
    }
}

bool IsRightRefusal(const QString &Text)
{
    // The server's own words, and the database's for a statement the
    // caller's rights do not allow (a column read, or any other action).
    static const QRegularExpression Refusal(
        QStringLiteral("You have no premission to do this task|\\baccess to \\S+ is prohibited\\b|\\bnot authorized\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return Refusal.match(Text).hasMatch();
}

QString ErrorLine(const QString &Text)
{
    return PickLangText(QStringLiteral("خطأ: "), QStringLiteral("Error: ")) + (IsRightRefusal(Text) ? NoRightText() : Text);
}

bool ApplyProviderUpdates(TClientDataSet *DataSet, const QString &ProviderName, bool ShowErrors, QString *Error)
{
    try {
        DataSet->ApplyUpdates(0);
        // The server has the changes now: a refresh that fails must not make
        // them look refused, or the next save would send them again.
        try {
            Proxy()->RefreshProvider(ProviderName);
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &E) {
            AppendLogLine(QStringLiteral("RefreshProvider: ") + ExceptionText(E));
        }
        if (auto *Form = qobject_cast<QWidget *>(DataSet->parent()); Form && Form->isWindow())
            Form->setVisible(true);
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        // The server's own text tells what went wrong, not the local exception;
        // with the connection lost, asking it fails too and the local text is
        // all there is.
        QString Text = ConnectionErrorText(E);
        if (Text.isEmpty()) {
            try {
                Text = Proxy()->ErrorMessage();
            } catch (const std::exception &) {
            }
        }
        if (Text.isEmpty())
            Text = ExceptionText(E);
        // The log keeps the transport's own words beside the user's.
        const auto *Own = dynamic_cast<const Exception *>(&E);
        AppendLogLine(QStringLiteral("Error: ") + Text +
                      (Own && Own->Message() != Text ? QStringLiteral(" (") + Own->Message() + u')' : QString()));
        if (ShowErrors)
            ShowError(ErrorLine(Text));
        if (Error)
            *Error = Text;
        return false;
    }
}

int CountRecords(const QString &TableName, const QString &WhereText)
{
    return Proxy()->DCount(LetterEncode(TableName), UrlAndLetterEncode(WhereText));
}

bool ExecServerSQL(const QString &SQL)
{
    const bool Result = Proxy()->Exec(UrlAndLetterEncode(SQL));
    if (!Result)
        ShowError(Proxy()->ErrorMessage());
    return Result;
}
