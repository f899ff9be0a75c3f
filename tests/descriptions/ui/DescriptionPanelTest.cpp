#include "TestRegistry.h"
#include "ui/WindowFixture.h"

#include "app/ui/TFOblivionMain.h"
#include "app/ui/TStatusBarIni.h"
#include "ini/IniTreeModel.h"
#include "platform/Error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <csignal>

#include <memory>

namespace {
const QString kPlaceholder = QStringLiteral("Opis klucza - popraw lub wyczyść");
}

class DescriptionPanelTest : public QObject, protected WindowFixture {
  Q_OBJECT

  TFOblivionMain &w() { return *m_window; }
  DbfCursor &active() { return w().Descriptions.ActiveSet; }

  void select(int line) {
    w().TreeViewINI->setFocus();
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(line)));
    w().TreeViewINIClick();
  }

  void enterMemo() {
    w().DBMText->setFocus(Qt::MouseFocusReason);
    QVERIFY(w().DBMText->hasFocus());
  }

  // Replaces the memo's text by typing, as the user does.
  void typeReplacing(const QString &text) {
    w().DBMText->selectAll();
    QTest::keyClicks(w().DBMText, text);
  }

  void load(const QList<QByteArray> &lines) {
    QFile file(m_dir->filePath(QStringLiteral("Oblivion.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Display]\r\n" + lines.join("\r\n") + "\r\n");
    file.close();
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
  }

  // Every record of the shown table as "KEY=text".
  QStringList records() {
    QStringList result;
    for (active().first(); !active().eof(); active().next())
      result << QString::fromLatin1(active().fieldText(QStringLiteral("klucz")).trimmed() + '=' +
                                    active().memoText(QStringLiteral("tekst")));
    return result;
  }

  void setElsewhere(const char *key, const char *text) {
    QCOMPARE(TestRegistry::runCli({QStringLiteral("set-description"), active().filePath(),
                                   QLatin1String(key), QLatin1String(text)})
                 .code,
             0);
  }

  // The key's text as another program reads the table file.
  QByteArray onDisk(const char *key) {
    const TestRegistry::CliRun run =
        TestRegistry::runCli({QStringLiteral("describe"), active().filePath(), QLatin1String(key)});
    return run.code == 0 ? run.out.chopped(1) : QByteArray();
  }

  // The bar that holds a typed text another program's change kept from being written.
  bool barShown() {
    const auto *bar = w().findChild<QWidget *>(QStringLiteral("PanelOpisInny"));
    return bar && bar->isVisible();
  }
  QString waitingText() {
    const auto *mine = w().findChild<QPlainTextEdit *>(QStringLiteral("DBMTextMoj"));
    return mine ? mine->toPlainText() : QStringLiteral("(no bar)");
  }
  void choose(const QString &button) {
    auto *chosen = w().findChild<QAbstractButton *>(button);
    QVERIFY(chosen);
    chosen->click();
  }

private Q_SLOTS:
  void init() {
    startWindow();
    QFile file(m_dir->filePath(QStringLiteral("Oblivion.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Display]\r\nbFull Screen=0\r\niSize W=1024\r\n");
    file.close();
    w().CurrentIniPath = file.fileName();
    w().Descriptions.DescriptionDir = m_dir->filePath(QStringLiteral("Oblivion"));
    w().ReloadGame(0);
    w().TreeViewINI->expandAll();
    w().show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
  }

  void cleanup() { finish(); }

  // Entering the memo, its pop-up menu or a Tab adds nothing: an undescribed key shows the
  // placeholder, greyed, and gets its record with the first change of the text.
  void theFirstChangeAddsTheRecord() {
    select(1);
    QVERIFY(!w().DescriptionFound);
    enterMemo();
    Q_EMIT w().DBMText->customContextMenuRequested(QPoint(5, 5));
    w().PopupMenuOpisIni->close();
    QTest::keyClick(w().DBMText, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(records(), QStringList());
    QCOMPARE(w().DBMText->toPlainText(), QString());
    QCOMPARE(w().DBMText->placeholderText(), kPlaceholder);
    QVERIFY(!w().DBMText->isReadOnly());
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(255, 0, 0));

    enterMemo();
    QTest::keyClicks(w().DBMText, QStringLiteral("Pe"));
    w().DBMText->insertPlainText(QStringLiteral("łny ekran"));
    QVERIFY(w().DescriptionFound);
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(0, 0, 0));
    QCOMPARE(w().StatusBarIni->panelText(0), QString::number(active().recNo()));
    select(2);
    QCOMPARE(records(), QStringList{QStringLiteral("BFULL SCREEN=Pe\u00B3ny ekran")});
    // Entering a described line adds nothing and leaves the font red.
    select(1);
    enterMemo();
    QCOMPARE(records().size(), 1);
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(255, 0, 0));
  }

  // Whatever moves the highlight, the memo shows and edits the highlighted line's description:
  // the search box and the Home and End keys move it without a click.
  void theMemoFollowsTheHighlight() {
    select(0);
    enterMemo();
    typeReplacing(QStringLiteral("sekcja"));
    select(2);
    QCOMPARE(w().DBMText->toPlainText(), QString());
    w().SearchText->setFocus(Qt::MouseFocusReason);
    QCOMPARE(w().TreeViewINI->currentIndex(), w().TreeModel->indexOf(w().Tree.nodeAtLine(0)));
    QCOMPARE(w().StatusBarIni->panelText(1), QStringLiteral("[Display]"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("sekcja"));
    w().TreeViewINI->setFocus();
    QTest::keyClick(w().TreeViewINI, Qt::Key_End);
    QCOMPARE(w().SelectedNode, w().Tree.nodeAtLine(2));
    QCOMPARE(w().StatusBarIni->panelText(0), QStringLiteral("2"));
    enterMemo();
    typeReplacing(QStringLiteral("szeroko"));
    select(1);
    QCOMPARE(records(),
             (QStringList{QStringLiteral("ISIZE W=szeroko"), QStringLiteral("[DISPLAY]=sekcja")}));
  }

  void typedTextIsWrittenWhenTheTreeTakesTheFocus() {
    select(2);
    enterMemo();
    w().DBMText->selectAll();
    QTest::keyClicks(w().DBMText, QStringLiteral("Szeroko"));
    w().DBMText->insertPlainText(QStringLiteral("ść"));
    QTest::keyClick(w().DBMText, Qt::Key_Return);
    QTest::keyClicks(w().DBMText, QStringLiteral("okna"));
    QVERIFY(active().isEditing());
    QTest::mouseClick(
        w().TreeViewINI->viewport(), Qt::LeftButton, {},
        w().TreeViewINI->visualRect(w().TreeModel->indexOf(w().Tree.nodeAtLine(1))).center());
    QVERIFY(!active().isEditing());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 32);
    // Another cursor on the file sees the text, lines ending in CR LF.
    DbfCursor other;
    other.setFolder(active().folder());
    other.setTableName(active().tableName());
    other.open();
    DescriptionTables::BuildKeyIndex(other, QStringLiteral("test.cdx"));
    QVERIFY(other.find("ISIZE W", false, false));
    QCOMPARE(other.memoText(QStringLiteral("tekst")), QByteArray("Szeroko\x9C\xE6\r\nokna"));
    // The clicked line has no record: the memo shows no other key's text.
    QVERIFY(!w().DescriptionFound);
    QCOMPARE(w().DBMText->toPlainText(), QString());
  }

  // A key finds only its own record: not one whose key merely begins with it, and a section line
  // or a key longer than the key field finds the one record stored for it, however often it is
  // entered.
  void keysFindOnlyTheirOwnRecord() {
    load({"iSize H=1", "iSize=2", QByteArray("s") + QByteArray(59, 'L') + "=3"});
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("height"));
    select(2);
    QVERIFY(!w().DescriptionFound);
    QCOMPARE(w().StatusBarIni->fontColor(), QColor(255, 0, 0));
    QCOMPARE(w().DBMText->toPlainText(), QString());
    enterMemo();
    typeReplacing(QStringLiteral("size"));
    for (int line : {0, 3}) {
      select(line);
      enterMemo();
      typeReplacing(QStringLiteral("x"));
    }
    for (int line : {0, 3, 0, 3, 1, 2}) {
      select(line);
      enterMemo();
      w().DBMText->moveCursor(QTextCursor::End);
      QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    }
    select(0);
    QVERIFY(w().DescriptionFound);
    select(3);
    QVERIFY(w().DescriptionFound);
    // The status bar shows the whole name; the table holds its first 48 characters.
    QCOMPARE(w().StatusBarIni->panelText(1).size(), 60);
    select(1);
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("height!"));
    QCOMPARE(records(),
             (QStringList{QStringLiteral("ISIZE=size!"), QStringLiteral("ISIZE H=height!"),
                          QStringLiteral("SL") + QString(46, u'L') + QStringLiteral("=x!!"),
                          QStringLiteral("[DISPLAY]=x!!")}));
  }

  // Another program changed a description while it was being typed: nothing is written over it
  // unseen. The memo shows the table's text, the typed text waits in the bar beside it, and only
  // the user's choice writes.
  void descriptionChangedByAnotherProgram_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("kept");
    QTest::newRow("keep theirs") << QStringLiteral("BOpisIch") << QStringLiteral("theirs");
    QTest::newRow("use mine") << QStringLiteral("BOpisMoj") << QStringLiteral("mine");
    QTest::newRow("keep both") << QStringLiteral("BOpisOba")
                               << QStringLiteral("mine\r\ntheirs\r\n");
  }

  void descriptionChangedByAnotherProgram() {
    QFETCH(QString, choice);
    QFETCH(QString, kept);
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    setElsewhere("bFull Screen", "theirs");
    select(2);
    // The line comes back, showing the other program's text; nothing was written.
    QTRY_COMPARE(w().SelectedNode, w().Tree.nodeAtLine(1));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QVERIFY(w().DBMText->isReadOnly());
    QVERIFY(barShown());
    QCOMPARE(waitingText(), QStringLiteral("mine"));
    const auto *said = w().findChild<QLabel *>(QStringLiteral("LOpisInny"));
    QVERIFY(said && said->text().contains(QStringLiteral("BFULL SCREEN")));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("theirs"));

    choose(choice);
    QCOMPARE(onDisk("bFull Screen"), kept.toLatin1());
    QVERIFY(!barShown());
    QVERIFY(!w().DBMText->isReadOnly());
    QCOMPARE(w().DBMText->toPlainText(),
             QString(kept).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }

  // The bar takes its room from the tree, not from the memo: the table's text stays readable
  // above it, three lines at least, and the area is as high as before once the bar closes.
  void theBarLeavesTheMemoReadable() {
    w().resize(900, 660);
    QApplication::processEvents();
    const int areaBefore = w().SplitterINI->sizes().value(1);
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    setElsewhere("bFull Screen", "theirs\r\nsecond line\r\nthird line");
    select(2);
    QTRY_VERIFY(barShown());
    QApplication::processEvents();
    const int lines = w().DBMText->viewport()->height() / w().DBMText->fontMetrics().lineSpacing();
    QVERIFY2(lines >= 3, qPrintable(QString::number(w().DBMText->height())));
    QVERIFY(w().TreeViewINI->height() > w().DBMText->height());
    choose(QStringLiteral("BOpisIch"));
    QApplication::processEvents();
    QCOMPARE(w().SplitterINI->sizes().value(1), areaBefore);
  }

  // "Use mine" writes only over the text the memo shows: a third program's change brings the bar
  // back with that text. A keystroke into a text changed since it was shown waits in the bar too,
  // and while the bar is up other lines are read, not written; closing keeps both texts.
  void aConflictLosesNoText() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    select(2);
    select(1);
    enterMemo();
    setElsewhere("bFull Screen", "theirs");
    w().DBMText->moveCursor(QTextCursor::End);
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QVERIFY(barShown());
    QCOMPARE(waitingText(), QStringLiteral("mine!"));

    setElsewhere("bFull Screen", "third");
    choose(QStringLiteral("BOpisMoj"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("third"));
    QVERIFY(barShown());
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("third"));

    // Another line is shown but not edited while the choice is open.
    select(2);
    QVERIFY(barShown());
    QVERIFY(w().DBMText->isReadOnly());
    QVERIFY(w().close());
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine!\r\nthird\r\n"));
    QCOMPARE(onDisk("iSize W"), QByteArray());
  }

  // A keystroke that brings the bar goes on into the user's own text there, so nothing typed
  // after it is lost; a character that can never be written is taken back there too.
  void typingGoesOnInTheBar() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    select(2);
    select(1);
    enterMemo();
    setElsewhere("bFull Screen", "theirs");
    w().DBMText->moveCursor(QTextCursor::End);
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QVERIFY(barShown());
    auto *mine = w().findChild<QPlainTextEdit *>(QStringLiteral("DBMTextMoj"));
    QTRY_VERIFY(mine->hasFocus());
    QTest::keyClicks(mine, QStringLiteral(" and more"));
    QCOMPARE(waitingText(), QStringLiteral("mine! and more"));
    m_dialogs->expectWarningContaining(QStringLiteral("U+00F1"));
    mine->insertPlainText(QStringLiteral("\u00F1"));
    QCOMPARE(waitingText(), QStringLiteral("mine! and more"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("theirs"));
    choose(QStringLiteral("BOpisMoj"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine! and more"));
    QVERIFY(!barShown());
  }

  // A command that reopens the table while a text is still being typed (a menu reached from the
  // keyboard leaves the memo's focus alone) keeps the typed text and another program's change.
  void reopeningKeepsBothTexts() {
    select(1);
    enterMemo();
    QTest::keyClicks(w().DBMText, QStringLiteral("mine"));
    QVERIFY(active().isEditing());
    setElsewhere("bFull Screen", "theirs");
    w().ReloadGame(0);
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine\r\ntheirs\r\n"));
    QVERIFY(!barShown());
  }

  // A lookup that moves the shown table's cursor meets another program's change and drops the
  // pending edit: the memo still holds the typed text, and the next keystroke does not write it
  // over the text the table holds now.
  void aDroppedEditIsNotWrittenOverTheirs() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    QVERIFY(active().isEditing());
    setElsewhere("bFull Screen", "theirs");
    QVERIFY_THROWS_EXCEPTION(VeldrError, active().first());
    QVERIFY(DescriptionTables::FindKey(active(), "BFULL SCREEN"));
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QCOMPARE(waitingText(), QStringLiteral("mine!"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("theirs"));
    choose(QStringLiteral("BOpisMoj"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine!"));
  }

  // The highlight moves while the memo keeps the focus (a search, a shortcut): the typed text is
  // written, or kept in the bar, for the key it was typed for, never for the next line.
  void theHighlightMovingWithTheMemoFocusedKeepsTheKey() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    setElsewhere("bFull Screen", "theirs");
    w().TreeViewINI->setCurrentIndex(w().TreeModel->indexOf(w().Tree.nodeAtLine(2)));
    w().TreeViewINIClick();
    QVERIFY(barShown());
    QCOMPARE(waitingText(), QStringLiteral("mine"));
    choose(QStringLiteral("BOpisMoj"));
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine"));
    QCOMPARE(onDisk("iSize W"), QByteArray());
    QCOMPARE(w().DBMText->toPlainText(), QString());
  }

  // The INI file is read again (another program changed it) while a typed text waits for its
  // pause, and another program changed the key's description too: the text still waits for the
  // key it was typed for, though no line is selected any more.
  void typedTextKeepsItsKeyWhenTheFileIsReadAgain() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    setElsewhere("bFull Screen", "theirs");
    {
      QFile file(w().CurrentIniPath);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[Display]\r\nbFull Screen=1\r\niSize W=1024\r\n");
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                               QFileDevice::FileModificationTime));
    }
    // Read once two looks find the same bytes.
    w().IniFileChangedOnDisk();
    w().IniFileChangedOnDisk();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("bFull Screen=1"));
    QVERIFY(w().CurrentKeyName.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!active().isEditing(), 3000);
    QVERIFY(barShown());
    QCOMPARE(waitingText(), QStringLiteral("mine"));
    const auto *said = w().findChild<QLabel *>(QStringLiteral("LOpisInny"));
    QVERIFY(said && said->text().contains(QStringLiteral("BFULL SCREEN")));
    QVERIFY(w().close());
    QCOMPARE(onDisk("bFull Screen"), QByteArray("mine\r\ntheirs\r\n"));
  }

  // The first change of an undescribed key meets a record another program added meanwhile: that
  // text is shown and the typed one waits, in either order of the two writers.
  void recordAddedElsewhereBeforeTheFirstChange() {
    select(1);
    enterMemo();
    setElsewhere("bFull Screen", "theirs");
    QTest::keyClicks(w().DBMText, QStringLiteral("m"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QCOMPARE(waitingText(), QStringLiteral("m"));
    choose(QStringLiteral("BOpisOba"));
    QCOMPARE(records(), QStringList{QStringLiteral("BFULL SCREEN=m\r\ntheirs\r\n")});
  }

  // What is typed reaches the table file after a short pause, with the memo still in focus.
  void typedTextIsWrittenAfterAPause() {
    select(2);
    enterMemo();
    typeReplacing(QStringLiteral("pauza"));
    QVERIFY(w().DBMText->hasFocus());
    QTRY_COMPARE_WITH_TIMEOUT(onDisk("iSize W"), QByteArray("pauza"), 3000);
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QTRY_COMPARE_WITH_TIMEOUT(onDisk("iSize W"), QByteArray("pauza!"), 3000);
    QVERIFY(!active().isEditing());
  }

#ifdef Q_OS_UNIX
  // A signal that ends the program writes the text being typed before the event loop ends.
  void quitSignalWritesTheTypedText_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }

  void quitSignalWritesTheTypedText() {
    QFETCH(int, signal);
    w().WatchSessionEnd();
    select(2);
    enterMemo();
    typeReplacing(QStringLiteral("koniec"));
    QVERIFY(active().isEditing());
    QTimer::singleShot(0, [signal] { std::raise(signal); });
    QTimer tooLong;
    tooLong.setSingleShot(true);
    connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    tooLong.start(20000);
    QCOMPARE(QCoreApplication::exec(), 128 + signal);
    QCOMPARE(onDisk("iSize W"), QByteArray("koniec"));
  }

  // A signal that comes while a modal dialog is open writes the typed text and ends the program
  // all the same: the dialog's own event loop ends with the main one.
  void quitSignalDuringAModalDialog() {
    w().WatchSessionEnd();
    select(2);
    enterMemo();
    typeReplacing(QStringLiteral("koniec"));
    bool dialogEnded = false;
    QTimer::singleShot(0, [this, &dialogEnded] {
      QTimer::singleShot(50, [] { std::raise(SIGTERM); });
      QDialog dialog(m_window.get());
      dialog.setModal(true);
      dialog.exec();
      dialogEnded = true;
    });
    QTimer tooLong;
    tooLong.setSingleShot(true);
    connect(&tooLong, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    tooLong.start(20000);
    QCOMPARE(QCoreApplication::exec(), 128 + SIGTERM);
    QVERIFY(dialogEnded);
    QCOMPARE(onDisk("iSize W"), QByteArray("koniec"));
  }
#endif

  // Tab moves the focus on through the window and types nothing into a description.
  void tabLeavesTheMemo() {
    select(0);
    enterMemo();
    QTest::keyClick(w().DBMText, Qt::Key_Tab);
    QVERIFY(!w().DBMText->hasFocus());
    enterMemo();
    QTest::keyClick(w().DBMText, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!w().DBMText->hasFocus());
    select(1);
    QCOMPARE(records(), QStringList());
  }

  // A character the memo file cannot hold is taken back with one warning; the text typed before
  // it stays and is written.
  void refusedCharacterIsTakenBack() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("ok"));
    m_dialogs->expectWarningContaining(QStringLiteral("U+00F1"));
    w().DBMText->insertPlainText(QStringLiteral("\u00F1"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("ok"));
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    select(2);
    QCOMPARE(records(), QStringList{QStringLiteral("BFULL SCREEN=ok!")});
  }

  // A table that cannot be written: the first typed character reports it once and leaves
  // nothing pending, the memo takes no more typing, and no focus change brings the error back.
  void failedFirstChangeIsReportedOnce() {
    QFile::setPermissions(active().filePath(), QFile::ReadOwner | QFile::ReadGroup);
    select(1);
    enterMemo();
    m_dialogs->expectError(QStringLiteral("tylko do odczytu"));
    QTest::keyClicks(w().DBMText, QStringLiteral("x"));
    QVERIFY(!active().isEditing());
    QVERIFY(w().DBMText->isReadOnly());
    QCOMPARE(w().DBMText->toPlainText(), QString());
    // The focus going away with the window's activation and coming back is no leaving/entering.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w().DBMText, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w().DBMText, &in);
    select(2);
    QCOMPARE(active().recordCount(), 0);
  }

  // A memo text that cannot be read is reported, and later typing is not lost.
  void unreadableDescriptionDoesNotBlockTyping() {
    select(2);
    enterMemo();
    typeReplacing(QStringLiteral("kept")); // written to block 2 on leaving
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("x")); // goes to block 3
    select(2);
    // The memo file loses its last block: the first line's text points past its end.
    QVERIFY(QFile::resize(DbfTable::memoPathFor(active().filePath()), 3 * 512));
    m_dialogs->expectError(QStringLiteral("za końcem pliku memo"));
    select(1);
    QVERIFY(w().DBMText->isReadOnly());
    QCOMPARE(w().DBMText->toPlainText(), QString());
    select(2);
    QVERIFY(!w().DBMText->isReadOnly());
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("kept"));
    enterMemo();
    w().DBMText->moveCursor(QTextCursor::End);
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QVERIFY(active().isEditing());
    QCOMPARE(active().memoText(QStringLiteral("tekst")), QByteArray("kept!"));
    // The cut memo file is a damaged table that takes no writes; the test ends here.
    active().cancel();
  }

  // A shown table without a current record (another, empty file) gets the key's record when the
  // memo is entered, whatever the last lookup said, and typed text goes into it.
  void emptyShownTableGetsTheRecordOnEntering() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("own"));
    QVERIFY(w().DescriptionFound);
    DbfCursor other;
    other.setFolder(m_dir->path());
    other.setTableName(QStringLiteral("other.dbf"));
    QVERIFY(DescriptionTables::CreateDescriptionTable(other));
    select(2);
    active().close();
    active().setFolder(other.folder());
    active().setTableName(other.tableName());
    active().open();
    DescriptionTables::BuildKeyIndex(active(), QStringLiteral("dd.cdx"));
    w().DescriptionFound = true;
    enterMemo();
    typeReplacing(QStringLiteral("typed"));
    select(1);
    QCOMPARE(records(), QStringList{QStringLiteral("ISIZE W=typed")});
  }

  // Closing the program writes a description still being typed.
  void closingWritesThePendingDescription() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("at exit"));
    QVERIFY(w().close());
    DbfCursor other;
    other.setFolder(active().folder());
    other.setTableName(active().tableName());
    other.open();
    DescriptionTables::BuildKeyIndex(other, QStringLiteral("test.cdx"));
    QVERIFY(DescriptionTables::FindKey(other, "BFULL SCREEN"));
    QCOMPARE(other.memoText(QStringLiteral("tekst")), QByteArray("at exit"));
  }

  // Before any line was selected there is no key to describe: the memo takes no typing.
  void noKeyBeforeAnySelection() {
    QVERIFY(w().DBMText->isReadOnly());
    enterMemo();
    QCOMPARE(w().DBMText->placeholderText(), QString());
    QCOMPARE(records(), QStringList());
  }

  void popupMenu() {
    auto *menu = w().findChild<QMenu *>(QStringLiteral("PopupMenuOpisIni"));
    QStringList captions;
    for (QAction *action : menu->actions())
      captions << action->text();
    QCOMPARE(captions,
             (QStringList{QStringLiteral("Powrót"), QStringLiteral("Pobierz plik opisu"),
                          QStringLiteral("Przywróć domyślny"), QStringLiteral("Zapisz jako ..."),
                          QStringLiteral("Pobierz opisy"),
                          QStringLiteral("Uzupełnij opisami programu")}));
    QCOMPARE(menu->defaultAction()->objectName(), QStringLiteral("MenuItemPowrot"));
    w().StatusBarIni->setPanelText(1, QStringLiteral("KEY"));
    w().PopupMenuOpisIniPopup();
    QVERIFY(w().StatusBarIni->hintMode());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 254);
    QCOMPARE(w().StatusBarIni->panelText(1), QString());
    // The own table is shown: nothing to merge.
    QVERIFY(!w().findChild<QAction *>(QStringLiteral("UzupelnijOpis1"))->isEnabled());
    // In hint mode panel 0 shows the highlighted item's hint.
    Q_EMIT menu->hovered(w().findChild<QAction *>(QStringLiteral("MenuItemRestore")));
    QCOMPARE(w().StatusBarIni->panelText(0), QStringLiteral("Domyślny opis kluczy."));
    w().findChild<QAction *>(QStringLiteral("MenuItemPowrot"))->trigger();
    QVERIFY(!w().StatusBarIni->hintMode());
    QCOMPARE(w().StatusBarIni->panelWidth(0), 32);
  }

  // A key panel save that keeps the key's name leaves its description record alone, even one
  // another program changed meanwhile: nothing is refused, and the next keystroke in the memo
  // brings up the other program's text instead of writing over it.
  void keyPanelSaveLeavesTheDescriptionAlone() {
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("mine"));
    select(2);
    select(1);
    QCOMPARE(TestRegistry::runCli({QStringLiteral("set-description"), active().filePath(),
                                   QStringLiteral("bFull Screen"), QStringLiteral("theirs")})
                 .code,
             0);
    const QByteArray table = TestRegistry::readAll(active().filePath());
    const QByteArray memo = TestRegistry::readAll(DbfTable::memoPathFor(active().filePath()));
    w().TreeViewINIDblClick();
    w().BLDPEditValue->setText(QStringLiteral("1"));
    w().BLDPZapisz->click();
    QCOMPARE(w().Tree.text(w().Tree.nodeAtLine(1)), QByteArray("bFull Screen=1"));
    QCOMPARE(TestRegistry::readAll(active().filePath()), table);
    QCOMPARE(TestRegistry::readAll(DbfTable::memoPathFor(active().filePath())), memo);
    QCOMPARE(w().SelectedNode, w().Tree.nodeAtLine(1));
    enterMemo();
    w().DBMText->moveCursor(QTextCursor::End);
    QTest::keyClicks(w().DBMText, QStringLiteral("!"));
    QCOMPARE(w().DBMText->toPlainText(), QStringLiteral("theirs"));
    QVERIFY(!active().isEditing());
    QVERIFY(barShown());
    QCOMPARE(waitingText(), QStringLiteral("mine!"));
  }

  // A key renamed in the key panel: the status bar and the memo name the new key and show its
  // own record, the old name keeps its description, and undo and redo take both back and forth.
  void renamedKeyIsDescribedUnderItsNewName() {
    const auto verifyShown = [this](const char *key, const QString &text) {
      QCOMPARE(w().StatusBarIni->panelText(1), QString::fromLatin1(key).leftJustified(48));
      QCOMPARE(w().DBMText->toPlainText(), text);
    };
    select(1);
    enterMemo();
    typeReplacing(QStringLiteral("screen"));
    select(2);
    select(1);
    w().TreeViewINIDblClick();
    w().BLDPEditKey->setText(QStringLiteral("bFull Window"));
    w().BLDPZapisz->click();
    verifyShown("BFULL WINDOW", QString());
    QVERIFY(!w().DescriptionFound);
    enterMemo();
    typeReplacing(QStringLiteral("window"));
    w().TreeViewINI->setFocus();
    QCOMPARE(records(), (QStringList{QStringLiteral("BFULL SCREEN=screen"),
                                     QStringLiteral("BFULL WINDOW=window")}));
    w().BCofnij->click();
    verifyShown("BFULL SCREEN", QStringLiteral("screen"));
    w().BPonow->click();
    verifyShown("BFULL WINDOW", QStringLiteral("window"));
  }
};

VELDR_TEST(DescriptionPanelTest)
#include "DescriptionPanelTest.moc"
