/*
 * Builds a fixed-height status bar of two sunken labels and decides what fits in them. Text
 * reaches a label through setPanelText, which also clears the tooltip, so a tooltip has to be set
 * after the text. setKeyText measures its line against panel 1 and shortens it when needed, while
 * showHint writes to panel 0 only in hint mode.
 */
#include "TStatusBarIni.h"

#include "platform/ErrorText.h"
#include "platform/ui/Hints.h"

#include <QLabel>

TStatusBarIni::TStatusBarIni(QWidget *parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatusBarIni"));
  setFixedHeight(19);
  setSizeGripEnabled(false);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  const int widths[kPanelCount] = {32, 450};
  for (int i = 0; i < kPanelCount; ++i) {
    m_panels[i] = new QLabel(this);
    // Hints and key names are shown as they are, never as rich text.
    m_panels[i]->setTextFormat(Qt::PlainText);
    m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panels[i]->setFixedWidth(widths[i]);
    addWidget(m_panels[i]);
  }
  // Must follow the loop, since it goes through every pointer in m_panels.
  setFontColor(QColor(0, 0, 128));
}

// The index goes straight into m_panels, so it must be 0 or 1.
QString TStatusBarIni::panelText(int panel) const {
  return m_panels[panel]->text();
}

void TStatusBarIni::setPanelText(int panel, const QString &text) {
  m_panels[panel]->setText(text);
  // A tooltip belongs to the text it completes.
  m_panels[panel]->setToolTip(QString());
}

void TStatusBarIni::setKeyText(const QString &lookupName,
                               const std::optional<QString> &defaultValue) {
  QLabel *panel = m_panels[1];
  if (!defaultValue) {
    setPanelText(1, lookupName);
    return;
  }
  QString name = lookupName;
  while (name.endsWith(u' '))
    name.chop(1);
  const QString format = ErrorText::text("default: %1");
  const auto line = [&](const QString &value) {
    // The name is joined outside arg(), so a "%1" in it stays as typed.
    return name + QStringLiteral("  ") + format.arg(value);
  };
  const QString whole = line(defaultValue->isEmpty() ? ErrorText::text("(empty)") : *defaultValue);
  const QFontMetrics metrics = panel->fontMetrics();
  // The contents rectangle leaves out the frame, so text is measured against the space it can
  // really use.
  const int room = panel->contentsRect().width();
  if (metrics.horizontalAdvance(whole) <= room) {
    setPanelText(1, whole);
    return;
  }
  // The name and as much of the value as there is room for.
  const int left = std::max(0, room - metrics.horizontalAdvance(line(QString())));
  QString shown = line(metrics.elidedText(*defaultValue, Qt::ElideRight, left));
  // With room 440 and a name and label 460 wide, left is 0 and the line is still too wide, so the
  // whole line is cut instead.
  if (metrics.horizontalAdvance(shown) > room)
    shown = metrics.elidedText(whole, Qt::ElideRight, room);
  setPanelText(1, shown);
  panel->setToolTip(Hints::plainTooltip(whole));
}

int TStatusBarIni::panelWidth(int panel) const {
  return m_panels[panel]->width();
}

void TStatusBarIni::setPanelWidth(int panel, int width) {
  m_panels[panel]->setFixedWidth(width);
}

QColor TStatusBarIni::fontColor() const {
  // Panel 0 answers for both, as setFontColor colours them alike.
  return m_panels[0]->palette().color(QPalette::WindowText);
}

void TStatusBarIni::setFontColor(const QColor &colour) {
  for (QLabel *panel : m_panels) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, colour);
    panel->setPalette(palette);
  }
}

void TStatusBarIni::showHint(const QString &hint) {
  if (m_hintMode)
    setPanelText(0, hint);
}
