// A file that begins with the UTF-8 byte-order mark: the game reads the mark as part of the first
// line, so a section header right behind it is none. The editor keeps the file as it is, and
// the command-line tool warns about the mark wherever it reads such a file.
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QByteArray kMark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kMarked = kMark + "[General]\r\nsLanguage=ENGLISH\r\n[Display]\r\nbFoo=x\r\n";

void fill(IniTree &tree, const QByteArray &bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  IniLoader::load(buffer, u"game.ini"_s, tree);
}
} // namespace

class ByteOrderMarkTest : public QObject {
  Q_OBJECT

  TestRegistry::CliRun cli(const QStringList &args) { return TestRegistry::runCli(args); }

private Q_SLOTS:
  void detected_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("marked");
    QTest::newRow("before a section") << kMarked << true;
    QTest::newRow("before a comment") << kMark + ";x\n[General]\n" << true;
    QTest::newRow("a line of its own") << kMark + "\r\n[General]\r\n" << true;
    QTest::newRow("the whole file") << kMark << true;
    QTest::newRow("after an empty line") << "\r\n" + kMark + "[General]\r\n" << false;
    QTest::newRow("on the second line") << "[General]\r\n" + kMark + "a=1\r\n" << false;
    QTest::newRow("two bytes of it") << QByteArray("\xEF\xBB[General]\r\n") << false;
    QTest::newRow("none") << QByteArray("[General]\r\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
  }
  void detected() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, marked);
    QCOMPARE(IniLoader::beginsWithUtf8Mark(QByteArrayView(bytes)), bytes.startsWith(kMark));
    IniTree tree;
    fill(tree, bytes);
    QCOMPARE(IniLoader::beginsWithUtf8Mark(tree), marked);
    // The mark stays in the file's bytes as read.
    QCOMPARE(IniWriter::toBytes(tree), bytes);
  }

  // The mark follows the first line: one that moves to the top brings its mark along, a line
  // edited to lose it takes it away.
  void followsTheFirstLine() {
    IniTree tree;
    fill(tree, kMarked);
    const IniNode first = tree.first();
    tree.setText(first, QByteArray("[General]"));
    QVERIFY(!IniLoader::beginsWithUtf8Mark(tree));
    tree.setText(first, kMark + "[General]");
    QVERIFY(IniLoader::beginsWithUtf8Mark(tree));
    tree.moveToEnd(first, IniNode());
    QVERIFY(!IniLoader::beginsWithUtf8Mark(tree));
  }

  // get, set, validate and compare name the mark on stderr and exit as they would without it; a
  // file without it gets no warning.
  void cliWarns_data() {
    QTest::addColumn<QStringList>("args"); // after the command, FILE first
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("warned");
    const QStringList hidden{u"General"_s, u"sLanguage"_s};
    const QStringList seen{u"Display"_s, u"bFoo"_s};
    QTest::newRow("get, the section behind it")
        << (QStringList{u"get"_s} + hidden) << kMarked << 3 << true;
    QTest::newRow("get, a later section") << (QStringList{u"get"_s} + seen) << kMarked << 0 << true;
    QTest::newRow("get, no mark") << (QStringList{u"get"_s} + seen) << kMarked.mid(3) << 0 << false;
    QTest::newRow("set") << (QStringList{u"set"_s} + seen + QStringList{u"y"_s, u"--no-backup"_s})
                         << kMarked << 0 << true;
    QTest::newRow("set, no change")
        << (QStringList{u"set"_s} + seen + QStringList{u"x"_s, u"--no-backup"_s}) << kMarked << 0
        << true;
    QTest::newRow("validate") << QStringList{u"validate"_s} << kMarked << 4 << true;
    QTest::newRow("validate, no mark")
        << QStringList{u"validate"_s} << kMarked.mid(3) << 4 << false;
    // %F: the file once more.
    QTest::newRow("compare") << QStringList{u"compare"_s, u"%F"_s} << kMarked << 0 << true;
  }
  void cliWarns() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Skyrim.ini"_s);
    writeAll(path, bytes);
    args.insert(1, path);
    args.replaceInStrings(u"%F"_s, path);
    const TestRegistry::CliRun run = cli(args);
    QCOMPARE(run.code, code);
    QCOMPARE(run.err.contains("byte-order mark (EF BB BF)"), warned);
    if (warned) {
      QVERIFY2(run.err.contains(QDir::toNativeSeparators(path).toLocal8Bit()), run.err.constData());
      QVERIFY2(run.err.contains("[General]"), run.err.constData());
    }
    // Nothing of the warning reaches the output, and the mark stays where it was.
    QVERIFY(!run.out.contains("mark"));
    QCOMPARE(readAll(path).startsWith(kMark), bytes.startsWith(kMark));
  }
};

VELDR_TEST(ByteOrderMarkTest)
#include "ByteOrderMarkTest.moc"
