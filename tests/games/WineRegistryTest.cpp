/*
 * Checks the reader of Wine's registry files, from text in memory up to files on disk. Most slots
 * put a small body behind the same header, parse it into a WineRegistry and ask it for values of
 * one key, kKey. The table of values covers the forms a line can take, with a null expected text
 * where the reader must report no value. The other slots cover the version line, the choice of
 * keys to keep, cut and damaged data, and the kinds and sizes of file that load() refuses.
 */
#include "TestRegistry.h"

#include "platform/WineRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace {

QByteArray header() {
  return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
}

// Lookups take the key's name with single backslashes, while the file's text doubles them: this is
// the key written there as [Software\\Vendor\\App].
const QString kKey = QStringLiteral("Software\\Vendor\\App");

} // namespace

class WineRegistryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // One value of [Software\\Vendor\\App] as the file holds it; a null expected text: no value.
  void values_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The line starting with # stands between the key's header and its values, so each row built
    // on this also checks that such a line is passed over.
    const QByteArray key = R"([Software\\Vendor\\App] 1700000000)"
                           "\n#time=1d9a7b0c0d0e0f0\n";
    // The value ends in an escaped backslash. Read one character at a time from the wrong place,
    // its second half would seem to escape the closing quote, and the string would have no end.
    QTest::newRow("string") << key + R"("Installed Path"="C:\\Games\\Oblivion\\")"
                            << QStringLiteral("Installed Path")
                            << QStringLiteral("C:\\Games\\Oblivion\\");
    QTest::newRow("names in other letter case")
        << QByteArray(R"([SOFTWARE\\vendor\\APP] 1700000000)"
                      "\n"
                      R"("installed PATH"="x")")
        << QStringLiteral("Installed Path") << QStringLiteral("x");
    // The value written as @ has no name and is asked for with an empty one.
    QTest::newRow("default value")
        << key + R"(@="default")" << QString() << QStringLiteral("default");
    // The variable stays as written: the reader gives the text of an expandable string without
    // expanding it.
    QTest::newRow("expandable string")
        << key + R"("Personal"=str(2):"%USERPROFILE%\\Documents")" << QStringLiteral("Personal")
        << QStringLiteral("%USERPROFILE%\\Documents");
    QTest::newRow("str: string") << key + R"("V"=str:"plain")" << QStringLiteral("V")
                                 << QStringLiteral("plain");
    // "%USERPROFILE%\Doc" as UTF-16LE with its NUL, over three lines as Wine wraps them.
    QTest::newRow("hex(2) over continued lines")
        << key + "\"Personal\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,\\\n"
                 "  49,00,4c,00,45,00,25,00,5c,00,44,00,\\\n"
                 "  6f,00,63,00,00,00\n"
        << QStringLiteral("Personal") << QStringLiteral("%USERPROFILE%\\Doc");
    QTest::newRow("hex(1) string without its NUL")
        << key + "\"V\"=hex(1):41,00,42,00" << QStringLiteral("V") << QStringLiteral("AB");
    // An escape takes as many hex digits as follow it, up to four: in "\x142te" it stops at the t
    // and gives U+0142, in "\x0f3\x142" at the next backslash.
    QTest::newRow("Polish user name in hex escapes")
        << key + R"("Personal"="C:\\users\\Pawe\x142\\Dokumenty \x17c\x0f3\x142te")"
        << QStringLiteral("Personal") << QStringLiteral("C:\\users\\Paweł\\Dokumenty żółte");
    // Wine writes four digits when a hex digit follows, so "Łaba" is "\x0141aba".
    QTest::newRow("four-digit hex escape before a hex digit")
        << key + R"("V"="\x0141aba")" << QStringLiteral("V") << QStringLiteral("Łaba");
    // Each escape gives one UTF-16 unit. D83D and DE00 are a surrogate pair, and side by side in
    // the QString they make U+1F600.
    QTest::newRow("character outside the BMP as two escapes")
        << key + R"("V"="\xd83d\xde00")" << QStringLiteral("V") << QStringLiteral("😀");
    // In the file the string ends in \101\x. Octal 101 is 65, the letter A, and \x with no digits
    // after it gives a plain x.
    QTest::newRow("C and octal escapes")
        << key + "\"V\"=\"a\\\"b\\\\c\\td\\ne\\101\\x\"" << QStringLiteral("V")
        << QStringLiteral("a\"b\\c\td\neAx");
    QTest::newRow("cut at the first NUL")
        << key + R"("V"="ab\0cd")" << QStringLiteral("V") << QStringLiteral("ab");
    QTest::newRow("escaped quote in the value name")
        << key + "\"a\\\"b\"=\"x\"" << QStringLiteral("a\"b") << QStringLiteral("x");
    QTest::newRow("raw UTF-8 of a hand-edited file")
        << key + "\"V\"=\"Pawe\xC5\x82\"" << QStringLiteral("V") << QStringLiteral("Paweł");
    QTest::newRow("CR LF line ends")
        << QByteArray("[Software\\\\Vendor\\\\App] 1\r\n\"V\"=\"x\"\r\n") << QStringLiteral("V")
        << QStringLiteral("x");
    // Names differing only in letter case are one value, so the second line replaces the first
    // instead of adding another.
    QTest::newRow("the later of two values")
        << key + "\"V\"=\"1\"\n\"v\"=\"2\"" << QStringLiteral("V") << QStringLiteral("2");
    QTest::newRow("dword is no text")
        << key + "\"V\"=dword:00000001" << QStringLiteral("V") << QString();
    // Plain hex: is binary data, unlike hex(1): and hex(2):. These bytes would read as "A" in
    // UTF-16LE, so the type has to decide, not the content.
    QTest::newRow("binary is no text")
        << key + "\"V\"=hex:41,00,00,00" << QStringLiteral("V") << QString();
    QTest::newRow("multi-string is not read")
        << key + R"("V"=str(7):"a\0b\0")" << QStringLiteral("V") << QString();
    QTest::newRow("missing value") << key + R"("Other"="x")" << QStringLiteral("V") << QString();
    QTest::newRow("unterminated string")
        << key + "\"V\"=\"abc\n\"W\"=\"ok\"" << QStringLiteral("V") << QString();
    // Five broken lines in a row: a string without its end, a bare word, a name without a value,
    // hex digits that are none, and a value without a name. Each must cost no more than itself, so
    // that the good line after them is still read.
    QTest::newRow("line after a broken one")
        << key + "\"V\"=\"abc\ngarbage\n\"W\"\n\"X\"=hex(2):zz\n=\"\"\n\"V\"=\"ok\""
        << QStringLiteral("V") << QStringLiteral("ok");
    // Hex 100 is 256, one more than a byte holds. The whole value is dropped; cut to eight bits it
    // would be 00 and pass for part of the closing NUL.
    QTest::newRow("byte out of range in hex")
        << key + "\"V\"=hex(2):41,100,00,00" << QStringLiteral("V") << QString();
    // These 22 digits do not fit in 64 bits, and the low 64 bits are all zero. A sum that wrapped
    // round would end as 0 and look like a valid byte, so the range has to be checked while the
    // digits are read.
    QTest::newRow("a run of hex digits too long for any number")
        << key + "\"V\"=hex(2):41,00,1700000000000000000000,00" << QStringLiteral("V") << QString();
    // The backslash promises another line, and none comes. The bytes before it, 41,00, would make
    // a whole "A", but an unfinished value counts as none.
    QTest::newRow("file ends inside a continued hex value")
        << key + "\"V\"=hex(2):41,00,\\" << QStringLiteral("V") << QString();
    // A broken key header must not leave its values in the key before it.
    QTest::newRow("values under a broken key header")
        << key + "\"A\"=\"1\"\n[Software\\\\Other\n\"V\"=\"stray\"" << QStringLiteral("V")
        << QString();
    // The second block adds to the key already read. The "V" between the two belongs to the other
    // key and must not be found here.
    QTest::newRow("a key of the same name further down")
        << key + "\"A\"=\"1\"\n[Software\\\\Other] 1\n\"V\"=\"no\"\n" + key + "\"V\"=\"yes\""
        << QStringLiteral("V") << QStringLiteral("yes");
    // The escaped bracket is part of the name, so this key is "App]" and the one asked for is not
    // in the file.
    QTest::newRow("escaped bracket in a key name")
        << QByteArray("[Software\\\\Vendor\\\\App\\]] 1\n\"V\"=\"no\"\n") << QStringLiteral("V")
        << QString();
  }
  void values() {
    QFETCH(QByteArray, body);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const WineRegistry registry = WineRegistry::parse(header() + body + "\n");
    const std::optional<QString> value = registry.value(kKey, name);
    // Presence is compared apart from the text, because a null and an empty QString compare equal:
    // without this an empty value would pass where none is expected.
    QCOMPARE(value.has_value(), !expected.isNull());
    if (value)
      QCOMPARE(*value, expected);
  }

  void withoutHeaderNothingIsRead_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::newRow("no header") << QByteArray();
    QTest::newRow("version 1") << QByteArray("WINE REGISTRY Version 1\n");
    // "Version 20" begins with the accepted "Version 2", so comparing just the start of the line
    // would let it in.
    QTest::newRow("version 20") << QByteArray("WINE REGISTRY Version 20\n");
    QTest::newRow("regedit export") << QByteArray("REGEDIT4\n");
  }
  void withoutHeaderNothingIsRead() {
    QFETCH(QByteArray, first);
    const WineRegistry registry =
        WineRegistry::parse(first + "[Software\\\\Vendor\\\\App] 1\n\"V\"=\"x\"\n");
    // Asks for the key and not its value: without the right first line not even the key may be
    // kept.
    QVERIFY(!registry.hasKey(kKey));
  }

  // With keys asked for, only they are kept; a key without values is still there.
  void keepsOnlyTheKeysAskedFor() {
    const QByteArray data = header() + "[Software\\\\Vendor\\\\App] 1\n\"V\"=\"x\"\n"
                                       "[Software\\\\Vendor\\\\Empty] 1\n"
                                       "[Software\\\\Vendor\\\\Other] 1\n\"V\"=\"y\"\n";
    // The names asked for are matched in any letter case, and asking for a key the file lacks does
    // not create it.
    const WineRegistry some = WineRegistry::parse(data, {QStringLiteral("software\\vendor\\app"),
                                                         QStringLiteral("Software\\Vendor\\Empty"),
                                                         QStringLiteral("Software\\Missing")});
    QCOMPARE(some.value(kKey, QStringLiteral("V")), std::optional<QString>(QStringLiteral("x")));
    QVERIFY(some.hasKey(QStringLiteral("SOFTWARE\\VENDOR\\EMPTY")));
    QVERIFY(!some.hasKey(QStringLiteral("Software\\Vendor\\Other")));
    QVERIFY(!some.hasKey(QStringLiteral("Software\\Missing")));
    const WineRegistry all = WineRegistry::parse(data);
    QCOMPARE(all.value(QStringLiteral("Software\\Vendor\\Other"), QStringLiteral("v")),
             std::optional<QString>(QStringLiteral("y")));

    // The lines a hex value goes on in belong to it also in a key not asked for: one that looks
    // like the header of the key asked for is no header, whichever keys are read.
    const QByteArray continued = header() + "[Software\\\\Vendor\\\\Other] 1\n\"B\"=hex:01,\\\n"
                                            "[Software\\\\Vendor\\\\App] 1\n\"V\"=\"stray\"\n";
    QVERIFY(!WineRegistry::parse(continued).hasKey(kKey));
    QVERIFY(!WineRegistry::parse(continued, {kKey}).hasKey(kKey));
  }

  // Every cut of a file parses within its bytes (the sanitizer build watches an exactly sized
  // buffer), and a value is there only once its whole line is.
  void everyTruncationStaysInsideTheData() {
    const QByteArray line = R"("Personal"="C:\\users\\Pawe\x142\\Documents")";
    const QByteArray data = header() + "[Software\\\\Vendor\\\\App] 1\n" + line +
                            "\n\"H\"=hex(2):41,00,\\\n  42,00,00,00\n\"O\"=\"\\101\\x\"\n";
    // The value counts as whole from its closing quote on; the line end after it is not needed.
    // The lines after it take the later cuts through a continued hex value and through unfinished
    // escapes.
    const qsizetype lineEnd = data.indexOf(line) + line.size();
    for (qsizetype size = 0; size <= data.size(); ++size) {
      const std::unique_ptr<char[]> exact(new char[size > 0 ? size : 1]);
      std::memcpy(exact.get(), data.constData(), size);
      const WineRegistry registry = WineRegistry::parse(QByteArrayView(exact.get(), size));
      const std::optional<QString> value = registry.value(kKey, QStringLiteral("Personal"));
      // Checked at each length, this also shows that damage at the cut, in the lines further down,
      // does not take away a value already read.
      QCOMPARE(value.has_value(), size >= lineEnd);
      if (value)
        QCOMPARE(*value, QStringLiteral("C:\\users\\Paweł\\Documents"));
    }
  }

  // Each byte of a file replaced by characters that open escapes, strings and keys: never a crash.
  void damagedBytesAreSurvived() {
    const QByteArray data = header() +
                            "[Software\\\\Vendor\\\\App] 1\n\"V\"=str(2):\"a\\x41\\\\b\"\n"
                            "\"H\"=hex(2):41,00,\\\n  00,00\n@=\"d\"\n";
    for (qsizetype at = 0; at < data.size(); ++at)
      for (const char c : {'\\', '"', '[', ']', '\n', '\0', 'x', '7', ','}) {
        // A fresh copy for each character, so that one byte at a time differs from the good data.
        QByteArray damaged = data;
        damaged[at] = c;
        const std::unique_ptr<char[]> exact(new char[damaged.size()]);
        std::memcpy(exact.get(), damaged.constData(), damaged.size());
        // The result is ignored, since many of these changes leave a readable file with another
        // content. The lookup of the default value is there to run on whatever was kept.
        WineRegistry::parse(QByteArrayView(exact.get(), damaged.size())).value(kKey, {});
      }
  }

  // Only regular files of a sensible size are read: a FIFO would block the open or never end.
  void loadsOnlyRegularFiles() {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("user.reg"));
    TestRegistry::writeAll(good, header() + "[Software\\\\Vendor\\\\App] 1\n@=\"x\"\n");
    // The good file comes first: it shows that the refusals below are not load() failing on
    // everything.
    QCOMPARE(WineRegistry::load(good)->value(kKey, QString()),
             std::optional<QString>(QStringLiteral("x")));

    QVERIFY(!WineRegistry::load(dir.filePath(QStringLiteral("missing.reg"))));
    QVERIFY(!WineRegistry::load(dir.path()));
#ifdef Q_OS_UNIX
    const QString fifo = dir.filePath(QStringLiteral("fifo.reg"));
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test here instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!WineRegistry::load(fifo));
#endif

    // A sparse file just over the limit costs no disk space.
    const QString huge = dir.filePath(QStringLiteral("huge.reg"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // With a proper header at its start, the file has nothing but its size to be refused for.
    file.write(header());
    QVERIFY(file.resize(WineRegistry::kMaxFileSize + 1));
    // Closing writes out what QFile still buffers, so load() meets the finished file.
    file.close();
    QVERIFY(!WineRegistry::load(huge));
    // The limit is inclusive: the file, longer than 10 bytes by its header alone, is refused at 10
    // and read when the limit equals its size.
    QVERIFY(!ReadSmallRegularFile(good, 10));
    QVERIFY(ReadSmallRegularFile(good, QFileInfo(good).size()));
  }
};

VELDR_TEST(WineRegistryTest)
#include "WineRegistryTest.moc"
