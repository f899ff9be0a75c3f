/*
 * Checks how the window's size, place and options are kept as numbered, quoted lines in one
 * section of the settings file. The tests write a file, run WindowState::Save or Load on it, and
 * compare either its bytes or the loaded values. A property without a value is written as no line,
 * and a missing line loads as no value.
 */
#include "TestRegistry.h"

#include "app/WindowState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class WindowStateTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  // The same file is written over each time, since opening it for writing cuts it to nothing. It
  // is closed on return, so the bytes are on disk before the path is used.
  QString freshFile(const QByteArray &bytes) {
    const QString path = m_dir.filePath(QStringLiteral("s_Src.INI"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }

  static QByteArray readAll(const QString &path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }

private Q_SLOTS:
  void noSectionNoState() {
    QVERIFY(!WindowState::Load(freshFile("[Main]\r\nLangActive=0\r\n")));
    // A section without any line counts as no state, just like a missing section.
    QVERIFY(!WindowState::Load(freshFile("[TFOblivionMain]\r\n")));
  }

  void savesQuotedNumberedLinesAndDeletesLaterOnes() {
    const QString path = freshFile("[Main]\r\nLangActive=0\r\n[TFOblivionMain]\r\nLine0='x'\r\n"
                                   "Line1='x'\r\nLine2='x'\r\nLine3='x'\r\nLine4='x'\r\n"
                                   "Line5='old'\r\nLine6='old'\r\nLine8='kept'\r\n");
    WindowState state;
    state.Height = 700;
    state.Left = 10;
    state.Top = 20;
    state.Width = 1000;
    state.DescriptionHeight = 80;
    state.Save(path);
    QCOMPARE(readAll(path), QByteArray("[Main]\r\nLangActive=0\r\n[TFOblivionMain]\r\n"
                                       "Line0='<P>.Height=700'\r\nLine1='<P>.Left=10'\r\n"
                                       "Line2='<P>.Top=20'\r\nLine3='<P>.Width=1000'\r\n"
                                       "Line4='PG2.RPG22.<P>.Height=80'\r\nLine8='kept'\r\n"));

    const auto loaded = WindowState::Load(path);
    QVERIFY(loaded);
    QCOMPARE(loaded->Height, 700);
    QCOMPARE(loaded->Left, 10);
    QCOMPARE(loaded->Top, 20);
    QCOMPARE(loaded->Width, 1000);
    QCOMPARE(loaded->DescriptionHeight, 80);
  }

  // A maximised window is a sixth line; a normal one writes none and its old line goes.
  void maximisedFlag() {
    const QString path = freshFile("[TFOblivionMain]\r\n");
    WindowState state;
    state.Width = 900;
    state.Maximized = 1;
    state.Save(path);
    // Numbers are given to the set properties alone, without gaps: Width gets 0 and Maximized gets
    // 1.
    QCOMPARE(readAll(path), QByteArray("[TFOblivionMain]\r\nLine0='<P>.Width=900'\r\n"
                                       "Line1='<P>.Maximized=1'\r\n"));
    QCOMPARE(WindowState::Load(path)->Maximized, 1);
    state.Maximized.reset();
    // Just one line is written now, so the old Line1 with the flag must be deleted or it would
    // load again.
    state.Save(path);
    QVERIFY(!WindowState::Load(path)->Maximized);
  }

  // The search strip's two check boxes, kept among the window's properties.
  void searchOptions() {
    const QString path = freshFile("[TFOblivionMain]\r\n");
    WindowState state;
    state.SearchWholeNames = 1;
    state.SearchMatchCase = 0;
    state.Save(path);
    QCOMPARE(readAll(path),
             QByteArray("[TFOblivionMain]\r\nLine0='PG3.CBFragment.<P>.Checked=1'\r\n"
                        "Line1='PG3.CBLiterki.<P>.Checked=0'\r\n"));
    const auto loaded = WindowState::Load(path);
    QCOMPARE(loaded->SearchWholeNames, 1);
    QCOMPARE(loaded->SearchMatchCase, 0);
  }

  void missingOrDamagedLinesLeaveTheirProperty() {
    const auto loaded = WindowState::Load(
        freshFile("[TFOblivionMain]\r\nLine0='<P>.Width=800'\r\nLine1='<P>.Height=abc'\r\n"
                  "Line2=garbage\r\n"));
    QVERIFY(loaded);
    QCOMPARE(loaded->Width, 800);
    // "abc" is no number, so the height stays unset while the width from the line before is still
    // used.
    QVERIFY(!loaded->Height);
    QVERIFY(!loaded->DescriptionHeight);
  }
};

VELDR_TEST(WindowStateTest)
#include "WindowStateTest.moc"
