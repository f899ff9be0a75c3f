#include "WineRegistry.h"

#include "Ascii.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The key path as the lookups compare it: ASCII upper case, no leading backslash.
QString normalKey(QString path) {
  qsizetype lead = 0;
  while (lead < path.size() && path[lead] == u'\\')
    ++lead;
  path.remove(0, lead);
  return Ascii::upper(std::move(path));
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void skipSpaces(QByteArrayView line, qsizetype &i) {
  while (i < line.size() && isSpace(line[i]))
    ++i;
}

// The lines of the file, each without its line end.
class Lines {
public:
  explicit Lines(QByteArrayView data) : m_data(data) {}

  std::optional<QByteArrayView> next() {
    if (m_pos >= m_data.size())
      return std::nullopt;
    const qsizetype newline = m_data.indexOf('\n', m_pos);
    const qsizetype end = newline < 0 ? m_data.size() : newline;
    QByteArrayView line = m_data.sliced(m_pos, end - m_pos);
    m_pos = newline < 0 ? m_data.size() : newline + 1;
    if (line.endsWith('\r'))
      line.chop(1);
    return line;
  }

private:
  QByteArrayView m_data;
  qsizetype m_pos = 0;
};

// An escaped name or text from line[i] (just after its opening quote or bracket) up to the
// unescaped `end`; i then stands after `end`. Nothing when the line ends first. Raw bytes
// outside ASCII, which Wine never writes but a hand-edited file may hold, are read as UTF-8.
std::optional<QString> unescape(QByteArrayView line, qsizetype &i, char end) {
  QString text;
  qsizetype run = i; // start of the raw bytes not yet appended
  const auto flush = [&](qsizetype upTo) {
    if (upTo > run)
      text += QString::fromUtf8(line.sliced(run, upTo - run));
  };
  while (i < line.size()) {
    const char c = line[i];
    if (c == end) {
      flush(i);
      ++i;
      return text;
    }
    if (c != '\\') {
      ++i;
      continue;
    }
    flush(i);
    ++i;
    if (i >= line.size())
      return std::nullopt;
    const char e = line[i];
    char16_t unit = 0;
    switch (e) {
    case 'a':
      unit = u'\a';
      break;
    case 'b':
      unit = u'\b';
      break;
    case 'e':
      unit = 0x1B;
      break;
    case 'f':
      unit = u'\f';
      break;
    case 'n':
      unit = u'\n';
      break;
    case 'r':
      unit = u'\r';
      break;
    case 't':
      unit = u'\t';
      break;
    case 'v':
      unit = u'\v';
      break;
    case 'x':
      if (i + 1 < line.size() && isHexDigit(line[i + 1])) {
        ++i;
        for (int digits = 0; digits < 4 && i < line.size() && isHexDigit(line[i]); ++digits, ++i)
          unit = static_cast<char16_t>(unit * 16 + hexValue(line[i]));
        text += QChar(unit);
        run = i;
        continue;
      }
      unit = u'x';
      break;
    default:
      if (isOctalDigit(e)) {
        for (int digits = 0; digits < 3 && i < line.size() && isOctalDigit(line[i]); ++digits, ++i)
          unit = static_cast<char16_t>(unit * 8 + (line[i] - '0'));
        text += QChar(unit);
        run = i;
        continue;
      }
      // Any other escaped character stands for itself: "\\", "\"", "\[", "\]".
      run = i;
      ++i;
      continue;
    }
    text += QChar(unit);
    ++i;
    run = i;
  }
  return std::nullopt;
}

// Hex bytes "25,00,55,00" from line[i]; a line ending in "\" goes on in the next line. Nothing
// when a byte is out of range or the continuation is missing.
std::optional<QByteArray> hexBytes(QByteArrayView line, qsizetype i, Lines &lines) {
  QByteArray bytes;
  for (;;) {
    while (i < line.size() && isHexDigit(line[i])) {
      int value = 0;
      for (int digits = 0; i < line.size() && isHexDigit(line[i]); ++i, ++digits) {
        if (digits == 2) // no byte; and a long run would overflow the number
          return std::nullopt;
        value = value * 16 + hexValue(line[i]);
      }
      bytes += static_cast<char>(value);
      skipSpaces(line, i);
      if (i < line.size() && line[i] == ',')
        ++i;
      skipSpaces(line, i);
    }
    if (i >= line.size() || line[i] != '\\')
      return bytes;
    const std::optional<QByteArrayView> more = lines.next();
    if (!more)
      return std::nullopt;
    line = *more;
    i = 0;
    skipSpaces(line, i);
  }
}

QString cutAtNul(QString text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0)
    text.truncate(nul);
  return text;
}

// A UTF-16LE string as REG_SZ / REG_EXPAND_SZ data holds it: up to its first NUL.
QString fromUtf16Le(const QByteArray &bytes) {
  QString text;
  text.reserve(bytes.size() / 2);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == 0)
      break;
    text += QChar(unit);
  }
  return text;
}

bool startsWith(QByteArrayView line, qsizetype i, QByteArrayView prefix) {
  return line.size() - i >= prefix.size() && line.sliced(i, prefix.size()) == prefix;
}

// The string data of a value line from line[i] (just after "="); nothing for other types and
// for broken data.
std::optional<QString> stringData(QByteArrayView line, qsizetype i, Lines &lines) {
  for (const QByteArrayView quoted :
       {QByteArrayView("\""), QByteArrayView("str:\""), QByteArrayView("str(2):\"")}) {
    if (startsWith(line, i, quoted)) {
      i += quoted.size();
      const std::optional<QString> text = unescape(line, i, '"');
      if (!text)
        return std::nullopt;
      return cutAtNul(*text);
    }
  }
  if (startsWith(line, i, "hex(")) {
    i += 4;
    unsigned type = 0;
    int digits = 0;
    for (; i < line.size() && isHexDigit(line[i]) && digits < 8; ++i, ++digits)
      type = type * 16 + static_cast<unsigned>(hexValue(line[i]));
    if (digits == 0 || !startsWith(line, i, "):"))
      return std::nullopt;
    const std::optional<QByteArray> bytes = hexBytes(line, i + 2, lines);
    // REG_SZ (1) and REG_EXPAND_SZ (2) written as hex: Wine does that for a string without
    // its terminating NUL, and other tools write every REG_EXPAND_SZ so.
    if (!bytes || (type != 1 && type != 2))
      return std::nullopt;
    return fromUtf16Le(*bytes);
  }
  if (startsWith(line, i, "hex:"))
    hexBytes(line, i + 4, lines); // its continuation lines belong to it
  return std::nullopt;
}

bool isHeader(QByteArrayView line) {
  static constexpr QByteArrayView kHeader("WINE REGISTRY Version 2");
  return line.startsWith(kHeader) &&
         (line.size() == kHeader.size() ||
          !(line[kHeader.size()] >= '0' && line[kHeader.size()] <= '9'));
}

} // namespace

WineRegistry WineRegistry::parse(QByteArrayView data, const QStringList &keys) {
  WineRegistry registry;
  Lines lines(data);
  const std::optional<QByteArrayView> first = lines.next();
  if (!first || !isHeader(*first))
    return registry;

  QSet<QString> wanted;
  for (const QString &key : keys)
    wanted.insert(normalKey(key));

  QHash<QString, QString> *current = nullptr; // the values of the key being read, if kept
  while (const std::optional<QByteArrayView> next = lines.next()) {
    const QByteArrayView line = *next;
    if (line.isEmpty())
      continue;
    if (line[0] == '[') {
      qsizetype i = 1;
      const std::optional<QString> name = unescape(line, i, ']');
      current = nullptr;
      if (!name)
        continue;
      const QString key = normalKey(*name);
      if (wanted.isEmpty() || wanted.contains(key))
        current = &registry.m_keys[key];
      continue;
    }
    if (line[0] != '"' && line[0] != '@')
      continue;
    qsizetype i = 1;
    QString name;
    if (line[0] == '"') {
      std::optional<QString> quoted = unescape(line, i, '"');
      if (!quoted)
        continue;
      name = std::move(*quoted);
    }
    skipSpaces(line, i);
    if (i >= line.size() || line[i] != '=')
      continue;
    ++i;
    skipSpaces(line, i);
    // A value of a key that is not kept is read all the same: the lines a hex value goes on in
    // belong to it, whichever keys are kept.
    if (!current) {
      if (startsWith(line, i, "hex"))
        stringData(line, i, lines);
      continue;
    }
    std::optional<QString> text = stringData(line, i, lines);
    if (text)
      current->insert(Ascii::upper(name), std::move(*text));
  }
  return registry;
}

std::optional<WineRegistry> WineRegistry::load(const QString &path, const QStringList &keys) {
  const std::optional<QByteArray> bytes = ReadSmallRegularFile(path, kMaxFileSize);
  if (!bytes)
    return std::nullopt;
  return parse(*bytes, keys);
}

bool WineRegistry::hasKey(const QString &keyPath) const {
  return m_keys.contains(normalKey(keyPath));
}

std::optional<QString> WineRegistry::value(const QString &keyPath, const QString &valueName) const {
  const auto key = m_keys.constFind(normalKey(keyPath));
  if (key == m_keys.constEnd())
    return std::nullopt;
  const auto value = key->constFind(Ascii::upper(valueName));
  if (value == key->constEnd())
    return std::nullopt;
  return *value;
}

std::optional<QByteArray> ReadSmallRegularFile(const QString &path, qint64 maxSize) {
  if (path.isEmpty())
    return std::nullopt;
#ifdef Q_OS_UNIX
  // Opened without blocking and checked on the open descriptor, so a FIFO put in the file's
  // place can neither hang the open nor be read.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize) {
    ::close(fd);
    return std::nullopt;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
  const qint64 size = info.st_size;
#else
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > maxSize)
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const qint64 size = info.size();
#endif
  // What the file held when it was opened; a file growing meanwhile adds nothing.
  QByteArray bytes = file.read(size);
  if (bytes.size() != size)
    return std::nullopt;
  return bytes;
}
