#pragma once
// Helpers of the start-up tests: a driver that acts on modal dialogs as they
// open (the sequence shows them from inside its own event loops), and a
// relay in front of a real halvero-server that can change what one method
// answers.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs each step on the next modal dialog of the step's class, in order.
class TModalDriver : public QObject {
public:
    TModalDriver();
    template <class T>
    void On(std::function<void(T *)> Act)
    {
        FSteps.append({[](QWidget *W) { return qobject_cast<T *>(W) != nullptr; },
                       [Act](QWidget *W) { Act(qobject_cast<T *>(W)); }});
    }
    int Done() const { return FDone; }
    int Pending() const { return int(FSteps.size()); }
    // Class names of every modal dialog seen, in order.
    QStringList Seen;

private:
    struct TStep {
        std::function<bool(QWidget *)> Match;
        std::function<void(QWidget *)> Act;
    };
    void Poll();
    QList<TStep> FSteps;
    QTimer FTimer;
    QPointer<QWidget> FLast;
    int FDone = 0;
};

// Forwards request lines to the server and its replies back. Override
// replaces the result of a method; Fail answers a method with an error
// without asking the server.
class TServerRelay : public QObject {
public:
    explicit TServerRelay(quint16 ServerPort);
    quint16 Port() const { return FServer.serverPort(); }
    QHash<QString, QJsonValue> Override;
    QHash<QString, QString> Fail;
    // Every method asked for, in order.
    QStringList Calls;

private:
    void Accept();
    quint16 FServerPort;
    QTcpServer FServer;
};
