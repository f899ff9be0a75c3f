/*
 * A left press stores where the panel was grabbed, each move shifts the panel to keep that point
 * under the pointer, and the left release ends the drag.
 */
#include "DragPanel.h"

#include <QMouseEvent>

#include <algorithm>

DragPanel::DragPanel(QWidget *parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
}

void DragPanel::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(event);
    return;
  }
  m_dragging = true;
  m_grab = event->position().toPoint();
  raise();
  event->accept();
}

void DragPanel::mouseMoveEvent(QMouseEvent *event) {
  if (!m_dragging) {
    QFrame::mouseMoveEvent(event);
    return;
  }
  // Grabbed at (10, 5), a pointer now at (14, 5) moves the panel 4 pixels right.
  QPoint to = mapToParent(event->position().toPoint() - m_grab);
  if (const QWidget *area = parentWidget()) {
    // The inner max keeps the upper bound from going negative when the panel outgrows its parent.
    to.setX(std::clamp(to.x(), 0, std::max(0, area->width() - width())));
    to.setY(std::clamp(to.y(), 0, std::max(0, area->height() - height())));
  }
  move(to);
  event->accept();
}

void DragPanel::mouseReleaseEvent(QMouseEvent *event) {
  if (m_dragging && event->button() == Qt::LeftButton) {
    m_dragging = false;
    event->accept();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}
