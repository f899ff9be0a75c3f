#pragma once

#include <QStatusBar>

#include <optional>

class QLabel;

// The main window's status bar: two panels (line number or record number, and the key's lookup
// name), one font colour for both, and a hint mode in which panel 0 shows the long hint of the
// highlighted menu item.
class TStatusBarIni : public QStatusBar {
  Q_OBJECT
public:
  static constexpr int kPanelCount = 2;

  explicit TStatusBarIni(QWidget *parent = nullptr);

  QString panelText(int panel) const;
  void setPanelText(int panel, const QString &text);
  // Panel 1 for the selected line: its lookup name, and beside it the key's value in the game's
  // default INI file when that file has one ("(pusta)" for an empty one). A value too long for
  // the panel is cut short there, and the panel's tooltip shows it whole.
  void setKeyText(const QString &lookupName, const std::optional<QString> &defaultValue);
  int panelWidth(int panel) const;
  void setPanelWidth(int panel, int width);

  QColor fontColor() const;
  void setFontColor(const QColor &colour);

  bool hintMode() const { return m_hintMode; }
  void setHintMode(bool on) { m_hintMode = on; }
  // In hint mode, panel 0 shows the hint; otherwise nothing happens.
  void showHint(const QString &hint);

private:
  QLabel *m_panels[kPanelCount];
  bool m_hintMode = false;
};
