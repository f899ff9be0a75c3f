#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "ini/IniTreeModel.h"
#include "platform/ui/DragPanel.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTreeView>

// Text that does not come from the program itself (file names, INI lines) is shown as it is
// written, never taken for mark-up.
class PlainTextTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

private Q_SLOTS:
  void init() { startWindow(); }
  void cleanup() { finish(); }

  // Every label of every window, made in code or by a form, says its format.
  void everyLabelIsPlainText() {
    QStringList guessing;
    for (const QLabel *label : w().findChildren<QLabel *>())
      if (label->textFormat() != Qt::PlainText)
        guessing << label->objectName() + QStringLiteral(" in ") + label->window()->objectName();
    QVERIFY2(guessing.isEmpty(), qPrintable(guessing.join(u'\n')));
  }

  // A folder and a section named like mark-up: the path bar, the key panel and the move panel
  // show them as they are.
  void namesFromFilesAreShownAsWritten() {
#ifdef Q_OS_WIN
    // Windows holds no "<" or ">" in a file name: there the section alone is mark-up.
    const QString folder = m_dir->filePath(QStringLiteral("img src=probe.png"));
#else
    const QString folder = m_dir->filePath(QStringLiteral("<img src=probe.png>"));
#endif
    QVERIFY(QDir().mkpath(folder));
    const QString ini = folder + QStringLiteral("/Oblivion.ini");
    TestRegistry::writeAll(ini, "[<img src=probe.png>]\r\n<b>bKey</b>=1\r\n");
    w().OpenIniFile(ini);
    QCOMPARE(w().CurrentIniPath, ini);
#ifndef Q_OS_WIN
    QVERIFY2(w().LVELDRINI->text().contains(QStringLiteral("<img src=probe.png>")),
             qPrintable(w().LVELDRINI->text()));
#endif
    QCOMPARE(w().LVELDRINI->textFormat(), Qt::PlainText);

    w().TreeViewINI->expandAll();
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(1)));
    w().TreeViewINIClick();
    w().TreeViewINIDblClick();
    QCOMPARE(w().LDPlSectionE->text(), QStringLiteral("[<img src=probe.png>]"));
    QCOMPARE(w().LDPlSectionE->textFormat(), Qt::PlainText);
    w().PrzeniesWierszClick();
    QVERIFY2(w().LDPlMove_Klucz->text().contains(QStringLiteral("<b>bKey</b>")),
             qPrintable(w().LDPlMove_Klucz->text()));
    QCOMPARE(w().LDPlMove_Klucz->textFormat(), Qt::PlainText);
  }
};

VELDR_TEST(PlainTextTest)
#include "PlainTextTest.moc"
