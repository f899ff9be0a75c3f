/*
 * Builds the window for the game's INI tweaks: a list of tweaks, a description line, the chosen
 * tweak's settings and a row of command buttons. The constructor creates the controls, names them
 * and lays them out, but leaves both lists empty and connects just the closing button. Whoever
 * fills the window must keep Entries and the rows of ListPoprawki in the same order, because
 * chosen() finds an entry by its row's position.
 */
#include "TFPoprawki.h"

#include "platform/ui/Hints.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Hands back the same pointer with its concrete type, so a control can be created, named and
// stored in one expression.
template <typename T> T *named(T *widget, const char *name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Shared set-up for both lists. Uniform row heights let the view measure one row for all of them,
// so rows must not differ in height. Users can drag the columns, and the last one takes the
// remaining width.
QTreeWidget *list(QWidget *parent, const char *name, int columns) {
  auto *tree = named(new QTreeWidget(parent), name);
  tree->setColumnCount(columns);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setAllColumnsShowFocus(true);
  tree->header()->setStretchLastSection(true);
  tree->header()->setSectionResizeMode(QHeaderView::Interactive);
  return tree;
}

} // namespace

TFPoprawki::TFPoprawki(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FPoprawki"));
  setWindowTitle(QStringLiteral("Poprawki INI"));
  setModal(false);
  resize(760, 560);
  auto *column = new QVBoxLayout(this);

  LPoprawki = named(new QLabel(QStringLiteral("Poprawki gry i ich stan w edytowanym pliku:"), this),
                    "LPoprawki");
  LPoprawki->setTextFormat(Qt::PlainText);
  column->addWidget(LPoprawki);
  ListPoprawki = list(this, "ListPoprawki", 3);
  Hints::set(ListPoprawki,
             QStringLiteral("Poprawki INI|Małe pliki INI z kilkoma ustawieniami. Są w folderze "
                            "Tweaks programu (własne) i w zestawie dołączonym do programu. "
                            "Wybrana poprawka pokazuje na liście różnic, co zmieniłoby jej "
                            "zastosowanie."));
  column->addWidget(ListPoprawki, 3);
  LPoprawkiOpis = named(new QLabel(this), "LPoprawkiOpis");
  // A description or a reason from a file: never mark-up.
  LPoprawkiOpis->setTextFormat(Qt::PlainText);
  // Descriptions can be longer than the window is wide; without wrapping they would force it
  // wider.
  LPoprawkiOpis->setWordWrap(true);
  column->addWidget(LPoprawkiOpis);

  LUstawienia =
      named(new QLabel(QStringLiteral("Ustawienia wybranej poprawki:"), this), "LUstawienia");
  LUstawienia->setTextFormat(Qt::PlainText);
  column->addWidget(LUstawienia);
  ListUstawienia = list(this, "ListUstawienia", 5);
  column->addWidget(ListUstawienia, 2);
  LPoprawkiFolder = named(new QLabel(this), "LPoprawkiFolder");
  LPoprawkiFolder->setTextFormat(Qt::PlainText);
  column->addWidget(LPoprawkiFolder);

  auto *buttons = new QHBoxLayout;
  // Buttons land in the row in the order of these calls, left to right.
  const auto button = [&](const char *name, const QString &caption, const QString &hint) {
    auto *b = named(new QPushButton(caption, this), name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of the commands, such as applying a tweak.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
      Hints::set(b, hint);
    buttons->addWidget(b);
    return b;
  };
  BPoprawkiZastosuj =
      button("BPoprawkiZastosuj", QStringLiteral("Zastosuj"),
             QStringLiteral("Zastosuj poprawkę|Wpisuje ustawienia poprawki do drzewa jako jeden "
                            "krok, który można cofnąć. Na dysk trafiają dopiero przy zapisie."));
  BPoprawkiCofnij =
      button("BPoprawkiCofnij", QStringLiteral("Cofnij zastosowanie"),
             QStringLiteral("Cofnij zastosowanie|Przywraca wartości, które plik miał przed "
                            "zastosowaniem poprawki, także po zapisie i ponownym uruchomieniu "
                            "programu. Klucz zmieniony od tamtej pory zostaje bez zmian."));
  BPoprawkiUtworz =
      button("BPoprawkiUtworz", QStringLiteral("Utwórz z zaznaczonych"),
             QStringLiteral("Utwórz poprawkę|Zapisuje jako nową poprawkę zaznaczone linie drzewa "
                            "(sekcja: wszystkie jej klucze) albo, gdy lista różnic jest otwarta, "
                            "jej zaznaczone wartości."));
  // The stretch separates the commands on a tweak from the folder and closing buttons, which move
  // to the right edge.
  buttons->addStretch(1);
  BPoprawkiFolder = button("BPoprawkiFolder", QStringLiteral("Otwórz folder"),
                           QStringLiteral("Otwórz folder z własnymi poprawkami"));
  BPoprawkiZamknij = button("BPoprawkiZamknij", QStringLiteral("Zamknij"), QString());
  column->addLayout(buttons);
  // Hiding keeps the window, its lists and the chosen row for the next time it is shown.
  connect(BPoprawkiZamknij, &QPushButton::clicked, this, &QDialog::hide);
}

// The pointer leads into Entries and is valid only until that list is replaced or changed; copy
// what must outlive a refill.
const TFPoprawki::Entry *TFPoprawki::chosen() const {
  QTreeWidgetItem *row = ListPoprawki->currentItem();
  const int index = row ? ListPoprawki->indexOfTopLevelItem(row) : -1;
  // The upper bound also covers a moment when the list has more rows than Entries has items.
  return index >= 0 && index < Entries.size() ? &Entries[index] : nullptr;
}
