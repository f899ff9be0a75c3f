#include "TestRegistry.h"
#include "ui/ControlTexts.h"
#include "ui/WindowFixture.h"

#include "app/ui/TAboutBox.h"
#include "app/ui/TZAnulujClose.h"
#include "games/ui/TFNowaGra.h"
#include "ini/IniTreeModel.h"
#include "ini/ui/TFKopieZapasowe.h"
#include "languages/ui/QtTranslation.h"
#include "languages/ui/TFVerLanguage.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/ui/Hints.h"
#include "tweaks/ui/TFPoprawki.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

using namespace Qt::StringLiterals;

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {

const QString kShippedFile = QStringLiteral(VELDR_SOURCE_DIR "/resources/LANGUAGE/english.xml");

// A translation that replaces one error text.
const QByteArray kGerman =
    "<L><FOblivionMain><ErrorTexts>"
    "<Item Name=\"FileRead\" Value=\"Datei &quot;%1&quot; nicht lesbar: %2\"/>"
    "</ErrorTexts></FOblivionMain></L>";

// One text a window shows: where it is and what it says.
struct Shown {
  QString where; // window/object:property
  QString text;
};

void add(QList<Shown> &texts, const QString &where, const QString &text) {
  if (!text.isEmpty())
    texts.append({where, text});
}

// Every caption, hint and tooltip of the window and of everything in it, not descending into
// another window it holds (a pop-up menu and its items are the window's). Unnamed objects count
// too: a Polish text no translation can reach is a fault as well.
void collect(QObject *object, const QString &window, QList<Shown> &texts) {
  // The language items are the list's names, in whatever language the list gives them.
  static const QRegularExpression languageItem(QStringLiteral("^((PUL|MLE|MLD)\\d+|SHP.*)$"));
  const QString name = object->objectName();
  if (!languageItem.match(name).hasMatch()) {
    const QString at = window + u'/' +
                       (name.isEmpty() ? QStringLiteral("(unnamed ") +
                                             QLatin1String(object->metaObject()->className()) + u')'
                                       : name);
    add(texts, at + QStringLiteral(":caption"), captionOf(object));
    add(texts, at + QStringLiteral(":hint"), Hints::of(object));
    if (auto *widget = qobject_cast<QWidget *>(object)) {
      if (widget->isWindow() && !qobject_cast<QMenu *>(widget))
        add(texts, at + QStringLiteral(":title"), widget->windowTitle());
      add(texts, at + QStringLiteral(":tooltip"), widget->toolTip());
    } else if (auto *action = qobject_cast<QAction *>(object)) {
      if (action->toolTip() != QString(action->text()).remove(u'&'))
        add(texts, at + QStringLiteral(":tooltip"), action->toolTip());
    }
  }
  for (QObject *child : object->children()) {
    if (auto *widget = qobject_cast<QWidget *>(child);
        widget && widget->isWindow() && !qobject_cast<QMenu *>(widget))
      continue;
    collect(child, window, texts);
  }
}

bool hasPolishLetter(const QString &text) {
  static const QString letters = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
  for (const QChar c : text)
    if (letters.contains(c))
      return true;
  return false;
}

// A text that reads the same in both languages: names, codes, the type letters, numbers and
// signs.
bool sameInBothLanguages(const QString &text) {
  static const QStringList same{QStringLiteral("OK"),        QStringLiteral("INI"),
                                QStringLiteral("VELDR_INI"), QStringLiteral("PLK"),
                                QStringLiteral("ENU"),       QStringLiteral("xxx"),
                                QStringLiteral("?")};
  static const QRegularExpression noWords(QStringLiteral("^[^A-Za-z]*[A-Za-z]?[^A-Za-z]*$"));
  // The game's name (the Game menu's items), and the version line, which the program writes.
  return same.contains(text.trimmed()) || noWords.match(text).hasMatch() ||
         text.contains(QLatin1String("Oblivion")) || text.startsWith(QLatin1String("Version "));
}

} // namespace

class EnglishTranslationTest : public QObject, protected WindowFixture {
  Q_OBJECT

  QList<QWidget *> windows() const {
    return {m_window.get(),
            m_window->AboutBox,
            m_window->ZAnulujClose,
            m_window->FNowaGra,
            m_window->FVerLanguage,
            m_window->FVerLanguage->FindDialog,
            m_window->FVerLanguage->ReplaceDialog,
            m_window->FKopieZapasowe,
            m_window->FPoprawki};
  }

  QList<Shown> shownTexts() const {
    QList<Shown> texts;
    for (QWidget *window : windows())
      collect(window, window->objectName(), texts);
    return texts;
  }

private Q_SLOTS:
  void init() {
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
    startFolder();
    // The list names English; the file is the one the program ships.
    QDir().mkpath(m_dir->filePath(QStringLiteral("LANGUAGE")));
    writeAll(m_dir->filePath(QStringLiteral("LANGUAGE/english.xml")), readAll(kShippedFile));
    writeAll(m_dir->filePath(QStringLiteral("LANGUAGE/german.xml")), kGerman);
    writeAll(m_dir->filePath(QStringLiteral("veldr-ini_Src.INI")),
             "[Main]\r\nVerLangActive=1\r\nLangActive=0\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\nLanguage_1=ENU;English;english.xml\r\n"
             "Language_2=DEU;Deutsch;german.xml\r\n");
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
  }
  void cleanup() {
    finish();
    ErrorText::use(ErrorText::Language::Polish);
    QtTranslation::use(QString());
  }

  // Switching to English leaves no Polish text in any of the windows or in the message
  // table: no Polish letter, and no Polish text shown unchanged.
  void noPolishLeft() {
    QStringList polish;
    for (const Shown &shown : shownTexts())
      polish << shown.text;
    const QStringList polishMessages = m_window->Messages.Messages;

    m_window->ApplyLanguage(1, false);
    QCOMPARE(m_window->ABLng->text(), QStringLiteral("ENU"));

    QStringList left;
    for (const Shown &shown : shownTexts())
      if (hasPolishLetter(shown.text) ||
          (polish.contains(shown.text) && !sameInBothLanguages(shown.text)))
        left << shown.where + QStringLiteral(": ") + shown.text;
    for (int n = 0; n < 28; ++n) {
      const QString text = m_window->Messages.message(n);
      if (text.isEmpty() || hasPolishLetter(text) ||
          (polishMessages.contains(text) && !sameInBothLanguages(text)))
        left << QStringLiteral("message %1: %2").arg(n).arg(text);
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    QCOMPARE(m_window->Messages.message(20), QStringLiteral("Save changes?"));
    // Removing a protected entry is refused, and says so.
    QCOMPARE(m_window->Messages.message(18), QStringLiteral("This entry cannot be removed."));
    // The file gives every error text, in the English the program raises it in.
    for (const ErrorText::Entry &entry : ErrorText::entries())
      QCOMPARE(ErrorText::text(entry.english), QString::fromUtf8(entry.english));
  }

  // The undo button's hint names its step with the interface's own words, in either language.
  void undoHintFollowsTheLanguage() {
    const QString ini = m_dir->filePath(QStringLiteral("Oblivion.ini"));
    writeAll(ini, "[Display]\r\nfDefaultFOV=75.0000\r\n");
    m_window->CurrentIniPath = ini;
    m_window->Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    m_window->ReloadGame(0);
    m_window->TreeViewINI->expandAll();
    m_window->TreeViewINI->setCurrentIndex(
        m_window->TreeModel->indexOf(m_window->Tree.nodeAtLine(1)));
    m_window->TreeViewINIClick();
    m_window->TreeViewINIDblClick();
    m_window->BLDPEditValue->setText(QStringLiteral("90.0000"));
    m_window->BLDPZapisz->click();
    QCOMPARE(m_window->BCofnij->toolTip(), QStringLiteral("Cofnij: Zapisz fDefaultFOV"));
    m_window->ApplyLanguage(1, false);
    QCOMPARE(m_window->BCofnij->toolTip(), QStringLiteral("Undo: Save fDefaultFOV"));
    m_window->IniModified = false;
  }

  // The window reports errors in Polish; a translation replaces the texts it names, and the next
  // language starts again from the Polish ones.
  void errorTextsFollowTheLanguage() {
    const QString missing = m_dir->filePath(QStringLiteral("gone.xml"));
    const auto loadError = [&] {
      try {
        m_window->FVerLanguage->loadFile(missing);
      } catch (const VeldrError &error) {
        return error.message();
      }
      return QString();
    };
    const QString shown = QDir::toNativeSeparators(missing);
    QCOMPARE(loadError(),
             QStringLiteral("Nie można odczytać pliku \"%1\". Plik nie istnieje.").arg(shown));
    m_window->ApplyLanguage(2, false);
    QCOMPARE(loadError(),
             QStringLiteral("Datei \"%1\" nicht lesbar: Plik nie istnieje.").arg(shown));
    m_window->ApplyLanguage(1, false);
    QCOMPARE(loadError(),
             QStringLiteral("Cannot read file \"%1\". The file does not exist.").arg(shown));
    m_window->ApplyLanguage(2, false);
    QCOMPARE(loadError(),
             QStringLiteral("Datei \"%1\" nicht lesbar: Plik nie istnieje.").arg(shown));
  }

  // The questions of the start (the default game's paths) come before the first showing: with
  // English saved, they and the texts of their buttons are English already.
  void startQuestionsSpeakTheSavedLanguage() {
    m_window.reset();
    writeAll(m_dir->filePath(QStringLiteral("veldr-ini_Src.INI")),
             "[Main]\r\nVerLangActive=1\r\nLangActive=1\r\n[Language]\r\n"
             "Language_0=PLK;polski;polish.xml\r\nLanguage_1=ENU;English;english.xml\r\n");
    QtTranslation::use(QStringLiteral("pl"));
    m_window = std::make_unique<TFOblivionMain>(startupSettings());
    QCOMPARE(m_window->Messages.message(21).left(24), u"The path of the file \"Ob"_s);
    QCOMPARE(m_window->Messages.message(20), u"Save changes?"_s);
    QCOMPARE(ErrorText::text("Cannot read file \"%1\". %2"), u"Cannot read file \"%1\". %2"_s);
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), u"&Yes"_s);
  }

  // Shown to edit an existing entry, the game dialog and the translation editor are titled for
  // editing, in the language shown; hidden again, they are titled for adding, whatever language
  // came in between.
  void dialogsAreTitledForEditing() {
    TFNowaGra &game = *m_window->FNowaGra;
    TFVerLanguage &editor = *m_window->FVerLanguage;
    const auto titles = [&](bool editing) {
      game.EditMode = editor.EditMode = editing;
      game.show();
      editor.show();
      const QStringList shown{game.windowTitle(), editor.windowTitle()};
      game.hide();
      editor.hide();
      return shown;
    };
    const QStringList polish{u"Nowa gra w menu"_s, u"Nowa wersja językowa"_s};
    QCOMPARE(titles(true), (QStringList{u"Edycja gry w menu"_s, u"Edycja wersji językowej"_s}));
    QCOMPARE(titles(false), polish);
    m_window->ApplyLanguage(1, false);
    QCOMPARE(titles(true), (QStringList{u"Edit a game in the menu"_s, u"Edit a language"_s}));
    QCOMPARE(titles(false), (QStringList{u"Add a game to the menu"_s, u"Add a language"_s}));
    m_window->ApplyLanguage(0, false);
    QCOMPARE(titles(false), polish);
    game.EditMode = editor.EditMode = false;
  }

  // The memo's greyed hint, set by the program rather than by a translation, follows a switch.
  void memoHintFollowsTheLanguage() {
    m_window->DBMText->setReadOnly(false);
    m_window->ApplyLanguage(1, false);
    QCOMPARE(m_window->DBMText->placeholderText(),
             QStringLiteral("Key description - correct it or clear it"));
    m_window->ApplyLanguage(0, false);
    QCOMPARE(m_window->DBMText->placeholderText(),
             QStringLiteral("Opis klucza - popraw lub wyczyść"));
  }

  // Qt's own texts (the standard buttons, the file dialogs) follow the language both ways: the
  // previous language's translation goes, and English has none (Qt's texts are English).
  void qtTextsFollowTheLanguage() {
    const auto yesNo = [] {
      QMessageBox box(QMessageBox::Question, QString(), QString(),
                      QMessageBox::Yes | QMessageBox::No);
      return box.button(QMessageBox::Yes)->text() + u'/' + box.button(QMessageBox::No)->text();
    };
    // As the program starts: in Polish.
    QtTranslation::use(QStringLiteral("pl"));
    QCOMPARE(yesNo(), QStringLiteral("&Tak/&Nie"));
    m_window->ApplyLanguage(1, false);
    QCOMPARE(yesNo(), QStringLiteral("&Yes/&No"));
    m_window->ApplyLanguage(0, false);
    QCOMPARE(yesNo(), QStringLiteral("&Tak/&Nie"));
    m_window->ApplyLanguage(2, false);
    QCOMPARE(yesNo(), QStringLiteral("&Ja/&Nein"));
    m_window->ApplyLanguage(1, false);
    QCOMPARE(yesNo(), QStringLiteral("&Yes/&No"));
  }

  // The file dialogs the program opens are titled in the language too.
  void fileDialogTitles() {
    m_window->ApplyLanguage(1, false);
    TFVerLanguage &editor = *m_window->FVerLanguage;
    m_dialogs->expectOpenFile(QStringLiteral("Browse"), QString());
    editor.EVerXMLBrowse->trigger();
    m_dialogs->expectOpenFile(QStringLiteral("Open an *.XML file"), QString());
    editor.OpenButtonClick();
    m_dialogs->expectSaveFile(QStringLiteral("Save the *.XML file"), QString());
    editor.SaveButtonClick();
    m_dialogs->expectSaveFile(QStringLiteral("Save file"), QString());
    m_window->MenuItemSaveClick();
    TFNowaGra &game = *m_window->FNowaGra;
    m_dialogs->expectOpenFile(QStringLiteral("Browse"), QString());
    game.ENowaSciezkaEXEBrowse->trigger();
    m_dialogs->expectOpenFile(QStringLiteral("Game icon in the menu"), QString());
    game.ENowaSciezkaICOBrowse->trigger();
    m_dialogs->expectOpenFile(QStringLiteral("Change the game's icon"), QString());
    game.ImageIcoGameDblClick();
  }

  // The game dialog's icon caption shows its whole text, clear of the text beside it that says
  // why a game cannot be added, in English and with a longer caption a translation may give.
  void gameDialogIconCaption() {
    m_window->ApplyLanguage(1, false);
    TFNowaGra &game = *m_window->FNowaGra;
    const int problemRight = game.LNowaProblem->geometry().right();
    QCOMPARE(game.LNowaICO->text(), QStringLiteral("Icon"));
    for (const QString &caption : {QStringLiteral("Icon"), QStringLiteral("Icon of the game")}) {
      game.LNowaICO->setText(caption);
      game.show();
      QVERIFY(QTest::qWaitForWindowExposed(&game));
      QVERIFY(game.LNowaICO->width() >= game.LNowaICO->sizeHint().width());
      QVERIFY2(!game.LNowaICO->geometry().intersects(game.LNowaProblem->geometry()),
               qPrintable(caption));
      QCOMPARE(game.LNowaProblem->geometry().right(), problemRight);
      game.hide();
    }
  }

  // Every title and item of the main menu has a letter of its own in its menu (Alt and the
  // letter), in Polish and in English; the games and languages get theirs as their menu opens.
  void menuMnemonics() {
    const auto faults = [&](const QString &language) {
      QStringList found;
      std::function<void(QWidget *, const QString &)> walk = [&](QWidget *menu,
                                                                 const QString &path) {
        if (auto *popup = qobject_cast<QMenu *>(menu))
          Q_EMIT popup->aboutToShow();
        QHash<QKeySequence, QString> taken;
        for (QAction *item : menu->actions()) {
          if (item->isSeparator())
            continue;
          const QString where = language + path + u'/' + item->text();
          const QKeySequence keys = QKeySequence::mnemonic(item->text());
          if (keys.isEmpty())
            found << where + QStringLiteral(": no letter");
          else if (taken.contains(keys))
            found << where + QStringLiteral(": the letter of ") + taken.value(keys);
          else
            taken.insert(keys, item->text());
          if (item->menu())
            walk(item->menu(), path + u'/' + item->text());
        }
      };
      walk(m_window->MainMenuINI, QString());
      return found;
    };
    QStringList found = faults(QStringLiteral("Polish"));
    m_window->ApplyLanguage(1, false);
    found << faults(QStringLiteral("English"));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
  }

  // The shipped file holds only what the editor applies.
  void checkTranslationAcceptsIt() {
    const TestRegistry::CliRun run =
        TestRegistry::runCli({QStringLiteral("check-translation"), kShippedFile});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.code, 0);
  }
};

VELDR_TEST(EnglishTranslationTest)
#include "EnglishTranslationTest.moc"
