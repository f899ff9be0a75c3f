// Steps of the undo history: the tree operations of one command, undone and made again.
#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniEdits.h"
#include "ini/IniLoader.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "ini/LineOperations.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTest>

namespace {

void load(IniTree &tree, QByteArray bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  IniLoader::load(buffer, QStringLiteral("test.ini"), tree);
}

// What a step must give back: the file's bytes, the tree's shape, and every line under its handle.
struct State {
  QByteArray bytes;
  QByteArray outline;
  std::vector<qint32> handles;

  static State of(const IniTree &tree) {
    State state{IniWriter::toBytes(tree), IniOutline::of(tree), {}};
    tree.walk([&](IniNode node, int) { state.handles.push_back(node.id()); });
    return state;
  }
  bool operator==(const State &) const = default;
};

IniNode at(const IniTree &tree, const char *text) {
  IniNode found;
  tree.walk([&](IniNode node, int) {
    if (!found && tree.text(node) == text)
      found = node;
  });
  return found;
}

} // namespace

class IniEditsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Random commands of one to four operations each, every kind mixed, recorded as steps; then all
  // undone, all made again and undone once more. Every undo gives back the state before its step
  // exactly (bytes, shape and handles), every redo the state after it, with the item model and
  // Qt's model checker following along.
  void stepsGoBackAndForthExactly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty lines everywhere, CR LF") << QByteArray(
        "\r\n;top\r\n\r\n[A]\r\n\r\na=1\r\n\r\n\r\na2=2\r\n[B]\r\n\r\n[C]\r\nc=1\r\n\r\n");
    QTest::newRow("mixed ends, odd empty lines, no final end")
        << QByteArray("[A]\n\r\r\na=1\r\r\n\nb=\r2\n[B]\r\n\n\nb=1");
    QTest::newRow("a tail after 0x1A") << QByteArray("[A]\n\na=1\n\n[B]\nb=1\n\n\x1A\r\nrest");
  }

  void stepsGoBackAndForthExactly() {
    QFETCH(QByteArray, bytes);
    IniTree tree;
    load(tree, bytes);
    IniTreeModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QRandomGenerator random(20260514);
    const QString context = QString::fromLatin1(QTest::currentDataTag());

    std::vector<IniEdits> steps;
    std::vector<State> states{State::of(tree)};
    const auto any = [&] {
      return tree.isEmpty() ? IniNode() : tree.nodeAtLine(random.bounded(tree.size()));
    };
    for (int command = 0; command < 120; ++command) {
      IniEdits step;
      {
        IniEdits::Recording recording(tree, step);
        for (int op = 0, ops = 1 + random.bounded(4); op < ops; ++op) {
          const IniNode node = any();
          const IniNode other = random.bounded(4) == 0 ? IniNode() : any();
          const QByteArray text = "n" + QByteArray::number(command) + '.' + QByteArray::number(op);
          switch (random.bounded(7)) {
          case 0:
            LineOperations::duplicate(tree, node);
            break;
          case 1:
            LineOperations::addSubLine(tree, node);
            break;
          case 2:
            if (tree.size() > 6)
              LineOperations::deleteLine(tree, node);
            break;
          case 3:
            LineOperations::moveUp(tree, node, [](IniNode) { return true; });
            break;
          case 4:
            if (node)
              tree.move(node, other, random.bounded(tree.childCount(other) + 1));
            break;
          case 5:
            if (node)
              tree.setText(node, text);
            break;
          case 6:
            LineOperations::addLine(tree, node);
            break;
          }
        }
      }
      QVERIFY2(step.isUsable(), qPrintable(context));
      if (step.isEmpty())
        continue;
      steps.push_back(std::move(step));
      states.push_back(State::of(tree));
    }

    for (int round = 0; round < 2; ++round) {
      for (size_t i = steps.size(); i-- > 0;) {
        steps[i].undo(tree);
        QVERIFY2(State::of(tree) == states[i],
                 qPrintable(context + QStringLiteral(": undo of step %1").arg(i)));
        QCOMPARE(IniOutline::inconsistency(tree), QString());
      }
      if (round == 1)
        break;
      for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].redo(tree);
        QVERIFY2(State::of(tree) == states[i + 1],
                 qPrintable(context + QStringLiteral(": redo of step %1").arg(i)));
      }
    }
  }

  // A restored file replaces the whole content as one step; undone, the old lines come back under
  // their handles, so the steps before it still undo; a line added afterwards never takes the
  // handle of a line of the content that went out.
  void replacedContentComesBackWithItsHandles() {
    IniTree tree;
    load(tree, "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n");
    IniEdits edit;
    {
      IniEdits::Recording recording(tree, edit);
      tree.setText(at(tree, "a=1"), "a=2");
    }
    const State edited = State::of(tree);

    IniTree backup;
    load(backup, "; old\n[A]\na=0\n\x1Atail");
    const IniNode staleInBackup = backup.first();
    IniEdits restore;
    restore.replaceContent(tree, backup);
    QCOMPARE(IniWriter::toBytes(tree), QByteArray("; old\n[A]\na=0\n\x1Atail"));
    const State restored = State::of(tree);
    // The restored lines have handles of their own.
    for (qint32 id : edited.handles)
      QVERIFY(!tree.contains(IniNode::fromId(id)));
    QVERIFY(!tree.contains(staleInBackup) || tree.text(staleInBackup) == "; old");
    const IniNode restoredLine = tree.first();

    restore.undo(tree);
    QVERIFY(State::of(tree) == edited);
    edit.undo(tree);
    QCOMPARE(IniWriter::toBytes(tree), QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n"));
    edit.redo(tree);
    restore.redo(tree);
    QVERIFY(State::of(tree) == restored);
    restore.undo(tree);

    // A new line once the restore was undone: not the handle of a restored line.
    const IniNode added = tree.appendTopLevel("[C]");
    QVERIFY(added != restoredLine);
    QVERIFY(!tree.contains(restoredLine));
    QCOMPARE(IniOutline::inconsistency(tree), QString());
  }

  // A refill while a step is recorded leaves it unusable.
  void refillSpoilsTheStep() {
    IniTree tree;
    IniOutline::build(tree, "[A]|.a");
    IniEdits step;
    {
      IniEdits::Recording recording(tree, step);
      tree.setText(tree.first(), "[B]");
      IniOutline::build(tree, "[C]");
    }
    QVERIFY(!step.isUsable());
  }

  // The line shown after an undo or redo: the changed line, or the place of a line that went.
  void lineToShow_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("afterUndo");
    QTest::addColumn<QByteArray>("afterRedo");
    QTest::newRow("changed text") << "setText" << QByteArray("a2") << QByteArray("x");
    QTest::newRow("added line") << "addLine" << QByteArray("a2")
                                << QByteArray("Nowa sekcja / klucz");
    QTest::newRow("deleted line") << "delete" << QByteArray("a2") << QByteArray("a1");
    QTest::newRow("deleted first line") << "deleteFirst" << QByteArray("a1") << QByteArray("[A]");
    QTest::newRow("duplicate") << "duplicate" << QByteArray("a2") << QByteArray(";a2");
    QTest::newRow("moved line") << "moveUp" << QByteArray("a2") << QByteArray("a2");
  }

  void lineToShow() {
    QFETCH(QString, command);
    QFETCH(QByteArray, afterUndo);
    QFETCH(QByteArray, afterRedo);
    IniTree tree;
    IniOutline::build(tree, "[A]|.a1|.a2|.a3|[B]");
    IniEdits step;
    {
      IniEdits::Recording recording(tree, step);
      const IniNode a2 = at(tree, "a2");
      if (command == QLatin1String("setText"))
        tree.setText(a2, "x");
      else if (command == QLatin1String("addLine"))
        LineOperations::addLine(tree, a2);
      else if (command == QLatin1String("delete"))
        tree.remove(a2);
      else if (command == QLatin1String("deleteFirst"))
        tree.remove(at(tree, "a1"));
      else if (command == QLatin1String("duplicate"))
        LineOperations::duplicate(tree, a2);
      else
        LineOperations::moveUp(tree, a2, {});
    }
    QCOMPARE(tree.text(step.lineAfterRedo(tree)), afterRedo);
    step.undo(tree);
    QCOMPARE(tree.text(step.lineAfterUndo(tree)), afterUndo);
    step.redo(tree);
    QCOMPARE(tree.text(step.lineAfterRedo(tree)), afterRedo);
  }
};

VELDR_TEST(IniEditsTest)
#include "IniEditsTest.moc"
