#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniLoader.h"
#include "ini/IniWriter.h"
#include "languages/ui/QtTranslation.h"
#include "platform/ErrorText.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QByteArray kMark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kFile = QByteArrayLiteral("[General]\r\nsLanguage=ENGLISH\r\n\r\n"
                                           "[Display]\r\nfDefaultFOV=75.0000");
} // namespace

// The bar above the tree while the file begins with a UTF-8 byte-order mark, and its command
// that removes the mark.
class ByteOrderMarkCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString iniPath() const { return m_dir->filePath(u"Skyrim.ini"_s); }

  void load(const QByteArray &bytes) {
    writeAll(iniPath(), bytes);
    w().CurrentIniPath = iniPath();
    w().ReloadGame(0);
  }

  QByteArray document() { return IniWriter::toBytes(w().Tree); }
  // Each line with its depth, in file order (a stray CR, which a reading keeps beside the line's
  // text, left out).
  static QStringList outline(const IniTree &tree) {
    QStringList lines;
    for (IniNode node = tree.first(); node; node = tree.next(node))
      lines << QString::number(tree.depth(node)) + u' ' +
                   QString::fromLatin1(tree.text(node)).remove(u'\r');
    return lines;
  }
  QStringList outlineOfReading(const QByteArray &bytes) {
    const QString path = m_dir->filePath(u"again.ini"_s);
    writeAll(path, bytes);
    IniTree tree;
    IniLoader::load(path, tree);
    return outline(tree);
  }
  bool barShown() { return !w().PanelZnacznikBOM->isHidden(); }

private Q_SLOTS:
  void init() {
    startWindow();
    w().Descriptions.DescriptionDir = m_dir->filePath(u"Skyrim"_s);
  }

  void cleanup() {
    w().IniModified = false;
    finish();
  }

  // The bar names the file and the section the mark hides; a file without the mark, or with
  // it on another line than the first, shows none.
  void shownForTheMarkOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("names");
    QTest::newRow("before a section") << kMark + kFile << true << u"[General]"_s;
    QTest::newRow("before a comment") << kMark + "; top\r\n" + kFile << true << QString();
    QTest::newRow("none") << kFile << false << QString();
    QTest::newRow("after an empty line") << "\r\n" + kMark + kFile << false << QString();
  }
  void shownForTheMarkOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    QFETCH(QString, names);
    load(bytes);
    QCOMPARE(barShown(), shown);
    if (shown) {
      const QString text = w().LZnacznikBOM->text();
      QVERIFY2(text.contains(QDir::toNativeSeparators(iniPath())), qPrintable(text));
      QVERIFY2(text.contains(u"EF BB BF"_s), qPrintable(text));
      QVERIFY2(names.isEmpty() || text.contains(names), qPrintable(text));
      QCOMPARE(w().BUsunBOM->text(), u"Usuń znacznik BOM"_s);
    }
    // Shown or not, the document holds the file as it is.
    QCOMPARE(document(), bytes);
    QVERIFY(!w().IniModified);
  }

  // A file opened by name (the command line, "Otwórz") shows the bar as a game's file does.
  void shownForAFileOpened() {
    writeAll(iniPath(), kMark + kFile);
    w().OpenIniFile(iniPath());
    QCOMPARE(w().CurrentIniPath, iniPath());
    QVERIFY(barShown());
    QVERIFY2(w().LZnacznikBOM->text().contains(u'"' + QDir::toNativeSeparators(iniPath()) + u'"'),
             qPrintable(w().LZnacznikBOM->text()));
  }

  // The mark stays through other edits and a save; only the command removes it.
  void keptUnlessRemoved() {
    load(kMark + kFile);
    const IniNode fov = w().Tree.nodeAtLine(3);
    w().writeKeyLine(fov, "fDefaultFOV=90.0000");
    QVERIFY(w().ZapiszExecute());
    QCOMPARE(readAll(iniPath()), kMark + QByteArray(kFile).replace("75.", "90."));
    QVERIFY(barShown());
  }

  // Removing the mark is one undoable step that changes those three bytes and nothing else; the
  // bar follows the first line through undo and redo.
  void removedAsOneStep_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("before a section") << kMark + kFile;
    // A first line that held a stray CR keeps it.
    QTest::newRow("before a line with a CR") << kMark + "; a\rb\r\n" + kFile;
    QTest::newRow("a line of its own") << kMark + "\r\n" + kFile;
  }
  void removedAsOneStep() {
    QFETCH(QByteArray, bytes);
    load(bytes);
    w().BUsunBOM->click();
    QVERIFY(!barShown());
    QVERIFY(w().IniModified);
    QCOMPARE(w().UndoStack->count(), 1);
    QVERIFY(w().UndoStack->text(0).startsWith(u"Usuń znacznik BOM"_s));
    const QByteArray removed = bytes.mid(3);
    // A mark that stood alone on its line leaves no empty line in the tree: its line goes.
    if (removed.startsWith("\r\n"))
      QCOMPARE(document(), removed.mid(2));
    else
      QCOMPARE(document(), removed);
    // The tree is the one a new reading of the bytes gives: the keys are the section's again.
    QCOMPARE(outline(w().Tree), outlineOfReading(document()));

    w().UndoStack->undo();
    QCOMPARE(document(), bytes);
    QVERIFY(barShown());
    QVERIFY(!w().IniModified);
    w().UndoStack->redo();
    QVERIFY(!barShown());
    QVERIFY(w().ZapiszExecute());
    QVERIFY(!IniWriter::toBytes(w().Tree).startsWith(kMark));
    QCOMPARE(readAll(iniPath()), document());
  }

  // "Zostaw" hides the bar for this file; the next file read shows it again.
  void keptByTheUser() {
    load(kMark + kFile);
    w().BZostawBOM->click();
    QVERIFY(!barShown());
    QCOMPARE(document(), kMark + kFile);
    QCOMPARE(w().UndoStack->count(), 0);
    QVERIFY(!w().IniModified);
    load(kMark + kFile);
    QVERIFY(barShown());
  }

  // The bar's text and the difference list's notes follow a switch of the interface language.
  void textsFollowTheLanguage() {
    m_window.reset();
    startFolder();
    QDir().mkpath(m_dir->filePath(u"LANGUAGE"_s));
    writeAll(m_dir->filePath(u"LANGUAGE/english.xml"_s),
             readAll(QStringLiteral(VELDR_SOURCE_DIR "/resources/LANGUAGE/english.xml")));
    writeAll(m_dir->filePath(u"veldr-ini_Src.INI"_s),
             "[Main]\r\nVerLangActive=1\r\nLangActive=0\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\nLanguage_1=ENU;English;english.xml\r\n");
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    w().Descriptions.StarterTable = {};
    w().Descriptions.DescriptionDir = m_dir->filePath(u"Skyrim"_s);
    load(kMark + kFile);
    const QString other = m_dir->filePath(u"other.ini"_s);
    writeAll(other, kFile);
    m_dialogs->expectOpenFile(u"Odczyt pliku konfiguracyjnego"_s, other);
    w().Nowewyszukiwanie1->trigger();
    w().IniModified = true;
    w().refreshDifferences();
    QVERIFY(w().LDiffPliki->text().contains(u"Niezapisane zmiany"_s));

    w().ApplyLanguage(1, false);
    const auto restore = qScopeGuard([] {
      ErrorText::use(ErrorText::Language::Polish);
      QtTranslation::use(QString());
    });
    QCOMPARE(w().BUsunBOM->text(), u"Remove the BOM"_s);
    QVERIFY2(w().LZnacznikBOM->text().startsWith(u"The file"_s),
             qPrintable(w().LZnacznikBOM->text()));
    QVERIFY2(w().LDiffPliki->text().contains(u"Edits not saved are not in the list."_s),
             qPrintable(w().LDiffPliki->text()));
  }
};

VELDR_TEST(ByteOrderMarkCommandsTest)
#include "ByteOrderMarkCommandsTest.moc"
