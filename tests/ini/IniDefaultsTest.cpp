/*
 * Checks how IniDefaults finds the default of a key in the bytes of an INI file, either by section
 * and key name or from a line of an IniTree. Each _data slot supplies the rows for the test of the
 * same name, which runs once per row. Trees come from short outlines in which '|' parts the lines
 * and leading dots give the depth. Most lookups run against kDefaults, whose odd lines each serve
 * a row.
 */
#include "IniOutline.h"
#include "TestRegistry.h"

#include "ini/IniDefaults.h"

#include <QTest>

#include <optional>

namespace {

// A default INI of the shape the game ships, with the cases the profile functions decide.
const QByteArray kDefaults = "top=before any section\r\n"
                             "[General]\r\n"
                             "uGridsToLoad=5\r\n"
                             "  SLanguage =  \"ENGLISH\"  \r\n"
                             ";iCommented=1\r\n"
                             "bare line\r\n"
                             "uGridsToLoad=9\r\n"
                             "sEmpty=\r\n"
                             "[ Display ]  trailing\r\n"
                             "iSize W=1024\r\n"
                             "fLOD=1.0000\r\x1A"
                             "iAfterEnd=1\r\n";

// What a lookup gives, "<none>" standing for no value.
QByteArray shown(const std::optional<QByteArray> &value) {
  return value.value_or("<none>");
}

} // namespace

class IniDefaultsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A key's default: first line in the first section of its name, names in any letter case and
  // trimmed, the value trimmed and unquoted.
  void value_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    // The typed parameters turn the literals into QByteArray. Streamed directly, Qt Test would
    // store them as QString, which does not fit these columns.
    const auto row = [](const char *name, const QByteArray &bytes, const QByteArray &section,
                        const QByteArray &key, const QByteArray &value) {
      QTest::newRow(name) << bytes << section << key << value;
    };
    // The section has this key twice, with 5 and later 9; the first line wins.
    row("plain", kDefaults, "General", "uGridsToLoad", "5");
    row("any letter case, blanks around", kDefaults, " GENERAL ", "ugridstoload ", "5");
    // The blanks around the value go first, then the quotes, which leaves ENGLISH.
    row("quotes and blanks leave the value", kDefaults, "General", "sLanguage", "ENGLISH");
    row("empty value is a value", kDefaults, "General", "sEmpty", "");
    // "[ Display ]  trailing" is read as Display, while the blank inside "iSize W" stays part of
    // the key.
    row("section name up to its ']'", kDefaults, "Display", "iSize W", "1024");
    row("value kept as text", kDefaults, "Display", "fLOD", "1.0000");
    row("another section's key", kDefaults, "Display", "uGridsToLoad", "<none>");
    row("comment", kDefaults, "General", "iCommented", "<none>");
    row("before any section", kDefaults, "", "top", "<none>");
    // Byte 0x1A ends the content: fLOD just before it is found, iAfterEnd after it is not, though
    // no new section begins.
    row("after 0x1A", kDefaults, "Display", "iAfterEnd", "<none>");
    // [a] counts as the same section as [A], and the search does not go on to it when the first
    // lacks the key.
    row("repeated section: its keys are out of reach",
        QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\nonly=3\r\n"), "A", "only", "<none>");
    row("repeated section: the first one's value", QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\n"), "a",
        "k", "1");
    // Only the CR is dropped; it does not end the line, so "1\r2" reads as 12.
    row("a CR inside a line is no part of it", QByteArray("[A]\r\nk=1\r2\r\n"), "A", "k", "12");
    row("empty file", QByteArray(), "General", "uGridsToLoad", "<none>");
  }

  void value() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QCOMPARE(shown(IniDefaults(bytes).value(section, key)), value);
  }

  // A tree line finds the default of its own key in its own section; lines that are no key of a
  // section find none.
  void valueOfLine_data() {
    QTest::addColumn<QByteArray>("outline");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("value");
    const QByteArray tree = "loose=1|[general]|.UGRIDSTOLOAD = 7|.;uGridsToLoad=7|.sLanguage|"
                            ".iSize W=800|[Display]|.iSize W=800|..fLOD=2|.=5";
    // Line numbers count from 0 over the whole outline, so 2 is ".UGRIDSTOLOAD = 7". Its own 7
    // plays no part; 5 comes from kDefaults.
    QTest::newRow("key line") << tree << 2 << QByteArray("5");
    QTest::newRow("comment") << tree << 3 << QByteArray("<none>");
    QTest::newRow("no '='") << tree << 4 << QByteArray("<none>");
    QTest::newRow("key the section lacks") << tree << 5 << QByteArray("<none>");
    QTest::newRow("section line") << tree << 6 << QByteArray("<none>");
    QTest::newRow("same key, its own section") << tree << 7 << QByteArray("1024");
    // fLOD hangs below "iSize W", so its parent is a key line; the section is the one further up.
    QTest::newRow("a subline counts in its section") << tree << 8 << QByteArray("1.0000");
    QTest::newRow("empty name") << tree << 9 << QByteArray("<none>");
    QTest::newRow("before any section") << tree << 0 << QByteArray("<none>");
  }

  void valueOfLine() {
    QFETCH(QByteArray, outline);
    QFETCH(int, line);
    QFETCH(QByteArray, value);
    IniTree tree;
    IniOutline::build(tree, outline);
    const IniDefaults defaults(kDefaults);
    QCOMPARE(shown(defaults.valueOfLine(tree, tree.nodeAtLine(line))), value);
    // Without any defaults loaded, even the rows that have a value must find none.
    QVERIFY(!IniDefaults().valueOfLine(tree, tree.nodeAtLine(line)));
  }

  void keyOfLine() {
    IniTree tree;
    IniOutline::build(tree, "[ General ] x|. bFull Screen = 1 |[Display]");
    const auto key = IniDefaults::keyOfLine(tree, tree.nodeAtLine(1));
    // Has to come before the two comparisons, which read through the optional.
    QVERIFY(key);
    QCOMPARE(key->section, QByteArray("General"));
    QCOMPARE(key->key, QByteArray("bFull Screen"));
    QVERIFY(!IniDefaults::keyOfLine(tree, IniNode()));
    QVERIFY(!IniDefaults::keyOfLine(tree, tree.nodeAtLine(2)));
  }
};

VELDR_TEST(IniDefaultsTest)
#include "IniDefaultsTest.moc"
