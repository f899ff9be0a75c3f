/*
 * Drives an IniTree through edits, a file load and a clear, and checks what IniTreeModel then
 * reports for rows, parents, text and flags. Changes go into the tree, never through the model, so
 * a passing check means the model followed the tree. Persistent indexes and a signal spy are set
 * up before the edits, because they can only track changes announced afterwards. The remaining
 * cases cover decoding, read-only behaviour and the cut applied to long lines.
 */
#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniTreeModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class IniTreeModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void followsEveryKindOfChange() {
    IniTree tree;
    // Bars separate lines and leading dots give the depth, so the numbering is 0 ;top, 1 [A], 2
    // a1, 3 a2, 4 x, 5 [B], 6 b1.
    IniOutline::build(tree, ";top|[A]|.a1|.a2|..x|[B]|.b1");
    IniTreeModel model(tree);
    // Attached before the first edit, so it checks the model's signals and structure during each
    // change below, not just at the end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const IniNode x = tree.nodeAtLine(4);
    const IniNode b = tree.nodeAtLine(5);
    const QPersistentModelIndex xIndex = model.indexOf(x);
    const QPersistentModelIndex bIndex = model.indexOf(b);
    QCOMPARE(xIndex.data().toString(), QStringLiteral("x"));
    QCOMPARE(model.nodeOf(xIndex), x);

    tree.insertBefore(tree.nodeAtLine(1), "[New]");
    tree.appendChild(x, "deep");
    tree.moveToEnd(x, b); // a sub-line into another section, with its own sub-line
    QCOMPARE(xIndex.parent(), QModelIndex(bIndex));
    // Row 1 because b1 already holds row 0 of [B]; the one child checked next is "deep", which
    // travelled with x.
    QCOMPARE(xIndex.row(), 1);
    QCOMPARE(model.rowCount(xIndex), 1);
    tree.moveBefore(b, tree.nodeAtLine(0)); // a section with lines to the front
    QCOMPARE(bIndex.row(), 0);
    QCOMPARE(QModelIndex(xIndex), model.index(1, 0, model.index(0, 0)));
    tree.setText(x, "x=2");
    QCOMPARE(xIndex.data().toString(), QStringLiteral("x=2"));

    tree.remove(b); // x goes with its section
    QVERIFY(!xIndex.isValid());
    QVERIFY(!model.indexOf(x).isValid());
    QCOMPARE(IniOutline::of(tree), QByteArray(";top|[New]|[A]|.a1|.a2"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[S]\r\nk=1\r\n[T]\r\n");
    // Closing flushes the buffered bytes, so the load below sees the whole file.
    file.close();
    const QPersistentModelIndex first = model.index(0, 0);
    IniLoader::load(path, tree);
    QVERIFY(!first.isValid());
    // Two rows, not three: k=1 sits under [S].
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("[S]"));
    tree.clear();
    QCOMPARE(model.rowCount(), 0);
  }

  void changedTextIsAnnouncedForItsRow() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.k=1|.j=2");
    IniTreeModel model(tree);
    QSignalSpy spy(&model, &QAbstractItemModel::dataChanged);
    const IniNode j = tree.nodeAtLine(2);
    tree.setText(j, "j=3");
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].value<QModelIndex>(), model.indexOf(j));
    // Both corners are the same index, so exactly one row is announced.
    QCOMPARE(spy[0][1].value<QModelIndex>(), model.indexOf(j));
  }

  void showsCodePageTextAndIsReadOnly() {
    IniTree tree;
    tree.appendChild(tree.appendTopLevel("[Klawisze]"), "sNazwa=\xBF\xF3\xB3w \xB9");
    IniTreeModel model(tree);
    const QModelIndex line = model.index(0, 0, model.index(0, 0));
    // The bytes are Windows-1250: BF, F3, B3 and B9 become ż, ó, ł and ą. B9 tells it from ISO
    // 8859-2, where ą is B1.
    QCOMPARE(line.data().toString(), QStringLiteral("sNazwa=żółw ą"));
    QCOMPARE(line.data(IniTreeModel::BytesRole).toByteArray(),
             QByteArray("sNazwa=\xBF\xF3\xB3w \xB9"));
    QVERIFY(!(model.flags(line) & Qt::ItemIsEditable));
    QVERIFY(model.flags(line) & Qt::ItemIsSelectable);
    QVERIFY(!model.setData(line, QStringLiteral("x")));
    QVERIFY(!line.data(Qt::ToolTipRole).isValid());
    QCOMPARE(model.columnCount(), 1);
    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(1, 0).isValid());
  }

  // A line of megabytes is shown cut, so painting its row costs what a few thousand characters
  // do; the line itself keeps every byte.
  void longLineShownCut() {
    IniTree tree;
    const QByteArray line = "sLong=" + QByteArray(3 * 1024 * 1024, '\xB9');
    tree.appendTopLevel(line);
    tree.appendTopLevel(QByteArray(IniTreeModel::kShownLength, 'x'));
    IniTreeModel model(tree);
    const QString shown = model.index(0, 0).data().toString();
    // The extra character is the ellipsis that marks the cut.
    QCOMPARE(shown.size(), IniTreeModel::kShownLength + 1);
    QVERIFY(shown.startsWith(QStringLiteral("sLong=ąą")));
    QVERIFY(shown.endsWith(QStringLiteral("ą\u2026")));
    QCOMPARE(model.index(0, 0).data(IniTreeModel::BytesRole).toByteArray(), line);
    // A line of exactly the shown length is not cut.
    QCOMPARE(model.index(1, 0).data().toString(), QString(IniTreeModel::kShownLength, u'x'));
  }
};

VELDR_TEST(IniTreeModelTest)
#include "IniTreeModelTest.moc"
