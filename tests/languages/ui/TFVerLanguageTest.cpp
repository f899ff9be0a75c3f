/*
 * Drives the language-version window through its widgets and commands, and checks what ends up in
 * the editor, in the entry's fields and on disk. The test functions share one fixture: init()
 * builds a temporary folder, a set of scripted dialogs and a window, and cleanup() takes them down
 * and fails the test if the script was not met. A test queues the dialogs it expects, with their
 * answers, before the action that raises them, because the action runs straight through them.
 * Faults in file operations are injected through a process-wide hook, which has to be cleared
 * again. Functions ending in _data supply the rows for the function of the same name.
 */
#include "TestRegistry.h"
#include "ui/ScriptedDialogs.h"

#include "languages/ui/TFVerLanguage.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"
#include "platform/ui/Hints.h"

// QScintilla's headers use Qt's bare keywords, which this program switches off.
#define signals Q_SIGNALS
// Both macros are undefined again right after the two QScintilla headers, so the code below sees
// the program's usual setting; that is why the test class has to write Q_SLOTS.
#define slots Q_SLOTS
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using TestRegistry::readAll;
using TestRegistry::writeAll;

namespace {
// Asked with three answers (yes, no, cancel) before a command would drop edits. The overwrite
// question below it has two answers and belongs to the save itself, so one command can raise both.
const QString kSaveQuestion = QStringLiteral("Zapisać ?");
const QString kOverwrite = QStringLiteral("Ten plik istnieje - nadpisać ?");
const QString kOpenTitle = QStringLiteral("Pobierz plik *.XML");
const QString kSaveTitle = QStringLiteral("Zapisz plik *.XML");
const QString kBrowseTitle = QStringLiteral("Przeglądaj");

// Builds the whole question for one file. The path is put into the platform's separators first, so
// on Windows the expected text has backslashes although the tests build their paths with slashes.
QString changedElsewhere(const QString &file) {
  return QStringLiteral("Plik \"%1\" został zmieniony przez inny program od chwili otwarcia. "
                        "Zastąpić go?")
      .arg(QDir::toNativeSeparators(file));
}

// alpha(0) beta(6) Alpha(11) alphabet(17) CR LF alpha(27)
const QString kSearchText = QStringLiteral("alpha beta Alpha alphabet\r\nalpha");
} // namespace

// The window, the dialogs and the folder exist from init() to cleanup(), so the helpers below may
// be used only inside a test function. Members are destroyed in reverse order of declaration,
// which gives the same order as cleanup(): window, then dialogs, then folder.
class TFVerLanguageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  std::unique_ptr<TFVerLanguage> m_window;

  TFVerLanguage &d() { return *m_window; }
  QsciScintilla &editor() { return *m_window->VerSynEdit; }
  QString path(const QString &name) const { return m_dir->filePath(name); }

  // Waits for the window to be active, since the focus checks and key clicks after it depend on
  // that. A QVERIFY that fails in a helper returns from the helper alone: the failure is recorded,
  // but the calling test goes on.
  void show() {
    d().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  // Sends a raw Scintilla message. Positions in these messages are byte offsets in the document;
  // the search text is plain ASCII, so there an offset equals the character index.
  long sci(unsigned int message, unsigned long w = 0, long l = 0) {
    return editor().SendScintilla(message, w, l);
  }
  // With nothing selected, start and end both give the caret's position. The search tests rely on
  // this when they check that a failed search left the caret where it was.
  long selectionStart() { return sci(QsciScintillaBase::SCI_GETSELECTIONSTART); }
  long selectionEnd() { return sci(QsciScintillaBase::SCI_GETSELECTIONEND); }

  // A translation file of the entry being edited, loaded as the window opens.
  void showEditing(const QString &file) {
    // The two flags and the path must be set before show(), because the file is read while the
    // window is being shown. This overload stands outside the slots section, so Qt Test does not
    // run it as a test; the slot of the same name without a parameter is one.
    d().EditMode = true;
    d().LoadOnShow = true;
    d().EVerXML->setText(file);
    show();
  }

  // The user's edit: the text holds something no file has.
  void typeInEditor(const QString &text) {
    // Inserts at the very start, so the text typed last comes first: an X typed into a file
    // holding the element a gives X followed by that element. Several tests compare against
    // exactly this order.
    editor().setCursorPosition(0, 0);
    editor().insert(text);
    QVERIFY(d().isModified());
  }

  // Ten letters of the style are as wide as in the font (within a pixel of rounding), and its
  // size is the font's.
  bool drawnInFont(int style, const QFont &font) {
    // Scintilla itself is asked how wide it draws the letters in the style, so a style left on
    // another font shows up as a different width. Ten letters enlarge a small difference: one
    // pixel per letter becomes ten, well beyond the tolerance of one.
    const long drawn =
        editor().SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, style, "MMMMMMMMMM");
    const long expected = QFontMetrics(font).horizontalAdvance(QStringLiteral("MMMMMMMMMM"));
    if (std::abs(drawn - expected) > 1) {
      // init() makes warnings fail the test, so this message is itself a failure; it puts both
      // widths into the report.
      qWarning("style %d: %ld pixels, the font %ld", style, drawn, expected);
      return false;
    }
    return true;
  }

  // Names of the files directly in the temporary folder, sorted. It does not descend into
  // subfolders. Tests compare the list before and after a save to notice a leftover or a second
  // file.
  QStringList files() const {
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::System, QDir::Name);
  }

private Q_SLOTS:
  void init() {
    // Turns warnings into test failures. The negative lookahead exempts messages beginning with
    // the propagateSizeHints text, which comes from the platform plugin and not from the window.
    // Patterns last for one test function, so they are set again here each time.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
    m_dir = std::make_unique<QTemporaryDir>();
    // The dialogs are set up before the window is built and outlive it in cleanup(), so a dialog
    // raised while the window is constructed or destroyed still meets the script.
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = std::make_unique<TFVerLanguage>();
    // The folder in which the file dialogs start when the entry names no file of its own;
    // saveName() checks that the dialog was given it.
    d().LanguageDir = m_dir->path();
  }

  void cleanup() {
    // Cleared before anything else: a hook may capture local variables of the test by reference,
    // and a test left early by a failed check has not removed it itself.
    FileFaults::setHook({});
    m_window.reset();
    const bool met = m_dialogs->verify();
    // The failures are copied out before the dialogs are deleted, and the check comes last.
    // QVERIFY2 returns on failure, so placed earlier it would leave the window and the folder to
    // the next init().
    const QString failures = m_dialogs->failures().join(u'\n');
    m_dialogs.reset();
    m_dir.reset();
    QVERIFY2(met, qPrintable(failures));
  }

  // ---- the form -------------------------------------------------------------------------------

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("text"); // checked when not empty
    QTest::addColumn<QString>("hint");
    // The name serves twice, as the row's name in the report and as the object name controls()
    // looks up. The panel is the object name the control's direct parent must have.
    auto row = [](const char *name, const char *panel, const QString &text, const QString &hint) {
      QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(panel) << text
                          << hint;
    };
    const QString none;
    row("Label1", "PanelTop", QStringLiteral("Język"), none);
    row("Label2", "PanelTop", QStringLiteral("Skrót w menu"), none);
    row("Label3", "PanelTop", QStringLiteral("Plik tłumaczenia"), none);
    row("EVerLang", "PanelTop", none, QStringLiteral("Nazwa języka w menu|[]Nazwa języka w menu"));
    row("LabEdit", "PanelTop", none, QStringLiteral("Skrót nazwy języka|[]Skrót nazwy języka"));
    row("EVerXML", "PanelTop", QStringLiteral("Plik *.XML"),
        QStringLiteral("Ścieżka|[]Ścieżka dostępu do pliku  tłumaczenia  *.XML"));
    row("VerSBAdd", "PanelTop", none, QStringLiteral("Zapisz zmiany|[]Zapisz zmiany"));
    row("OpenButton", "ToolBar1", none, QStringLiteral("Pobierz plik *.XML|[]Pobierz plik *.XML"));
    row("SaveButton", "ToolBar1", none, QStringLiteral("Zapisz plik *.XML|[]Zapisz plik *.XML"));
    row("UndoButton", "ToolBar1", none, QStringLiteral("Cofnij zmiany|[]Cofnij zmiany"));
    row("JvSpeedButton1", "ToolBar1", none, QStringLiteral("Przywróć zmiany|[]Przywróć zmiany"));
    row("SBFont", "ToolBar1", none, QStringLiteral("Zmiana czcionki|[]Zmiana czcionki"));
    row("JvSpeedButton2", "ToolBar1", none,
        QStringLiteral("Szukaj ciągu znaków|[]Szukaj ciągu znaków"));
    row("JvSpeedButton3", "ToolBar1", none,
        QStringLiteral("Podmień ciąg znaków|[]Podmień ciąg znaków"));
    row("VerSearchPrev", "ToolBar1", none, QStringLiteral("Do góry|[]Do góry"));
    row("VerSearchNext", "ToolBar1", none, QStringLiteral("Na dół|[]Na dół"));
    row("VerSynEdit", "PanelEdit", none, none);
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, panel);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    // Searches the whole tree of children by object name; a renamed control gives a null pointer,
    // which the next check catches before it is used.
    auto *control = d().findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), panel);
    if (!text.isEmpty())
      QCOMPARE(control->property("text").toString(), text);
    QCOMPARE(Hints::of(control), hint);
    // The tool tip is the part of the hint before the first bar: for LabEdit, "Skrót nazwy
    // języka|[]Skrót nazwy języka" gives "Skrót nazwy języka". An empty hint gives an empty tool
    // tip, and the line below then demands an empty What's This text too.
    QCOMPARE(control->toolTip(), hint.section(u'|', 0, 0));
    QCOMPARE(control->whatsThis().isEmpty(), hint.isEmpty());
  }

  void layout() {
    QCOMPARE(d().objectName(), QStringLiteral("FVerLanguage"));
    QCOMPARE(d().windowTitle(), QStringLiteral("Nowa wersja językowa"));
    show();
    QCOMPARE(d().PanelTop->height(), 97);
    QCOMPARE(d().Splitter1->orientation(), Qt::Vertical);
    QCOMPARE(d().Splitter1->handleWidth(), 6);
    // The panels are stacked without gaps: 97 pixels of top panel and 6 of splitter handle put the
    // edit panel at 103. Inside it the tool bar takes 34 pixels and the editor the rest.
    QCOMPARE(d().PanelEdit->y(), 97 + 6);
    QCOMPARE(d().ToolBar1->geometry(), QRect(0, 0, d().PanelEdit->width(), 34));
    QCOMPARE(editor().geometry(),
             QRect(0, 34, d().PanelEdit->width(), d().PanelEdit->height() - 34));
    QCOMPARE(d().PanelEdit->geometry().bottom(), d().rect().bottom());
    QCOMPARE(d().VerSBAdd->size(), QSize(49, 41));
    QCOMPARE(d().LabEdit->width(), 49);
    // The tool bar's buttons from the left.
    int x = -1;
    // Each button must lie to the right of the one before it; x starts at -1 so that a first
    // button at 0 passes. In Qt's rectangles bottom() is y plus height minus 1, so a bottom below
    // 34 means the button fits in the tool bar's 34 pixels.
    for (QToolButton *button :
         {d().OpenButton, d().SaveButton, d().UndoButton, d().JvSpeedButton1, d().SBFont,
          d().JvSpeedButton2, d().JvSpeedButton3, d().VerSearchPrev, d().VerSearchNext}) {
      QVERIFY2(button->x() > x, qPrintable(button->objectName()));
      QVERIFY(button->geometry().bottom() < 34);
      x = button->x();
    }
    // A taller window gives the editor the room; the top panel keeps its height.
    d().resize(d().width(), d().height() + 150);
    // Layout after a resize may arrive with a later event, so this check is retried for a while;
    // once it passes, the editor's height is compared directly.
    QTRY_COMPARE(d().PanelTop->height(), 97);
    QCOMPARE(editor().height(), d().PanelEdit->height() - 34);
  }

  void editorSetUp() {
    QVERIFY(qobject_cast<QsciLexerXML *>(editor().lexer()));
    QCOMPARE(editor().braceMatching(), QsciScintilla::NoBraceMatch);
    QCOMPARE(editor().marginType(0), QsciScintilla::NumberMargin);
    QVERIFY(editor().marginLineNumbers(0));
    QVERIFY(editor().marginWidth(0) > 0);
    QCOMPARE(editor().edgeMode(), QsciScintilla::EdgeLine);
    QCOMPARE(editor().edgeColumn(), 128);
    // editorFont() keeps the family asked for, while QFontInfo further down reports the one really
    // used. Both are checked, so the test needs a system on which Courier New resolves to
    // Liberation Mono.
    QCOMPARE(d().editorFont().family(), QStringLiteral("Courier New"));
    QCOMPARE(d().editorFont().pixelSize(), 13);
    QCOMPARE(QFontInfo(d().editorFont()).family(), QStringLiteral("Liberation Mono"));
    // The text is drawn in that font, 13 pixels high, in every style.
    for (int style : {0, 1, 3, int(QsciScintillaBase::STYLE_DEFAULT)})
      QVERIFY(drawnInFont(style, d().editorFont()));

    QCOMPARE(d().EditPopupMenu->objectName(), QStringLiteral("EditPopupMenu"));
    QStringList items;
    // Each entry becomes its text, a bar and its shortcut, such as "Wytnij|Ctrl+X"; an entry
    // without a shortcut ends in the bar, as "Powrót|" does. One comparison thus covers texts,
    // shortcuts and order.
    for (QAction *item : d().EditPopupMenu->actions())
      items << item->text() + u'|' + item->shortcut().toString();
    QCOMPARE(items, QStringList({QStringLiteral("Powrót|"), QStringLiteral("Wytnij|Ctrl+X"),
                                 QStringLiteral("Kopiuj|Ctrl+C"), QStringLiteral("Wklej|Ctrl+V")}));
    // A right click in the text opens it (the offscreen screen cannot raise it or give it the
    // keyboard, and says so).
    show();
    // An ignored message must really come, or Qt Test fails the function, and each call covers one
    // occurrence. Without these two lines the warnings would fail the test through the pattern set
    // in init().
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support grabbing the keyboard");
    // The event goes to the viewport, the child widget of the scroll area that receives mouse
    // events over the text. sendEvent() delivers it synchronously, so the menu has to open without
    // a loop of its own; otherwise the call would not return while the menu is open.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            editor().viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor().viewport(), &click);
    QTRY_VERIFY(d().EditPopupMenu->isVisible());
    d().EditPopupMenu->close();
  }

  // ---- the OK button ----------------------------------------------------------------------------

  void updateSaveButton_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file"); // a name in the folder, or a path as it stands
    QTest::addColumn<bool>("enabled");
    // When adding, the button needs a name, a code that is more than blanks, and an existing file,
    // not a folder. When editing, the file alone decides: one row is enabled with both name and
    // code empty.
    const QString polish = QStringLiteral("Polski"), code = QStringLiteral("PL");
    const QString existing = QStringLiteral("pl.xml");
    QTest::newRow("add: all given") << false << polish << code << existing << true;
    QTest::newRow("add: file in another letter case")
        << false << polish << code << QStringLiteral("PL.XML") << true;
    QTest::newRow("add: code of blanks")
        << false << polish << QStringLiteral("  \t") << existing << false;
    QTest::newRow("add: no name") << false << QString() << code << existing << false;
    QTest::newRow("add: missing file")
        << false << polish << code << QStringLiteral("en.xml") << false;
    QTest::newRow("add: folder") << false << polish << code << QStringLiteral("sub") << false;
    QTest::newRow("add: designed text")
        << false << polish << code << QStringLiteral("Plik *.XML") << false;
    QTest::newRow("edit: file") << true << QString() << QString() << existing << true;
    QTest::newRow("edit: missing file")
        << true << polish << code << QStringLiteral("en.xml") << false;
  }

  void updateSaveButton() {
    QFETCH(bool, edit);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, file);
    QFETCH(bool, enabled);
    writeAll(path(QStringLiteral("pl.xml")), "<t/>");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    d().EditMode = edit;
    d().EVerLang->setText(name);
    d().LabEdit->setText(code);
    // A text with an asterisk is the field's designed text and is set as it stands; other values
    // become paths in the temporary folder.
    d().EVerXML->setText(file.contains(u'*') ? file : path(file));
    // Called directly, since setting a field's text without the focus does not re-evaluate the
    // button, as typingReevaluates() shows.
    d().UpdateSaveButton();
    QCOMPARE(d().VerSBAdd->isEnabled(), enabled);
  }

  // What the user types re-evaluates the button; a field changed without the focus does not.
  void typingReevaluates() {
    writeAll(path(QStringLiteral("pl.xml")), "<t/>");
    show();
    QTest::keyClicks(d().EVerLang, QStringLiteral("Polski"));
    d().LabEdit->setFocus();
    QTest::keyClicks(d().LabEdit, QStringLiteral("PL"));
    d().EVerXML->setFocus();
    // The field starts with its designed text, so it is cleared before the path is typed. The path
    // is typed without its last letter first: pl.xm does not exist and the button stays off, and
    // the final l completes the name and turns it on.
    d().EVerXML->clear();
    QTest::keyClicks(d().EVerXML, path(QStringLiteral("pl.xm")));
    QVERIFY(!d().VerSBAdd->isEnabled());
    QTest::keyClicks(d().EVerXML, QStringLiteral("l"));
    QVERIFY(d().VerSBAdd->isEnabled());
    // With the focus in the name field, the change to a missing file goes unnoticed and the button
    // keeps its old state. The change to the focused name field then evaluates everything again
    // and turns it off.
    d().EVerLang->setFocus();
    d().EVerXML->setText(path(QStringLiteral("missing.xml")));
    QVERIFY(d().VerSBAdd->isEnabled());
    d().EVerLang->setText(QStringLiteral(" "));
    QVERIFY(!d().VerSBAdd->isEnabled());
  }

  // ---- showing --------------------------------------------------------------------------------

  void showAdding() {
    // A translation made a caption longer: its field follows it.
    d().Label1->setText(QStringLiteral("Nazwa języka"));
    // Set before the window is shown: outside edit mode nothing is loaded during showing, so this
    // text must still be there afterwards.
    editor().setText(QStringLiteral("<kept/>"));
    show();
    // Each caption is exactly as wide as its text needs, and its field starts 4 pixels after it.
    // The code field moves along but keeps its width of 49, while the name field gives way so as
    // not to reach the second caption.
    for (auto [label, field] :
         {std::pair{d().Label1, d().EVerLang}, std::pair{d().Label2, d().LabEdit},
          std::pair{d().Label3, d().EVerXML}}) {
      QCOMPARE(label->width(), label->sizeHint().width());
      QCOMPARE(field->x(), label->x() + label->width() + 4);
    }
    QCOMPARE(d().LabEdit->width(), 49);
    QVERIFY(d().EVerLang->geometry().right() < d().Label2->x());
    QVERIFY(d().EVerLang->hasFocus());
    QCOMPARE(editor().text(), QStringLiteral("<kept/>"));
    QVERIFY(!d().VerSBAdd->isEnabled());
  }

  // Captions far longer than the form's: nothing overlaps, every field keeps a usable width,
  // and the window cannot be made so narrow that a field leaves it.
  void longCaptionsDoNotOverlap() {
    d().Label1->setText(QString(40, u'W'));
    d().Label3->setText(QString(70, u'M'));
    show();
    const QList<QWidget *> row1{d().Label1, d().EVerLang, d().Label2, d().LabEdit};
    // Compares each control's right edge with the left edge of its neighbour, so any overlapping
    // pair in the row is reported under the name of the right-hand control.
    for (qsizetype i = 1; i < row1.size(); ++i)
      QVERIFY2(row1[i - 1]->geometry().right() < row1[i]->x(), qPrintable(row1[i]->objectName()));
    QVERIFY(d().EVerLang->width() >= 120);
    QVERIFY(d().EVerXML->width() >= 120);
    QVERIFY(d().EVerXML->geometry().right() < d().VerSBAdd->x());
    QVERIFY(d().LabEdit->geometry().right() < d().VerSBAdd->x());
    // The panel's minimum width has to reach past the save button. The splitter or a resize could
    // otherwise squeeze the fields out although they fitted when the window opened.
    QVERIFY(d().PanelTop->minimumWidth() > d().VerSBAdd->geometry().right());
  }

  void showEditing() {
    // The byte BF is ż in windows-1250, the encoding used when a file has neither mark nor
    // declaration. The path is then given as PL.xml while the file is pl.xml: the window must find
    // it and report the name as it is on disk.
    writeAll(path(QStringLiteral("pl.xml")), "<t>\xBF</t>\r\n");
    showEditing(path(QStringLiteral("PL.xml")));
    QCOMPARE(editor().text(), QStringLiteral("<t>ż</t>\r\n"));
    QVERIFY(!d().isModified());
    QCOMPARE(d().fileName(), path(QStringLiteral("pl.xml")));
    QVERIFY(d().VerSBAdd->isEnabled());
    QVERIFY(editor().hasFocus());
    // Nothing before the loaded text can be undone.
    d().UndoButton->click();
    QCOMPARE(editor().text(), QStringLiteral("<t>ż</t>\r\n"));
  }

  // A file that cannot be read is reported; the window opens with the text it had.
  void showEditingUnreadable() {
    editor().setText(QStringLiteral("<kept/>"));
    // Scripted before the window is shown, because the read, and with it the error box, happens
    // inside the showing.
    m_dialogs->expectError(QStringLiteral("nie istnieje"));
    showEditing(path(QStringLiteral("gone.xml")));
    QVERIFY(d().isVisible());
    QCOMPARE(editor().text(), QStringLiteral("<kept/>"));
    QVERIFY(!d().VerSBAdd->isEnabled());
  }

  // ---- saving ---------------------------------------------------------------------------------

  void saveName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing"); // a file there before; empty: none
    QTest::addColumn<int>("overwrite");    // the answer to "nadpisać ?"; -1: not asked
    QTest::addColumn<QString>("written");  // empty: nothing written
    const QString none;
    // A name whose last extension is not .xml, in whatever letter case, gets .xml: pl.v2.txt
    // becomes pl.v2.xml. A dot in a folder's name is no extension, so lang.d/pl becomes
    // lang.d/pl.xml. The overwrite question concerns the resulting name, which is why typing
    // pl.txt asks about an existing pl.xml.
    const QString xml = QStringLiteral("pl.xml");
    QTest::newRow(".txt becomes .xml") << QStringLiteral("pl.txt") << none << -1 << xml;
    QTest::newRow("no extension") << QStringLiteral("pl") << none << -1 << xml;
    QTest::newRow(".XML kept") << QStringLiteral("pl.XML") << none << -1
                               << QStringLiteral("pl.XML");
    QTest::newRow("last extension only")
        << QStringLiteral("pl.v2.txt") << none << -1 << QStringLiteral("pl.v2.xml");
    QTest::newRow("dot in the folder only")
        << QStringLiteral("lang.d/pl") << none << -1 << QStringLiteral("lang.d/pl.xml");
    QTest::newRow(".txt onto an existing .xml: yes") << QStringLiteral("pl.txt") << xml << 1 << xml;
    QTest::newRow(".txt onto an existing .xml: no") << QStringLiteral("pl.txt") << xml << 0 << none;
    QTest::newRow("typed .xml exists: yes") << xml << xml << 1 << xml;
    QTest::newRow("typed .xml exists: no") << xml << xml << 0 << none;
    // The name typed differs from the file on disk in letter case alone. The question is still
    // asked, and the text goes into PL.XML under its old name instead of a second file beside it.
    QTest::newRow("exists in another letter case")
        << xml << QStringLiteral("PL.XML") << 1 << QStringLiteral("PL.XML");
  }

  void saveName() {
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, overwrite);
    QFETCH(QString, written);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("lang.d")));
    if (!existing.isEmpty())
      writeAll(path(existing), "old");
    editor().setText(QStringLiteral("<t>ż</t>"));
    // The extra function is run on the options the window passes to the dialog. A comparison that
    // fails in it leaves just this function, but the failure counts for the test.
    m_dialogs->expectSaveFile(kSaveTitle, path(typed), [this](const FileDialogOptions &options) {
      QCOMPARE(options.filter, QStringLiteral(" (*.xml)|*.XML| (*.txt)|*.TXT"));
      QCOMPARE(options.startDir, m_dir->path());
    });
    if (overwrite >= 0)
      m_dialogs->expectConfirm(kOverwrite, overwrite == 1);
    // The command returns true when the text was written. After a No it returns false, the old
    // bytes stay, and the text set above still counts as modified.
    QCOMPARE(d().SaveButtonClick(), !written.isEmpty());
    if (!written.isEmpty()) {
      QCOMPARE(readAll(path(written)), QByteArray("<t>\xBF</t>"));
      QCOMPARE(d().fileName(), path(written));
    } else if (!existing.isEmpty()) {
      QCOMPARE(readAll(path(existing)), QByteArray("old"));
    }
    QCOMPARE(d().isModified(), written.isEmpty());
    // Only the files named are there: no .txt, no second file in another case, no leftovers.
    QStringList expected;
    if (!existing.isEmpty())
      expected << existing;
    // When the existing file is the one written over, its name must not be listed twice.
    if (!written.isEmpty() && !expected.contains(written))
      expected << written;
    QStringList all = files();
    // files() does not look into subfolders, so the names in lang.d are added with their folder in
    // front, giving for example lang.d/pl.xml.
    for (const QString &name : QDir(path(QStringLiteral("lang.d"))).entryList(QDir::Files))
      all << QStringLiteral("lang.d/") + name;
    QCOMPARE(all, expected);
  }

  // A file opened and saved without an edit keeps every byte, in its own encoding.
  void encodingRoundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    const QString text = QStringLiteral("<lang>\r\n <t n=\"Zażółć\">gęślą jaźń</t>\r\n</lang>\r\n");
    const QString declared = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // Both arrays start with their byte-order mark, and the loop splits each UTF-16 unit into two
    // bytes, low byte first for one and high byte first for the other. For ż, U+017C, that is 7C
    // 01 and 01 7C.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : text) {
      le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
      be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("windows-1250, no declaration")
        << QByteArray("<lang>\r\n <t n=\"Za\xBF\xF3\xB3\xE6\">g\xEA\x9Cl\xB9 ja\x9F\xF1</t>\r\n"
                      "</lang>\r\n")
        << QByteArray("windows-1250");
    QTest::newRow("UTF-8 with declaration") << (declared + text).toUtf8() << QByteArray("UTF-8");
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QByteArray("UTF-8");
    QTest::newRow("UTF-16 LE with mark") << le << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 BE with mark") << be << QByteArray("UTF-16BE");
    // Line ends of all three kinds in one file, which a conversion to a single kind would change.
    // The text is plain ASCII without a declaration, so the encoding reported is the fallback,
    // windows-1250.
    QTest::newRow("lone LF and CR kept")
        << QByteArray("<a>\n<b/>\r<c/>\r\n</a>") << QByteArray("windows-1250");
  }

  void encodingRoundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    TestRegistry::row([&] {
      writeAll(path(QStringLiteral("in.xml")), bytes);
      d().loadFile(path(QStringLiteral("in.xml")));
      QCOMPARE(d().fileFormat().encoding, encoding);
      // saveTo() writes to the path it is given without the file dialog, so this half checks the
      // encoding alone. The second half repeats it through the command, where the target exists
      // and the overwrite question is due.
      QVERIFY(d().saveTo(path(QStringLiteral("out.xml"))));
      QCOMPARE(readAll(path(QStringLiteral("out.xml"))), bytes);
      // Over itself, through the save command.
      m_dialogs->expectSaveFile(kSaveTitle, path(QStringLiteral("in.xml")));
      m_dialogs->expectConfirm(kOverwrite, true);
      QVERIFY(d().SaveButtonClick());
      QCOMPARE(readAll(path(QStringLiteral("in.xml"))), bytes);
    });
  }

  // A text is written the way it will be read again: a byte-order mark keeps its encoding,
  // otherwise the declaration decides, else windows-1250.
  void encodingOfTheText_data() {
    QTest::addColumn<QByteArray>("loaded"); // empty: a new text
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QString utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    QTest::newRow("new, no declaration")
        << QByteArray() << QStringLiteral("<t>ż</t>") << QByteArray("<t>\xBF</t>");
    QTest::newRow("new, UTF-8 declaration") << QByteArray() << utf8 + QStringLiteral("<t>ż</t>")
                                            << (utf8 + QStringLiteral("<t>ż</t>")).toUtf8();
    // The text's own declaration wins over the encoding the file was read in. The next row goes
    // the other way: a file that was UTF-8 by declaration, without a mark, falls back to
    // windows-1250 once the declaration is gone.
    QTest::newRow("windows-1250 file given a UTF-8 declaration")
        << QByteArray("<t>\xBF</t>") << utf8 + QStringLiteral("<t>ż</t>")
        << (utf8 + QStringLiteral("<t>ż</t>")).toUtf8();
    QTest::newRow("UTF-8 file losing its declaration")
        << (utf8 + QStringLiteral("<t>ż</t>")).toUtf8() << QStringLiteral("<t>ż</t>")
        << QByteArray("<t>\xBF</t>");
    const QString utf16 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    // The expected bytes are the mark FF FE and the string's own UTF-16 units, 2 bytes for each
    // character of the declaration and of the 8 after it. The units are taken in the machine's
    // byte order, so the row assumes a little-endian host.
    QTest::newRow("declaration changed to UTF-16: written with the mark")
        << QByteArray("<t>\xBF</t>") << utf16 + QStringLiteral("<t>ż</t>")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(
                                                   (utf16 + QStringLiteral("<t>ż</t>")).utf16()),
                                               (utf16.size() + 8) * 2);
    // The lengths are given explicitly because a literal with zero bytes would otherwise end at
    // the first one. 8 bytes are the mark and three characters; 10 are the mark and four, with 7C
    // 01 for ż. No declaration is involved: the mark alone keeps the encoding.
    QTest::newRow("UTF-16 file keeps its mark")
        << QByteArray("\xFF\xFE<\0/\0>\0", 8) << QStringLiteral("<ż/>")
        << QByteArray("\xFF\xFE<\0\x7C\x01/\0>\0", 10);
  }

  void encodingOfTheText() {
    QFETCH(QByteArray, loaded);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TestRegistry::row([&] {
      // A row without loaded bytes starts from a text that was never in a file, so no earlier
      // encoding can influence the save.
      if (!loaded.isEmpty()) {
        writeAll(path(QStringLiteral("in.xml")), loaded);
        d().loadFile(path(QStringLiteral("in.xml")));
      }
      editor().setText(text);
      QVERIFY(d().saveTo(path(QStringLiteral("out.xml"))));
      QCOMPARE(readAll(path(QStringLiteral("out.xml"))), bytes);
      QVERIFY(!d().isModified());
    });
  }

  // A character the file's encoding cannot hold: a warning naming it, nothing written.
  void characterRefused() {
    writeAll(path(QStringLiteral("pl.xml")), "<t>\xBF</t>");
    showEditing(path(QStringLiteral("pl.xml")));
    // The letter ñ, U+00F1, has no place in windows-1250, while the ż already in the file has. The
    // overwrite question is answered with Yes first, so it is the encoding that stops the save,
    // and the file must still hold its old bytes.
    typeInEditor(QStringLiteral("España"));
    m_dialogs->expectSaveFile(kSaveTitle, path(QStringLiteral("pl.xml")));
    m_dialogs->expectConfirm(kOverwrite, true);
    m_dialogs->expectWarningContaining(QStringLiteral("U+00F1"));
    QVERIFY(!d().SaveButtonClick());
    QCOMPARE(readAll(path(QStringLiteral("pl.xml"))), QByteArray("<t>\xBF</t>"));
    QVERIFY(d().isModified());
    QCOMPARE(files(), QStringList{QStringLiteral("pl.xml")});
  }

  void failedWrite() {
    writeAll(path(QStringLiteral("pl.xml")), "<t/>");
    showEditing(path(QStringLiteral("pl.xml")));
    typeInEditor(QStringLiteral("<x/>"));
    // Fails just the rename, the step that puts the new content in place of the old. By then the
    // text has been written elsewhere, so the test shows that the old file survives and that the
    // temporary one is removed.
    FileFaults::setHook([](FileFaults::Operation operation, const QString &) {
      return operation == FileFaults::Operation::Rename;
    });
    m_dialogs->expectSaveFile(kSaveTitle, path(QStringLiteral("pl.xml")));
    m_dialogs->expectConfirm(kOverwrite, true);
    m_dialogs->expectError(FileFaults::injectedReason());
    QVERIFY(!d().SaveButtonClick());
    QCOMPARE(readAll(path(QStringLiteral("pl.xml"))), QByteArray("<t/>"));
    QCOMPARE(editor().text(), QStringLiteral("<x/><t/>"));
    QVERIFY(d().isModified());
    QCOMPARE(files(), QStringList{QStringLiteral("pl.xml")});
  }

  // Another program changed the file since the editor read it: the save asks first, naming the
  // file, and No keeps the other program's file and the edits. A change that keeps the size is
  // found all the same.
  void changedOnDisk_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("content, same size") << QStringLiteral("content");
    QTest::newRow("size") << QStringLiteral("size");
    QTest::newRow("removed") << QStringLiteral("removed");
  }

  void changedOnDisk() {
    QFETCH(QString, change);
    const QString file = path(QStringLiteral("pl.xml"));
    writeAll(file, "<t>a</t>");
    showEditing(file);
    typeInEditor(QStringLiteral("<x/>"));
    QByteArray theirs;
    if (change == QLatin1String("content")) {
      // As long as the text first written, 8 bytes, so the size gives no hint of the change.
      theirs = "<t>b</t>";
      writeAll(file, theirs);
      // Written in the same tick of a coarse clock, the time alone would not tell.
      QFile touched(file);
      QVERIFY(touched.open(QIODevice::ReadWrite));
      QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("size")) {
      theirs = "<t>longer</t>";
      writeAll(file, theirs);
    } else {
      theirs = "<missing>";
      QVERIFY(QFile::remove(file));
    }
    // Saves through the command with the questions this kind of change must raise. A removed file
    // draws no overwrite question, as there is nothing to overwrite, but the question about the
    // other program still comes. Called with false it refuses that question, with true it accepts.
    const auto save = [&](bool overwrite) {
      m_dialogs->expectSaveFile(kSaveTitle, file);
      if (change != QLatin1String("removed"))
        m_dialogs->expectConfirm(kOverwrite, true);
      m_dialogs->expectConfirm(changedElsewhere(file), overwrite);
      return d().SaveButtonClick();
    };
    QVERIFY(!save(false));
    QCOMPARE(change == QLatin1String("removed") ? QByteArray("<missing>") : readAll(file), theirs);
    QVERIFY(d().isModified());
    QVERIFY(save(true));
    QCOMPARE(readAll(file), QByteArray("<x/><t>a</t>"));
    QVERIFY(!d().isModified());
    // Saved by the editor itself, the file is what it read: no question the next time.
    typeInEditor(QStringLiteral("<y/>"));
    m_dialogs->expectSaveFile(kSaveTitle, file);
    m_dialogs->expectConfirm(kOverwrite, true);
    QVERIFY(d().SaveButtonClick());
  }

  // A file whose time alone changed, or that another program wrote with the bytes it held, is
  // still the file read: saved without a question beyond the usual one.
  void touchedButSameSaved() {
    const QString file = path(QStringLiteral("pl.xml"));
    writeAll(file, "<t>a</t>");
    showEditing(file);
    typeInEditor(QStringLiteral("<x/>"));
    // The same bytes with a time 5 seconds ahead: the window has to compare the content, since a
    // decision by time alone would raise a question that is not scripted.
    writeAll(file, "<t>a</t>");
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                QFileDevice::FileModificationTime));
    touched.close();
    m_dialogs->expectSaveFile(kSaveTitle, file);
    m_dialogs->expectConfirm(kOverwrite, true);
    QVERIFY(d().SaveButtonClick());
    QCOMPARE(readAll(file), QByteArray("<x/><t>a</t>"));
  }

  // A read-only file is refused with a message before anything is asked or written.
  void readOnlyRefused() {
    const QString file = path(QStringLiteral("pl.xml"));
    writeAll(file, "<t/>");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    showEditing(file);
    typeInEditor(QStringLiteral("<x/>"));
    // The refusal comes after the file has been chosen but before the overwrite question, so no
    // confirmation is scripted.
    m_dialogs->expectSaveFile(kSaveTitle, file);
    m_dialogs->expectWarning(QStringLiteral("Plik \"%1\" jest tylko do odczytu: niczego nie "
                                            "zapisano.")
                                 .arg(QDir::toNativeSeparators(file)));
    QVERIFY(!d().SaveButtonClick());
    QCOMPARE(readAll(file), QByteArray("<t/>"));
    QVERIFY(d().isModified());
    QCOMPARE(files(), QStringList{QStringLiteral("pl.xml")});
    // Not through the dialog either.
    m_dialogs->expectWarningContaining(QStringLiteral("tylko do odczytu"));
    QVERIFY(!d().saveTo(file));
    QCOMPARE(readAll(file), QByteArray("<t/>"));
    // Gives the owner the write permission back so that the temporary folder can be removed where
    // read-only files cannot be deleted, as on Windows.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  }

  // The save failed at each of its file operations in turn: an error box every time, the old
  // file (or no file) as it was and nothing beside it, and the edits still shown and marked
  // modified; saved again without a fault, they reach the file.
  void everyFailedWrite_data() {
    QTest::addColumn<bool>("overFile");
    QTest::newRow("over the file") << true;
    QTest::newRow("to a new file") << false;
  }

  void everyFailedWrite() {
    QFETCH(bool, overFile);
    const QString source = path(QStringLiteral("pl.xml"));
    // In the second case the target is a file that does not exist yet, while the one loaded stays
    // beside it untouched; "as before" then means no target at all.
    const QString target = overFile ? source : path(QStringLiteral("new.xml"));
    const QByteArray old = "<t/>";
    writeAll(source, old);
    showEditing(source);
    const QStringList before = files();
    // Once the test has put the target back behind the editor's back, every save asks about it.
    bool putBack = false;

    // Saves to the target with the seam failing operation failAt (0: none); the count of
    // operations the save did.
    const auto save = [&](int failAt, bool *saved) {
      // The hook counts the operations and fails the one whose number equals failAt. The count is
      // raised before the comparison, so it starts at 1 and failAt 0 fails none. The hook refers
      // to this local variable and is therefore removed before the lambda returns.
      int operations = 0;
      FileFaults::setHook(
          [&](FileFaults::Operation, const QString &) { return ++operations == failAt; });
      m_dialogs->expectSaveFile(kSaveTitle, target);
      if (QFileInfo::exists(target))
        m_dialogs->expectConfirm(kOverwrite, true);
      if (putBack)
        m_dialogs->expectConfirm(changedElsewhere(target), true);
      if (failAt > 0)
        m_dialogs->expectError(QDir::toNativeSeparators(target));
      *saved = d().SaveButtonClick();
      FileFaults::setHook({});
      return operations;
    };

    // A first save counts the operations; the target is then put back as it was.
    typeInEditor(QStringLiteral("<x/>"));
    bool saved = false;
    // The number of operations is measured instead of written down, so the loop below covers each
    // step even if the way of saving gains one.
    const int count = save(0, &saved);
    QVERIFY(saved);
    QVERIFY(count >= 4); // create, write, flush, rename
    if (overFile)
      writeAll(target, old);
    else
      QVERIFY(QFile::remove(target));
    putBack = true;

    typeInEditor(QStringLiteral("<y/>"));
    const QString edited = editor().text();
    for (int failAt = 1; failAt <= count; ++failAt) {
      const QByteArray context =
          "operation " + QByteArray::number(failAt) + " of " + QByteArray::number(count);
      // The save must stop at the operation that failed: with operation 2 failing, exactly 2 are
      // counted. Each round also starts from the same state, since a failed save changes neither
      // the file nor the text.
      QCOMPARE(save(failAt, &saved), failAt);
      QVERIFY2(!saved, context);
      QVERIFY2(readAll(target) == (overFile ? old : QByteArray("<missing>")), context);
      QVERIFY2(files() == before, context); // no temporary file left
      QVERIFY2(editor().text() == edited, context);
      QVERIFY2(d().isModified(), context);
    }
    // With the fault gone, the same edits are saved with as many operations as the first time, so
    // the failures left nothing behind that would lengthen or shorten the save.
    QCOMPARE(save(0, &saved), count);
    QVERIFY(saved);
    QCOMPARE(readAll(target), edited.toLatin1());
    QVERIFY(!d().isModified());
  }

  // ---- no edit dropped without a question -------------------------------------------------------

  void unsavedEdits_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    // Pairs 5 commands with 6 answers, 30 rows. The names are also the values unsavedEdits()
    // branches on, so a changed wording has to be changed there too.
    for (const char *command : {"close box", "Escape", "OK", "open", "browse"})
      for (const char *answer :
           {"unmodified", "yes", "yes, save cancelled", "yes, write fails", "no", "cancel"})
        QTest::addRow("%s, %s", command, answer)
            << QString::fromLatin1(command) << QString::fromLatin1(answer);
  }

  void unsavedEdits() {
    QFETCH(QString, command);
    QFETCH(QString, answer);
    const QString a = path(QStringLiteral("a.xml")), b = path(QStringLiteral("b.xml"));
    const QString saved = path(QStringLiteral("saved.xml"));
    writeAll(a, "<a/>");
    writeAll(b, "<b/>");
    showEditing(a);
    const bool modified = answer != QLatin1String("unmodified");
    if (modified)
      typeInEditor(QStringLiteral("X"));

    const bool loads = command == QLatin1String("open") || command == QLatin1String("browse");
    // The file to load is chosen before the question about the edits is asked, so the file dialog
    // is scripted in the unmodified rows too and comes first in the others.
    if (loads)
      m_dialogs->expectOpenFile(command == QLatin1String("open") ? kOpenTitle : kBrowseTitle, b);
    if (modified) {
      // The three rows beginning with yes give the same answer here; they differ in what happens
      // afterwards in the save dialog or during the write.
      const Dialogs::Answer reply = answer.startsWith(QLatin1String("yes")) ? Dialogs::Answer::Yes
                                    : answer == QLatin1String("no")         ? Dialogs::Answer::No
                                                                    : Dialogs::Answer::Cancel;
      m_dialogs->expectConfirmOrCancel(kSaveQuestion, reply);
    }
    if (answer.startsWith(QLatin1String("yes")))
      m_dialogs->expectSaveFile(kSaveTitle,
                                answer == QLatin1String("yes, save cancelled") ? QString() : saved);
    if (answer == QLatin1String("yes, write fails")) {
      FileFaults::setHook([](FileFaults::Operation, const QString &) { return true; });
      m_dialogs->expectError(QStringLiteral("saved.xml"));
    }

    if (command == QLatin1String("close box"))
      d().close();
    else if (command == QLatin1String("Escape"))
      QTest::keyClick(m_window.get(), Qt::Key_Escape);
    else if (command == QLatin1String("OK"))
      d().VerSBAdd->click();
    else if (command == QLatin1String("open"))
      d().OpenButton->click();
    else
      d().EVerXMLBrowse->trigger();

    // The command goes on if there was nothing to save, if the save succeeded or if the edits were
    // given up. A cancelled save dialog and a failed write count like Cancel: the window stays as
    // it was, with the edits.
    const bool goesOn = answer == QLatin1String("unmodified") || answer == QLatin1String("yes") ||
                        answer == QLatin1String("no");
    QCOMPARE(readAll(saved),
             answer == QLatin1String("yes") ? QByteArray("X<a/>") : QByteArray("<missing>"));
    QCOMPARE(readAll(a), QByteArray("<a/>"));
    // Starts from the text of a closing command and is then adjusted. After No the edits are gone
    // and file a is shown; after a successful Yes the saved text with the X stays; a load that
    // goes on shows file b instead.
    QString text = goesOn ? QStringLiteral("<a/>") : QStringLiteral("X<a/>");
    if (answer == QLatin1String("yes") && !loads)
      text = QStringLiteral("X<a/>"); // saved, and still shown
    if (loads && goesOn)
      text = QStringLiteral("<b/>");
    QCOMPARE(editor().text(), text);
    QCOMPARE(d().isModified(), !goesOn);
    if (loads) {
      QVERIFY(d().isVisible());
      // Browsing also enters the chosen file in the entry's field, but only when the command goes
      // on. The open command loads the file into the editor and leaves the field on file a.
      QCOMPARE(d().EVerXML->text(), command == QLatin1String("browse") && goesOn ? b : a);
    } else {
      QCOMPARE(d().isVisible(), !goesOn);
      if (goesOn)
        QCOMPARE(d().result(),
                 command == QLatin1String("OK") ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
  }

  // ---- loading --------------------------------------------------------------------------------

  void loadRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("nie istnieje");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("To jest folder");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("nie jest zwykły plik");
    QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("nie jest zwykły plik");
    QTest::newRow("larger than 16 MB") << QStringLiteral("huge") << QStringLiteral("16 MB");
    QTest::newRow("invalid UTF-8")
        << QStringLiteral("utf8") << QStringLiteral("poprawnym tekstem UTF-8");
    QTest::newRow("unknown encoding")
        << QStringLiteral("encoding") << QStringLiteral("nie potrafi odczytać");
    QTest::newRow("NUL") << QStringLiteral("nul") << QStringLiteral("NUL");
  }

  void loadRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // ("nul.xml" would name Windows' NUL device.)
    QString bad = path((kind == QLatin1String("nul") ? QStringLiteral("nul-byte") : kind) +
                       QStringLiteral(".xml"));
    if (kind == QLatin1String("folder")) {
      QVERIFY(QDir(m_dir->path()).mkdir(kind + QStringLiteral(".xml")));
    } else if (kind == QLatin1String("fifo")) {
      VELDR_UNIX_ONLY("FIFOs");
#ifdef Q_OS_UNIX
      QVERIFY(::mkfifo(QFile::encodeName(bad).constData(), 0600) == 0);
#endif
    } else if (kind == QLatin1String("device")) {
      VELDR_UNIX_ONLY("Devices under /dev");
      bad = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("huge")) {
      QFile file(bad);
      QVERIFY(file.open(QIODevice::WriteOnly));
      // One byte more than the limit, so the boundary itself is tested. Resizing sets the length
      // without writing 16 MB of content.
      QVERIFY(file.resize(TFVerLanguage::kMaxFileSize + 1));
    } else if (kind == QLatin1String("utf8")) {
      // BF is a continuation byte in UTF-8 and cannot stand alone, so the content contradicts its
      // declaration. The same byte without a declaration would be read as ż.
      writeAll(bad, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xBF</t>");
    } else if (kind == QLatin1String("encoding")) {
      writeAll(bad, "<?xml version=\"1.0\" encoding=\"x-none\"?><t/>");
    } else if (kind == QLatin1String("nul")) {
      // The length 8 is given because the zero byte in the middle would otherwise end the text
      // after three characters.
      writeAll(bad, QByteArray("<t>\0</t>", 8));
    }
    writeAll(path(QStringLiteral("good.xml")), "<good/>");
    TestRegistry::row([&] { d().loadFile(path(QStringLiteral("good.xml"))); });
    // Without the good file loaded the checks below would mean nothing. Returning here is still
    // allowed, as the watchdog thread has not been started.
    if (QTest::currentTestFailed())
      return;
    // An edit on top of the good file, so that a refused load can be shown to keep the text, the
    // modified mark and the file name.
    typeInEditor(QStringLiteral("X"));

    // Should a load open the FIFO and wait for a writer, a writer frees it and the test fails.
    std::atomic<bool> finished{false}, rescued{false};
    std::thread watchdog([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (kind != QLatin1String("fifo") || std::chrono::steady_clock::now() < deadline)
          continue;
#ifdef Q_OS_UNIX
        // Opening a FIFO for writing without blocking succeeds only while somebody has it open for
        // reading. Success therefore means a load is stuck on it; opening and closing the writing
        // end releases that reader. For the other kinds the thread merely polls until the test is
        // finished.
        const int fd = ::open(QFile::encodeName(bad).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          rescued = true;
          ::close(fd);
        }
#endif
      }
    });
    QString thrown;
    // The direct call must report its failure with an exception whose message names both the
    // reason and the file. The message is kept and checked later, after the thread has ended.
    try {
      d().loadFile(bad);
    } catch (const VeldrError &error) {
      thrown = error.message();
    } catch (...) {
      // Any other exception is a fault of its own: the reason is missing below.
    }
    // Through the open command: the standard error box.
    m_dialogs->expectOpenFile(kOpenTitle, bad);
    // The answer No gives up the edits for the sake of the new file, yet the load then fails. The
    // edits must survive this, so the window may replace its text only once the new file has been
    // read.
    m_dialogs->expectConfirmOrCancel(kSaveQuestion, Dialogs::Answer::No);
    m_dialogs->expectError(reason);
    d().OpenButton->click();
    // Must be set before join(), as the thread loops until it sees it. The checks follow the join
    // on purpose: a failed check returns from the function, and destroying a thread that was not
    // joined ends the whole program.
    finished = true;
    watchdog.join();
    QVERIFY(!rescued);
    QVERIFY2(thrown.contains(reason), qPrintable(thrown));
    QVERIFY2(thrown.contains(QDir::toNativeSeparators(bad)), qPrintable(thrown));
    QCOMPARE(editor().text(), QStringLiteral("X<good/>"));
    QVERIFY(d().isModified());
    QCOMPARE(d().fileName(), path(QStringLiteral("good.xml")));
  }

  // The dialogs start in the folder of the entry's file, else in the language folder, and
  // propose the entry's file when it exists.
  void fileDialogsStart_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("startDir");
    QTest::addColumn<QString>("proposed");
    // The start folder given in angle brackets is a marker that fileDialogsStart() replaces with
    // the language folder. The designed text names no folder, so the dialogs fall back to that
    // one.
    QTest::newRow("designed text")
        << QStringLiteral("Plik *.XML") << QStringLiteral("<lang>") << QString();
    QTest::newRow("existing file")
        << QStringLiteral("sub/pl.xml") << QStringLiteral("sub") << QStringLiteral("sub/pl.xml");
    // The folder of the field's path is used even though the file is missing, but no file name is
    // proposed.
    QTest::newRow("missing file") << QStringLiteral("sub/en.xml") << QStringLiteral("sub")
                                  << QString();
  }

  void fileDialogsStart() {
    QFETCH(QString, field);
    QFETCH(QString, startDir);
    QFETCH(QString, proposed);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    writeAll(path(QStringLiteral("sub/pl.xml")), "<t/>");
    // A folder other than the temporary one, so that a start in the language folder cannot be
    // confused with a start beside the entry's file.
    d().LanguageDir = QStringLiteral("/opt/veldr/LANGUAGE");
    d().EVerXML->setText(field.contains(u'/') ? path(field) : field);
    const QString start = startDir == QLatin1String("<lang>") ? d().LanguageDir : path(startDir);
    const QString name = proposed.isEmpty() ? QString() : path(proposed);
    const auto check = [&](const FileDialogOptions &options) {
      QCOMPARE(options.startDir, start);
      QCOMPARE(options.fileName, name);
      QCOMPARE(options.filter, QStringLiteral(" (*.xml)|*.XML"));
      QCOMPARE(options.defaultExtension, QStringLiteral("xml"));
    };
    // The empty result stands for a cancelled dialog, so nothing is loaded and only the options
    // handed over are examined. Both commands have to pass the same options.
    m_dialogs->expectOpenFile(kOpenTitle, QString(), check);
    m_dialogs->expectOpenFile(kBrowseTitle, QString(), check);
    d().OpenButton->click();
    d().EVerXMLBrowse->trigger();
  }

  // ---- search ---------------------------------------------------------------------------------

  void find_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("found"); // -1: nothing, the caret stays
    const QString alpha = QStringLiteral("alpha");
    QTest::newRow("down from the start") << alpha << false << false << true << 0 << 0;
    QTest::newRow("down, any case") << alpha << false << false << true << 1 << 11;
    // From 1 the first alpha is already behind the caret. Any case finds Alpha at 11, matching
    // case skips it and finds the start of alphabet at 17, and asking for whole words as well
    // skips that and ends at 27.
    QTest::newRow("down, match case") << alpha << true << false << true << 1 << 17;
    QTest::newRow("down, whole word and case") << alpha << true << true << true << 1 << 27;
    QTest::newRow("up from the end") << alpha << false << false << false << 32 << 27;
    // Upwards from 27 the nearest occurrence is the one inside alphabet at 17; as it is not a
    // whole word, the search goes on to Alpha at 11.
    QTest::newRow("up, whole word") << alpha << false << true << false << 27 << 11;
    QTest::newRow("up from the start") << alpha << false << false << false << 0 << -1;
    QTest::newRow("down past the last, no wrap") << alpha << false << false << true << 28 << -1;
    QTest::newRow("not there") << QStringLiteral("gamma") << false << false << true << 0 << -1;
    QTest::newRow("empty text") << QString() << false << false << true << 3 << -1;
  }

  void find() {
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, down);
    QFETCH(int, caret);
    QFETCH(int, found);
    editor().setText(kSearchText);
    sci(QsciScintillaBase::SCI_GOTOPOS, caret);
    TVerFindDialog &dialog = *d().FindDialog;
    dialog.FindText->setText(text);
    dialog.MatchCase->setChecked(matchCase);
    dialog.WholeWord->setChecked(wholeWord);
    (down ? dialog.DirectionDown : dialog.DirectionUp)->setChecked(true);
    QCOMPARE(d().DoFindText(false), found >= 0);
    // A match is selected from its first character to the one after its last, for example 11 to 16
    // for Alpha. Without a match the selection is empty and stands at the old caret.
    QCOMPARE(selectionStart(), long(found >= 0 ? found : caret));
    QCOMPARE(selectionEnd(), long(found >= 0 ? found + text.size() : caret));
    // The replace dialog finds the same with the same options.
    TVerReplaceDialog &replace = *d().ReplaceDialog;
    replace.FindText->setText(text);
    replace.MatchCase->setChecked(matchCase);
    replace.WholeWord->setChecked(wholeWord);
    replace.Down->setChecked(down);
    // The first search has moved the selection, so the caret is put back before the replace dialog
    // searches from the same place.
    sci(QsciScintillaBase::SCI_GOTOPOS, caret);
    replace.FindNextButton->click();
    QCOMPARE(selectionStart(), long(found >= 0 ? found : caret));
  }

  void searchButtons() {
    TestRegistry::row([&] {
      writeAll(path(QStringLiteral("search.xml")), kSearchText.toLatin1());
      d().loadFile(path(QStringLiteral("search.xml")));
      show();
      QVERIFY(!d().VerSearchPrev->isEnabled());
      QVERIFY(!d().VerSearchNext->isEnabled());
      // The find dialog opens beside the window, searching down.
      d().JvSpeedButton2->click();
      QVERIFY(d().FindDialog->isVisible());
      QVERIFY(!d().FindDialog->isModal());
      QVERIFY(d().FindDialog->DirectionDown->isChecked());
      QVERIFY(d().VerSearchPrev->isEnabled());
      QVERIFY(d().VerSearchNext->isEnabled());
      d().FindDialog->FindText->setText(QStringLiteral("alpha"));
      sci(QsciScintillaBase::SCI_GOTOPOS, 1);
      d().FindDialog->FindNextButton->click();
      QCOMPARE(selectionStart(), 11L);
      d().FindDialog->FindNextButton->click();
      QCOMPARE(selectionStart(), 17L);
      // Up from the found text, with the same text.
      d().VerSearchPrev->click();
      QCOMPARE(selectionStart(), 11L);
      QVERIFY(d().FindDialog->DirectionUp->isChecked());
      d().VerSearchPrev->click();
      QCOMPARE(selectionStart(), 0L);
      // The search continues after the selected occurrence at 0, not from it, so it reaches 11
      // instead of finding the same text again.
      d().VerSearchNext->click();
      QCOMPARE(selectionStart(), 11L);
      QVERIFY(d().FindDialog->DirectionDown->isChecked());
      QVERIFY(editor().hasFocus());

      d().JvSpeedButton3->click();
      QVERIFY(d().ReplaceDialog->isVisible());
      QVERIFY(d().ReplaceDialog->Down->isChecked());
      // They belong to the showing: closing the window closes them.
      d().close();
      QVERIFY(!d().FindDialog->isVisible());
      QVERIFY(!d().ReplaceDialog->isVisible());
    });
  }

  // The keyboard: Tab indents in the editor, while Ctrl+Tab and Escape leave it (a second
  // Escape closes the window); Ctrl+O, Ctrl+S, Ctrl+F, Ctrl+H and F3 (Shift+F3 up) are the
  // tool bar's commands.
  void keyboard() {
    writeAll(path(QStringLiteral("search.xml")), kSearchText.toLatin1());
    showEditing(path(QStringLiteral("search.xml")));
    QVERIFY(editor().hasFocus());
    sci(QsciScintillaBase::SCI_GOTOPOS, 0);
    QTest::keyClick(&editor(), Qt::Key_Tab);
    QVERIFY(editor().hasFocus());
    QVERIFY(editor().text().startsWith(u'\t') || editor().text().startsWith(u' '));
    // Undone so that the positions in the search below still match the text.
    QTest::keyClick(&editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor().text(), kSearchText);

    QTest::keyClick(&editor(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(!editor().hasFocus());
    QVERIFY(d().isVisible());
    editor().setFocus();
    QTest::keyClick(&editor(), Qt::Key_Escape);
    QVERIFY(!editor().hasFocus());
    QVERIFY(d().isVisible());
    editor().setFocus();

    m_dialogs->expectOpenFile(kOpenTitle, QString());
    QTest::keyClick(&editor(), Qt::Key_O, Qt::ControlModifier);
    m_dialogs->expectSaveFile(kSaveTitle, QString());
    QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
    // Verified in the middle of the test: it shows that both shortcuts opened their dialogs from
    // within the editor, before the test moves on to the search keys. Both dialogs were cancelled,
    // so the text is unchanged.
    QVERIFY(m_dialogs->verify());

    // F3 before any search opens the find dialog, as Ctrl+F does.
    QTest::keyClick(&editor(), Qt::Key_F3);
    QVERIFY(d().FindDialog->isVisible());
    d().FindDialog->hide();
    QTest::keyClick(&editor(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(d().FindDialog->isVisible());
    d().FindDialog->FindText->setText(QStringLiteral("alpha"));
    // The find dialog is a window of its own and may hold the activation after Ctrl+F. The main
    // window and the editor are made active again so that F3 is tried from the editor.
    d().activateWindow();
    editor().setFocus();
    sci(QsciScintillaBase::SCI_GOTOPOS, 1);
    QTest::keyClick(&editor(), Qt::Key_F3);
    QCOMPARE(selectionStart(), 11L);
    QTest::keyClick(&editor(), Qt::Key_F3);
    QCOMPARE(selectionStart(), 17L);
    QTest::keyClick(&editor(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selectionStart(), 11L);
    QTest::keyClick(&editor(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(d().ReplaceDialog->isVisible());

    // Outside the editor, Escape closes the window.
    d().VerSearchNext->setFocus();
    QTest::keyClick(d().VerSearchNext, Qt::Key_Escape);
    QVERIFY(!d().isVisible());
  }

  void replace_data() {
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selected");   // length of the selection at the caret
    QTest::addColumn<QString>("result"); // empty: the text stays
    const QString alpha = QStringLiteral("alpha"), x = QStringLiteral("X");
    QTest::newRow("one, from the caret") << alpha << x << false << false << false << 1 << 0
                                         << QStringLiteral("alpha beta X alphabet\r\nalpha");
    // The selection covers the first five letters of alphabet. As it matches the text sought, it
    // is replaced itself and the search does not skip to the next occurrence, which leaves Xbet.
    QTest::newRow("one: the selected occurrence first")
        << alpha << x << false << false << false << 17 << 5
        << QStringLiteral("alpha beta Alpha Xbet\r\nalpha");
    QTest::newRow("all from the caret") << alpha << x << false << false << true << 1 << 0
                                        << QStringLiteral("alpha beta X Xbet\r\nX");
    QTest::newRow("all, whole words, case") << alpha << x << true << true << true << 0 << 0
                                            << QStringLiteral("X beta Alpha alphabet\r\nX");
    // The replacement contains the text sought, so the search has to go on behind each
    // replacement; looking into it again would never end. Matching case leaves the capital A
    // alone: Alpha becomes Alphaa, alpha becomes aalphaa.
    QTest::newRow("all, the replacement holds the text")
        << QStringLiteral("a") << QStringLiteral("aa") << true << false << true << 0 << 0
        << QStringLiteral("aalphaa betaa Alphaa aalphaabet\r\naalphaa");
    QTest::newRow("all, by nothing") << alpha << QString() << false << false << true << 0 << 0
                                     << QStringLiteral(" beta  bet\r\n");
    QTest::newRow("not there") << QStringLiteral("gamma") << x << false << false << true << 0 << 0
                               << QString();
    // The caret stands at 7, inside beta, which starts at 6. Replacing runs from the caret to the
    // end without starting over, so nothing is found.
    QTest::newRow("behind the caret only")
        << QStringLiteral("beta") << x << false << false << true << 7 << 0 << QString();
    QTest::newRow("empty text") << QString() << x << false << false << true << 0 << 0 << QString();
  }

  void replace() {
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, all);
    QFETCH(int, caret);
    QFETCH(int, selected);
    QFETCH(QString, result);
    editor().setText(kSearchText);
    // Sets the anchor and the caret; with a selected length of 0 both are equal and this is a
    // plain caret.
    sci(QsciScintillaBase::SCI_SETSEL, caret, caret + selected);
    TVerReplaceDialog &dialog = *d().ReplaceDialog;
    dialog.FindText->setText(find);
    dialog.ReplaceText->setText(replacement);
    dialog.MatchCase->setChecked(matchCase);
    dialog.WholeWord->setChecked(wholeWord);
    // The direction is the finding's; replacing runs forwards.
    dialog.Down->setChecked(false);
    // Returns whether anything was replaced. An empty expected result marks the rows in which
    // nothing is, and the text must then be the same as before.
    QCOMPARE(d().DoReplaceText(all), !result.isEmpty());
    QCOMPARE(editor().text(), result.isEmpty() ? kSearchText : result);
    if (!result.isEmpty()) {
      // One step of the history takes it all back.
      d().UndoButton->click();
      QCOMPARE(editor().text(), kSearchText);
    }
  }

  // ---- editing --------------------------------------------------------------------------------

  void undoRedo() {
    writeAll(path(QStringLiteral("pl.xml")), "<t/>");
    showEditing(path(QStringLiteral("pl.xml")));
    typeInEditor(QStringLiteral("<x/>"));
    d().UndoButton->click();
    QCOMPARE(editor().text(), QStringLiteral("<t/>"));
    // Undoing back to the loaded text also clears the modified mark, and redoing sets it again.
    // The mark follows the position in the history, not the mere fact that something was typed.
    QVERIFY(!d().isModified());
    QVERIFY(editor().hasFocus());
    d().JvSpeedButton1->click();
    QCOMPARE(editor().text(), QStringLiteral("<x/><t/>"));
    QVERIFY(d().isModified());
  }

  void clipboardCommands() {
    editor().setText(QStringLiteral("alpha beta"));
    // Columns 0 to 6 of the first line: the word alpha and its space. Cutting leaves beta, and
    // pasting at column 4, its end, gives "betaalpha ", which proves that the cut text came back
    // from the clipboard.
    editor().setSelection(0, 0, 0, 6);
    d().CopyItm->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha "));
    d().CutItm->trigger();
    QCOMPARE(editor().text(), QStringLiteral("beta"));
    editor().setCursorPosition(0, 4);
    d().PasteItm->trigger();
    QCOMPARE(editor().text(), QStringLiteral("betaalpha "));
    QAction *back = d().PowrotItm;
    back->trigger(); // closes the menu, changes nothing
    QCOMPARE(editor().text(), QStringLiteral("betaalpha "));
  }

  void font() {
    show();
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPixelSize(20);
    m_dialogs->expectFont(chosen);
    d().SBFont->click();
    QCOMPARE(d().editorFont(), chosen);
    // Checks a style of the lexer and not just the font remembered by the window, since a lexer
    // holds a font for each style and these have to be changed too.
    QVERIFY(drawnInFont(1, chosen));
    QVERIFY(editor().hasFocus());
    // Cancelled: the font stays; the text is untouched either way.
    m_dialogs->expectFont(std::nullopt);
    d().SBFont->click();
    QCOMPARE(d().editorFont(), chosen);
    QVERIFY(!d().isModified());
  }
};

// The include after it brings in the code moc generates; it is needed here because the class with
// Q_OBJECT is defined in a source file and not in a header.
VELDR_TEST(TFVerLanguageTest)
#include "TFVerLanguageTest.moc"
