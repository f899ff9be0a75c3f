#include "ProfileIni.h"

#include "Ascii.h"
#include "Error.h"
#include "ErrorText.h"
#include "NumberText.h"
#include "StagedFile.h"

#include <QFile>

#include <deque>
#include <optional>
#include <vector>

namespace {

constexpr QByteArrayView kCrLf("\r\n");
constexpr QByteArrayView kLf("\n");
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

QByteArrayView trimBlanks(QByteArrayView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  return text.sliced(begin, end - begin);
}

// One line of the file: a view of its bytes without the line end, and the line end as it stood,
// so lines that no write touches go back to disk unchanged.
struct Line {
  QByteArrayView text;
  QByteArrayView end;
};

// The section name of a header line, or nothing for any other line.
std::optional<QByteArrayView> sectionName(QByteArrayView line) {
  const QByteArrayView text = trimBlanks(line);
  if (!text.startsWith('['))
    return std::nullopt;
  const qsizetype close = text.indexOf(']');
  if (close < 0)
    return std::nullopt;
  return trimBlanks(text.sliced(1, close - 1));
}

// The key name of a line inside a section: the text before the first "=", or the whole line
// when it holds none; blank lines have no name.
QByteArrayView keyName(QByteArrayView line) {
  const qsizetype eq = line.indexOf('=');
  return trimBlanks(eq < 0 ? line : line.first(eq));
}

// The file's lines as views of its bytes; a line a write changes or adds views bytes the document
// keeps for it. Reading a value parses the whole file, so nothing here copies a line.
class Document {
public:
  explicit Document(QByteArray data) : m_data(std::move(data)) {
    QByteArrayView bytes(m_data);
    // A UTF-8 byte-order mark (Notepad writes one) is no part of the first line; it stays at the
    // start of the file when the file is written back.
    if (bytes.startsWith(kByteOrderMark)) {
      m_mark = kByteOrderMark;
      bytes = bytes.sliced(kByteOrderMark.size());
    }
    m_lines.reserve(size_t(bytes.count('\n')) + 1);
    qsizetype start = 0;
    while (start < bytes.size()) {
      const qsizetype end = bytes.indexOf('\n', start);
      if (end < 0) {
        m_lines.push_back({bytes.sliced(start), QByteArrayView()});
        break;
      }
      const bool crLf = end > start && bytes[end - 1] == '\r';
      m_lines.push_back({bytes.sliced(start, end - start - (crLf ? 1 : 0)), crLf ? kCrLf : kLf});
      start = end + 1;
    }
  }
  Document(const Document &) = delete;
  Document &operator=(const Document &) = delete;

  // Index of the first header of that name, or -1.
  qsizetype findSection(QByteArrayView section) const {
    for (qsizetype i = 0; i < size(); ++i) {
      const auto name = sectionName(text(i));
      if (name && Ascii::equalsIgnoreCase(*name, section))
        return i;
    }
    return -1;
  }

  // One past the last line of the section whose header stands at `header`.
  qsizetype sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < size() && !sectionName(text(i)))
      ++i;
    return i;
  }

  // Index of the section's first line holding that key, or -1.
  qsizetype findKey(qsizetype header, QByteArrayView key) const {
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
      if (text(i).contains('=') && Ascii::equalsIgnoreCase(keyName(text(i)), key))
        return i;
    return -1;
  }

  // A line without "=" is no key: not listed, not found, not counted for the section.
  QList<QByteArray> keys(qsizetype header) const {
    QList<QByteArray> result;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
      if (!text(i).contains('='))
        continue;
      const QByteArrayView name = keyName(text(i));
      if (!name.isEmpty() && !name.startsWith(';'))
        result.append(name.toByteArray());
    }
    return result;
  }

  qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
  QByteArrayView text(qsizetype i) const { return m_lines[static_cast<size_t>(i)].text; }

  void setText(qsizetype i, QByteArray text) {
    m_lines[static_cast<size_t>(i)].text = keep(std::move(text));
  }

  void insert(qsizetype at, QByteArray text) {
    // A line that used to be the last one of an unterminated file gets a line end first.
    if (at > 0 && m_lines[static_cast<size_t>(at - 1)].end.isEmpty())
      m_lines[static_cast<size_t>(at - 1)].end = kCrLf;
    m_lines.insert(m_lines.begin() + at, Line{keep(std::move(text)), kCrLf});
  }

  void erase(qsizetype from, qsizetype to) {
    m_lines.erase(m_lines.begin() + from, m_lines.begin() + to);
  }

  QByteArray bytes() const {
    qsizetype total = m_mark.size();
    for (const Line &l : m_lines)
      total += l.text.size() + l.end.size();
    QByteArray bytes;
    bytes.reserve(total);
    bytes.append(m_mark);
    for (const Line &l : m_lines)
      bytes.append(l.text).append(l.end);
    return bytes;
  }

private:
  // Stores the bytes of a changed or added line where they stay put while the document lives.
  QByteArrayView keep(QByteArray text) { return m_kept.emplace_back(std::move(text)); }

  QByteArray m_data;
  QByteArrayView m_mark;
  std::deque<QByteArray> m_kept;
  std::vector<Line> m_lines;
};

QByteArray valueOf(QByteArrayView line) {
  QByteArrayView value = trimBlanks(line.sliced(line.indexOf('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.sliced(1, value.size() - 2);
  return value.first(std::min<qsizetype>(value.size(), ProfileIni::kMaxValueLength)).toByteArray();
}

} // namespace

ProfileIni::ProfileIni(QString path) : m_path(std::move(path)) {}

ProfileIni ProfileIni::inMemory(QByteArray bytes) {
  ProfileIni ini{QString()};
  ini.m_memory = std::move(bytes);
  return ini;
}

QByteArray ProfileIni::content() const {
  if (m_memory)
    return *m_memory;
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  return file.readAll();
}

void ProfileIni::store(const QByteArray &bytes) {
  if (m_memory) {
    *m_memory = bytes;
    return;
  }
  // The new content replaces the file in one rename, so the file is never left half written.
  try {
    StagedFile::writeWhole(m_path, bytes);
  } catch (const VeldrError &) {
    throw VeldrError(ErrorText::text("Cannot write to %1.").arg(m_path));
  }
}

QByteArray ProfileIni::readString(const QByteArray &sectionGiven, const QByteArray &keyGiven,
                                  const QByteArray &defaultValue) const {
  const QByteArrayView section = trimBlanks(sectionGiven), key = trimBlanks(keyGiven);
  const Document doc(content());
  const qsizetype header = doc.findSection(section);
  if (header < 0)
    return defaultValue;
  const qsizetype at = doc.findKey(header, key);
  if (at < 0)
    return defaultValue;
  return valueOf(doc.text(at));
}

int ProfileIni::readInteger(const QByteArray &section, const QByteArray &key,
                            int defaultValue) const {
  int value = 0;
  return NumberText::parseInteger(readString(section, key), &value) ? value : defaultValue;
}

namespace {

void put(Document &doc, const QByteArray &sectionGiven, const QByteArray &keyGiven,
         const QByteArray &value) {
  const QByteArrayView section = trimBlanks(sectionGiven), key = trimBlanks(keyGiven);
  const qsizetype header = doc.findSection(section);
  if (header < 0) {
    doc.insert(doc.size(), '[' + section.toByteArray() + ']');
    doc.insert(doc.size(), key.toByteArray() + '=' + value);
  } else if (const qsizetype at = doc.findKey(header, key); at >= 0) {
    doc.setText(at, keyName(doc.text(at)).toByteArray() + '=' + value);
  } else {
    // After the section's last line that holds anything, so the blank lines that part it from
    // the next section stay where they are.
    qsizetype last = doc.sectionEnd(header) - 1;
    while (last > header && trimBlanks(doc.text(last)).isEmpty())
      --last;
    doc.insert(last + 1, key.toByteArray() + '=' + value);
  }
}

} // namespace

void ProfileIni::writeString(const QByteArray &section, const QByteArray &key,
                             const QByteArray &value) {
  Document doc(content());
  put(doc, section, key, value);
  store(doc.bytes());
}

void ProfileIni::writeStrings(const QList<Write> &writes, const QList<Rename> &renames) {
  Document doc(content());
  for (const Rename &rename : renames)
    if (const qsizetype header = doc.findSection(trimBlanks(rename.from)); header >= 0)
      doc.setText(header, '[' + trimBlanks(rename.to).toByteArray() + ']');
  for (const Write &write : writes)
    put(doc, write.section, write.key, write.value);
  store(doc.bytes());
}

void ProfileIni::writeInteger(const QByteArray &section, const QByteArray &key, int value) {
  writeString(section, key, QByteArray::number(value));
}

bool ProfileIni::sectionExists(const QByteArray &section) const {
  return !keys(section).isEmpty();
}

bool ProfileIni::valueExists(const QByteArray &section, const QByteArray &key) const {
  const QByteArrayView wanted = trimBlanks(key);
  for (const QByteArray &name : keys(section))
    if (Ascii::equalsIgnoreCase(name, wanted))
      return true;
  return false;
}

QList<QByteArray> ProfileIni::sections() const {
  const Document doc(content());
  QList<QByteArray> result;
  for (qsizetype i = 0; i < doc.size(); ++i)
    if (const auto name = sectionName(doc.text(i)))
      result.append(name->toByteArray());
  return result;
}

QList<ProfileIni::Section> ProfileIni::readSections() const {
  const Document doc(content());
  QList<Section> result;
  for (qsizetype i = 0; i < doc.size(); ++i) {
    const QByteArrayView line = doc.text(i);
    if (const auto name = sectionName(line))
      result.append({name->toByteArray(), {}});
    else if (!result.isEmpty() && line.contains('='))
      result.last().entries.append({keyName(line).toByteArray(), valueOf(line)});
  }
  return result;
}

QList<QByteArray> ProfileIni::keys(const QByteArray &section) const {
  const Document doc(content());
  const qsizetype header = doc.findSection(trimBlanks(section));
  return header < 0 ? QList<QByteArray>() : doc.keys(header);
}

void ProfileIni::eraseKey(const QByteArray &section, const QByteArray &key) {
  Document doc(content());
  const qsizetype header = doc.findSection(trimBlanks(section));
  const qsizetype at = header < 0 ? -1 : doc.findKey(header, trimBlanks(key));
  if (at < 0)
    return;
  doc.erase(at, at + 1);
  store(doc.bytes());
}

void ProfileIni::eraseSection(const QByteArray &section) {
  Document doc(content());
  const qsizetype header = doc.findSection(trimBlanks(section));
  if (header < 0)
    return;
  doc.erase(header, doc.sectionEnd(header));
  store(doc.bytes());
}

void ProfileIni::eraseEverySection(const QByteArray &section) {
  Document doc(content());
  const QByteArrayView name = trimBlanks(section);
  bool erased = false;
  for (qsizetype header = doc.findSection(name); header >= 0; header = doc.findSection(name)) {
    doc.erase(header, doc.sectionEnd(header));
    erased = true;
  }
  if (erased)
    store(doc.bytes());
}
