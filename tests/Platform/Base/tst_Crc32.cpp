#include "Platform/Base/Crc32.h"

#include <QtTest>

class tst_Crc32 : public QObject {
    Q_OBJECT
private slots:
    void checkValue()
    {
        QCOMPARE(Crc32Of(QByteArray("123456789")), 0xCBF43926u);
        QCOMPARE(Crc32Of(QByteArray()), 0u);
    }

    // The single table step, run by hand with the pre- and post-inversion,
    // gives the same value as the whole-buffer routine.
    void tableStepMatchesWhole()
    {
        QByteArray Data;
        for (int I = 0; I < 1000; ++I)
            Data += char((I * 37) & 0xFF);
        uint32_t Crc = 0xFFFFFFFFu;
        for (char B : Data)
            Crc = Crc32Update(uint8_t(B), Crc);
        QCOMPARE(Crc ^ 0xFFFFFFFFu, Crc32Of(Data));
        QCOMPARE(Crc32Continue(Crc32Of(Data.left(300)), Data.constData() + 300, Data.size() - 300), Crc32Of(Data));
    }
};

QTEST_APPLESS_MAIN(tst_Crc32)
#include "tst_Crc32.moc"
