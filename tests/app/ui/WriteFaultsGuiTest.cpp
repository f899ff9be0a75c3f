#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QTest>
#include <QToolButton>

// The INI save of the main window, failed at each of its file operations in turn: an error box
// every time, the old file as it was, nothing left beside it, and the document still marked
// modified; a save that went through leaves the new file and the document unmodified.

namespace {
using TestRegistry::readAll;
using TestRegistry::writeAll;

const QString kSaveTitle = QStringLiteral("Zapis pliku konfiguracyjnego");
const QString kOverwrite = QStringLiteral("Ten plik istnieje - nadpisać ?");
const QByteArray kOld = "[General]\r\nsLanguage=ENGLISH\r\n";
const QByteArray kNew = "[General]\r\nsLanguage=POLISH\r\n";
} // namespace

class WriteFaultsGuiTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QString iniPath() const { return m_dir->filePath(QStringLiteral("Oblivion.ini")); }

  // The window with the file loaded and its one key changed, not yet saved.
  void startEdited() {
    startWindow();
    writeAll(iniPath(), kOld);
    m_dialogs->expectOpenFile(QStringLiteral("Odczyt pliku konfiguracyjnego"), iniPath());
    m_window->BWczytajPolik->click();
    m_window->Tree.setText(m_window->Tree.last(), "sLanguage=POLISH");
    m_window->SetState(4);
    QVERIFY(m_window->IniModified);
  }

  struct Save {
    int operations = 0;
    bool written = false;
    QList<FileFaults::Operation> asked;
  };
  // Saves over the loaded file with the seam failing operation failAt (0: none) of the file's own
  // write; the copy into the backups before it is not counted.
  Save save(int failAt, bool reported = true) {
    Save result;
    const QString backups = QDir(m_dir->path()).filePath(QStringLiteral("History"));
    FileFaults::setHook([&](FileFaults::Operation operation, const QString &path) {
      if (path.startsWith(backups))
        return false;
      result.asked << operation;
      return ++result.operations == failAt;
    });
    m_dialogs->expectSaveFile(kSaveTitle, iniPath()).expectConfirm(kOverwrite, true);
    if (failAt > 0 && reported)
      m_dialogs->expectError(QString()); // its text is the system's, in the interface language
    result.written = m_window->Zapisz_INIExecute();
    FileFaults::setHook({});
    return result;
  }

  QStringList files() const {
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

private Q_SLOTS:
  void cleanup() {
    FileFaults::setHook({});
    if (m_dialogs)
      finish();
  }

  void failedIniSaveKeepsFileAndEdits() {
    startEdited();
    const QStringList before = files();
    const Save clean = save(0);
    QVERIFY(clean.written);
    QCOMPARE(readAll(iniPath()), kNew);
    QVERIFY(!m_window->IniModified);
    QCOMPARE(files(), before);
    QVERIFY(clean.operations >= 4); // create, write, flush, rename
    finish();

    for (int failAt = 1; failAt <= clean.operations; ++failAt) {
      const QString context =
          QStringLiteral("operation %1 of %2").arg(failAt).arg(clean.operations);
      startEdited();
      // A folder that refuses the temporary file leaves the file written in place.
      if (clean.asked.value(failAt - 1) == FileFaults::Operation::Create) {
        QVERIFY2(save(failAt, false).written, qPrintable(context));
        QVERIFY2(readAll(iniPath()) == kNew, qPrintable(context));
        QVERIFY2(files() == before && !m_window->IniModified, qPrintable(context));
        finish();
        continue;
      }
      const Save failed = save(failAt);
      QVERIFY2(!failed.written, qPrintable(context));
      QVERIFY2(readAll(iniPath()) == kOld, qPrintable(context));
      QVERIFY2(files() == before, qPrintable(context)); // no temporary file left
      QVERIFY2(m_window->IniModified, qPrintable(context));
      // Saved again without a fault, the edits reach the file.
      QVERIFY2(save(0).written, qPrintable(context));
      QVERIFY2(readAll(iniPath()) == kNew, qPrintable(context));
      QVERIFY2(!m_window->IniModified, qPrintable(context));
      finish();
    }
  }
};

VELDR_TEST(WriteFaultsGuiTest)
#include "WriteFaultsGuiTest.moc"
