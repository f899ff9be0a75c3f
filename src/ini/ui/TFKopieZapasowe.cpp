/*
 * Shows a file's backup copies as rows of a tree widget and ends the dialog with a result code
 * that tells the caller what to do with the chosen one. fill() stores the entries and builds the
 * rows in the same order, so chosenCopy() can turn the current row's position back into an entry.
 * showChoice() follows the current row and enables the two buttons that need a copy.
 */
#include "TFKopieZapasowe.h"

#include "ui_TFKopieZapasowe.h"

#include "platform/ErrorText.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Shell.h"

#include <QDir>
#include <QHeaderView>
#include <QUrl>

namespace {

// What a copy holds, where it is not simply the file as it was on disk.
QString kindText(IniBackups::Entry::Kind kind) {
  switch (kind) {
  case IniBackups::Entry::Kind::UnsavedEdits:
    return ErrorText::text("unsaved edits");
  case IniBackups::Entry::Kind::OldCopy:
    return ErrorText::text("an older copy (by its file name)");
  // A plain copy gets an empty text, so its fourth column stays blank.
  case IniBackups::Entry::Kind::Copy:
    break;
  }
  return {};
}

} // namespace

TFKopieZapasowe::TFKopieZapasowe(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::FKopieZapasowe>()) {
  // setupUi() creates the widgets, so the pointers below can be taken only after it.
  m_ui->setupUi(this);
  LKopieZapasowe = m_ui->LKopieZapasowe;
  ListKopie = m_ui->ListKopie;
  LKopieFolder = m_ui->LKopieFolder;
  BKopiePorownaj = m_ui->BKopiePorownaj;
  BKopiePrzywroc = m_ui->BKopiePrzywroc;
  BKopieFolder = m_ui->BKopieFolder;
  BKopieZamknij = m_ui->BKopieZamknij;

  ListKopie->setColumnCount(4);
  // A stretched last section would override ResizeToContents for the fourth column.
  ListKopie->header()->setStretchLastSection(false);
  ListKopie->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Hints::set(ListKopie,
             QStringLiteral("Kopie zapasowe|Kopie pliku zrobione przed jego nadpisaniem, a "
                            "także niezapisane zmiany porzucone przy wczytaniu pliku z dysku. "
                            "Są w folderze History/INI programu: trzydzieści "
                            "najnowszych i najstarsza. Starsze kopie, rozpoznawane tylko po "
                            "nazwie pliku, są pokazywane, dopóki nie ma kopii innego pliku o tej "
                            "samej nazwie."));
  Hints::set(BKopiePorownaj,
             QStringLiteral("Porównaj z plikiem na dysku|Porównuje wybraną kopię z plikiem na "
                            "dysku; różnice pokazuje lista różnic, a „Kopiuj wartość” przenosi "
                            "z niej pojedyncze wartości."));
  Hints::set(BKopiePrzywroc,
             QStringLiteral("Przywróć kopię|Wczytuje wybraną kopię do drzewa jako treść "
                            "edytowanego pliku. Można to cofnąć; na dysk trafia dopiero przy "
                            "zapisie, a plik z dysku trafia wtedy najpierw do kopii zapasowych."));
  Hints::set(BKopieFolder, QStringLiteral("Otwórz folder z kopiami zapasowymi"));

  connect(BKopiePorownaj, &QPushButton::clicked, this, [this] { done(CompareResult); });
  connect(BKopiePrzywroc, &QPushButton::clicked, this, [this] { done(RestoreResult); });
  connect(BKopieFolder, &QPushButton::clicked, this, &TFKopieZapasowe::BKopieFolderClick);
  // CloseResult equals QDialog::Rejected (0), so Escape gives the caller the same answer as this
  // button.
  connect(BKopieZamknij, &QPushButton::clicked, this, [this] { done(CloseResult); });
  connect(ListKopie, &QTreeWidget::currentItemChanged, this, &TFKopieZapasowe::showChoice);
}

// Defined here because the unique_ptr needs the complete Ui::FKopieZapasowe, which the header only
// declares.
TFKopieZapasowe::~TFKopieZapasowe() = default;

void TFKopieZapasowe::fill(const QList<IniBackups::Entry> &copies, const QString &folder) {
  // Replacing the list can invalidate a pointer got earlier from chosenCopy().
  m_copies = copies;
  m_folder = folder;
  ListKopie->clear();
  for (const IniBackups::Entry &copy : copies) {
    // The parent argument appends the row to the list, which owns it; the next clear() deletes it.
    auto *row = new QTreeWidgetItem(ListKopie, {copy.time.toString(QStringLiteral("yyyy-MM-dd")),
                                                copy.time.toString(QStringLiteral("HH:mm:ss")),
                                                QString::number(copy.size), kindText(copy.kind)});
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    row->setToolTip(0, QDir::toNativeSeparators(copy.path));
  }
  ListKopie->setCurrentItem(nullptr);
  LKopieFolder->setText(QDir::toNativeSeparators(folder));
  // Called directly because currentItemChanged is not emitted when no row was current before
  // either, as on the first fill().
  showChoice();
}

// With no current row the index is -1 and the result is null. The pointer leads into m_copies, so
// use it before the next fill().
const IniBackups::Entry *TFKopieZapasowe::chosenCopy() const {
  QTreeWidgetItem *row = ListKopie->currentItem();
  const int index = row ? ListKopie->indexOfTopLevelItem(row) : -1;
  return index >= 0 && index < m_copies.size() ? &m_copies[index] : nullptr;
}

void TFKopieZapasowe::showChoice() {
  const bool chosen = chosenCopy() != nullptr;
  BKopiePorownaj->setEnabled(chosen);
  BKopiePrzywroc->setEnabled(chosen);
}

void TFKopieZapasowe::BKopieFolderClick() {
  // The folder is made before the first backup; shown before that, it is there already.
  QDir().mkpath(m_folder);
  Shell::instance().openUrl(QUrl::fromLocalFile(m_folder));
}
