#include "TestRegistry.h"

#include "platform/ui/InstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {
const QString kTitle = QStringLiteral("VELDR_CHANNEL_TEST");

// Writes the bytes as a peer would and leaves, from another thread while this one's event loop
// answers (a pipe may take the bytes only as the server reads them).
void sendRaw(const QByteArray &message) {
  auto written = std::async(std::launch::async, [=] {
    QLocalSocket socket;
    socket.connectToServer(InstanceChannel::serverName(kTitle));
    if (!socket.waitForConnected(2000))
      return false;
    socket.write(message);
    const bool ok = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return ok;
  });
  while (written.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QVERIFY(written.get());
}

// Sends as a second start does, from another thread: the running copy here is this test's own
// event loop, which must go on to answer.
InstanceChannel::Delivery send(const QString &path, int timeoutMs = 3000) {
  auto delivery = std::async(std::launch::async,
                             [=] { return InstanceChannel::send(kTitle, path, timeoutMs); });
  while (delivery.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return delivery.get();
}
} // namespace

class InstanceChannelTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  // An existing file in the test's folder.
  QString file(const QString &name) {
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestRegistry::writeAll(path, "[General]\r\n");
    return path;
  }

private Q_SLOTS:
  void pathReachesTheRunningCopy_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Oblivion.ini");
    QTest::newRow("blanks and Polish letters") << QStringLiteral("Moje gry/Gra żółw.ini");
  }

  void pathReachesTheRunningCopy() {
    QFETCH(QString, name);
    const QString path = file(name);
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    QCOMPARE(send(path), InstanceChannel::Delivery::Delivered);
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
    QCOMPARE(send(file(QStringLiteral("a.ini"))), InstanceChannel::Delivery::Delivered);
    QTRY_COMPARE(requests.size(), 1);
  }

  void nobodyListening() {
    QFile::remove(InstanceChannel::serverName(kTitle));
    QCOMPARE(send(file(QStringLiteral("a.ini")), 500), InstanceChannel::Delivery::NoAnswer);
  }

  // A running copy that takes the connection but never answers (hung in a long task) is no
  // delivery either.
  void aCopyThatDoesNotAnswer() {
    QFile::remove(InstanceChannel::serverName(kTitle));
    QLocalServer hung;
    QVERIFY(hung.listen(InstanceChannel::serverName(kTitle)));
    QCOMPARE(send(file(QStringLiteral("a.ini")), 500), InstanceChannel::Delivery::NoAnswer);
  }

  void malformedMessagesAreDropped() {
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    // No line feed before the peer goes, an empty line, and more than a path can be.
    for (const QByteArray &message : {QByteArray("/no-end.ini"), QByteArray("\n"),
                                      QByteArray(InstanceChannel::kMaxMessage + 10, 'x') + '\n'})
      sendRaw(message);
    // A good one after them still arrives, and alone.
    const QString good = file(QStringLiteral("good.ini"));
    QCOMPARE(send(good), InstanceChannel::Delivery::Delivered);
    QTRY_COMPARE(requests.size(), 1);
    QTest::qWait(100);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toString(), good);
  }

  // Only an absolute path to an existing regular file, in valid UTF-8 and without NUL, opens
  // anything: whatever else a peer sends is refused, and the sender is told so.
  void onlyExistingFilesByAbsolutePath_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray existing = QFile::encodeName(file(QStringLiteral("exists.ini")));
    QTest::newRow("relative") << QByteArray("exists.ini\n");
    QTest::newRow("relative, climbing")
        << QByteArray("../") + QFile::encodeName(QFileInfo(m_dir.path()).fileName()) +
               "/exists.ini\n";
    QTest::newRow("invalid UTF-8") << existing + "\xFF\xFE\n";
    QTest::newRow("embedded NUL") << existing + QByteArray("\0.bak\n", 6);
    QTest::newRow("missing") << QFile::encodeName(m_dir.filePath(QStringLiteral("none.ini"))) +
                                    "\n";
    QTest::newRow("folder") << QFile::encodeName(m_dir.path()) + "\n";
#ifdef Q_OS_UNIX
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.ini"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    QTest::newRow("FIFO") << QFile::encodeName(fifo) + "\n";
#endif
  }

  void onlyExistingFilesByAbsolutePath() {
    QFETCH(QByteArray, message);
    const QByteArray line = message.chopped(1);
    QVERIFY(!InstanceChannel::acceptedPath(line));
    InstanceChannel channel;
    QVERIFY(channel.listen(kTitle));
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    sendRaw(message);
    QTest::qWait(100);
    QCOMPARE(requests.size(), 0);
    // Through the sender: refused, not delivered.
    if (!line.contains('\0') && QString::fromUtf8(line).toUtf8() == line)
      QCOMPARE(send(QString::fromUtf8(line)), InstanceChannel::Delivery::Refused);
    QCOMPARE(requests.size(), 0);
  }

  // A peer that sends nothing is dropped after a while, and no more than a few connections
  // are held open at once: idle peers cannot use up the program's descriptors.
  void idlePeersAreDroppedAndCapped() {
    InstanceChannel channel;
    channel.setIdleTimeout(300);
    QVERIFY(channel.listen(kTitle));
    std::vector<std::unique_ptr<QLocalSocket>> peers;
    for (int i = 0; i < 3 * InstanceChannel::kMaxConnections; ++i) {
      peers.push_back(std::make_unique<QLocalSocket>());
      peers.back()->connectToServer(InstanceChannel::serverName(kTitle));
      QVERIFY(peers.back()->waitForConnected(2000));
    }
    QTRY_VERIFY(channel.openConnections() > 0);
    QTest::qWait(50);
    QVERIFY2(channel.openConnections() <= InstanceChannel::kMaxConnections,
             qPrintable(QString::number(channel.openConnections())));
    // After the idle time every one of them is gone, and a real request arrives again.
    QTRY_COMPARE_WITH_TIMEOUT(channel.openConnections(), 0, 3000);
    for (const auto &peer : peers)
      QTRY_COMPARE(peer->state(), QLocalSocket::UnconnectedState);
    QSignalSpy requests(&channel, &InstanceChannel::fileRequested);
    QCOMPARE(send(file(QStringLiteral("after.ini"))), InstanceChannel::Delivery::Delivered);
    QTRY_COMPARE(requests.size(), 1);
  }
};

VELDR_TEST(InstanceChannelTest)
#include "InstanceChannelTest.moc"
