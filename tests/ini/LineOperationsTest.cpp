/*
 * Checks the operations that add, copy, delete and move the lines of an INI tree, with trees
 * written as short outlines: "|" parts the nodes and dots give the depth. A table row holds an
 * outline, an operation and the text of the node to work on, then the expected outline and the two
 * nodes handed back. For each row a fresh tree is built, the operation runs through one dispatcher
 * and the outcome is compared with the row. Only the moves receive the expansion state, because
 * where they land can depend on it. A second test reuses a handle whose line is already deleted.
 */
#include "IniOutline.h"
#include "TestRegistry.h"
#include "ViewOutline.h"

#include "ini/LineOperations.h"
#include "platform/AnsiCodec.h"

#include <QTest>

namespace {

// The text of an added line depends on the level it lands on: this one at the top level, kNested
// under a section. They differ only in the space after the slash, so a mix-up is easy to miss in a
// failure message.
const QByteArray kTop = "Nowa sekcja /klucz";
const QByteArray kNested = "Nowa sekcja / klucz";
// The tree holds bytes, not QString, so the Polish letters have to go through the codec before
// they can be compared with a node's text.
const QByteArray kSub = AnsiCodec::encode(QStringLiteral("Nowy_klucz=wartość")).bytes;

// Turns a row's operation name into the call. The predicate reaches moveUp and moveDown only; the
// other four give the same result whatever the view shows.
LineOperations::Outcome run(const QString &op, IniTree &tree, IniNode node,
                            const LineOperations::ExpandedPredicate &isExpanded) {
  using namespace LineOperations;
  if (op == QLatin1String("dup"))
    return duplicate(tree, node);
  if (op == QLatin1String("add"))
    return addLine(tree, node);
  if (op == QLatin1String("sub"))
    return addSubLine(tree, node);
  if (op == QLatin1String("del"))
    return deleteLine(tree, node);
  if (op == QLatin1String("up"))
    return moveUp(tree, node, isExpanded);
  if (op == QLatin1String("down"))
    return moveDown(tree, node, isExpanded);
  // A misspelt operation in a row ends the whole test program here, and as qFatal does not return,
  // no dummy Outcome is needed.
  qFatal("unknown operation");
}

// Gives a missing node a visible form, so that "no node" can stand in a table column. For that
// reason no outline may use "-" as a node's text.
QByteArray textOf(const IniTree &tree, IniNode node) {
  return node.isNull() ? QByteArray("-") : tree.text(node);
}

} // namespace

class LineOperationsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A bare literal streamed into a row is stored as a QString, which suits the "op" column. The
  // other columns are QByteArray, so their literals need the explicit wrapper or a concatenation
  // with a QByteArray; a wrong type stops the test at run time, not at compile time.
  void operations_data() {
    QTest::addColumn<QByteArray>("before"); // "+" after the dots: an expanded node
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("node");     // the text of the node worked on; empty: none
    QTest::addColumn<QByteArray>("after");    // empty: the tree as before
    QTest::addColumn<QByteArray>("selected"); // "-": none
    QTest::addColumn<QByteArray>("placed");   // "-": none; the node whose line must be revealed

    // Covers three kinds of section in one tree: several lines, a single line, and none at the
    // end.
    const QByteArray abc = "[A]|.a1|.a2|.a3|[B]|.b1|[C]";
    // Placement after a node, through "Duplikat" and "Dodaj linię".
    QTest::newRow("dup inside a section")
        << abc << "dup" << QByteArray("a1") << QByteArray("[A]|.a1|.;a1|.a2|.a3|[B]|.b1|[C]")
        << QByteArray("a1") << QByteArray(";a1");
    // The copy goes in front of the node that follows and takes over its level. After a3 comes [B]
    // at depth 0, so ";a3" leaves the section.
    QTest::newRow("dup the last line of a section: top level before the next section")
        << abc << "dup" << QByteArray("a3") << QByteArray("[A]|.a1|.a2|.a3|;a3|[B]|.b1|[C]")
        << QByteArray("a3") << QByteArray(";a3");
    QTest::newRow("dup a section: after its block")
        << abc << "dup" << QByteArray("[A]") << QByteArray("[A]|.a1|.a2|.a3|;[A]|[B]|.b1|[C]")
        << QByteArray("[A]") << QByteArray(";[A]");
    // No section follows [B] to put the copy in front of, so it goes before b1, the next node, and
    // becomes a line at depth 1.
    QTest::newRow("dup the last section with lines: its first line")
        << QByteArray("[A]|.a1|[B]|.b1") << "dup" << QByteArray("[B]")
        << QByteArray("[A]|.a1|[B]|.;[B]|.b1") << QByteArray("[B]") << QByteArray(";[B]");
    QTest::newRow("dup the last node, top level")
        << abc << "dup" << QByteArray("[C]") << QByteArray("[A]|.a1|.a2|.a3|[B]|.b1|[C]|;[C]")
        << QByteArray("[C]") << QByteArray(";[C]");
    // Nothing follows a1, so there is no level to take over and the copy lands at depth 0 although
    // a1 is at depth 1.
    QTest::newRow("dup the last node, a line: appended at top level")
        << QByteArray("[A]|.a1") << "dup" << QByteArray("a1") << QByteArray("[A]|.a1|;a1")
        << QByteArray("a1") << QByteArray(";a1");
    QTest::newRow("dup a line with sub-lines: its first sub-line")
        << QByteArray("[A]|.a1|..x|.a2") << "dup" << QByteArray("a1")
        << QByteArray("[A]|.a1|..;a1|..x|.a2") << QByteArray("a1") << QByteArray(";a1");
    // The same rule one level deeper: a2 follows x, so the copy gets a2's depth 1 instead of x's
    // depth 2.
    QTest::newRow("dup the last sub-line: before its parent's next sibling")
        << QByteArray("[A]|.a1|..x|.a2") << "dup" << QByteArray("x")
        << QByteArray("[A]|.a1|..x|.;x|.a2") << QByteArray("x") << QByteArray(";x");
    // An empty "after" means more than an equal outline: the outcome must also say that nothing
    // changed.
    QTest::newRow("dup without a node")
        << abc << "dup" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("add after a line")
        << abc << "add" << QByteArray("a1") << "[A]|.a1|." + kNested + "|.a2|.a3|[B]|.b1|[C]"
        << kNested << kNested;
    QTest::newRow("add after a section")
        << abc << "add" << QByteArray("[A]") << "[A]|.a1|.a2|.a3|" + kTop + "|[B]|.b1|[C]" << kTop
        << kTop;
    QTest::newRow("add after the last node")
        << abc << "add" << QByteArray("[C]") << abc + "|" + kTop << kTop << kTop;
    QTest::newRow("add without a node")
        << abc << "add" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-");

    // "Dodaj sublinię": the node's last child, a third level under a line.
    QTest::newRow("sub under a line with sub-lines")
        << QByteArray("[A]|.a1|..x|.a2") << "sub" << QByteArray("a1")
        << "[A]|.a1|..x|.." + kSub + "|.a2" << kSub << kSub;
    QTest::newRow("sub under a section")
        << abc << "sub" << QByteArray("[B]") << "[A]|.a1|.a2|.a3|[B]|.b1|." + kSub + "|[C]" << kSub
        << kSub;
    // Unlike the other operations, adding a sub-line works without a node, even when there is no
    // tree yet to add to.
    QTest::newRow("sub on an empty tree")
        << QByteArray() << "sub" << QByteArray() << kSub << kSub << kSub;
    QTest::newRow("sub without a node: top level")
        << abc << "sub" << QByteArray() << abc + "|" + kSub << kSub << kSub;

    // The children go with their parent, and the outcome names no node to select or reveal.
    QTest::newRow("del a section with its lines")
        << abc << "del" << QByteArray("[A]") << QByteArray("[B]|.b1|[C]") << QByteArray("-")
        << QByteArray("-");
    QTest::newRow("del a line with its sub-lines")
        << QByteArray("[A]|.a1|..x|.a2") << "del" << QByteArray("a1") << QByteArray("[A]|.a2")
        << QByteArray("-") << QByteArray("-");
    QTest::newRow("del without a node")
        << abc << "del" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-");

    // Move up.
    QTest::newRow("up a line") << abc << "up" << QByteArray("a2")
                               << QByteArray("[A]|.a2|.a1|.a3|[B]|.b1|[C]") << QByteArray("a2")
                               << QByteArray("a2");
    // A section's first line cannot leave it upwards, whereas the first sub-line of a line can, as
    // a later row with x shows.
    QTest::newRow("up the first line of a section: nothing")
        << abc << "up" << QByteArray("a1") << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("up the first section: nothing")
        << abc << "up" << QByteArray("[A]") << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("up a section past a collapsed one")
        << abc << "up" << QByteArray("[B]") << QByteArray("[B]|.b1|[A]|.a1|.a2|.a3|[C]")
        << QByteArray("[B]") << QByteArray("[B]");
    // Expansion makes no difference to a section: [B] still passes the whole block of [A] instead
    // of going in among its lines.
    QTest::newRow("up a section past an expanded one")
        << QByteArray("+[A]|.a1|.a2|.a3|+[B]|.b1|[C]") << "up" << QByteArray("[B]")
        << QByteArray("[B]|.b1|[A]|.a1|.a2|.a3|[C]") << QByteArray("[B]") << QByteArray("[B]");
    QTest::newRow("up a section without lines")
        << abc << "up" << QByteArray("[C]") << QByteArray("[A]|.a1|.a2|.a3|[C]|[B]|.b1")
        << QByteArray("[C]") << QByteArray("[C]");
    QTest::newRow("up a section past top-level lines before it")
        << QByteArray(";c|[A]|.a1") << "up" << QByteArray("[A]") << QByteArray("[A]|.a1|;c")
        << QByteArray("[A]") << QByteArray("[A]");
    QTest::newRow("up a line with its sub-lines")
        << QByteArray("[A]|.a1|.a2|..x") << "up" << QByteArray("a2")
        << QByteArray("[A]|.a2|..x|.a1") << QByteArray("a2") << QByteArray("a2");
    // The shown rows are [A], a1, x, y, a2. The one right above a2 is y, so a2 goes before y and
    // takes its depth 2.
    QTest::newRow("up under a sibling with expanded sub-lines: before its last one")
        << QByteArray("+[A]|.+a1|..x|..y|.a2") << "up" << QByteArray("a2")
        << QByteArray("[A]|.a1|..x|..a2|..y") << QByteArray("a2") << QByteArray("a2");
    // The last shown descendant counts at any depth: a1 shows x and x shows z, so a2 ends before z
    // at depth 3.
    QTest::newRow("up under expanded sub-lines two levels deep")
        << QByteArray("+[A]|.+a1|..+x|...z|.a2") << "up" << QByteArray("a2")
        << QByteArray("[A]|.a1|..x|...a2|...z") << QByteArray("a2") << QByteArray("a2");
    // With a1 collapsed, x and y are hidden and the row above a2 is a1 itself, so a2 stays at
    // depth 1 and passes the whole block.
    QTest::newRow("up under a sibling with collapsed sub-lines: past it")
        << QByteArray("+[A]|.a1|..x|..y|.a2") << "up" << QByteArray("a2")
        << QByteArray("[A]|.a2|.a1|..x|..y") << QByteArray("a2") << QByteArray("a2");
    QTest::newRow("up the first sub-line: before its parent line")
        << QByteArray("[A]|.a1|..x|.a2") << "up" << QByteArray("x") << QByteArray("[A]|.x|.a1|.a2")
        << QByteArray("x") << QByteArray("x");
    QTest::newRow("up without a node")
        << abc << "up" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-");

    // Move down.
    QTest::newRow("down a line") << abc << "down" << QByteArray("a1")
                                 << QByteArray("[A]|.a2|.a1|.a3|[B]|.b1|[C]") << QByteArray("a1")
                                 << QByteArray("a1");
    QTest::newRow("down the last line of a section: nothing")
        << abc << "down" << QByteArray("a3") << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("down the last section: nothing")
        << abc << "down" << QByteArray("[C]") << QByteArray() << QByteArray("-") << QByteArray("-");
    QTest::newRow("down a section past the next one's block")
        << abc << "down" << QByteArray("[A]") << QByteArray("[B]|.b1|[A]|.a1|.a2|.a3|[C]")
        << QByteArray("[A]") << QByteArray("[A]");
    // The first row where the two returned nodes differ: [B] stays selected, but the line to
    // reveal is [C], the one it changed places with. The rows below that move past the last node
    // expect the same split.
    QTest::newRow("down the second-to-last section, last without lines")
        << abc << "down" << QByteArray("[B]") << QByteArray("[A]|.a1|.a2|.a3|[C]|[B]|.b1")
        << QByteArray("[B]") << QByteArray("[C]");
    QTest::newRow("down the second-to-last section, last with lines")
        << QByteArray("[A]|.a1|[B]|.b1") << "down" << QByteArray("[A]")
        << QByteArray("[B]|.b1|[A]|.a1") << QByteArray("[A]") << QByteArray("[B]");
    // After a2 comes x at depth 2, so a1 goes before x and becomes a sub-line, even though a2 is
    // collapsed.
    QTest::newRow("down onto a sibling with sub-lines: its first sub-line")
        << QByteArray("[A]|.a1|.a2|..x|.a3") << "down" << QByteArray("a1")
        << QByteArray("[A]|.a2|..a1|..x|.a3") << QByteArray("a1") << QByteArray("a1");
    QTest::newRow("down past the last node of the tree")
        << QByteArray("[A]|.a1|.a2") << "down" << QByteArray("a1") << QByteArray("[A]|.a2|.a1")
        << QByteArray("a1") << QByteArray("a2");
    // The result is what moving a2 up would give: a1 shows x, so a2 lands before x at depth 2 and
    // a1 itself keeps its place.
    QTest::newRow("down past the last node, own sub-lines expanded")
        << QByteArray("+[A]|.+a1|..x|.a2") << "down" << QByteArray("a1")
        << QByteArray("[A]|.a1|..a2|..x") << QByteArray("a1") << QByteArray("a2");
    QTest::newRow("down past the last node, own sub-lines collapsed")
        << QByteArray("+[A]|.a1|..x|.a2") << "down" << QByteArray("a1")
        << QByteArray("[A]|.a2|.a1|..x") << QByteArray("a1") << QByteArray("a2");
    QTest::newRow("down past the last line of a flat section")
        << QByteArray("[A]|.a1|.a2|[B]") << "down" << QByteArray("a1")
        << QByteArray("[A]|.a2|.a1|[B]") << QByteArray("a1") << QByteArray("a2");
    // The row above swaps a1 and a2 before [B]; here the sub-line x elsewhere in the section is
    // enough for the move to be refused.
    QTest::newRow("down past the last line of a section with sub-lines: nothing")
        << QByteArray("[A]|.a0|..x|.a1|.a2|[B]") << "down" << QByteArray("a1") << QByteArray()
        << QByteArray("-") << QByteArray("-");
    // Past y the next node is a2 at depth 1, so x rises to that level. In the next row a section
    // follows y instead, and x stays where it is.
    QTest::newRow("down a sub-line past its last sibling: out after its parent's block")
        << QByteArray("[A]|.a1|..x|..y|.a2") << "down" << QByteArray("x")
        << QByteArray("[A]|.a1|..y|.x|.a2") << QByteArray("x") << QByteArray("x");
    QTest::newRow("down a sub-line at the end of its section: nothing")
        << QByteArray("[A]|.a1|..x|..y|[B]") << "down" << QByteArray("x") << QByteArray()
        << QByteArray("-") << QByteArray("-");
    QTest::newRow("down without a node")
        << abc << "down" << QByteArray() << QByteArray() << QByteArray("-") << QByteArray("-");
  }

  void operations() {
    QFETCH(QByteArray, before);
    QFETCH(QString, op);
    QFETCH(QByteArray, node);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, selected);
    QFETCH(QByteArray, placed);

    IniTree tree;
    const QSet<qint32> expanded = ViewOutline::build(tree, before);
    // Taken from the tree rather than from "before", which may hold "+" marks that the tree's own
    // outline lacks.
    const QByteArray unchanged = IniOutline::of(tree);
    const IniNode target = ViewOutline::find(tree, node);
    // Catches a typo in a row's node text. Without it the lookup would give a null node and a row
    // expecting no change would pass for the wrong reason.
    QCOMPARE(target.isNull(), node.isEmpty());

    // The ids were collected when the tree was built, so the predicate answers for the view as it
    // was before the operation.
    const LineOperations::Outcome outcome =
        run(op, tree, target, [&](IniNode n) { return expanded.contains(n.id()); });

    QCOMPARE(IniOutline::of(tree), after.isEmpty() ? unchanged : after);
    QCOMPARE(outcome.changed, !after.isEmpty());
    // Both handles are read in the changed tree, so they must still name live nodes after the
    // move.
    QCOMPARE(textOf(tree, outcome.select), selected);
    QCOMPARE(textOf(tree, outcome.placed), placed);
    // The outline alone could look right while the tree's inner links disagree, hence this
    // separate check after each row.
    QCOMPARE(IniOutline::inconsistency(tree), QString());
  }

  // A handle kept from before its line was deleted (or the tree read again) is no node: the
  // operations that need one do nothing, and a sub-line goes to the top level.
  void staleNodeIsNoNode() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.a1|.a2|[B]");
    const IniNode gone = ViewOutline::find(tree, "a1");
    QVERIFY(LineOperations::deleteLine(tree, gone).changed);
    // Every node counts as expanded, so a refusal below cannot come from the view's state.
    const auto all = [](IniNode) { return true; };
    QVERIFY(!LineOperations::moveUp(tree, gone, all).changed);
    QVERIFY(!LineOperations::moveDown(tree, gone, all).changed);
    QVERIFY(!LineOperations::duplicate(tree, gone).changed);
    QVERIFY(!LineOperations::addLine(tree, gone).changed);
    QVERIFY(!LineOperations::deleteLine(tree, gone).changed);
    QVERIFY(LineOperations::addSubLine(tree, gone).changed);
    // Compares the whole tree, so it also shows that the refused calls before it left nothing
    // behind.
    QCOMPARE(IniOutline::of(tree), "[A]|.a2|[B]|" + kSub);
  }
};

VELDR_TEST(LineOperationsTest)
#include "LineOperationsTest.moc"
