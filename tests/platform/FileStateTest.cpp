#include "TestRegistry.h"

#include "platform/FileState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using TestRegistry::writeAll;

namespace {
// Sets the file's time, as a program that writes the same second would leave it.
void setTime(const QString &path, const QDateTime &time) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}
} // namespace

class FileStateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The hash of the bytes does not depend on the pieces they come in.
  void hashIgnoresThePieces() {
    QByteArray bytes(200'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
      bytes[i] = char(i * 31 + i / 7);
    ContentHash whole;
    whole.add(bytes);
    for (const qsizetype piece : {1, 7, 4096, 65535, 65536, 65537, 199'999}) {
      ContentHash pieces;
      for (qsizetype at = 0; at < bytes.size(); at += piece)
        pieces.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
      QCOMPARE(pieces.result(), whole.result());
    }
    ContentHash other;
    bytes[123'456] = char(bytes[123'456] ^ 1);
    other.add(bytes);
    QVERIFY(other.result() != whole.result());
    ContentHash longer;
    longer.add(bytes + '\0');
    QVERIFY(longer.result() != other.result());
  }

  // Another program's change is seen whatever it did to size and time; a write of the same bytes,
  // or a new time alone, is no change.
  void matches() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    writeAll(path, "[A]\r\nk=1\r\n");
    const QDateTime time = QFileInfo(path).lastModified();
    const FileStamp stamp = FileStamp::read(path);
    QVERIFY(stamp.exists);
    QCOMPARE(stamp.size, 10);
    QVERIFY(stamp.matches(path));

    writeAll(path, "[A]\r\nk=2\r\n"); // same size, the time set back to the old one
    setTime(path, time);
    QVERIFY(FileStamp::read(path) != stamp);
    QVERIFY(!stamp.matches(path) || FileStamp::taken(path).modified == stamp.modified);

    writeAll(path, "[A]\r\nk=1\r\n"); // the same bytes again, at another time
    setTime(path, time.addSecs(60));
    QVERIFY(stamp.matches(path));

    writeAll(path, "[A]\r\nk=12\r\n");
    QVERIFY(!stamp.matches(path));
    QVERIFY(QFile::remove(path));
    QVERIFY(!stamp.matches(path));
    const FileStamp missing = FileStamp::read(path);
    QVERIFY(!missing.exists);
    QVERIFY(missing.matches(path));
    writeAll(path, "");
    QVERIFY(!missing.matches(path));
  }

  // The check before a write reads the bytes even when size and time are to the nanosecond the
  // ones stamped (touch -r after a same-size write), which the watcher's cheap check lets pass.
  void sameContentReadsTheBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    writeAll(path, "[A]\r\nk=1\r\n");
#ifdef Q_OS_WIN
    // The C library sets file times only to the second here: the file gets a time that Qt's
    // setter puts back exactly.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60);
    setTime(path, time);
#endif
    const FileStamp stamp = FileStamp::read(path);
    QVERIFY(stamp.sameContent(path));
#ifdef Q_OS_WIN
    writeAll(path, "[A]\r\nk=2\r\n");
    setTime(path, time);
#else
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const auto time = std::filesystem::last_write_time(file);
    writeAll(path, "[A]\r\nk=2\r\n");
    std::filesystem::last_write_time(file, time);
#endif
    QCOMPARE(FileStamp::taken(path).modified, stamp.modified);
    QVERIFY(stamp.matches(path));
    QVERIFY(!stamp.sameContent(path));

    writeAll(path, "[A]\r\nk=1\r\n"); // the same bytes at another time
    QVERIFY(stamp.sameContent(path));
    QVERIFY(QFile::remove(path));
    QVERIFY(!stamp.sameContent(path));
    const FileStamp missing = FileStamp::read(path);
    QVERIFY(missing.sameContent(path));
    writeAll(path, "");
    QVERIFY(!missing.sameContent(path));
  }

  void readOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("game.ini"));
    QVERIFY(!IsReadOnlyFile(path));
    writeAll(path, "x");
    QVERIFY(!IsReadOnlyFile(path));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QVERIFY(IsReadOnlyFile(path));
  }
};

VELDR_TEST(FileStateTest)
#include "FileStateTest.moc"
