#include "Dialogs.h"

#include <QAction>

#include "platform/FileNames.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// "*.ini" becomes "*.[iI][nN][iI]": patterns match in any letter case, as file names do where
// the game runs.
QString anyCase(const QString &pattern) {
  QString result;
  for (const QChar c : pattern) {
    if (c.isLetter() && c.toLower() != c.toUpper())
      result += QStringLiteral("[%1%2]").arg(c.toLower(), c.toUpper());
    else
      result += c;
  }
  return result;
}

// "*.ini| *.INI" (description|pattern pairs) in the form QFileDialog reads.
QStringList qtFilters(const QString &filter) {
  const QStringList parts = filter.split(u'|');
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString &pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
      patterns << anyCase(pattern.trimmed());
    result << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(u' '));
  }
  return result;
}

QString runFileDialog(QWidget *parent, const FileDialogOptions &options, bool save) {
  QFileDialog dialog(parent, options.title, options.startDir);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The program asks its own overwrite question, and an open dialog takes a new name too.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(qtFilters(options.filter));
  // No default suffix: a save name gets its extension by the program's own rule, and an open
  // dialog must be able to open an existing file without one.
  if (!options.fileName.isEmpty())
    dialog.selectFile(options.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  const QString chosen = dialog.selectedFiles().constFirst();
  return save ? chosen : FileNames::openChoice(chosen, options.defaultExtension);
}

// A message box with the program's title. Its text is shown as plain text: the texts name files
// and folders, quote INI lines and come from translation files, and QMessageBox would take one
// holding a tag for rich text (an "<img src=...>" would load that file).
QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QApplication::applicationName(), text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

class QtDialogs final : public Dialogs {
public:
  void warning(QWidget *parent, const QString &text) override {
    ask(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
  }
  bool confirm(QWidget *parent, const QString &text) override {
    return ask(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes) == QMessageBox::Yes;
  }
  Answer confirmOrCancel(QWidget *parent, const QString &text) override {
    switch (ask(parent, QMessageBox::Question, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;
    }
  }
  int choose(QWidget *parent, const QString &text, const QStringList &buttons) override {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::NoButton, parent);
    // The text names files: it is shown as it stands, never as mark-up.
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> added;
    for (const QString &caption : buttons)
      added << box.addButton(caption,
                             added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
    if (!added.isEmpty()) {
      box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
      box.setEscapeButton(added.last());
    }
    box.exec();
    return int(added.indexOf(box.clickedButton()));
  }
  void error(QWidget *parent, const QString &text) override {
    ask(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
  }
  QString openFileName(QWidget *parent, const FileDialogOptions &options) override {
    return runFileDialog(parent, options, false);
  }
  QString saveFileName(QWidget *parent, const FileDialogOptions &options) override {
    return runFileDialog(parent, options, true);
  }
  std::optional<QFont> font(QWidget *parent, const QFont &initial) override {
    // The dialog starts at the font the control really shows: a family asked for that is not
    // installed (Times New Roman) shows another, and a size in pixels is given in points.
    const QFontInfo shown(initial);
    QFont preset = initial;
    preset.setFamilies({});
    preset.setFamily(shown.family());
    preset.setStyleName(shown.styleName());
    preset.setPointSizeF(shown.pointSizeF());
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, preset, parent);
    if (!ok)
      return std::nullopt;
    // A size left as it was keeps its pixels, as the control was given them.
    if (initial.pixelSize() > 0 && qFuzzyCompare(chosen.pointSizeF(), preset.pointSizeF()))
      chosen.setPixelSize(initial.pixelSize());
    return chosen;
  }
  std::optional<FontChoice> fontWithColor(QWidget *parent, const QFont &initial,
                                          const QColor &initialColor) override {
    // The font dialog offers the effects; the colour is chosen right after it.
    const std::optional<QFont> chosenFont = font(parent, initial);
    if (!chosenFont)
      return std::nullopt;
    const std::optional<QColor> chosenColor = color(parent, initialColor);
    if (!chosenColor)
      return std::nullopt;
    return FontChoice{*chosenFont, *chosenColor};
  }
  std::optional<QColor> color(QWidget *parent, const QColor &initial) override {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
  }
  int exec(QDialog *dialog) override { return dialog->exec(); }
};

QtDialogs &qtDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

Dialogs *g_installed = nullptr;

} // namespace

Dialogs &Dialogs::instance() {
  return g_installed ? *g_installed : qtDialogs();
}

void Dialogs::install(Dialogs *dialogs) {
  g_installed = dialogs;
}

QAction *DialogTitle(QObject *owner, const char *name, const QString &title) {
  auto *action = new QAction(title, owner);
  action->setObjectName(QLatin1String(name));
  return action;
}
