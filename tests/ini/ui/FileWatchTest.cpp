#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"
#include "ini/IniTreeModel.h"
#include "ini/IniWriter.h"
#include "platform/ui/DragPanel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {
using TestRegistry::writeAll;

// Long enough for the watch's settling time to pass many times over on a loaded machine.
constexpr int kGenerous = 10000;
} // namespace

// The watch of the edited file: what another program does to it on disk reaches the document, an
// unmodified one read again, a modified one told about by the bar above the tree.
class FileWatchTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString iniPath() const { return m_dir->filePath(QStringLiteral("Oblivion.ini")); }
  QByteArray document() { return IniWriter::toBytes(w().Tree); }

  void load(const QByteArray &bytes) {
    writeAll(iniPath(), bytes);
    open();
  }

  void open() {
    w().CurrentIniPath = iniPath();
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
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
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
  }

  void cleanup() {
    w().IniModified = false;
    finish();
  }

  // A file that is not there while the watch looks (deleted by another program, or not made yet
  // with its folder either) and comes, well after that look, is read when it comes; so is the
  // file behind a link, which lives in another folder.
  void fileComingLaterIsRead_data() {
    QTest::addColumn<QString>("shape");
    QTest::newRow("deleted, written again") << QStringLiteral("deleted");
    QTest::newRow("none where it was opened") << QStringLiteral("none");
    QTest::newRow("neither the file nor its folders") << QStringLiteral("no folder");
#ifdef Q_OS_UNIX
    QTest::newRow("behind a link, deleted, written again") << QStringLiteral("link");
#endif
  }

  void fileComingLaterIsRead() {
    QFETCH(QString, shape);
    QString file = iniPath();
    if (shape == u"deleted") {
      load("[Display]\r\nx=1\r\n");
      QVERIFY(QFile::remove(file));
    } else if (shape == u"none") {
      open();
    } else if (shape == u"no folder") {
      file = m_dir->filePath(QStringLiteral("My Games/Oblivion/Oblivion.ini"));
      w().CurrentIniPath = file;
      w().ReloadGame(0);
    } else {
      QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("real")));
      file = m_dir->filePath(QStringLiteral("real/Oblivion.ini"));
      writeAll(file, "[Display]\r\nx=1\r\n");
      QVERIFY(QFile::link(QStringLiteral("real/Oblivion.ini"), iniPath()));
      open();
      QCOMPARE(document(), QByteArray("[Display]\r\nx=1\r\n"));
      QVERIFY(QFile::remove(file));
    }
    // The watch has looked at the missing file, and left the document as it was, before the file
    // comes.
    QTest::qWait(1000);
    const QByteArray before = document();
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    writeFromOutside(file, "[Again]\r\nx=2\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(document(), QByteArray("[Again]\r\nx=2\r\n"), kGenerous);
    QVERIFY(!w().IniModified);
    QVERIFY(before != document());
    // The file is watched again: its next change comes in as well.
    writeFromOutside(file, "[Third]\r\nx=3\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(document(), QByteArray("[Third]\r\nx=3\r\n"), kGenerous);
  }

  // After "Zapisz jako…" to another folder the watch follows the file written: a change of the
  // old file no longer reaches the document, a change of the new one does.
  void watchFollowsTheFileSavedAs() {
    load("[Display]\r\nx=1\r\n");
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("other")));
    const QString saved = m_dir->filePath(QStringLiteral("other/Saved.ini"));
    m_dialogs->expectSaveFile(QStringLiteral("Zapis pliku konfiguracyjnego"), saved);
    w().ZapiszJako1->trigger();
    QCOMPARE(w().CurrentIniPath, saved);
    writeFromOutside(iniPath(), "[Old]\r\n");
    QTest::qWait(1000);
    QCOMPARE(document(), QByteArray("[Display]\r\nx=1\r\n"));
    QVERIFY(!w().PanelZmianaPliku->isVisible());
    writeFromOutside(saved, "[New]\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(document(), QByteArray("[New]\r\n"), kGenerous);
  }

  // The reload taken back after a later save: the next save writes the document as it was
  // before the reload, and the version the other program wrote is among the backups.
  void reloadTakenBackAfterASave() {
    load("[Display]\r\nx=1\r\n");
    writeFromOutside(iniPath(), "[Theirs]\r\nx=2\r\n");
    w().IniFileChangedOnDisk();
    w().IniFileChangedOnDisk();
    QCOMPARE(document(), QByteArray("[Theirs]\r\nx=2\r\n"));
    w().Tree.setText(w().Tree.last(), "x=3");
    w().SetState(4);
    w().Zapisz1->trigger();
    QCOMPARE(TestRegistry::readAll(iniPath()), QByteArray("[Theirs]\r\nx=3\r\n"));
    while (w().BCofnij->isEnabled())
      w().BCofnij->click();
    QCOMPARE(document(), QByteArray("[Display]\r\nx=1\r\n"));
    QVERIFY(w().IniModified);
    w().Zapisz1->trigger();
    QCOMPARE(TestRegistry::readAll(iniPath()), QByteArray("[Display]\r\nx=1\r\n"));
    QVERIFY(!w().IniModified);
    QStringList kept;
    for (const QString &copy : IniBackups::list(
             iniPath(), IniBackups::folderIn(HistoryDir(m_dir->path() + QDir::separator()))))
      kept << QString::fromLatin1(TestRegistry::readAll(copy));
    QVERIFY2(kept.contains(QStringLiteral("[Theirs]\r\nx=2\r\n")), qPrintable(kept.join(u'|')));
  }

  // A value typed into the key panel and not yet saved is an edit too: a change on disk shows
  // the bar and leaves the panel and the document as they are, instead of reading the file again.
  void typedValueHoldsOffTheReload() {
    load("[Display]\r\nfDefaultFOV=75.0000\r\n");
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(1)));
    w().TreeViewINIClick();
    w().TreeViewINIDblClick();
    w().BLDPEditValue->setText(QStringLiteral("90.0000"));
    writeFromOutside(iniPath(), "[Display]\r\nfDefaultFOV=60.0000\r\n");
    w().IniFileChangedOnDisk();
    w().IniFileChangedOnDisk();
    QCOMPARE(document(), QByteArray("[Display]\r\nfDefaultFOV=75.0000\r\n"));
    QVERIFY(!w().PanelZmianaPliku->isHidden());
    QVERIFY(!w().DragPanelKey->isHidden());
    QCOMPARE(w().BLDPEditValue->text(), QStringLiteral("90.0000"));
  }

  // A writer that pauses in the middle of the file: the document is read again only once two
  // looks a settling time apart find the same file, and the reload is one step of the history,
  // so a bad one is taken back.
  void halfWrittenFileWaitsForTheRest() {
    QByteArray old = "[Display]\r\n";
    QByteArray theirs = "[Display]\r\n";
    for (int line = 0; line < 200; ++line) {
      old += "iOld" + QByteArray::number(line) + "=1\r\n";
      theirs += "iNew" + QByteArray::number(line) + "=2\r\n";
    }
    load(old);
    // The looks are made here, one after another, as the watch's timer would make them.
    writeFromOutside(iniPath(), theirs.left(theirs.size() / 2));
    w().IniFileChangedOnDisk();
    QCOMPARE(document(), old);
    writeFromOutside(iniPath(), theirs);
    w().IniFileChangedOnDisk();
    QCOMPARE(document(), old);
    w().IniFileChangedOnDisk();
    QCOMPARE(document(), theirs);
    QVERIFY(!w().IniModified);
    QVERIFY(w().StatusBarIni->currentMessage().contains(QStringLiteral("wczytano go ponownie")));

    // Taken back, the document is what it was, and no longer what the disk holds.
    QVERIFY(w().BCofnij->isEnabled());
    QVERIFY(w().BCofnij->toolTip().contains(w().BZmianaWczytaj->text()));
    w().BCofnij->click();
    QCOMPARE(document(), old);
    QVERIFY(w().IniModified);
    w().BPonow->click();
    QCOMPARE(document(), theirs);
    QVERIFY(!w().IniModified);
  }
};

VELDR_TEST(FileWatchTest)
#include "FileWatchTest.moc"
