#pragma once

#include "ini/IniBackups.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Ui {
class FKopieZapasowe;
}

// "Kopie zapasowe…": the backups of the edited file, the last made first, with their date, time,
// size and what they hold (unsaved edits, an old copy known by the file's name).
// "Porównaj" and "Przywróć" end the dialog with their result, the chosen copy in chosenCopy(),
// for the main window to compare it or restore it; "Otwórz folder" shows the folder of the
// backups and leaves the dialog open. One instance lives for the whole run.
class TFKopieZapasowe : public QDialog {
  Q_OBJECT
public:
  enum Result { CloseResult = 0, CompareResult = 2, RestoreResult = 3 };

  explicit TFKopieZapasowe(QWidget *parent = nullptr);
  ~TFKopieZapasowe() override;

  // Shows the copies (newest first) and the folder they are kept in; none is chosen.
  void fill(const QList<IniBackups::Entry> &copies, const QString &folder);
  // The chosen copy; null when none is.
  const IniBackups::Entry *chosenCopy() const;

  // ---- controls, by their form names ------------------------------------------------------------
  QLabel *LKopieZapasowe;
  QTreeWidget *ListKopie;
  QLabel *LKopieFolder;
  QPushButton *BKopiePorownaj;
  QPushButton *BKopiePrzywroc;
  QPushButton *BKopieFolder;
  QPushButton *BKopieZamknij;

  // ---- handlers -------------------------------------------------------------------------------
  void BKopieFolderClick();

private:
  void showChoice();

  std::unique_ptr<Ui::FKopieZapasowe> m_ui;
  QList<IniBackups::Entry> m_copies;
  QString m_folder;
};
