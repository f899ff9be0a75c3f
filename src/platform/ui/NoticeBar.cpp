/*
 * Builds the strip in two steps: make creates the row with its label, and addButton appends to
 * that row, so buttons stand in the order of the calls.
 */
#include "NoticeBar.h"

#include "Hints.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

QFrame *NoticeBar::make(QWidget *parent, const char *name, QLabel **label, const char *labelName) {
  auto *bar = new QFrame(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  // Background and text colour are set together, so the text stays dark on pale yellow under a
  // dark theme too.
  palette.setColor(QPalette::Window, QColor(255, 244, 196));
  palette.setColor(QPalette::WindowText, Qt::black);
  bar->setPalette(palette);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 3, 6, 3);
  auto *text = new QLabel(bar);
  text->setObjectName(QLatin1String(labelName));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  // Stretch 1 gives the label the spare width, which pushes later buttons to the right edge.
  row->addWidget(text, 1);
  *label = text;
  bar->hide();
  return bar;
}

QPushButton *NoticeBar::addButton(QFrame *bar, const char *name, const QString &caption,
                                  const QString &hint) {
  auto *push = new QPushButton(caption, bar);
  push->setObjectName(QLatin1String(name));
  Hints::set(push, hint);
  // The bar must come from make, which gives it its layout.
  bar->layout()->addWidget(push);
  return push;
}
