#pragma once

#include <QFrame>

// A panel floating over its parent that the user drags with the mouse (pressed on the panel's
// own surface, not on one of its controls); it never leaves the parent's area.
class DragPanel : public QFrame {
  Q_OBJECT
public:
  explicit DragPanel(QWidget *parent = nullptr);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QPoint m_grab;
  bool m_dragging = false;
};
