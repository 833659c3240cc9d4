/*
 * Pins the wire format to known bytes: checksums, packets and their TCP wrapper, the key answer,
 * packed times, and the record and user layouts. Most tests go both ways, building bytes from
 * values and reading values from bytes, so that the encoders the simulated clock relies on and the
 * decoders the client relies on cannot drift apart. Datasets are a 4-byte length followed by
 * records, and the record size is worked out from that length and the count. Damaged input has to
 * yield an error, an empty result or a count of skipped records.
 */
#include "Platform/Devices/ZkProtocol.h"

#include <QtTest>

using namespace ZkProtocol;

static QByteArray Hex(const char *Text)
{
  return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

class TestZkProtocol : public QObject {
  Q_OBJECT
private slots:
  void checksumOfCapturedPackets_data()
  {
    QTest::addColumn<QByteArray>("Packet");
    QTest::addColumn<int>("Expected");
    // The checksum is the complement of the sum of the 16-bit words, low byte first. The one word
    // that is not zero here is 0x03E8, and 0xFFFF - 0x03E8 = 0xFC17, stored as 17 FC.
    QTest::newRow("connect") << Hex("E8 03 17 FC 00 00 00 00") << 0xFC17;
    QTest::newRow("connect reply id 1") << Hex("E8 03 16 FC 00 00 01 00") << 0xFC16;
    // The odd last byte is added as a word of its own: 0x07D0 + 0x8DF3 + 0x000A + 0x0009 = 0x95D6,
    // whose complement is 0x6A29.
    QTest::newRow("odd length") << Hex("D0 07 29 6A F3 8D 0A 00 09") << 0x6A29;
    QTest::newRow("realtime event") << Hex("F4 01 AE 43 01 00 00 00 F1 94 49 00 00 00 12 0C 07 13 09 06") << 0x43AE;
    QTest::newRow("auth") << Hex("4E 04 DC 9C 34 12 01 00 6D E1 32 6B") << 0x9CDC;
  }
  void checksumOfCapturedPackets()
  {
    QFETCH(QByteArray, Packet);
    QFETCH(int, Expected);
    QVERIFY(ChecksumValid(Packet));
    QByteArray Zeroed = Packet;
    // The sum is taken with the checksum's own field, bytes 2 and 3, set to zero.
    PutU16(Zeroed, 2, 0);
    QCOMPARE(int(Checksum(Zeroed)), Expected);
    QByteArray Broken = Packet;
    Broken[Broken.size() - 1] = char(Broken[Broken.size() - 1] ^ 0x01);
    QVERIFY(!ChecksumValid(Broken));
  }

  void packetsAndWrapperToTheByte()
  {
    QCOMPARE(BuildPacket(CMD_CONNECT, 0, 0), Hex("E8 03 17 FC 00 00 00 00"));
    // The wrapper is a 4-byte marker and a 32-bit length of the packet behind it: 8 for a bare
    // header, 12 with the four payload bytes below.
    QCOMPARE(WrapTcp(BuildPacket(CMD_CONNECT, 0, 0)), Hex("50 50 82 7D 08 00 00 00 E8 03 17 FC 00 00 00 00"));
    QCOMPARE(WrapTcp(BuildPacket(CMD_CONNECT, 0, 0, Hex("01 02 03 04"))).left(8), Hex("50 50 82 7D 0C 00 00 00"));
    QCOMPARE(BuildPacket(CMD_AUTH, 0x1234, 1, MakeKey(12345, 0x1234)), Hex("4E 04 DC 9C 34 12 01 00 6D E1 32 6B"));
    const auto P = ParsePacket(Hex("4E 04 DC 9C 34 12 01 00 6D E1 32 6B"));
    QVERIFY(P);
    QCOMPARE(P->Command, uint16_t(CMD_AUTH));
    QCOMPARE(P->Session, uint16_t(0x1234));
    QCOMPARE(P->ReplyId, uint16_t(1));
    QCOMPARE(P->Payload, Hex("6D E1 32 6B"));
    // Three bytes cannot hold the 8-byte header.
    QVERIFY(!ParsePacket(Hex("E8 03 17")));
  }

  void makeKey_data()
  {
    QTest::addColumn<uint>("Key");
    QTest::addColumn<int>("Session");
    QTest::addColumn<QByteArray>("Expected");
    // Key 0 still gives a four-byte answer that is not zero, since the session number goes into it
    // as well.
    QTest::newRow("no key") << 0u << 0x1234 << Hex("61 7D 32 6B");
    QTest::newRow("12345") << 12345u << 0x1234 << Hex("6D E1 32 6B");
    QTest::newRow("12") << 12u << 0x45CF << Hex("61 4D 32 3C");
    QTest::newRow("45") << 45u << 0x45CF << Hex("61 C9 32 3C");
  }
  void makeKey()
  {
    QFETCH(uint, Key);
    QFETCH(int, Session);
    QFETCH(QByteArray, Expected);
    QCOMPARE(MakeKey(Key, uint16_t(Session)), Expected);
  }

  void timeEncoding_data()
  {
    QTest::addColumn<uint>("Value");
    QTest::addColumn<QDateTime>("Time");
    QTest::newRow("capture") << 0x2368B36Bu << QDateTime(QDate(2018, 6, 25), QTime(17, 50, 35));
    // 24 × 372 + 2 × 31 + 14 = 9004 days, times 86400, plus 30605 seconds for 08:30:05, gives
    // 777976205, which is 0x2E5EF98D.
    QTest::newRow("2024") << 0x2E5EF98Du << QDateTime(QDate(2024, 3, 15), QTime(8, 30, 5));
    QTest::newRow("year end") << 0u + ((99u * 372u + 11u * 31u + 30u) * 86400u + 86399u)
                              << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
  }
  void timeEncoding()
  {
    QFETCH(uint, Value);
    QFETCH(QDateTime, Time);
    QCOMPARE(EncodeTime(Time), Value);
    QCOMPARE(DecodeTime(Value), std::optional<QDateTime>(Time));
    QByteArray P(4, '\0');
    PutU32(P, 0, Value);
    if (Time.date().year() == 2024)
      QCOMPARE(P, Hex("8D F9 5E 2E"));   // the SET_TIME payload of the example
  }

  void dayTheCalendarLacksIsNoTime()
  {
    // 31 February 2024 exists in the clock's 31-day months only.
    const uint32_t Feb31 = (24u * 372u + 1u * 31u + 30u) * 86400u;
    // The day must be refused and not rolled forward into March, which would move a punch to
    // another date unnoticed.
    QVERIFY(!DecodeTime(Feb31));
  }

  void capturedRecordDecodes()
  {
    // The serial number is in bytes 0 and 1, the id follows from byte 2 filled up with zeros, the
    // verify type is byte 26, the time bytes 27 to 30 and the state byte 31.
    const QByteArray Record = Hex("0D 00 39 39 39 31 31 31 33 33 33 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                  " 01 6B B3 68 23 00 00 00 00 00 FF 00 00 00");
    QCOMPARE(Record.size(), 40);
    const TDecodedLog Log = DecodeAttendance(MakeDataset(Record), 1);
    QVERIFY(Log.Error.isEmpty());
    QCOMPARE(Log.RecordSize, 40);
    QCOMPARE(Log.Records.size(), 1);
    const TAttRecord &R = Log.Records[0];
    QCOMPARE(R.SerialNumber, uint16_t(13));
    QCOMPARE(R.UserId, QStringLiteral("999111333"));
    QCOMPARE(R.VerifyType, uint8_t(1));
    QCOMPARE(R.State, uint8_t(0));
    QCOMPARE(R.Time, QDateTime(QDate(2018, 6, 25), QTime(17, 50, 35)));
    // Encoding has to restore the whole record, including the FF at byte 36 that no decoded field
    // checked here accounts for.
    QCOMPARE(EncodeRecord(R, 40), Record);
  }

  void layoutsRoundTripAndBadRecordsAreCounted_data()
  {
    QTest::addColumn<int>("Size");
    QTest::newRow("40 text ids") << 40;
    QTest::newRow("16 numeric ids") << 16;
    QTest::newRow("8 serial numbers") << 8;
  }
  void layoutsRoundTripAndBadRecordsAreCounted()
  {
    QFETCH(int, Size);
    TAttRecord A;
    A.SerialNumber = 7;
    A.UserId = QStringLiteral("4711");
    A.VerifyType = 1;
    A.State = 1;
    A.Time = QDateTime(QDate(2025, 1, 31), QTime(23, 59, 58));
    QByteArray Bad = EncodeRecord(A, Size);
    // The time starts at byte 3, 4 or 27 depending on the layout. The spoilt record goes between
    // two good ones, so decoding has to carry on behind it at the right place.
    PutU32(Bad, Size == 8 ? 3 : (Size == 16 ? 4 : 27), (25u * 372u + 1u * 31u + 29u) * 86400u);   // 30 February
    // Without a count the length is ambiguous: 120 bytes are three records of 40 or fifteen of 8,
    // and 48 bytes are three of 16 or six of 8. The larger layout is expected in both cases.
    for (int Count : {3, 0}) {   // with the clock's count, and guessed from the length
      const TDecodedLog Log = DecodeAttendance(MakeDataset(EncodeRecord(A, Size) + Bad + EncodeRecord(A, Size)), Count);
      QVERIFY2(Log.Error.isEmpty(), qPrintable(Log.Error));
      QCOMPARE(Log.RecordSize, Size);
      QCOMPARE(Log.Records.size(), 2);
      QCOMPARE(Log.Skipped, 1);
      QCOMPARE(Log.Records[1].Time, A.Time);
      QCOMPARE(Log.Records[1].State, uint8_t(1));
      // An 8-byte record has no user id, so there the serial number is what has to survive.
      if (Size != 8)
        QCOMPARE(Log.Records[1].UserId, QStringLiteral("4711"));
      else
        QCOMPARE(Log.Records[1].SerialNumber, uint16_t(7));
    }
  }

  // Byte 8 is the verify type, byte 9 the in/out state, as devices in the
  // field send them: every state with every verify kind reads back as sent.
  void sixteenByteVerifyTypeThenState()
  {
    QByteArray Records;
    QList<QPair<int, int>> Sent;
    for (int Verify : {1, 3, 4, 15})
      for (int State = 0; State <= 5; ++State) {
        QByteArray R(16, '\0');
        PutU32(R, 0, 100u + uint32_t(Sent.size()));
        PutU32(R, 4, EncodeTime(QDateTime(QDate(2025, 5, 5), QTime(5, 5, 5))));
        R[8] = char(Verify);
        R[9] = char(State);
        Records += R;
        Sent << qMakePair(Verify, State);
      }
    // The 24 records make 384 bytes, which 8 would divide too; the count settles it at 16 bytes
    // each.
    const TDecodedLog Log = DecodeAttendance(MakeDataset(Records), int(Sent.size()));
    QCOMPARE(Log.Records.size(), Sent.size());
    for (int I = 0; I < Sent.size(); ++I) {
      QCOMPARE(int(Log.Records[I].VerifyType), Sent[I].first);
      QCOMPARE(int(Log.Records[I].State), Sent[I].second);
      // and the simulated clock writes them at the same places
      const QByteArray Back = EncodeRecord(Log.Records[I], 16);
      QCOMPARE(int(uint8_t(Back[8])), Sent[I].first);
      QCOMPARE(int(uint8_t(Back[9])), Sent[I].second);
    }
  }

  void datasetsThatCannotBeRecords()
  {
    QVERIFY(!DecodeAttendance(Hex("05 00"), 1).Error.isEmpty());                     // shorter than its length
    QVERIFY(!DecodeAttendance(Hex("10 00 00 00 01 02"), 1).Error.isEmpty());         // length lies
    // 41 is not a multiple of 8, 16 or 40.
    QVERIFY(!DecodeAttendance(MakeDataset(QByteArray(41, 'x')), 0).Error.isEmpty()); // no layout fits
    QVERIFY(!DecodeAttendance(MakeDataset(QByteArray(80, 'x')), 3).Error.isEmpty()); // count does not divide
    QVERIFY(DecodeAttendance(MakeDataset({}), 0).Records.isEmpty());
  }

  void tcpFramesReassemble()
  {
    const QByteArray A = BuildPacket(CMD_ACK_OK, 1, 2);
    const QByteArray B = BuildPacket(CMD_DATA, 1, 2, QByteArray(1000, 'd'));
    const QByteArray Stream = WrapTcp(A) + WrapTcp(B);
    // Every way of cutting the stream in two yields the same two packets.
    for (int Cut = 0; Cut <= Stream.size(); Cut += 7) {
      // Cuts at 7, 14 and 21 fall in the first wrapper, the first packet and the second wrapper.
      // What is incomplete has to stay in the buffer until the rest is appended.
      QByteArray Buffer = Stream.left(Cut), Packet;
      QList<QByteArray> Got;
      while (TakeTcpFrame(Buffer, Packet) == TFrameResult::Frame)
        Got << Packet;
      Buffer += Stream.mid(Cut);
      while (TakeTcpFrame(Buffer, Packet) == TFrameResult::Frame)
        Got << Packet;
      QCOMPARE(Got, (QList<QByteArray>{A, B}));
      QVERIFY(Buffer.isEmpty());
    }
    QByteArray Garbage("HTTP/1.0 400"), Packet;
    QCOMPARE(TakeTcpFrame(Garbage, Packet), TFrameResult::Garbage);
    // The marker is right, but a length of 3 is less than a packet's 8-byte header.
    QByteArray Short = Hex("50 50 82 7D 03 00 00 00 00 00 00");
    QCOMPARE(TakeTcpFrame(Short, Packet), TFrameResult::Garbage);
    // A length of 0x7FFFFFFF has to be refused at once, or the reader would wait for two gigabytes
    // that never come.
    QByteArray Huge = Hex("50 50 82 7D FF FF FF 7F");
    QCOMPARE(TakeTcpFrame(Huge, Packet), TFrameResult::Garbage);
  }

  void usersMapSerialNumbers()
  {
    for (int Size : {28, 72}) {
      const QByteArray D = MakeDataset(EncodeUser({3, QStringLiteral("120"), QStringLiteral("Ali")}, Size)
                                       + EncodeUser({9, QStringLiteral("77"), QStringLiteral("Mona")}, Size));
      const QList<TUserRecord> U = DecodeUsers(D, 2);
      QCOMPARE(U.size(), 2);
      // The second user is the one checked, because a wrongly chosen record size would shift the
      // data from there on.
      QCOMPARE(U[1].SerialNumber, uint16_t(9));
      QCOMPARE(U[1].UserId, QStringLiteral("77"));
      QCOMPARE(U[1].Name, QStringLiteral("Mona"));
    }
  }
};

QTEST_GUILESS_MAIN(TestZkProtocol)
#include "tst_ZkProtocol.moc"
