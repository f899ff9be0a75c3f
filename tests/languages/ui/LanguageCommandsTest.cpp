#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "languages/ui/QtTranslation.h"
#include "languages/ui/TFVerLanguage.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {
const QString kProtected = QStringLiteral("Tej pozycji nie trzeba usuwać !");

// A German translation: the Game menu's caption and the first messages.
const QByteArray kGerman =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VELDR_INI>\n<FOblivionMain>"
    "<Gra1 Caption=\"Spiel\"/>"
    "<OpisyDialog><Item Name=\"xxx\" Value=\"xxx\\nNicht gespeichert !\\n?\\n\"/></OpisyDialog>"
    "</FOblivionMain>\n</VELDR_INI>\n";
} // namespace

class LanguageCommandsTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  QString settingsFile() const { return m_dir->filePath(QStringLiteral("veldr-ini_Src.INI")); }

  // The menu's i-th shown item (the built-in items stay hidden behind the list's).
  QAction *item(QMenu *menu, int i) {
    QList<QAction *> shown;
    for (QAction *action : menu->actions())
      if (action->isVisible())
        shown << action;
    return shown.value(i);
  }

  QStringList captions(QMenu *menu) {
    QStringList result;
    for (QAction *action : menu->actions())
      if (action->isVisible())
        result << action->text();
    return result;
  }

private Q_SLOTS:
  void init() {
    startFolder();
    QDir().mkpath(m_dir->filePath(QStringLiteral("LANGUAGE")));
    writeAll(m_dir->filePath(QStringLiteral("LANGUAGE/German.XML")), kGerman);
    writeAll(settingsFile(), "[Main]\r\nVerLangActive=1\r\nLangActive=0\r\n[Language]\r\n"
                             "Language_0=PLK;polski;polish.xml\r\n"
                             "Language_5=DEU;niemiecki;german.xml\r\n"
                             "Language_2=CSY;czeski;czech.xml\r\n");
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
  }

  void cleanup() {
    finish();
    // A switch put Qt's texts in that language; the next test starts from Qt's own.
    QtTranslation::use(QString());
  }

  // The menus follow the list, each language's first letter its Alt letter; a shipped
  // translation the list lacks is offered too.
  void menusFollowTheList() {
    QStringList shown = captions(w().PopupMenuLng);
    QCOMPARE(shown.mid(0, 3), (QStringList{QStringLiteral("&polski"), QStringLiteral("&niemiecki"),
                                           QStringLiteral("&czeski")}));
    QCOMPARE(captions(w().VerEdit), shown.mid(0, 3));
    QCOMPARE(captions(w().VerDel), shown.mid(0, 3));
  }

  // Switching applies the file (found in any letter case) and the message table, saves the
  // choice and shows the code; choosing it again does nothing.
  void switchLanguage() {
    item(w().PopupMenuLng, 1)->trigger();
    QCOMPARE(w().Gra1->title(), QStringLiteral("Spiel"));
    QCOMPARE(w().ABLng->text(), QStringLiteral("DEU"));
    QCOMPARE(w().Messages.message(1), QStringLiteral("Nicht gespeichert !"));
    // Messages the file leaves out keep their texts.
    QCOMPARE(w().Messages.message(3), QStringLiteral("Brak danych !"));
    QVERIFY(readAll(settingsFile()).contains("LangActive=1\r\n"));
    w().Gra1->setTitle(QStringLiteral("changed"));
    item(w().PopupMenuLng, 1)->trigger();
    QCOMPARE(w().Gra1->title(), QStringLiteral("changed"));
    // A language without its file brings back the program's own texts, messages included.
    item(w().PopupMenuLng, 2)->trigger();
    QCOMPARE(w().ABLng->text(), QStringLiteral("CSY"));
    QCOMPARE(w().Gra1->title(), QStringLiteral("&Gra"));
    QVERIFY(w().Messages.message(1) != QStringLiteral("Nicht gespeichert !"));
    QVERIFY(readAll(settingsFile()).contains("LangActive=2\r\n"));
    // And the German file is applied again over them.
    item(w().PopupMenuLng, 1)->trigger();
    QCOMPARE(w().Gra1->title(), QStringLiteral("Spiel"));
  }

  // The protected entries and the active one stay; deleting an entry before the active one
  // keeps the same language active.
  void deleteEntries() {
    item(w().PopupMenuLng, 2)->trigger(); // CSY: no file, but it is the active entry now
    m_dialogs->expectWarning(kProtected);
    item(w().VerDel, 0)->trigger();
    m_dialogs->expectWarning(kProtected);
    item(w().VerDel, 2)->trigger();
    item(w().VerDel, 1)->trigger(); // DEU goes
    QCOMPARE(w().Settings.LanguageCodes,
             (QStringList{QStringLiteral("PLK"), QStringLiteral("CSY")}));
    QCOMPARE(w().Settings.LangActive, 1);
    const QByteArray settings = readAll(settingsFile());
    QVERIFY(!settings.contains("Language_5"));
    QVERIFY(settings.contains("LangActive=1\r\n"));
  }

  // A new entry gets one more than the highest key number; ";" in its name is refused.
  void addEntries() {
    const auto add = [&](const QString &code, const QString &name, const QString &refusal) {
      m_dialogs->expectExec(QStringLiteral("FVerLanguage"), QDialog::Accepted,
                            [&](QDialog *dialog) {
                              auto *editor = static_cast<TFVerLanguage *>(dialog);
                              editor->LabEdit->setText(code);
                              editor->EVerLang->setText(name);
                              editor->EVerXML->setText(QStringLiteral("/elsewhere/french.xml"));
                            });
      m_dialogs->expectConfirm(QStringLiteral("Dodać pozycję do menu ?"), true);
      if (!refusal.isEmpty())
        m_dialogs->expectWarningContaining(refusal);
      w().VerAdd->trigger();
    };
    add(QStringLiteral("FRA"), QStringLiteral("francuski"), QString());
    QVERIFY(readAll(settingsFile()).contains("Language_6=FRA;francuski;french.xml\r\n"));
    QCOMPARE(captions(w().VerEdit).last(), QStringLiteral("&francuski"));
    add(QStringLiteral("ITA"), QStringLiteral("wło;ski"), QStringLiteral("\";\""));
    QCOMPARE(w().Settings.LanguageCodes.size(), 4);
  }

  // Editing replaces the entry's file under its own key and applies it when it is active.
  void editEntry() {
    item(w().PopupMenuLng, 1)->trigger();
    writeAll(m_dir->filePath(QStringLiteral("LANGUAGE/deutsch.xml")),
             QByteArray(kGerman).replace("Spiel", "Spiele"));
    m_dialogs->expectExec(QStringLiteral("FVerLanguage"), QDialog::Accepted, [&](QDialog *dialog) {
      auto *editor = static_cast<TFVerLanguage *>(dialog);
      QVERIFY(!editor->EVerLang->isEnabled());
      editor->EVerXML->setText(m_dir->filePath(QStringLiteral("LANGUAGE/deutsch.xml")));
    });
    m_dialogs->expectConfirm(QStringLiteral("Zapisać pozycję menu ?"), true);
    item(w().VerEdit, 1)->trigger();
    QVERIFY(readAll(settingsFile()).contains("Language_5=DEU;niemiecki;deutsch.xml\r\n"));
    QCOMPARE(w().Settings.LanguageCodes.size(), 3);
    QCOMPARE(w().Gra1->title(), QStringLiteral("Spiele"));
  }
};

VELDR_TEST(LanguageCommandsTest)
#include "LanguageCommandsTest.moc"
