#include "TestRegistry.h"

#include "platform/ui/InstanceChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

namespace {
const QString kTitle = QStringLiteral("VELDR_CHANNEL_TEST");
} // namespace

class InstanceChannelTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void pathReachesTheRunningCopy_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << QStringLiteral("/home/user/Oblivion.ini");
    QTest::newRow("blanks and Polish letters") << QStringLiteral("/tmp/Moje gry/Gra żółw.ini");
  }

  void pathReachesTheRunningCopy() {
    QFETCH(QString, path);
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    QVERIFY(InstanceChannel::send(kTitle, path));
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), path);
  }

  void socketOfACopyThatDiedIsTakenOver() {
    // A plain file where the socket belongs, as a crash can leave one.
    QFile stale(InstanceChannel::serverName(kTitle));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    QVERIFY(InstanceChannel::send(kTitle, QStringLiteral("/a.ini")));
    QTRY_COMPARE(requests.size(), 1);
  }

  void nobodyListening() {
    QFile::remove(InstanceChannel::serverName(kTitle));
    QVERIFY(!InstanceChannel::send(kTitle, QStringLiteral("/a.ini"), 500));
  }

  void malformedMessagesAreDropped() {
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    // No line feed before the peer goes, an empty line, and more than a path can be.
    for (const QByteArray &message : {QByteArray("/no-end.ini"), QByteArray("\n"),
                                      QByteArray(InstanceChannel::kMaxMessage + 10, 'x') + '\n'}) {
      QLocalSocket socket;
      socket.connectToServer(InstanceChannel::serverName(kTitle));
      QVERIFY(socket.waitForConnected(2000));
      socket.write(message);
      QVERIFY(socket.waitForBytesWritten(2000));
      socket.disconnectFromServer();
    }
    // A good one after them still arrives, and alone.
    QVERIFY(InstanceChannel::send(kTitle, QStringLiteral("/good.ini")));
    QTRY_COMPARE(requests.size(), 1);
    QTest::qWait(100);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("/good.ini"));
  }
};

VELDR_TEST(InstanceChannelTest)
#include "InstanceChannelTest.moc"
