#pragma once
// The card design properties dialog: the name of a design, whether it is the
// table's default, the size and orientation of both sides, the duplex mode and
// the QR separator. The server stores the row and clears the table's other
// default designs in one call.
#include <QDialog>
#include <QJsonObject>
#include <QString>

// RepId 0 creates a design. True on OK once the server has stored the row,
// with RepId the row's Rep_ID; false on Cancel (RepId unchanged).
bool ShowCardDetails(int TableId, const QString &TableName, int &RepId, QWidget *Parent = nullptr);

class TCardDetails : public QDialog {
    Q_OBJECT
public:
    TCardDetails(int TableId, const QString &TableName, int RepId, QWidget *Parent = nullptr);
    ~TCardDetails() override;

    int RepId() const;
    // What OK stores; a refused entry stops with its message (EAbort).
    QJsonObject Properties() const;

protected:
    void keyPressEvent(QKeyEvent *E) override;

private:
    void LoadRow();
    void OkClick();

    struct TPrivate;
    TPrivate *D;
};
