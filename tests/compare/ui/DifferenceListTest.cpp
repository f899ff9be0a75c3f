#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"
#include "platform/ErrorText.h"
#include "platform/ui/DragPanel.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {
const QString kOpenTitle = QStringLiteral("Odczyt pliku konfiguracyjnego");
const QString kNoData = QStringLiteral("Brak danych !");
} // namespace

class DifferenceListTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString edited() const { return m_dir->filePath(QStringLiteral("Oblivion.ini")); }
  QString other() const { return m_dir->filePath(QStringLiteral("friend.ini")); }

  void compare() {
    m_dialogs->expectOpenFile(kOpenTitle, other());
    w().Nowewyszukiwanie1->trigger();
  }

  QStringList rows() {
    QStringList result;
    for (int i = 0; i < w().ListBoxDiff->count(); ++i)
      result << w().ListBoxDiff->item(i)->text();
    return result;
  }

  // Goes through the current row, as the menu action takes no row of its own;
  // copyWithoutASelectedRow shows what happens when nothing is selected.
  void copyValueOf(int row) {
    w().ListBoxDiff->setCurrentRow(row);
    w().Kopiujwarto1->trigger();
  }

private Q_SLOTS:
  void init() {
    startWindow();
    writeAll(edited(), "[General]\r\niSize W=800\r\nbFoo=1\r\n[Display]\r\niSize W=1024\r\n"
                       "sName=a\r\n");
    // Sections and keys differ in letter case here and still have to match. sName differs only in
    // the case of its value, which is not listed as a difference.
    writeAll(other(), "[general]\r\nisize w=800\r\n[Display]\r\niSize W=1280\r\nsName=A\r\n"
                      "sOnly=x\r\n");
    w().CurrentIniPath = edited();
    // Must follow the assignment of CurrentIniPath, since the reload is given no path.
    w().ReloadGame(0);
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() {
    ErrorText::use(ErrorText::Language::Polish);
    finish();
  }

  void compareFillsTheList() {
    compare();
    // Row 3 is a key the second file lacks, rows 5 and 6 are the two values of one differing key,
    // and row 12 is a key the first file lacks. Missing keys end in " * ", differing ones do not.
    QCOMPARE(rows(),
             (QStringList{QString(37, u'-'), QStringLiteral("*   Plik 1 -> Plik 2    * "),
                          QString(37, u'-'), QStringLiteral("bFoo;  1 * "), QString(37, u'-'),
                          QStringLiteral("iSize W;  1024"), QStringLiteral("iSize W;  1280"),
                          QString(37, u'-'), QString(37, u'-'),
                          QStringLiteral("*   Plik 2 -> Plik 1    * "), QString(37, u'-'),
                          QString(26, u' '), QStringLiteral("sOnly;  x * "), QString(37, u'-')}));
    QVERIFY(w().DragPanelDiff->isVisible());
    QCOMPARE(w().ListBoxDiff->currentRow(), 1);
    QVERIFY(!w().IniModified);
    // Closed and shown again, the list is the same.
    w().SBOKDiff->click();
    QVERIFY(!w().DragPanelDiff->isVisible());
    w().Pokawyniki1->trigger();
    QCOMPARE(w().ListBoxDiff->count(), 14);
  }

  // The other file's value of a key of the second section lands on that section's line, not on
  // the first section's line of the same key, and "Zapisz" writes it there.
  void carryAValueAndSave() {
    compare();
    // Row 6 holds the other file's 1280, while the same key in the first section has 800 in both
    // files.
    copyValueOf(6);
    const IniNode display = w().Tree.nodeAtLine(4);
    QCOMPARE(w().Tree.text(display), QByteArray("iSize W=1024"));
    QCOMPARE(w().SelectedNode, display);
    QVERIFY(w().DragPanelKey->isVisible());
    QCOMPARE(w().BLDPEditValue->text(), QStringLiteral("1280"));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(display), QByteArray("iSize W=1280"));
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("iSize W=800"));
    m_dialogs->expectSaveFile(QStringLiteral("Zapis pliku konfiguracyjnego"), edited())
        .expectConfirm(QStringLiteral("Ten plik istnieje - nadpisać ?"), true);
    // Saving must change only the one value: key order, line ends and the remaining lines are
    // compared byte for byte.
    QVERIFY(w().Zapisz_INIExecute());
    QCOMPARE(readAll(edited()), QByteArray("[General]\r\niSize W=800\r\nbFoo=1\r\n[Display]\r\n"
                                           "iSize W=1280\r\nsName=a\r\n"));
  }

  // A missing key's value is carried without the row's marker.
  void missingKeyCarriesItsValueOnly() {
    compare();
    // Row 3 reads "bFoo;  1 * ", so both the key before the semicolon and the trailing marker have
    // to be cut off to leave "1".
    copyValueOf(3);
    QCOMPARE(w().Tree.text(w().SelectedNode), QByteArray("bFoo=1"));
    QCOMPARE(w().BLDPEditValue->text(), QStringLiteral("1"));
  }

  // Rows that name no key of the edited file lead nowhere: message 3, no key panel.
  void rowsWithoutAKeyOfTheEditedFile_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("copy");
    QTest::newRow("separator, jump") << 0 << false;
    QTest::newRow("header, copy") << 1 << true;
    QTest::newRow("blank line, copy") << 11 << true;
    QTest::newRow("key only the other file has, copy") << 12 << true;
    QTest::newRow("key only the other file has, jump") << 12 << false;
  }

  // The copy action and the Return key are two ways into the same lookup, and both must end in the
  // warning without touching the file.
  void rowsWithoutAKeyOfTheEditedFile() {
    QFETCH(int, row);
    QFETCH(bool, copy);
    compare();
    w().ListBoxDiff->setCurrentRow(row);
    m_dialogs->expectWarning(kNoData);
    if (copy)
      w().Kopiujwarto1->trigger();
    else
      QTest::keyClick(w().ListBoxDiff, Qt::Key_Return);
    QVERIFY(!w().DragPanelKey->isVisible());
    QVERIFY(!w().IniModified);
  }

  void jumpSelectsTheKeyOfItsSection() {
    compare();
    // The row's position is taken from its item, so the test does not depend on font or row
    // height.
    const QPoint at = w().ListBoxDiff->visualItemRect(w().ListBoxDiff->item(5)).center();
    QTest::mouseClick(w().ListBoxDiff->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w().ListBoxDiff->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w().SelectedNode, w().Tree.nodeAtLine(4));
    QVERIFY(w().TreeViewINI->hasFocus());
    QVERIFY(!w().DragPanelKey->isVisible());
  }

  void copyWithoutASelectedRow() {
    compare();
    w().ListBoxDiff->clearSelection();
    m_dialogs->expectWarning(QStringLiteral("Zaznacz klucz !"));
    w().Kopiujwarto1->trigger();
  }

  // A second file that cannot be read is reported, and the list stays as it was.
  void unreadableFileKeepsTheList() {
    compare();
    // A folder with an INI name cannot be opened for reading as a file, whatever rights the user
    // running the test has.
    QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("folder.ini"))));
    m_dialogs->expectOpenFile(kOpenTitle, m_dir->filePath(QStringLiteral("folder.ini")))
        .expectError(QStringLiteral("folder.ini"));
    w().Nowewyszukiwanie1->trigger();
    QCOMPARE(w().ListBoxDiff->count(), 14);
  }

  // A cancelled choice compares again with the file chosen before; with none, nothing happens.
  void cancelRepeatsTheLastComparison() {
    m_dialogs->expectOpenFile(kOpenTitle, QString());
    w().Nowewyszukiwanie1->trigger();
    QVERIFY(!w().DragPanelDiff->isVisible());
    compare();
    // The other file now equals the edited one, so an empty list proves that the file was read
    // again and the old rows were not just shown once more.
    writeAll(other(), "[General]\r\niSize W=800\r\nbFoo=1\r\n[Display]\r\niSize W=1024\r\n"
                      "sName=a\r\n");
    m_dialogs->expectOpenFile(kOpenTitle, QString());
    w().Nowewyszukiwanie1->trigger();
    QCOMPARE(w().ListBoxDiff->count(), 0);
    QVERIFY(w().DragPanelDiff->isVisible());
  }

  // The caption names file 1 and file 2 of the headers; the full paths are in its tooltip.
  void captionNamesTheFiles() {
    QVERIFY(w().LDiffPliki->text().isEmpty());
    compare();
    QCOMPARE(w().LDiffPliki->text(), QStringLiteral("Oblivion.ini → friend.ini"));
    QVERIFY(w().LDiffPliki->toolTip().contains(QDir::toNativeSeparators(edited())));
    QVERIFY(w().LDiffPliki->toolTip().contains(QDir::toNativeSeparators(other())));
    QVERIFY(w().LDiffPliki->toolTip().startsWith(QStringLiteral("Plik 1: ")));
    ErrorText::use(ErrorText::Language::English);
    compare();
    QVERIFY2(w().LDiffPliki->toolTip().startsWith(QStringLiteral("File 1: ")),
             qPrintable(w().LDiffPliki->toolTip()));
    ErrorText::use(ErrorText::Language::Polish);
    // Two files of one name are told apart by their folders.
    const QString copy = m_dir->filePath(QStringLiteral("copy/Oblivion.ini"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("copy")));
    writeAll(copy, readAll(edited()));
    const QString folder = QDir(m_dir->path()).dirName();
    m_dialogs->expectOpenFile(kOpenTitle, copy);
    w().Nowewyszukiwanie1->trigger();
    QCOMPARE(
        w().LDiffPliki->text(),
        folder +
            QStringLiteral("/Oblivion.ini → copy/Oblivion.ini").replace(u'/', QDir::separator()));
  }

  // Edits not saved are not in the list, and the caption says so; once saved, the list is made
  // again from the files as they are now, and so after the file was read again from disk.
  void madeAgainAfterASave() {
    compare();
    copyValueOf(6);
    w().BLDPZapisz->click();
    QVERIFY(w().IniModified);
    QVERIFY(rows().contains(QStringLiteral("iSize W;  1280")));
    QVERIFY2(w().LDiffPliki->text().contains(QStringLiteral("Niezapisane zmiany")),
             qPrintable(w().LDiffPliki->text()));
    QVERIFY(w().ZapiszExecute());
    QVERIFY(!rows().contains(QStringLiteral("iSize W;  1280")));
    QCOMPARE(rows().size(), 11);
    QCOMPARE(w().LDiffPliki->text(), QStringLiteral("Oblivion.ini → friend.ini"));

    // Another program changes the file; the unmodified document reads it again.
    writeAll(edited(), "[General]\r\niSize W=800\r\n[Display]\r\niSize W=1280\r\nsName=A\r\n"
                       "sOnly=x\r\n");
    QFile file(edited());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    // Read once two looks find the same bytes.
    w().IniFileChangedOnDisk();
    w().IniFileChangedOnDisk();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("iSize W=800"));
    QCOMPARE(rows(), QStringList());
  }

  // A file that can no longer be compared leaves the list as it was, marked out of date.
  void outOfDateWhenAFileCannotBeRead() {
    compare();
    QVERIFY(QFile::remove(other()));
    QVERIFY(QDir().mkdir(other()));
    copyValueOf(6);
    w().BLDPZapisz->click();
    QVERIFY(w().ZapiszExecute());
    QCOMPARE(w().ListBoxDiff->count(), 14);
    QVERIFY2(w().LDiffPliki->text().contains(QStringLiteral("Lista jest nieaktualna")),
             qPrintable(w().LDiffPliki->text()));
    QVERIFY(w().LDiffPliki->text().contains(QStringLiteral("friend.ini")));
  }

  void nothingWithoutAnOpenFile() {
    w().CurrentIniPath.clear();
    w().Nowewyszukiwanie1->trigger(); // no dialog is expected
    QVERIFY(!w().DragPanelDiff->isVisible());
  }
};

VELDR_TEST(DifferenceListTest)
#include "DifferenceListTest.moc"
