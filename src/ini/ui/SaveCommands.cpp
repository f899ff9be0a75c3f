// The "Plik" and "Edycja" menus, saving in place and what guards every save of the INI file: a
// backup before the first overwrite in a run, another program's change and a read-only file asked
// about; the file watched while it is open; the backups of the file, compared and restored.

#include "IniUndoStep.h"
#include "TFKopieZapasowe.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"
#include "ini/IniLoader.h"
#include "ini/IniWriter.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileLock.h"
#include "platform/RealPath.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DragPanel.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Hints.h"
#include "platform/ui/NoticeBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <system_error>

namespace {

// The status bar's note that the file was read again stays this long.
constexpr int kNoteMilliseconds = 10000;
// A change on disk is looked at once the writing program is done: events come in bursts.
constexpr int kSettleMilliseconds = 300;

QAction *item(QMenu *menu, const char *name, const QString &caption, const QString &hint) {
  QAction *action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  Hints::set(action, hint);
  return action;
}

// Both paths name the same existing file.
bool sameFile(const QString &a, const QString &b) {
  if (a.isEmpty() || b.isEmpty())
    return false;
  const QString real = RealPath::resolve(a).path;
  return !real.isEmpty() && QFileInfo::exists(real) && real == RealPath::resolve(b).path;
}

QString shownPath(const QString &path) {
  return QDir::toNativeSeparators(path);
}

// The file as it is named, when it exists: the watch of a link follows the file behind it.
QStringList fileToWatch(const QString &path) {
  const QFileInfo file(path);
  return file.exists() ? QStringList{file.absoluteFilePath()} : QStringList();
}

// The nearest folder at or above `folder` that exists: a folder the game has not made yet (its
// first start makes "My Games/Oblivion") shows up as a change of the one above it.
QString existingFolder(QString folder) {
  while (!QFileInfo(folder).isDir()) {
    const QString up = QFileInfo(folder).absolutePath();
    if (up == folder)
      return QString();
    folder = up;
  }
  return folder;
}

// Every folder whose change may change the file the path names: the folder it is named in and,
// behind each link, the folder the link leads to, as the writer resolves them. A program that
// deletes the file and writes it again, or writes one where none was, changes one of these
// folders; the watch of the file itself ends with its deletion.
QStringList foldersToWatch(const QString &path) {
  QStringList folders;
  const auto add = [&folders](const QString &folder) {
    const QString existing = existingFolder(folder);
    if (!existing.isEmpty() && !folders.contains(existing))
      folders << existing;
  };
  add(QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath());
  for (const QString &folder : RealPath::resolve(path).folders)
    add(folder);
  return folders;
}

} // namespace

void TFOblivionMain::buildDocumentMenus() {
  UndoStack = new QUndoStack(this);

  // At the left of the main menu, before "Gra".
  Plik1 = new QMenu(QStringLiteral("&Plik"), MainMenuINI);
  Plik1->setObjectName(QStringLiteral("Plik1"));
  Otworz1 = item(Plik1, "Otworz1", QStringLiteral("&Otwórz…"),
                 QStringLiteral("Wczytaj plik konfiguracyjny|Wczytaj plik konfiguracyjny"));
  Otworz1->setShortcut(QKeySequence::Open);
  Zapisz1 = item(Plik1, "Zapisz1", QStringLiteral("&Zapisz"),
                 QStringLiteral("Zapisz edytowany plik|Zapisuje zmiany w edytowanym pliku, bez "
                                "pytania o nazwę. Przed pierwszym nadpisaniem pliku w danym "
                                "uruchomieniu programu, a także przed nadpisaniem wersji "
                                "zapisanej przez inny program, jego kopia trafia do kopii "
                                "zapasowych."));
  Zapisz1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  ZapiszJako1 = item(Plik1, "ZapiszJako1", QStringLiteral("Zapisz &jako…"),
                     QStringLiteral("Zapisz pod nazwą|Pyta o nazwę zapisywanego pliku."));
  ZapiszJako1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  Plik1->addSeparator();
  KopieZapasowe1 = item(Plik1, "KopieZapasowe1", QStringLiteral("&Kopie zapasowe…"),
                        QStringLiteral("Kopie zapasowe edytowanego pliku|Pokazuje kopie "
                                       "edytowanego pliku zrobione przed jego nadpisaniem: można "
                                       "porównać kopię z plikiem na dysku, przywrócić ją albo "
                                       "otworzyć ich folder."));
  Plik1->addSeparator();
  // The program's end, the same command as at the right of the main menu.
  Plik1->addAction(Zakocz1);

  Edycja1 = new QMenu(QStringLiteral("&Edycja"), MainMenuINI);
  Edycja1->setObjectName(QStringLiteral("Edycja1"));
  Cofnij1 = item(Edycja1, "Cofnij1", QStringLiteral("&Cofnij"),
                 QStringLiteral("Cofnij|Cofa ostatnią zmianę linii pliku INI. Opisy kluczy nie są "
                                "cofane."));
  Cofnij1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Ponow1 = item(Edycja1, "Ponow1", QStringLiteral("&Ponów"),
                QStringLiteral("Ponów|Ponawia ostatnio cofniętą zmianę linii pliku INI."));
  Ponow1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  Edycja1->addSeparator();
  // The tree's line commands, as its pop-up menu has them.
  EdRozwinListe = item(Edycja1, "EdRozwinListe", QStringLiteral("&Rozwiń listę"),
                       QStringLiteral("Rozwiń wszystkie sekcje"));
  EdZwinListe = item(Edycja1, "EdZwinListe", QStringLiteral("&Zwiń listę"),
                     QStringLiteral("Zwiń wszystkie sekcje"));
  EdDuplikat = item(Edycja1, "EdDuplikat", QStringLiteral("&Duplikat"),
                    QStringLiteral("Zakomentowana kopia zaznaczonej linii"));
  EdDodajLinie = item(Edycja1, "EdDodajLinie", QStringLiteral("Dodaj &linię"),
                      QStringLiteral("Nowa linia za zaznaczoną linią"));
  EdDodajSublinie = item(Edycja1, "EdDodajSublinie", QStringLiteral("Dodaj &sublinię"),
                         QStringLiteral("Nowa sublinia zaznaczonej linii"));
  EdKasujLinie = item(Edycja1, "EdKasujLinie", QStringLiteral("&Kasuj linię"),
                      QStringLiteral("Kasuje zaznaczoną linię z jej sublinami"));
  EdPrzenies = item(Edycja1, "EdPrzenies", QStringLiteral("Prze&nieś"),
                    QStringLiteral("Przenosi zaznaczoną linię w górę lub w dół"));
  EdPrzywrocDomyslna =
      item(Edycja1, "EdPrzywrocDomyslna", QStringLiteral("Przywróć &wartość domyślną"),
           QStringLiteral("Wartość klucza z domyślnego pliku INI gry"));

  const QList<QAction *> items = MainMenuINI->actions();
  QAction *first = items.isEmpty() ? nullptr : items.first();
  MainMenuINI->insertMenu(first, Plik1);
  MainMenuINI->insertMenu(first, Edycja1);

  connect(Otworz1, &QAction::triggered, this, &TFOblivionMain::CzytajVELDRIniExecute);
  connect(Zapisz1, &QAction::triggered, this, [this] { ZapiszExecute(); });
  connect(ZapiszJako1, &QAction::triggered, this, [this] { Zapisz_INIExecute(); });
  connect(KopieZapasowe1, &QAction::triggered, this, &TFOblivionMain::KopieZapasowe1Click);
  connect(Cofnij1, &QAction::triggered, this, &TFOblivionMain::Cofnij1Click);
  connect(Ponow1, &QAction::triggered, this, &TFOblivionMain::Ponow1Click);
  connect(EdRozwinListe, &QAction::triggered, this, &TFOblivionMain::RozwinListeClick);
  connect(EdZwinListe, &QAction::triggered, this, &TFOblivionMain::ZwinListeClick);
  connect(EdDuplikat, &QAction::triggered, this, &TFOblivionMain::DuplikatRExecute);
  connect(EdDodajLinie, &QAction::triggered, this, &TFOblivionMain::DodajSINIClick);
  connect(EdDodajSublinie, &QAction::triggered, this, &TFOblivionMain::DodajKINIClick);
  connect(EdKasujLinie, &QAction::triggered, this, &TFOblivionMain::KasujLinieClick);
  connect(EdPrzenies, &QAction::triggered, this, &TFOblivionMain::PrzeniesWierszClick);
  connect(EdPrzywrocDomyslna, &QAction::triggered, this, &TFOblivionMain::PrzywrocDomyslnaClick);
  // Whether the selected line has a default to restore, as the tree's pop-up menu tells it.
  connect(Edycja1, &QMenu::aboutToShow, this, &TFOblivionMain::PopupMenutINIPopup);

  m_watcher = new QFileSystemWatcher(this);
  m_settle = new QTimer(this);
  m_settle->setSingleShot(true);
  m_settle->setInterval(kSettleMilliseconds);
  connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
  connect(m_settle, &QTimer::timeout, this, [this] {
    // Not in the middle of a question or a dialog: the look waits until it is closed.
    if (QApplication::activeModalWidget())
      m_settle->start();
    else
      IniFileChangedOnDisk();
  });
}

void TFOblivionMain::buildChangedFileBar() {
  QFrame *bar = NoticeBar::make(RPG21, "PanelZmianaPliku", &LZmianaPliku, "LZmianaPliku");
  PanelZmianaPliku = bar;
  const auto button = [bar](const char *name, const QString &caption, const QString &hint) {
    return NoticeBar::addButton(bar, name, caption, hint);
  };
  BZmianaZapisz = button("BZmianaZapisz", QStringLiteral("Zapisz moje zmiany"),
                         QStringLiteral("Zapisz moje zmiany|Zapisuje Twoje zmiany w miejsce "
                                        "wersji z dysku; tamta wersja trafia najpierw do kopii "
                                        "zapasowych."));
  BZmianaWczytaj = button("BZmianaWczytaj", QStringLiteral("Wczytaj wersję z dysku"),
                          QStringLiteral("Wczytaj wersję z dysku|Wczytuje plik tak, jak go "
                                         "zapisał inny program; Twoje niezapisane zmiany "
                                         "trafiają do kopii zapasowych (Plik → Kopie "
                                         "zapasowe…), skąd można je przywrócić."));
  BZmianaAnuluj = button("BZmianaAnuluj", QStringLiteral("Anuluj"),
                         QStringLiteral("Anuluj|Ukrywa ten pasek; zapis zapyta ponownie."));
  connect(BZmianaZapisz, &QPushButton::clicked, this, &TFOblivionMain::BZmianaZapiszClick);
  connect(BZmianaWczytaj, &QPushButton::clicked, this, &TFOblivionMain::BZmianaWczytajClick);
  connect(BZmianaAnuluj, &QPushButton::clicked, this, &TFOblivionMain::BZmianaAnulujClick);
  if (auto *column = qobject_cast<QVBoxLayout *>(RPG21->layout()))
    column->insertWidget(0, bar);
}

void TFOblivionMain::showModifiedState() {
  // Qt's "[*]" in the caption shows the mark (a caption without a file has none); the path bar
  // shows the same one.
  if (windowTitle().contains(QLatin1String("[*]")))
    setWindowModified(IniModified);
  LVELDRINI->setText(IniModified && !CurrentIniPath.isEmpty() ? CurrentIniPath + u'*'
                                                              : CurrentIniPath);
}

void TFOblivionMain::documentRead(const FileStamp &stamp) {
  UndoStack->clear();
  stampFile(CurrentIniPath, stamp);
  clearSelection();
}

void TFOblivionMain::stampFile(const QString &path, const FileStamp &stamp) {
  m_stampedPath = path;
  m_diskStamp = stamp;
  m_lookedAt = FileStamp();
  PanelZmianaPliku->hide();
  watchStampedFile();
}

void TFOblivionMain::watchStampedFile() {
  const QStringList files = m_stampedPath.isEmpty() ? QStringList() : fileToWatch(m_stampedPath);
  const QStringList folders =
      m_stampedPath.isEmpty() ? QStringList() : foldersToWatch(m_stampedPath);
  // Only what changed: a path taken off and put back again could miss an event in between.
  const auto follow = [this](const QStringList &watched, const QStringList &wanted) {
    QStringList gone;
    for (const QString &path : watched)
      if (!wanted.contains(path))
        gone << path;
    if (!gone.isEmpty())
      m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &path : wanted)
      if (!watched.contains(path))
        added << path;
    if (!added.isEmpty())
      m_watcher->addPaths(added);
  };
  follow(m_watcher->files(), files);
  follow(m_watcher->directories(), folders);
}

void TFOblivionMain::readCurrentFile() {
  BusyCursor busy;
  FileStamp stamp;
  // A file that cannot be read changes nothing.
  IniLoader::load(CurrentIniPath, Tree, &stamp);
  IniModified = false;
  documentRead(stamp);
  showCurrentFile();
}

void TFOblivionMain::reloadChangedFile() {
  IniTree read;
  FileStamp stamp;
  {
    BusyCursor busy;
    // A file that cannot be read changes nothing.
    IniLoader::load(CurrentIniPath, read, &stamp);
  }
  // The version on disk comes in as one step of the history: a file caught while another program
  // was still writing it is taken back by "Cofnij", and the document then differs from the file.
  IniEdits edits;
  edits.replaceContent(Tree, read);
  UndoStack->push(new IniUndoStep(Tree, std::move(edits), BZmianaWczytaj, QByteArray()));
  UndoStack->setClean();
  IniModified = false;
  stampFile(CurrentIniPath, stamp);
  clearSelection();
  showCurrentFile();
}

bool TFOblivionMain::ZapiszExecute() {
  // Without a file of its own the document needs a name.
  if (CurrentIniPath.trimmed().isEmpty())
    return Zapisz_INIExecute();
  bool written = false;
  Guarded(this, [&] {
    // A file the document was neither read from nor written to (the name of a "Zapisz jako…"
    // whose overwrite was declined) is written over only when the user says so again.
    if (QFileInfo::exists(CurrentIniPath) && !sameFile(CurrentIniPath, m_stampedPath) &&
        !Dialogs::instance().confirm(this, Messages.message(6))) {
      SetState(4);
      return;
    }
    written = writeIniFile(CurrentIniPath);
  });
  return written;
}

bool TFOblivionMain::writeIniFile(const QString &path) {
  // A document without edits that the file still holds byte for byte: there is nothing to write.
  if (!IniModified && sameFile(path, m_stampedPath) && IniWriter::holds(m_diskStamp, Tree) &&
      m_diskStamp.sameContent(m_stampedPath))
    return true;
  bool backUpAgain = m_overwriteAgreed;
  bool readOnlyAgreed = false;
  // Another program wrote the file while the new version was being written.
  bool changedWhileWriting = false;
  for (;;) {
    const bool exists = QFileInfo::exists(path);
    const bool stamped = exists && sameFile(path, m_stampedPath);
    // Another program wrote the file since it was read: its version is not lost unasked. Its
    // bytes are compared whatever its size and time say.
    const bool changed = changedWhileWriting ||
                         (stamped && !m_overwriteAgreed && !m_diskStamp.sameContent(m_stampedPath));
    if (changed) {
      const QString question =
          ErrorText::text("The file \"%1\" was changed on disk by another program since it was "
                          "read. Overwrite it with your edits (the version on disk is backed up "
                          "first), reload it (your edits are discarded), or cancel?")
              .arg(shownPath(path));
      switch (Dialogs::instance().choose(
          this, question, {BZmianaZapisz->text(), BZmianaWczytaj->text(), BZmianaAnuluj->text()})) {
      case 0:
        backUpAgain = true;
        break;
      case 1:
        readDiskVersion();
        return false;
      default:
        return false;
      }
    }
    if (exists && !readOnlyAgreed && IsReadOnlyFile(path)) {
      if (!Dialogs::instance().confirm(
              this, ErrorText::text(
                        "The file \"%1\" is read-only. Save it anyway? It will stay read-only.")
                        .arg(shownPath(path))))
        return false;
      readOnlyAgreed = true;
    }
    // The version the new one may replace: the one read or written last when nobody changed it,
    // otherwise the one there now, which the user agreed to write over.
    const FileStamp expected =
        stamped && !changed && !m_overwriteAgreed ? m_diskStamp : FileStamp::read(path);

    // From the backup to the rename the file's lock is held, as every writer of an INI file
    // holds it; a program that takes no lock is caught by the check just before the rename.
    FileLock::PathLock lock;
    if (!lock.lock(path, IniWriter::kLockMilliseconds))
      throw VeldrError(ErrorText::text("The file \"%1\" is being written by another program; "
                                       "nothing was written. Try again in a moment.")
                           .arg(shownPath(path)));
    if (exists && !backUpBeforeWriting(path, backUpAgain))
      return false;

    BusyCursor busy;
    FileStamp stamp;
    const auto mayReplace = [&] {
      if (!expected.sameContent(path))
        return false;
      lock.releaseForReplace();
      return true;
    };
    if (!IniWriter::save(Tree, path, &stamp, mayReplace)) {
      changedWhileWriting = true;
      continue;
    }
    // The document is the file now: its stamp and watch, and the history's clean state.
    m_writtenVersions.insert(RealPath::of(path), stamp);
    stampFile(path, stamp);
    UndoStack->setClean();
    IniModified = false;
    return true;
  }
}

bool TFOblivionMain::backUpBeforeWriting(const QString &path, bool again) {
  const QString file = RealPath::of(path);
  // Only the version this program itself wrote there is not copied again: every other one (the
  // file as first read, another program's version, one read again from the disk) is.
  if (!again && m_backedUp.contains(file) && m_writtenVersions.value(file).sameContent(path))
    return true;
  try {
    IniBackups::backUp(path, IniBackups::folderIn(HistoryDir(Settings.Paths.ProgramDir)));
  } catch (const VeldrError &error) {
    return Dialogs::instance().confirm(
        this, ErrorText::text("No backup of the file could be made. %1").arg(error.message()) +
                  QStringLiteral("\n\n") + ErrorText::text("Save it without a backup?"));
  }
  m_backedUp.insert(file);
  return true;
}

void TFOblivionMain::IniFileChangedOnDisk() {
  Guarded(this, [this] {
    // A replaced or deleted file was dropped from the watch, and a folder may have come or gone
    // on the way to it: the watch follows the file again before it is looked at, so that a
    // change from now on is seen.
    watchStampedFile();
    const QFileInfo file(m_stampedPath);
    // This program's own writes, and a write of the same bytes, are no change.
    if (m_stampedPath.isEmpty() || !sameFile(m_stampedPath, CurrentIniPath) ||
        m_diskStamp.matches(m_stampedPath)) {
      m_lookedAt = FileStamp();
      return;
    }
    // A file that went away (deleted, or between another program's delete and its new copy)
    // leaves the document as it is: a save writes it back.
    if (!file.exists()) {
      m_lookedAt = FileStamp();
      return;
    }
    // Another program may still be writing, with a pause longer than the settling time: the
    // file counts only once two looks a settling time apart find the same bytes.
    const FileStamp now = FileStamp::read(m_stampedPath);
    // What cannot be read as a file (a pipe put in its place) waits for its next change.
    if (!now.exists) {
      m_lookedAt = FileStamp();
      return;
    }
    if (!m_lookedAt.exists || now.size != m_lookedAt.size || now.hash != m_lookedAt.hash) {
      m_lookedAt = now;
      m_settle->start();
      return;
    }
    m_lookedAt = FileStamp();
    // A key or value typed into the key panel and not saved yet is an edit as well.
    const bool typed = !DragPanelKey->isHidden() && (BLDPEditKey->text() != m_filledKeyText ||
                                                     BLDPEditValue->text() != m_filledValueText);
    if (!IniModified && !typed) {
      reloadChangedFile();
      StatusBarIni->showMessage(
          ErrorText::text("The file \"%1\" was changed on disk by another program and was read "
                          "again.")
              .arg(shownPath(CurrentIniPath)),
          kNoteMilliseconds);
      return;
    }
    PanelZmianaPliku->show();
    showChangedFileBarText();
  });
}

void TFOblivionMain::showChangedFileBarText() {
  LZmianaPliku->setText(
      ErrorText::text(
          "The file \"%1\" was changed on disk by another program. Your edits are not saved.")
          .arg(shownPath(CurrentIniPath)));
}

void TFOblivionMain::BZmianaZapiszClick() {
  m_overwriteAgreed = true;
  const auto agreed = qScopeGuard([this] { m_overwriteAgreed = false; });
  ZapiszExecute();
}

void TFOblivionMain::BZmianaWczytajClick() {
  Guarded(this, [this] { readDiskVersion(); });
}

bool TFOblivionMain::readDiskVersion() {
  // The user chose the version on disk: no question may write the edits over it after all, and
  // they are not lost either.
  if (IniModified) {
    try {
      IniBackups::keepEdits(CurrentIniPath, IniWriter::toBytes(Tree),
                            IniBackups::folderIn(HistoryDir(Settings.Paths.ProgramDir)));
    } catch (const VeldrError &error) {
      if (!Dialogs::instance().confirm(
              this, ErrorText::text("Your edits could not be kept among the backups. %1")
                            .arg(error.message()) +
                        QStringLiteral("\n\n") +
                        ErrorText::text("Read the file anyway? Your edits are dropped.")))
        return false;
    }
  }
  readCurrentFile();
  return true;
}

void TFOblivionMain::BZmianaAnulujClick() {
  PanelZmianaPliku->hide();
}
