// libFuzzer target for the Wine registry reader (system.reg, user.reg of a prefix).
//
// Input: the bytes of a registry file. Parsing keeps to the data; a value is cut at its first
// NUL; and reading only the keys asked for gives those keys with the same values as reading all.

#include "FuzzSupport.h"

#include "platform/WineRegistry.h"

#include <QStringList>

using Fuzz::check;

namespace {

// Key paths and value names of the headers and value lines near the start of the file, taken
// as they stand (escapes of the names are read roughly: a lookup that finds nothing is fine).
void namesIn(QByteArrayView data, QStringList &keys, QStringList &values) {
  qsizetype start = 0;
  for (int line = 0; line < 64 && start < data.size(); ++line) {
    qsizetype end = data.indexOf('\n', start);
    if (end < 0)
      end = data.size();
    const QByteArrayView text = data.sliced(start, end - start);
    const char close = text.startsWith('[') ? ']' : text.startsWith('"') ? '"' : 0;
    const qsizetype stop = close ? text.indexOf(close, 1) : -1;
    if (stop > 0) {
      QString name = QString::fromUtf8(text.sliced(1, stop - 1));
      name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
      (close == ']' ? keys : values).append(name);
    }
    start = end + 1;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  // The keys and values the program asks for, and some of the file's own.
  QStringList keys = {QStringLiteral("Software\\Bethesda Softworks\\Oblivion"),
                      QStringLiteral("Software\\Wow6432Node\\Bethesda Softworks\\Oblivion"),
                      QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                                     "Shell Folders")};
  QStringList values = {QStringLiteral("Installed Path"), QStringLiteral("Personal"), QString()};
  namesIn(bytes, keys, values);

  const WineRegistry all = WineRegistry::parse(bytes);
  const WineRegistry some = WineRegistry::parse(bytes, keys);
  for (const QString &key : keys) {
    check(all.hasKey(key) == some.hasKey(key), "a key asked for is kept otherwise");
    for (const QString &name : values) {
      const std::optional<QString> value = all.value(key, name);
      check(value == some.value(key, name), "a value of a key asked for reads otherwise");
      check(!value || !value->contains(QChar(u'\0')), "a value holds a NUL");
      check(!value || all.hasKey(key), "a value of a key that is not there");
    }
  }
  return 0;
}
