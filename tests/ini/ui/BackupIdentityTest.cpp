#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "ini/ui/TFKopieZapasowe.h"
#include "platform/ErrorText.h"
#include "platform/StagedFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QByteArray kFile = QByteArrayLiteral("[Display]\r\nfDefaultFOV=75.0000\r\n");
const QByteArray kEdited = QByteArrayLiteral("[Display]\r\nfDefaultFOV=90.0000\r\n");
const QByteArray kTheirs = QByteArrayLiteral("[Theirs]\r\n");
} // namespace

// The editor's backups belong to the file it edits: the backups dialog shows that file's copies
// only, wherever its path leads, and edits dropped for the version on disk are kept among them.
class BackupIdentityTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString backupFolder() const {
    return IniBackups::folderIn(HistoryDir(m_dir->path() + QDir::separator()));
  }

  void open(const QString &path) {
    w().CurrentIniPath = path;
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
  }

  void setFov(const QString &value) {
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(1)));
    w().TreeViewINIClick();
    w().TreeViewINIDblClick();
    w().BLDPEditValue->setText(value);
    w().BLDPZapisz->click();
  }

  // Another program writes the file; its time moves on even within the file system's tick.
  void writeFromOutside(const QString &path, const QByteArray &bytes) {
    writeAll(path, bytes);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
  }

private Q_SLOTS:
  void init() {
    startWindow();
    w().Descriptions.DescriptionDir = m_dir->filePath(u"Oblivion"_s);
  }

  void cleanup() {
    ErrorText::use(ErrorText::Language::Polish);
    w().IniModified = false;
    finish();
  }

  // Two files of one name (My Games and the install folder): the dialog lists and restores the
  // edited file's own copies, never the other's.
  void dialogShowsTheEditedFilesCopiesOnly() {
    QVERIFY(QDir(m_dir->path()).mkpath(u"mygames"_s) && QDir(m_dir->path()).mkpath(u"install"_s));
    const QString mine = m_dir->filePath(u"mygames/Oblivion.ini"_s);
    const QString other = m_dir->filePath(u"install/Oblivion.ini"_s);
    writeAll(other, "[Install]\r\nfDefaultFOV=10.0000\r\n");
    open(other);
    setFov(u"11.0000"_s);
    w().Zapisz1->trigger();
    writeAll(mine, kFile);
    open(mine);
    setFov(u"90.0000"_s);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(mine), kEdited);

    m_dialogs->expectExec(
        u"FKopieZapasowe"_s, TFKopieZapasowe::RestoreResult, [this](QDialog *dialog) {
          auto *d = static_cast<TFKopieZapasowe *>(dialog);
          QCOMPARE(d->ListKopie->topLevelItemCount(), 1);
          QCOMPARE(d->LKopieFolder->text(),
                   QDir::toNativeSeparators(IniBackups::folderOf(
                       m_dir->filePath(u"mygames/Oblivion.ini"_s), backupFolder())));
          d->ListKopie->setCurrentItem(d->ListKopie->topLevelItem(0));
        });
    w().KopieZapasowe1->trigger();
    QCOMPARE(IniWriter::toBytes(w().Tree), kFile);
  }

#ifdef Q_OS_UNIX
  // game/x -> ../real/sub, sub/Oblivion.ini -> ../target.ini: the save writes real/target.ini,
  // the file the game reads, and its backup is that file's.
  void saveFollowsLinksAsTheSystemDoes() {
    const QString root = m_dir->path();
    QVERIFY(QDir(root).mkpath(u"real/sub"_s) && QDir(root).mkpath(u"game"_s));
    const QString real = m_dir->filePath(u"real/target.ini"_s);
    writeAll(real, kFile);
    QCOMPARE(::symlink("../real/sub", QFile::encodeName(root + u"/game/x"_s).constData()), 0);
    QCOMPARE(::symlink("../target.ini",
                       QFile::encodeName(root + u"/real/sub/Oblivion.ini"_s).constData()),
             0);
    const QString path = m_dir->filePath(u"game/x/Oblivion.ini"_s);
    open(path);
    setFov(u"90.0000"_s);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(real), kEdited);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(u"game/target.ini"_s)));
    QVERIFY(!w().IniModified);
    const QStringList copies = IniBackups::list(real, backupFolder());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.first()), kFile);
    // The save replaced the real file, in its own folder: the watch follows it there, and the
    // document follows another program's write.
    writeFromOutside(real, kTheirs);
    QTRY_COMPARE(IniWriter::toBytes(w().Tree), kTheirs);
    // Also when that program replaces it by a rename, as this one does.
    const QString staged = m_dir->filePath(u"real/staged.tmp"_s);
    writeAll(staged, kFile);
    QVERIFY(QFile::remove(real) && QFile::rename(staged, real));
    QTRY_COMPARE(IniWriter::toBytes(w().Tree), kFile);
    // And when it deletes the file and writes it again a while later.
    QVERIFY(QFile::remove(real));
    QTest::qWait(600);
    writeAll(real, kTheirs);
    QTRY_COMPARE(IniWriter::toBytes(w().Tree), kTheirs);
  }
#endif

  // A hard-linked file is written in place: both names see each save, and the editor knows its
  // own writes (the next save asks nothing about another program's change).
  void hardLinkedFileSavedInPlace() {
    const QString path = m_dir->filePath(u"Oblivion.ini"_s);
    const QString other = m_dir->filePath(u"Oblivion (link).ini"_s);
    writeAll(path, kFile);
#ifdef Q_OS_UNIX
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
#else
    QSKIP("needs hard links");
#endif
    open(path);
    setFov(u"90.0000"_s);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(other), kEdited);
    setFov(u"91.0000"_s);
    w().Zapisz1->trigger();
    QCOMPARE(readAll(other), QByteArray(kEdited).replace("90.", "91."));
    QCOMPARE(readAll(path), readAll(other));
    QVERIFY(!w().IniModified);
  }

  // "Wczytaj wersję z dysku", on the bar or in the save's question, is the user's choice: the
  // edits are kept among the file's backups as unsaved edits and the file is read, with no
  // question that could write them over that version after all.
  void diskVersionKeepsTheEditsAsABackup_data() {
    QTest::addColumn<bool>("fromTheBar");
    QTest::newRow("the bar") << true;
    QTest::newRow("the save's question") << false;
  }
  void diskVersionKeepsTheEditsAsABackup() {
    QFETCH(bool, fromTheBar);
    const QString path = m_dir->filePath(u"Oblivion.ini"_s);
    writeAll(path, kFile);
    open(path);
    setFov(u"90.0000"_s);
    writeFromOutside(path, kTheirs);
    if (fromTheBar) {
      w().BZmianaWczytaj->click();
    } else {
      m_dialogs->expectChoice(
          u"Plik \"%1\" został zmieniony na dysku przez inny program, odkąd go wczytano. "
          "Zapisać Twoje zmiany w miejsce tamtej wersji (zostanie ona najpierw zachowana wśród "
          "kopii zapasowych), wczytać tamtą wersję (Twoje zmiany przepadną) czy anulować?"_s.arg(
              QDir::toNativeSeparators(path)),
          1);
      w().Zapisz1->trigger();
    }
    QCOMPARE(readAll(path), kTheirs);
    QCOMPARE(IniWriter::toBytes(w().Tree), kTheirs);
    QVERIFY(!w().IniModified);
    const QList<IniBackups::Entry> kept = IniBackups::entries(path, backupFolder());
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().kind, IniBackups::Entry::Kind::UnsavedEdits);
    QCOMPARE(readAll(kept.first().path), kEdited);

    // The dialog says what the copy holds.
    m_dialogs->expectExec(u"FKopieZapasowe"_s, TFKopieZapasowe::CloseResult, [](QDialog *dialog) {
      auto *d = static_cast<TFKopieZapasowe *>(dialog);
      QCOMPARE(d->ListKopie->topLevelItemCount(), 1);
      QCOMPARE(d->ListKopie->topLevelItem(0)->text(3), u"niezapisane zmiany"_s);
    });
    w().KopieZapasowe1->trigger();
    // In the interface's language.
    ErrorText::use(ErrorText::Language::English);
    m_dialogs->expectExec(u"FKopieZapasowe"_s, TFKopieZapasowe::CloseResult, [](QDialog *dialog) {
      auto *d = static_cast<TFKopieZapasowe *>(dialog);
      QCOMPARE(d->ListKopie->topLevelItem(0)->text(3), u"unsaved edits"_s);
    });
    w().KopieZapasowe1->trigger();
  }

  // When the edits cannot be kept, dropping them is the user's to decide.
  void editsThatCannotBeKeptAreDroppedOnlyWhenAgreed_data() {
    QTest::addColumn<bool>("agree");
    QTest::newRow("kept in the document") << false;
    QTest::newRow("dropped") << true;
  }
  void editsThatCannotBeKeptAreDroppedOnlyWhenAgreed() {
    QFETCH(bool, agree);
    const QString path = m_dir->filePath(u"Oblivion.ini"_s);
    writeAll(path, kFile);
    open(path);
    setFov(u"90.0000"_s);
    writeFromOutside(path, kTheirs);
    const QString history = backupFolder();
    FileFaults::setHook([history](FileFaults::Operation operation, const QString &file) {
      return operation == FileFaults::Operation::Create && file.startsWith(history);
    });
    m_dialogs->expectConfirm(
        u"Nie udało się zachować Twoich zmian wśród kopii zapasowych. Nie można zachować "
        "poprzedniej wersji pliku \"%1\". Nie można utworzyć pliku \"%2\". %3\n\n"
        "Wczytać plik mimo to? Twoje zmiany przepadną."_s.arg(
            QDir::toNativeSeparators(path),
            QDir::toNativeSeparators(IniBackups::folderOf(path, history) + u"/file.txt"_s),
            FileFaults::injectedReason()),
        agree);
    w().BZmianaWczytaj->click();
    FileFaults::setHook({});
    QCOMPARE(IniWriter::toBytes(w().Tree), agree ? kTheirs : kEdited);
    QCOMPARE(w().IniModified, !agree);
    QCOMPARE(readAll(path), kTheirs);
  }
};

VELDR_TEST(BackupIdentityTest)
#include "BackupIdentityTest.moc"
