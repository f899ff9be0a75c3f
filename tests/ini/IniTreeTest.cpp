#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Counts what the tree announces, and checks that every announcement is closed.
class Recorder : public IniTreeListener {
public:
  int calls = 0;
  int open = 0;
  void nodeAboutToBeInserted(IniNode, int) override { ++calls, ++open; }
  void nodeInserted(IniNode) override { ++calls, --open; }
  void nodeAboutToBeRemoved(IniNode) override { ++calls, ++open; }
  void nodeRemoved(IniNode, int) override { ++calls, --open; }
  void nodeAboutToBeMoved(IniNode, IniNode, int) override { ++calls, ++open; }
  void nodeMoved(IniNode) override { ++calls, --open; }
  void textChanged(IniNode) override { ++calls; }
  void treeAboutToBeReset() override { ++calls, ++open; }
  void treeReset() override { ++calls, --open; }
};

} // namespace

class IniTreeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void operations_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b"); // a line number, or -1 for the top level
    QTest::addColumn<QByteArray>("expected");

    // Lines of the start tree "[A]|.a1|.a2|..x|[B]|.b1": 0 [A], 1 a1, 2 a2, 3 x, 4 [B], 5 b1.
    QTest::newRow("insert before a line")
        << "insertBefore" << 1 << 0 << QByteArray("[A]|.n|.a1|.a2|..x|[B]|.b1");
    QTest::newRow("insert before a section")
        << "insertBefore" << 4 << 0 << QByteArray("[A]|.a1|.a2|..x|n|[B]|.b1");
    QTest::newRow("sub-line goes after the existing ones")
        << "appendChild" << 2 << 0 << QByteArray("[A]|.a1|.a2|..x|..n|[B]|.b1");
    QTest::newRow("sub-line makes a third level")
        << "appendChild" << 5 << 0 << QByteArray("[A]|.a1|.a2|..x|[B]|.b1|..n");
    QTest::newRow("append at top level")
        << "appendChild" << -1 << 0 << QByteArray("[A]|.a1|.a2|..x|[B]|.b1|n");
    QTest::newRow("remove a section with its lines") << "remove" << 0 << 0 << QByteArray("[B]|.b1");
    QTest::newRow("remove a line with its sub-line")
        << "remove" << 2 << 0 << QByteArray("[A]|.a1|[B]|.b1");
    QTest::newRow("remove the last line")
        << "remove" << 5 << 0 << QByteArray("[A]|.a1|.a2|..x|[B]");
    QTest::newRow("section before the previous one")
        << "moveBefore" << 4 << 0 << QByteArray("[B]|.b1|[A]|.a1|.a2|..x");
    QTest::newRow("line one level deeper")
        << "moveBefore" << 1 << 3 << QByteArray("[A]|.a2|..a1|..x|[B]|.b1");
    QTest::newRow("line into another section")
        << "moveToEnd" << 1 << 4 << QByteArray("[A]|.a2|..x|[B]|.b1|.a1");
    QTest::newRow("sub-line up to the top level")
        << "moveToEnd" << 3 << -1 << QByteArray("[A]|.a1|.a2|[B]|.b1|x");
    QTest::newRow("line down past its sibling's block")
        << "move" << 1 << 0 << QByteArray("[A]|.a2|..x|.a1|[B]|.b1");
    QTest::newRow("set text") << "setText" << 3 << 0 << QByteArray("[A]|.a1|.a2|..n|[B]|.b1");

    // Moves that change nothing are refused: the tree stays and nothing is announced.
    QTest::newRow("before its next sibling") << "moveBefore" << 1 << 2 << QByteArray();
    QTest::newRow("before itself") << "moveBefore" << 2 << 2 << QByteArray();
    QTest::newRow("into its own block") << "moveBefore" << 2 << 3 << QByteArray();
    QTest::newRow("section under its own line") << "moveToEnd" << 0 << 3 << QByteArray();
    QTest::newRow("last line to its own end") << "moveToEnd" << 5 << 4 << QByteArray();
  }

  void operations() {
    QFETCH(QString, op);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QByteArray, expected);
    const QByteArray start("[A]|.a1|.a2|..x|[B]|.b1");
    IniTree tree;
    IniOutline::build(tree, start);
    QCOMPARE(tree.lineOf(tree.last()), 5); // a numbering made before the change must not last
    Recorder recorder;
    tree.addListener(&recorder);

    const IniNode nodeA = tree.nodeAtLine(a);
    const IniNode nodeB = b < 0 ? IniNode() : tree.nodeAtLine(b);
    IniNode touched = nodeA; // the node that must sit at its new place afterwards
    bool changed = true;
    if (op == QLatin1String("insertBefore"))
      touched = tree.insertBefore(nodeA, "n");
    else if (op == QLatin1String("appendChild"))
      touched = tree.appendChild(nodeA, "n");
    else if (op == QLatin1String("remove"))
      tree.remove(nodeA), touched = IniNode();
    else if (op == QLatin1String("moveBefore"))
      changed = tree.moveBefore(nodeA, nodeB);
    else if (op == QLatin1String("moveToEnd"))
      changed = tree.moveToEnd(nodeA, nodeB);
    else if (op == QLatin1String("move"))
      changed = tree.move(nodeA, tree.parent(nodeA), 2); // after a2 and its block
    else if (op == QLatin1String("setText"))
      tree.setText(nodeA, "n");

    QCOMPARE(IniOutline::of(tree), expected.isEmpty() ? start : expected);
    QCOMPARE(changed, !expected.isEmpty());
    QCOMPARE(recorder.calls > 0, !expected.isEmpty());
    QCOMPARE(recorder.open, 0);
    QCOMPARE(IniOutline::inconsistency(tree), QString());
    if (!touched.isNull()) {
      const QByteArrayList lines = IniOutline::of(tree).split('|');
      QCOMPARE(lines.value(tree.lineOf(touched)).replace('.', ""), tree.text(touched));
    }
    if (op == QLatin1String("remove")) {
      QVERIFY(!tree.contains(nodeA));
      QCOMPARE(tree.lineOf(nodeA), -1);
    }
    tree.removeListener(&recorder);
  }

  void handlesOfGoneNodesStayGone() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.a1|..x|[B]");
    const IniNode section = tree.nodeAtLine(0);
    const IniNode deep = tree.nodeAtLine(2);
    tree.remove(section);
    QVERIFY(!tree.contains(section));
    QVERIFY(!tree.contains(deep)); // descendants leave with their ancestor
    // New nodes never take a removed node's handle.
    const IniNode added = tree.appendTopLevel("new");
    QVERIFY(added != section && added != deep);
    QVERIFY(!tree.contains(section));

    // A line read from a file keeps its bytes when lines around it change, and can change itself.
    const IniNode b = tree.child(IniNode(), 0);
    QCOMPARE(tree.text(b), QByteArray("[B]"));
    tree.insertBefore(b, "before");
    tree.setText(b, "[B2]");
    QCOMPARE(tree.text(b), QByteArray("[B2]"));
    QCOMPARE(tree.textView(b), QByteArrayView("[B2]"));
    QCOMPARE(IniOutline::of(tree), QByteArray("before|[B2]|new"));

    // Nor does a refill hand out a handle of the tree it replaced.
    const IniNode kept = tree.first();
    IniOutline::build(tree, "[A]|.a1|..x|[B]|.b|c");
    QVERIFY(!tree.contains(kept));
    QVERIFY(!tree.contains(added));
    QCOMPARE(tree.size(), 6);
  }

  void refillAnnouncesOneResetAndKeepsWhatWasAppended() {
    IniTree tree;
    IniOutline::build(tree, "[old]|.line");
    Recorder recorder;
    tree.addListener(&recorder);
    try {
      IniTree::Refill refill(tree);
      QCOMPARE(recorder.calls, 1);
      QVERIFY(tree.isEmpty());
      const IniNode section = refill.appendTopLevel("[S]");
      refill.appendChild(section, "k=1");
      throw 1; // a read error in the middle of a load
    } catch (int) {
    }
    QCOMPARE(recorder.calls, 2);
    QCOMPARE(recorder.open, 0);
    QCOMPARE(IniOutline::of(tree), QByteArray("[S]|.k=1"));
    QCOMPARE(IniOutline::inconsistency(tree), QString());
    tree.removeListener(&recorder);
  }

  // A document read into a tree of its own replaces the shown one in one reset; no handle of
  // either tree names a node afterwards, and the taken lines can be edited like any others.
  void takeContentReplacesInOneReset() {
    IniTree tree, read;
    IniOutline::build(tree, "[old]|.line");
    IniOutline::build(read, "[A]|.a1|..x|[B]");
    const IniNode oldNode = tree.first(), readNode = read.nodeAtLine(1);
    Recorder recorder;
    tree.addListener(&recorder);
    tree.takeContent(read);
    QCOMPARE(recorder.calls, 2);
    QCOMPARE(recorder.open, 0);
    QVERIFY(read.isEmpty());
    QVERIFY(!tree.contains(oldNode) && !tree.contains(readNode) && !read.contains(readNode));
    QCOMPARE(IniOutline::of(tree), QByteArray("[A]|.a1|..x|[B]"));
    QCOMPARE(IniOutline::inconsistency(tree), QString());
    tree.appendChild(tree.nodeAtLine(3), "b");
    tree.remove(tree.nodeAtLine(1));
    QCOMPARE(IniOutline::of(tree), QByteArray("[A]|[B]|.b"));
    QCOMPARE(IniOutline::inconsistency(tree), QString());
    tree.removeListener(&recorder);
  }

  // A removed line put back at its place, and a moved line moved back with the empty lines it had
  // before it, give back the file's bytes exactly, for every line and every place it can go.
  // (This is what an undo does.)
  void inverseEditsRestoreTheBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty lines everywhere, CR LF") << QByteArray(
        "\r\n;top\r\n\r\n[A]\r\n\r\na=1\r\n\r\n\r\na2=2\r\n[B]\r\n\r\n[C]\r\nc=1\r\n\r\n");
    QTest::newRow("mixed ends, odd empty lines, no final end")
        << QByteArray("[A]\n\r\r\na=1\r\r\n\nb=\r2\n[B]\r\n\n\nb=1");
    QTest::newRow("a tail after 0x1A") << QByteArray("[A]\n\na=1\n\n[B]\nb=1\n\n\x1A\r\nrest");
  }

  void inverseEditsRestoreTheBytes() {
    QFETCH(QByteArray, bytes);
    IniTree tree;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    IniLoader::load(buffer, QStringLiteral("test.ini"), tree);
    // A third level, which only edits make.
    tree.move(tree.nodeAtLine(tree.size() - 1), tree.nodeAtLine(2), 0);
    const QByteArray before = IniWriter::toBytes(tree);
    const QByteArray outline = IniOutline::of(tree);

    for (int line = 0; line < tree.size(); ++line) {
      const IniNode node = tree.nodeAtLine(line);
      const IniNode parent = tree.parent(node);
      const int row = tree.row(node);
      const IniTree::Removed removed = tree.remove(node);
      QVERIFY(!tree.contains(node));
      QCOMPARE(tree.insert(parent, row, removed), node);
      QCOMPARE(IniWriter::toBytes(tree), before);
      QCOMPARE(IniOutline::of(tree), outline);
      // Lines go back once only.
      QVERIFY(tree.insert(parent, row, removed).isNull());
    }

    for (int line = 0; line < tree.size(); ++line) {
      const IniNode node = tree.nodeAtLine(line);
      std::vector<IniNode> parents{IniNode()};
      tree.walk([&](IniNode candidate, int) {
        if (!tree.isAncestorOrSelf(node, candidate))
          parents.push_back(candidate);
      });
      for (const IniNode newParent : parents) {
        for (int newRow = 0; newRow <= tree.childCount(newParent); ++newRow) {
          const IniNode oldParent = tree.parent(node);
          const IniNode oldNext = tree.child(oldParent, tree.row(node) + 1);
          const QByteArray emptyLines = tree.emptyLinesBefore(node);
          if (!tree.move(node, newParent, newRow))
            continue;
          const int back = oldNext ? tree.row(oldNext) : tree.childCount(oldParent);
          QVERIFY(tree.move(node, oldParent, back, emptyLines));
          if (IniWriter::toBytes(tree) != before || IniOutline::of(tree) != outline)
            QFAIL(qPrintable(QStringLiteral("line %1 to row %2 of line %3 and back")
                                 .arg(line)
                                 .arg(newRow)
                                 .arg(tree.lineOf(newParent))));
        }
      }
    }
  }

  void removedLinesComeBackUnderTheirHandles() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.a1|..x|[B]");
    const IniNode a1 = tree.nodeAtLine(1), x = tree.nodeAtLine(2);
    const IniTree::Removed removed = tree.remove(a1);
    QVERIFY(!tree.contains(x));
    tree.setText(tree.nodeAtLine(0), "[A2]");
    // Anywhere, not only where they were.
    QCOMPARE(tree.insert(tree.nodeAtLine(1), 0, removed), a1);
    QVERIFY(tree.contains(x));
    QCOMPARE(IniOutline::of(tree), QByteArray("[A2]|[B]|.a1|..x"));
    QCOMPARE(IniOutline::inconsistency(tree), QString());
    // Not into a refilled tree, nor into another one.
    const IniTree::Removed again = tree.remove(x);
    IniTree other;
    IniOutline::build(other, "[A]");
    QVERIFY(other.insert(IniNode(), 0, again).isNull());
    IniOutline::build(tree, "[A]|.a1|..x|[B]");
    QVERIFY(tree.insert(IniNode(), 0, again).isNull());
    QCOMPARE(IniOutline::of(tree), QByteArray("[A]|.a1|..x|[B]"));
  }

  // Random edits of every kind, with the item model and Qt's model checker following them; after
  // each edit every way of reaching a node must agree.
  void randomEditsKeepEverythingConsistent() {
    IniTree tree;
    IniOutline::build(tree, "top|[A]|.a1|.a2|..x|[B]|.b1|.b2|[C]");
    IniTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QRandomGenerator random(20240517);
    const auto any = [&] {
      return tree.isEmpty() ? IniNode() : tree.nodeAtLine(random.bounded(tree.size()));
    };
    for (int step = 0; step < 1500; ++step) {
      const IniNode node = any();
      const IniNode other = random.bounded(5) == 0 ? IniNode() : any();
      const QByteArray text = "n" + QByteArray::number(step);
      switch (random.bounded(7)) {
      case 0:
        if (node)
          tree.insertBefore(node, text);
        break;
      case 1:
        tree.appendChild(node, text);
        break;
      case 2:
        if (node && tree.size() > 12)
          tree.remove(node);
        break;
      case 3:
        if (node && other)
          tree.moveBefore(node, other);
        break;
      case 4:
        if (node)
          tree.moveToEnd(node, other);
        break;
      case 5:
        if (node)
          tree.move(node, other, random.bounded(tree.childCount(other) + 1));
        break;
      case 6:
        if (node)
          tree.setText(node, text);
        break;
      }
      if (QTest::currentTestFailed())
        return;
      const QString problem = IniOutline::inconsistency(tree);
      if (!problem.isEmpty())
        QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(problem)));
    }
  }
};

VELDR_TEST(IniTreeTest)
#include "IniTreeTest.moc"
