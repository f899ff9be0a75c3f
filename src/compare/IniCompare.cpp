#include "IniCompare.h"

#include "ini/IniLines.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using IniLines::isBlank;
using IniLines::trimBlanks;

// The value after the "=", as the profile functions return it (but whole: the comparison sees
// values of any length).
QByteArrayView valueOf(QByteArrayView afterEquals) {
  QByteArrayView value = trimBlanks(afterEquals);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.sliced(1, value.size() - 2);
  return value;
}

bool sameName(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size())
    return false;
  if (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0) // most often alike
    return true;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (Ascii::upper(a[i]) != Ascii::upper(b[i]))
      return false;
  return true;
}

// The eight bytes with a to z upper-cased, every other byte as it is.
inline quint64 upperWord(quint64 word) {
  constexpr quint64 kLows = 0x0101010101010101ull, kHighs = kLows * 0x80;
  const quint64 heptets = word & ~kHighs;
  // The top bit of a byte: its low seven bits are "a" or more, and "z" or less; the byte itself
  // has no top bit of its own.
  const quint64 fromA = heptets + kLows * (0x80 - 'a');
  const quint64 pastZ = heptets + kLows * (0x80 - 'z' - 1);
  const quint64 lower = fromA & ~pastZ & ~word & kHighs;
  return word ^ (lower >> 2); // 0x80 >> 2 is the bit of the letter's case
}

quint32 caselessHash(QByteArrayView text) {
  // Eight upper-cased bytes at a time, each word mixed in by a multiplication: a name's last
  // word is its last eight bytes (overlapping the word before), and shorter names take their
  // bytes in two overlapping halves, so no word is put together byte by byte. The length goes in
  // first. The bits are mixed at the end so that the low ones a table index takes depend on every
  // byte.
  constexpr quint64 kMultiplier = 0x9e3779b97f4a7c15ull;
  const char *const at = text.data();
  const qsizetype size = text.size();
  quint64 h = 0xcbf29ce484222325ull ^ quint64(size);
  const auto mix = [&](quint64 word) {
    h = (h ^ upperWord(word)) * kMultiplier;
    h ^= h >> 29;
  };
  if (size >= 8) {
    quint64 word;
    for (qsizetype i = 0; i + 8 < size; i += 8) {
      std::memcpy(&word, at + i, 8);
      mix(word);
    }
    std::memcpy(&word, at + size - 8, 8);
    mix(word);
  } else if (size >= 4) {
    quint32 low, high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + size - 4, 4);
    mix(low | quint64(high) << 32);
  } else if (size > 0) {
    mix(quint64(static_cast<unsigned char>(at[0])) |
        quint64(static_cast<unsigned char>(at[size / 2])) << 8 |
        quint64(static_cast<unsigned char>(at[size - 1])) << 16);
  }
  h ^= h >> 32;
  h *= kMultiplier;
  return quint32(h >> 32);
}

size_t lineCount(QByteArrayView data) {
  // Eight bytes at a time: a byte of x is 0 where the data holds an LF, and such bytes are
  // counted by their top bits.
  constexpr quint64 kLows = 0x0101010101010101ull, kLf = kLows * '\n', kSevens = kLows * 0x7F;
  size_t lines = 1;
  qsizetype at = 0;
  for (; at + 8 <= data.size(); at += 8) {
    quint64 word;
    std::memcpy(&word, data.data() + at, 8);
    const quint64 x = word ^ kLf;
    const quint64 found = ~(((x & kSevens) + kSevens) | x | kSevens) >> 7; // 1 in such a byte
    lines += size_t((found * kLows) >> 56);
  }
  for (; at < data.size(); ++at)
    lines += data[at] == '\n';
  return lines;
}

// A section name as a hash key: compared with a to z upper-cased.
struct SectionName {
  QByteArrayView text;
};

bool operator==(const SectionName &a, const SectionName &b) {
  return sameName(a.text, b.text);
}

size_t qHash(const SectionName &name, size_t seed) {
  return caselessHash(name.text) ^ seed;
}

// A key in its first place. Its value is found again from where its "=" is when it is needed:
// a smaller key list touches less fresh memory.
struct Key {
  const char *start; // of its name
  quint32 length;    // of its name
  quint32 hash;      // caselessHash(name())
  quint32 equals;    // where the "=" after the name is, counted from the name's end
  quint32 rest;      // the bytes of its line after the name

  QByteArrayView name() const { return QByteArrayView(start, length); }
  QByteArrayView value() const {
    const char *const after = start + length;
    return valueOf(QByteArrayView(after + equals + 1, after + rest));
  }
};

Key keyOf(QByteArrayView name, const char *equals, const char *lineEnd) {
  const char *const nameEnd = name.data() + name.size();
  return {name.data(), quint32(name.size()), caselessHash(name), quint32(equals - nameEnd),
          quint32(lineEnd - nameEnd)};
}

// Reads the lines of an INI file's bytes as the editor's tree holds them (IniLines: a section
// line begins with "[", the text ends at 0x1A, and a CR inside a line is no part of it), and
// tells of its headers and its key lines: section(name) for a header, which answers whether the
// keys under it count; key(name, equals, lineEnd) for a key line under such a header (one that
// holds "=" and does not begin with ";", blanks aside). The views point into the bytes, or into
// the copies in `copies` of the few lines that held such a CR.
template <typename OnSection, typename OnKey>
void readLines(QByteArrayView data, std::vector<QByteArray> &copies, OnSection &&section,
               OnKey &&key) {
  bool inSection = false; // false before the first header and under one whose keys do not count
  IniLines::forEachLine(data, [&](const IniLines::Line &at) {
    if (at.isEmpty())
      return;
    QByteArrayView line = data.sliced(at.start, at.body);
    if (at.strayCr) {
      // Moving a copy keeps its bytes where they are.
      QByteArray &copy = copies.emplace_back(line.toByteArray());
      copy.truncate(IniLines::dropCrs(copy.data(), copy.size()));
      line = copy;
    }
    if (IniLines::isSectionLine(line)) {
      inSection = section(IniLines::sectionName(line));
      return;
    }
    qsizetype first = 0;
    while (first < line.size() && isBlank(line[first]))
      ++first;
    if (!inSection || first == line.size() || line[first] == ';')
      return;
    const void *eq = std::memchr(line.data() + first, '=', size_t(line.size() - first));
    if (eq == nullptr)
      return;
    const char *const equals = static_cast<const char *>(eq);
    const QByteArrayView name = trimBlanks(QByteArrayView(line.data() + first, equals));
    if (!name.isEmpty())
      key(name, equals, line.data() + line.size());
  });
}

struct Section {
  QByteArrayView name;
  qsizetype firstKey = 0, endKey = 0; // its keys in the file's key list
  // Its key table: open addressing over slots [table, table + mask], each 0 or 1 + the index of a
  // key relative to firstKey. A table per section stays in the cache while the section is read.
  qsizetype table = 0;
  size_t mask = 0;
};

// File 1, read once into its sections and keys, each in its first place only, with the tables
// that find its keys by name. The names and values are views into the file's bytes and into the
// copies of lines that held a CR, both of which must outlive the views.
class ParsedFile {
public:
  ParsedFile(QByteArrayView data, std::vector<QByteArray> &copies) {
    // Room for a key on every line, and for the tables of as many keys (each at most four slots
    // a key, or four for a section), so neither is ever moved while it grows. Room that no key
    // takes is never touched.
    const size_t lines = lineCount(data);
    m_keys.reserve(lines);
    m_slots.reserve(4 * lines);
    bool open = false;
    readLines(
        data, copies,
        [&](QByteArrayView name) {
          if (open)
            finishSection();
          return open = addSection(name);
        },
        [&](QByteArrayView name, const char *equals, const char *lineEnd) {
          m_keys.push_back(keyOf(name, equals, lineEnd));
        });
    if (open)
      finishSection();
  }

  const std::vector<Section> &sections() const { return m_sections; }
  qsizetype keyCount() const { return qsizetype(m_keys.size()); }
  const Key &key(qsizetype index) const { return m_keys[size_t(index)]; }

  // Index of the section of that name, or -1.
  int section(QByteArrayView name) const { return m_sectionIndex.value(SectionName{name}, -1); }

  // Index of the key of that name (and that caselessHash) in the section of that index, or -1.
  qsizetype find(int index, QByteArrayView name, quint32 hash) const {
    const Section &section = m_sections[size_t(index)];
    if (section.firstKey == section.endKey)
      return -1;
    for (size_t slot = hash & section.mask;; slot = (slot + 1) & section.mask) {
      const quint32 entry = m_slots[size_t(section.table + slot)];
      if (entry == 0)
        return -1;
      const qsizetype at = section.firstKey + entry - 1;
      const Key &candidate = m_keys[size_t(at)];
      if (candidate.hash == hash && sameName(candidate.name(), name))
        return at;
    }
  }

private:
  // Whether the header opens a new section; a repeated one has keys that nothing reads.
  bool addSection(QByteArrayView name) {
    const SectionName key{name};
    if (m_sectionIndex.contains(key))
      return false;
    m_sectionIndex.insert(key, int(m_sections.size()));
    const auto keys = qsizetype(m_keys.size());
    m_sections.push_back({name, keys, keys});
    return true;
  }

  // Builds the table of the last section over the keys read since its header, and drops every
  // repeated key from them: the first one is the key's value.
  void finishSection() {
    Section &section = m_sections.back();
    const auto read = qsizetype(m_keys.size());
    if (read == section.firstKey)
      return;
    size_t capacity = 4;
    while (capacity < 2 * size_t(read - section.firstKey))
      capacity *= 2;
    section.mask = capacity - 1;
    section.table = qsizetype(m_slots.size());
    m_slots.resize(m_slots.size() + capacity, 0);
    quint32 *const slots = m_slots.data() + section.table;
    qsizetype kept = section.firstKey;
    for (qsizetype i = section.firstKey; i < read; ++i) {
      const Key key = m_keys[size_t(i)];
      size_t slot = key.hash & section.mask;
      bool repeated = false;
      for (; slots[slot] != 0; slot = (slot + 1) & section.mask) {
        const Key &held = m_keys[size_t(section.firstKey + slots[slot] - 1)];
        if (held.hash == key.hash && sameName(held.name(), key.name())) {
          repeated = true;
          break;
        }
      }
      if (repeated)
        continue;
      slots[slot] = quint32(kept - section.firstKey + 1);
      m_keys[size_t(kept++)] = key;
    }
    m_keys.resize(size_t(kept));
    section.endKey = kept;
  }

  std::vector<Section> m_sections;
  // Filled as they were reserved: memory that gets its pages at once.
  IniTreeMemory::Vector<Key> m_keys;
  IniTreeMemory::Vector<quint32> m_slots;
  QHash<SectionName, int> m_sectionIndex;
};

// A set of names of one section, compared with a to z upper-cased: the keys of file 2 that file 1
// lacks, each listed in its first place only. Open addressing over 0 or 1 + an index into keys.
class NameSet {
public:
  // True when the name was not in the set yet.
  bool insert(const Key &key) {
    if (2 * (m_keys.size() + 1) > m_slots.size())
      grow();
    const size_t mask = m_slots.size() - 1;
    size_t slot = key.hash & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
      const Key &held = m_keys[m_slots[slot] - 1];
      if (held.hash == key.hash && sameName(held.name(), key.name()))
        return false;
    }
    m_keys.push_back(key);
    m_slots[slot] = quint32(m_keys.size());
    return true;
  }

  void clear() {
    if (m_keys.empty())
      return;
    m_keys.clear();
    std::fill(m_slots.begin(), m_slots.end(), 0);
  }

private:
  void grow() {
    std::vector<quint32> slots(std::max<size_t>(16, 2 * m_slots.size()), 0);
    const size_t mask = slots.size() - 1;
    for (size_t i = 0; i < m_keys.size(); ++i) {
      size_t slot = m_keys[i].hash & mask;
      while (slots[slot] != 0)
        slot = (slot + 1) & mask;
      slots[slot] = quint32(i + 1);
    }
    m_slots = std::move(slots);
  }

  std::vector<Key> m_keys;
  std::vector<quint32> m_slots;
};

bool isAscii(QByteArrayView text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

// A finding while the files are compared: its parts as the files hold them.
struct Hit {
  int pass;
  QByteArrayView section; // as the file of the pass names it
  QByteArrayView key;     // likewise
  QByteArrayView value;   // in the file of the pass
  QByteArrayView theirs;  // in the other file
  bool missing;           // the other file lacks the key
};

// The findings of the two passes in the order of the list. File 1 is read into its sections and
// keys; file 2 is read once from start to end, and each of its keys is looked up in file 1 at
// once: a key both have is compared then, and one that file 1 lacks is a finding of pass 2 as it
// comes. Pass 1 then lists, in file 1's order, the keys of file 1 that file 2 lacks or holds with
// another value. A section or key of file 2 that repeats counts in its first place only, as in
// file 1; `copies` keeps the lines of either file that held a CR, which the findings may show.
std::vector<Hit> findHits(QByteArrayView data1, QByteArrayView data2,
                          std::vector<QByteArray> &copies) {
  const ParsedFile file1(data1, copies);
  // For each key of file 1: 0 while file 2 has not shown it, kSame when file 2 holds it with the
  // same value, else 1 + the index of file 2's value in `theirs`.
  constexpr quint32 kSame = ~quint32(0);
  std::vector<quint32> match(size_t(file1.keyCount()), 0);
  std::vector<QByteArrayView> theirs;
  std::vector<Hit> pass2;

  QHash<SectionName, bool> seen; // the sections of file 2 so far
  QByteArrayView section;        // of file 2, while its keys count
  int other = -1;                // its index in file 1
  NameSet lacking;               // its keys that file 1 lacks
  readLines(
      data2, copies,
      [&](QByteArrayView name) {
        if (seen.contains(SectionName{name}))
          return false;
        seen.insert(SectionName{name}, true);
        section = name;
        other = file1.section(name);
        lacking.clear();
        return true;
      },
      [&](QByteArrayView name, const char *equals, const char *lineEnd) {
        const Key key = keyOf(name, equals, lineEnd);
        const qsizetype mine = other < 0 ? -1 : file1.find(other, name, key.hash);
        if (mine < 0) {
          if (lacking.insert(key))
            pass2.push_back({2, section, name, key.value(), {}, true});
          return;
        }
        quint32 &state = match[size_t(mine)];
        if (state != 0) // a repeat of a key of this section
          return;
        const QByteArrayView value = key.value();
        if (IniCompare::valuesEqual(file1.key(mine).value(), value)) {
          state = kSame;
        } else {
          theirs.push_back(value);
          state = quint32(theirs.size());
        }
      });

  std::vector<Hit> hits;
  for (const Section &s : file1.sections())
    for (qsizetype i = s.firstKey; i < s.endKey; ++i) {
      const quint32 state = match[size_t(i)];
      if (state == kSame)
        continue;
      const Key &key = file1.key(i);
      if (state == 0)
        hits.push_back({1, s.name, key.name(), key.value(), {}, true});
      else
        hits.push_back({1, s.name, key.name(), key.value(), theirs[state - 1], false});
    }
  hits.insert(hits.end(), pass2.begin(), pass2.end());
  return hits;
}

// The rows of one key's value: its name, the separator, the value, and the marker of a key the
// other file lacks.
void appendRow(QByteArray &to, QByteArrayView key, QByteArrayView value, bool missing) {
  to.append(key).append(";  ").append(value);
  if (missing)
    to.append(" * ");
}

// Goes through the rows of the difference list of the hits: sink.frame(text) for a frame line
// (one of the constants), sink.finding(hit) for the rows of a finding.
template <typename Sink> void listRows(const std::vector<Hit> &hits, Sink &sink) {
  int framed = 0;
  for (const Hit &hit : hits) {
    if (framed != hit.pass) {
      framed = hit.pass;
      sink.frame(IniCompare::kSeparator);
      sink.frame(hit.pass == 1 ? IniCompare::kHeader1 : IniCompare::kHeader2);
      sink.frame(IniCompare::kSeparator);
      if (hit.pass == 2)
        sink.frame(IniCompare::kBlankLine);
    }
    sink.finding(hit);
    sink.frame(IniCompare::kSeparator);
  }
}

// The list and findings of the hits, built at their final sizes.
class ListSink {
public:
  explicit ListSink(const std::vector<Hit> &hits) {
    qsizetype lines = 0;
    bool pass2 = false;
    for (const Hit &hit : hits) {
      lines += hit.missing ? 2 : 3;
      pass2 = pass2 || hit.pass == 2;
    }
    if (!hits.empty())
      lines += (hits.front().pass == 1 ? 3 : 0) + (pass2 ? 4 : 0);
    m_result.lines.reserve(lines);
    m_result.findings.reserve(qsizetype(hits.size()));
  }

  // Frame rows share the text of their constant instead of copying it.
  void frame(const char *text) {
    m_result.lines.append(
        IniCompare::Line{QByteArray::fromRawData(text, qsizetype(std::strlen(text))), -1, false});
  }

  void finding(const Hit &hit) {
    using IniCompare::Finding;
    if (hit.section.data() != m_lastSection.data() || hit.section.size() != m_lastSection.size()) {
      m_lastSection = hit.section;
      m_sectionName = hit.section.toByteArray();
    }
    const int index = int(m_result.findings.size());
    Finding finding;
    finding.pass = hit.pass;
    finding.section = m_sectionName;
    finding.key = hit.key.toByteArray();
    if (hit.missing) {
      finding.kind = Finding::Kind::Missing;
      (hit.pass == 1 ? finding.value1 : finding.value2) = hit.value.toByteArray();
      addRow(hit.key, hit.value, true, index, hit.pass == 2);
    } else {
      finding.kind = Finding::Kind::Differs;
      finding.value1 = hit.value.toByteArray();
      finding.value2 = hit.theirs.toByteArray();
      addRow(hit.key, hit.value, false, index, false);
      addRow(hit.key, hit.theirs, false, index, true);
    }
    m_result.findings.append(std::move(finding));
  }

  IniCompare::Result take() { return std::move(m_result); }

private:
  void addRow(QByteArrayView key, QByteArrayView value, bool missing, int finding, bool second) {
    QByteArray text;
    text.reserve(key.size() + value.size() + 6);
    appendRow(text, key, value, missing);
    m_result.lines.append(IniCompare::Line{std::move(text), finding, second});
  }

  IniCompare::Result m_result;
  QByteArrayView m_lastSection;
  QByteArray m_sectionName; // shared by the findings of one section
};

// The rows as one text, each followed by an LF.
class TextSink {
public:
  explicit TextSink(const std::vector<Hit> &hits) {
    // Most rows are short; a longer list grows as it must.
    m_text.reserve(qsizetype(hits.size()) * 96 + 256);
  }

  void frame(const char *text) { m_text.append(text).append('\n'); }

  void finding(const Hit &hit) {
    appendRow(m_text, hit.key, hit.value, hit.missing);
    m_text.append('\n');
    if (!hit.missing) {
      appendRow(m_text, hit.key, hit.theirs, false);
      m_text.append('\n');
    }
  }

  QByteArray take() { return std::move(m_text); }

private:
  QByteArray m_text;
};

QString fileError(const char *what, const QString &path, const QString &reason) {
  return ErrorText::text(QLatin1String(what) + QStringLiteral(" \"%1\". %2"))
      .arg(QDir::toNativeSeparators(path), reason);
}

// Reads the file whole into the buffer (a QByteArray, or memory of the tree's kind for the large
// files a comparison reads), as readFile() describes.
template <typename Buffer> void readWhole(const QString &path, Buffer &data) {
  const QFileInfo info(path);
  if (!info.exists())
    return;
  // Only a regular file is opened: a FIFO would block the open, a device might never end.
  if (info.isDir())
    throw VeldrError(fileError("Cannot open file", path, ErrorText::text("It is a folder.")));
  if (!info.isFile())
    throw VeldrError(
        fileError("Cannot open file", path, ErrorText::text("It is not a regular file.")));

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw VeldrError(fileError("Cannot open file", path, file.errorString()));
  // One byte more than the size lets the read that meets the end return 0 without growing the
  // buffer; a file that reports no size (or grows while read) widens it as needed.
  data.resize(std::max<qint64>(file.size(), 0) + 1);
  qsizetype held = 0;
  for (;;) {
    if (held == qsizetype(data.size()))
      data.resize(std::max<qsizetype>(qsizetype(data.size()) * 2, 64 * 1024));
    const qint64 got = file.read(data.data() + held, qsizetype(data.size()) - held);
    if (got < 0)
      throw VeldrError(fileError("Cannot read file", path, file.errorString()));
    if (got == 0)
      break;
    held += qsizetype(got);
  }
  data.resize(held);

  if (IniLoader::beginsWithUtf16Mark(QByteArrayView(data.data(), held)))
    throw VeldrError(ErrorText::text("The file \"%1\" is a UTF-16 text file. The editor compares "
                                     "INI files of 8-bit characters only.")
                         .arg(QDir::toNativeSeparators(path)));
}

} // namespace

bool IniCompare::valuesEqual(QByteArrayView a, QByteArrayView b) {
  if (a == b)
    return true;
  // Letter case of the ASCII letters is all that a case-insensitive comparison of ASCII texts
  // can see; only other texts need their characters.
  if (isAscii(a) && isAscii(b))
    return sameName(a, b);
  return QString::compare(AnsiCodec::toUnicode(a), AnsiCodec::toUnicode(b), Qt::CaseInsensitive) ==
         0;
}

IniCompare::Result IniCompare::compareBytes(QByteArrayView data1, QByteArrayView data2) {
  std::vector<QByteArray> copies;
  const std::vector<Hit> hits = findHits(data1, data2, copies);
  ListSink list(hits);
  listRows(hits, list);
  return list.take();
}

QByteArray IniCompare::listTextOfBytes(QByteArrayView data1, QByteArrayView data2) {
  std::vector<QByteArray> copies;
  const std::vector<Hit> hits = findHits(data1, data2, copies);
  TextSink text(hits);
  listRows(hits, text);
  return text.take();
}

namespace {
// The files go into memory that gets all its pages at once: faulted in page by page while the
// files are read, a few megabytes cost more than the comparison itself.
template <typename Compare>
auto compareFiles(const QString &file1, const QString &file2, Compare compare) {
  IniTreeMemory::Vector<char> data1, data2;
  readWhole(file1, data1);
  readWhole(file2, data2);
  return compare(QByteArrayView(data1.data(), qsizetype(data1.size())),
                 QByteArrayView(data2.data(), qsizetype(data2.size())));
}
} // namespace

IniCompare::Result IniCompare::compare(const QString &file1, const QString &file2) {
  return compareFiles(file1, file2, &IniCompare::compareBytes);
}

QByteArray IniCompare::listText(const QString &file1, const QString &file2) {
  return compareFiles(file1, file2, &IniCompare::listTextOfBytes);
}

QByteArray IniCompare::readFile(const QString &path) {
  QByteArray data;
  readWhole(path, data);
  return data;
}
