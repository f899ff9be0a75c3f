/*
 * Checks that a left-button drag moves a panel by the pointer's offset, stops at its parent's
 * edges and does not start on a child button. Each drag begins where the previous one left the
 * panel, so the steps depend on their order.
 */
#include "TestRegistry.h"

#include "platform/ui/DragPanel.h"

#include <QPushButton>
#include <QTest>

class DragPanelTest : public QObject {
  Q_OBJECT

  static void drag(QWidget *panel, QPoint from, QPoint by) {
    QTest::mousePress(panel, Qt::LeftButton, {}, from);
    // A move changes no button, so the held left one is passed as state. The global point is
    // mapped before the panel moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), panel->mapToGlobal(QPointF(from + by)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, from + by);
  }

private Q_SLOTS:
  void dragsInsideItsParent() {
    QWidget area;
    area.resize(400, 300);
    auto *panel = new DragPanel(&area);
    panel->setGeometry(100, 50, 120, 80);
    auto *button = new QPushButton(QStringLiteral("Zamknij"), panel);
    button->setGeometry(60, 40, 50, 25);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    drag(panel, QPoint(10, 10), QPoint(30, 20));
    QCOMPARE(panel->pos(), QPoint(130, 70));
    // Never beyond the parent's edges.
    drag(panel, QPoint(10, 10), QPoint(1000, -1000));
    QCOMPARE(panel->pos(), QPoint(400 - 120, 0));
    // A press on one of its controls does not move it.
    drag(button, QPoint(5, 5), QPoint(-50, 30));
    QCOMPARE(panel->pos(), QPoint(400 - 120, 0));
  }
};

VELDR_TEST(DragPanelTest)
#include "DragPanelTest.moc"
