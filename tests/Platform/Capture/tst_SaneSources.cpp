// The scanner list through SANE's own test backend, configured in a private
// folder so no real scanner or network backend is asked.
#include "Platform/Capture/SaneSources.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_SaneSources : public QObject {
    Q_OBJECT
private slots:
    void testBackendDevices();
    void noBackendsGivesEmptyList();

private:
    void Configure(const QByteArray &DllConf, const QByteArray &TestConf = QByteArray())
    {
        FConf = std::make_unique<QTemporaryDir>();
        QFile D(FConf->filePath("dll.conf"));
        QVERIFY(D.open(QIODevice::WriteOnly));
        D.write(DllConf);
        D.close();
        if (!TestConf.isEmpty()) {
            QFile T(FConf->filePath("test.conf"));
            QVERIFY(T.open(QIODevice::WriteOnly));
            T.write(TestConf);
        }
        qputenv("SANE_CONFIG_DIR", FConf->path().toLocal8Bit());
    }
    std::unique_ptr<QTemporaryDir> FConf;
};

void tst_SaneSources::testBackendDevices()
{
    Configure("test\n", "number_of_devices 3\n");
    bool Ok = false;
    const QList<TScannerSource> L = ScannerSources(&Ok);
    QVERIFY(Ok);
    QCOMPARE(L.size(), 3);
    QCOMPARE(L[0].Name, QString("test:0"));
    QCOMPARE(L[2].Name, QString("test:2"));
    QVERIFY(!L[0].Model.isEmpty());
    // Same model twice: the device name keeps the entries apart.
    QVERIFY(L[0].ProductName() != L[1].ProductName());
    QVERIFY(L[0].ProductName().endsWith("(test:0)"));
    // Listing twice (a new session each time) gives the same order.
    QCOMPARE(ScannerSources()[1].Name, QString("test:1"));
    {
        TSaneSession Outer;
        QVERIFY(Outer.Ok());
        QCOMPARE(ScannerSources().size(), 3);  // a nested listing leaves the outer session usable
        QCOMPARE(ScannerSources().size(), 3);
    }
}

void tst_SaneSources::noBackendsGivesEmptyList()
{
    Configure("# nothing\n");
    bool Ok = false;
    QVERIFY(ScannerSources(&Ok).isEmpty());
    QVERIFY(Ok);
}

QTEST_GUILESS_MAIN(tst_SaneSources)
#include "tst_SaneSources.moc"
