/*
 * Runs the commands for the about box, the tree's font and the tree's background on a real main
 * window. The answers of the dialogs are queued first, then the menu action is triggered and the
 * visible result is checked. Links go through the shared Shell, which is replaced for the time of
 * the check so that no browser is started.
 */
#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TAboutBox.h"
#include "app/ui/TFOblivionMain.h"
#include "platform/ui/Shell.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {
// Takes the system's place for as long as the object lives and notes what would have been started.
// The destructor puts the system's back, even when a check ends the test early.
class RecordingShell : public Shell {
public:
  RecordingShell() { Shell::install(this); }
  ~RecordingShell() override { Shell::install(nullptr); }
  bool openUrl(const QUrl &url) override {
    opened << url.toString();
    return true;
  }
  bool startProgram(const QString &program, const QStringList &, const QString &,
                    const QProcessEnvironment &) override {
    opened << program;
    return true;
  }
  QStringList opened;
};
} // namespace

class AppearanceCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }

private Q_SLOTS:
  void init() { startWindow(); }
  void cleanup() { finish(); }

  void aboutBox() {
    // The checks run while the command has the box open, so they have to be queued before the
    // trigger.
    m_dialogs->expectExec(QStringLiteral("AboutBox"), QDialog::Accepted, [](QDialog *dialog) {
      auto *box = static_cast<TAboutBox *>(dialog);
      QCOMPARE(box->windowTitle(), QStringLiteral("Info"));
      QCOMPARE(box->size(), QSize(298, 426));
      QCOMPARE(box->ProductName->text(), QStringLiteral("Product Name : VELDR_INI"));
      QCOMPARE(box->Version->text(), QStringLiteral("Version ") + QStringLiteral(VELDR_VERSION));
      QCOMPARE(box->Copyright->text(), QStringLiteral("Autorzy: zespół VELDR_INI"));
      // This build names no addresses: no link is shown, and nothing opens.
      QVERIFY(box->LMail->isHidden());
      QVERIFY(box->LWeb->isHidden());
      QVERIFY(box->OKButton->isDefault());
      // The program's own icon, not one of the style's.
      const QPixmap icon(QStringLiteral(":/icons/48x48/veldr-ini.png"));
      QVERIFY(!icon.isNull());
      QCOMPARE(box->ProgramIcon->pixmap().toImage(), icon.toImage());
    });
    w().InfoProgram->trigger();
    RecordingShell shell;
    QTest::mouseClick(w().ImageCC, Qt::LeftButton);
    QVERIFY(shell.opened.isEmpty());
  }

  // The tree's font changes and nothing else: its lines and edits stay.
  void treeFont() {
    // The inner call adds the section and the outer one adds a key under it, which makes the two
    // lines counted below.
    w().Tree.appendChild(w().Tree.appendTopLevel("[A]"), "k=edited");
    // State 4 marks the file as modified, so the last check can show that the font command leaves
    // the mark alone.
    w().SetState(4);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    font.setStrikeOut(true);
    m_dialogs->expectFontWithColor(Dialogs::FontChoice{font, QColor(0, 128, 0)});
    w().Czcionka1->trigger();
    QCOMPARE(w().TreeViewINI->font().pixelSize(), 20);
    QVERIFY(w().TreeViewINI->font().strikeOut());
    QCOMPARE(w().TreeViewINI->palette().color(QPalette::Text), QColor(0, 128, 0));
    QCOMPARE(w().Tree.size(), 2);
    QVERIFY(w().IniModified);

    // No value stands for a cancelled dialog: the font chosen before must stay.
    m_dialogs->expectFontWithColor(std::nullopt);
    w().Czcionka1->trigger();
    QCOMPARE(w().TreeViewINI->font().pixelSize(), 20);
  }

  void treeBackground() {
    m_dialogs->expectColor(QColor(10, 20, 30));
    w().TloTree1->trigger();
    QCOMPARE(w().TreeViewINI->palette().color(QPalette::Base), QColor(10, 20, 30));
    // Cancelled this time, so the colour from the first choice has to remain.
    m_dialogs->expectColor(std::nullopt);
    w().TloTree1->trigger();
    QCOMPARE(w().TreeViewINI->palette().color(QPalette::Base), QColor(10, 20, 30));
  }
};

VELDR_TEST(AppearanceCommandsTest)
#include "AppearanceCommandsTest.moc"
