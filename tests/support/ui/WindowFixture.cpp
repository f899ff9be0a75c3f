#include "WindowFixture.h"

#include "ini/IniTreeModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

void WindowFixture::startFolder() {
  // A test that failed half-way may have left its window and dialogs; they go first, so the
  // dialogs installed under the new ones are never a destroyed script.
  m_window.reset();
  m_dialogs.reset();
  m_dir = std::make_unique<QTemporaryDir>();
  m_dialogs = std::make_unique<ScriptedDialogs>();
}

void WindowFixture::startWindow() {
  startFolder();
  m_window = std::make_unique<TFOblivionMain>(startupSettings());
  // The tests of this window make the description tables they work on; a table they leave to the
  // window starts empty, not with the descriptions that ship with the program.
  m_window->Descriptions.StarterTable = {};
  new QAbstractItemModelTester(
      m_window->TreeModel, QAbstractItemModelTester::FailureReportingMode::QtTest, m_window.get());
}

void WindowFixture::finish() {
  m_window.reset();
  const bool met = m_dialogs->verify();
  const QString failures = m_dialogs->failures().join(u'\n');
  m_dialogs.reset();
  m_dir.reset();
  QVERIFY2(met, qPrintable(failures));
}

StartupSettings WindowFixture::startupSettings() const {
  return StartupSettings::Load(ResolveProgramPaths(m_dir->filePath(QStringLiteral("veldr-ini"))));
}
