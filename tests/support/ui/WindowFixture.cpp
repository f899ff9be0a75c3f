#include "WindowFixture.h"

#include "ini/IniTreeModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

void WindowFixture::startFolder() {
  m_dir = std::make_unique<QTemporaryDir>();
  m_dialogs = std::make_unique<ScriptedDialogs>();
}

void WindowFixture::startWindow() {
  startFolder();
  m_window = std::make_unique<TFOblivionMain>(startupSettings());
  new QAbstractItemModelTester(
      m_window->TreeModel, QAbstractItemModelTester::FailureReportingMode::QtTest, m_window.get());
}

void WindowFixture::finish() {
  m_window.reset();
  QVERIFY2(m_dialogs->verify(), qPrintable(m_dialogs->failures().join(u'\n')));
  m_dialogs.reset();
  m_dir.reset();
}

StartupSettings WindowFixture::startupSettings() const {
  return StartupSettings::Load(ResolveProgramPaths(m_dir->filePath(QStringLiteral("veldr-ini"))));
}
