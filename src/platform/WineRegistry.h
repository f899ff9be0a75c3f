#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The values of a Wine registry file (system.reg, user.reg of a prefix), read the way Wine itself
// loads them: the header "WINE REGISTRY Version 2", key headers "[Software\\Vendor\\App]
// 1700000000", values "Name"="text", @="default", str(2):"…", hex(2):25,00,… (UTF-16LE, possibly
// continued over lines ending in "\"), dword: and hex: (kept out: they are no text). Quoted names
// and texts use
// "\\", "\"", the C escapes, octal escapes and "\x" + one to four hex digits of a UTF-16 code unit,
// which is how Wine writes every character outside ASCII.
//
// A line that does not parse is skipped; damaged or hostile bytes never read outside the data.
// Key paths are given with single backslashes ("Software\Vendor\App"); key and value names
// compare without regard to ASCII letter case. Only string values (REG_SZ, REG_EXPAND_SZ) are
// kept, cut at their first NUL, and %VARIABLES% stay unexpanded.
class WineRegistry {
public:
  // Larger files are not read: the biggest system.reg of a real prefix is a few MB.
  static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

  // Parses a file's bytes. With `keys` given, only those keys are kept (a large system.reg then
  // costs no memory for the thousands of keys nobody asked for); an empty list keeps every key.
  // Bytes that lack the header hold no keys, as Wine refuses them too.
  static WineRegistry parse(QByteArrayView data, const QStringList &keys = {});
  // The file parsed; nothing when it is missing, no regular file, unreadable or too large.
  static std::optional<WineRegistry> load(const QString &path, const QStringList &keys = {});

  bool hasKey(const QString &keyPath) const;
  std::optional<QString> value(const QString &keyPath, const QString &valueName) const;

private:
  // Upper-cased key path -> upper-cased value name ("" for the default value) -> text.
  QHash<QString, QHash<QString, QString>> m_keys;
};

// A small regular file's bytes; nothing when the path names no regular file (a FIFO or a device
// would block or never end), it cannot be read, or it holds more than `maxSize` bytes.
std::optional<QByteArray> ReadSmallRegularFile(const QString &path, qint64 maxSize);
