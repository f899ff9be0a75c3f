#pragma once

#include "tweaks/IniTweaks.h"

#include <QDialog>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Poprawki INI…": the game's INI tweaks with their state against the edited document, the
// settings of the chosen one, and the commands over them. A window beside the main window, not a
// modal one: the tree and the difference list stay usable while it is open. The main window fills
// it and does the work (its handlers BPoprawki…Click); this class only builds the controls.
class TFPoprawki : public QDialog {
  Q_OBJECT
public:
  explicit TFPoprawki(QWidget *parent = nullptr);

  // One row of the list: a tweak file, read, or the reason it could not be.
  struct Entry {
    IniTweaks::Found file;
    std::optional<IniTweaks::Tweak> tweak;
    QString error;
  };
  QList<Entry> Entries;
  // The chosen row's entry; null when none is chosen.
  const Entry *chosen() const;

  // ---- controls, by their form names ------------------------------------------------------------
  QLabel *LPoprawki;
  QTreeWidget *ListPoprawki;
  QLabel *LPoprawkiOpis;
  QLabel *LUstawienia;
  QTreeWidget *ListUstawienia;
  QLabel *LPoprawkiFolder;
  QPushButton *BPoprawkiZastosuj;
  QPushButton *BPoprawkiCofnij;
  QPushButton *BPoprawkiUtworz;
  QPushButton *BPoprawkiFolder;
  QPushButton *BPoprawkiZamknij;
};
