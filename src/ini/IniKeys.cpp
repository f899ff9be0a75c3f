/*
 * Finds one key's value in an INI file without building a tree, and finds or changes it in a tree
 * that is already loaded. For a file, value() reads pieces into a buffer and hands each finished
 * line to a KeyFinder, which remembers the section it is in and stops the reading early. For a
 * tree, setValue() goes through findSection() and findKey() and then rewrites or appends a line.
 * Both ways split names with the same helpers, and valueSpan() decides for reading and writing
 * alike which bytes are the value. Nothing is kept between calls.
 */
#include "IniKeys.h"

#include "IniLines.h"
#include "IniLoader.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// The buffer's first size, not a limit: value() doubles the buffer when a single line fills it.
constexpr qsizetype kPiece = 1024 * 1024;

// Path and reason go in after the lookup, so the sentence looked up is the same for every file.
// One arg() call fills both places, so a "%2" inside a path stays as it is.
QString fileError(const char *what, const QString &path, const QString &reason) {
  return ErrorText::text(QLatin1String(what) + QStringLiteral(" \"%1\". %2"))
      .arg(QDir::toNativeSeparators(path), reason);
}

// The key name of a line: the text before its first "=", blanks trimmed; nothing for a line
// without "=".
std::optional<QByteArrayView> keyName(QByteArrayView line) {
  const qsizetype eq = line.indexOf('=');
  if (eq < 0)
    return std::nullopt;
  return IniLines::trimBlanks(line.first(eq));
}

// Trims only the line's side: `key` must come trimmed already. A line ";a=1" has the name ";a" and
// so does not match "a".
bool isKey(QByteArrayView line, QByteArrayView key) {
  const std::optional<QByteArrayView> name = keyName(line);
  return name && Ascii::equalsIgnoreCase(*name, key);
}

// Follows the lines of a file for value(): which section they are in, and the key's line.
class KeyFinder {
public:
  // Keeps views, not copies: the bytes of section and key must outlive the finder.
  KeyFinder(QByteArrayView section, QByteArrayView key)
      : m_section(IniLines::trimBlanks(section)), m_key(IniLines::trimBlanks(key)) {}

  // False once the reading can stop.
  bool line(char *data, const IniLines::Line &line) {
    if (line.isEmpty())
      return true;
    QByteArrayView text(data + line.start, line.body);
    // The CRs are squeezed out inside the read buffer itself. Only this line's bytes move, so the
    // positions of the lines after it still hold.
    if (line.strayCr)
      text = text.first(IniLines::dropCrs(data + line.start, line.body));
    // Asked before the key test, so "[a]=1" counts as a section line and not as a key.
    if (IniLines::isSectionLine(text)) {
      if (m_inSection)
        return false; // the keys under a repeated section line are out of reach
      m_inSection = Ascii::equalsIgnoreCase(IniLines::sectionName(text), m_section);
      return true;
    }
    if (m_inSection && isKey(text, m_key)) {
      const IniKeys::Span span = IniKeys::valueSpan(text);
      // Copied, because the view points into the buffer that value() frees on return. An empty
      // value is still a value here, unlike the nothing of a missing key.
      m_value = text.sliced(span.start, span.length).toByteArray();
      return false;
    }
    return true;
  }

  const std::optional<QByteArray> &value() const { return m_value; }

private:
  QByteArrayView m_section, m_key;
  bool m_inSection = false;
  std::optional<QByteArray> m_value;
};

} // namespace

bool IniKeys::sameName(QByteArrayView a, QByteArrayView b) {
  return Ascii::equalsIgnoreCase(IniLines::trimBlanks(a), IniLines::trimBlanks(b));
}

// For "a = 1 " the "=" is at 2, start moves from 3 to 4 and end from 6 to 5, which gives {4, 1}.
// Without "=", eq is -1 and the scan starts at 0.
IniKeys::Span IniKeys::valueSpan(QByteArrayView line) {
  const qsizetype eq = line.indexOf('=');
  qsizetype start = eq + 1, end = line.size();
  while (start < end && Ascii::isBlankOrControl(line[start]))
    ++start;
  while (end > start && Ascii::isBlankOrControl(line[end - 1]))
    --end;
  // For "a=  " the scan ends with start and end both at 4; going back to 2 lets withValue() write
  // "a=5  " with the blanks after the new value.
  if (start == end)
    start = end = eq + 1;
  return {start, end - start};
}

QByteArray IniKeys::withValue(QByteArrayView line, QByteArrayView value) {
  const Span span = valueSpan(line);
  QByteArray result;
  result.reserve(line.size() - span.length + value.size());
  result.append(line.first(span.start));
  result.append(value);
  result.append(line.sliced(span.start + span.length));
  return result;
}

IniKeys::NameFault IniKeys::sectionNameFault(QByteArrayView name) {
  const QByteArrayView trimmed = IniLines::trimBlanks(name);
  if (trimmed.isEmpty())
    return NameFault::Empty;
  // Trimming takes bytes from the ends only, so a different size is proof of outer blanks.
  if (trimmed.size() != name.size())
    return NameFault::OuterBlanks;
  if (name.contains(']'))
    return NameFault::SectionHoldsBracket;
  return NameFault::None;
}

IniKeys::NameFault IniKeys::keyNameFault(QByteArrayView name) {
  const QByteArrayView trimmed = IniLines::trimBlanks(name);
  if (trimmed.isEmpty())
    return NameFault::Empty;
  if (trimmed.size() != name.size())
    return NameFault::OuterBlanks;
  if (name.contains('='))
    return NameFault::KeyHoldsEquals;
  // front() needs a byte to look at, which the Empty check above ensures. A "[" is refused even
  // without a "]" in the name, as the value may bring one: "[a" with "b]" gives "[a=b]".
  if (name.front() == '[')
    return NameFault::KeyStartsSection;
  if (name.front() == ';')
    return NameFault::KeyStartsComment;
  return NameFault::None;
}

// `section` matters only for Empty and OuterBlanks; the other faults belong to one kind of name.
// None gives an empty string.
QString IniKeys::nameFaultText(NameFault fault, bool section) {
  switch (fault) {
  case NameFault::None:
    break;
  case NameFault::Empty:
    return section ? ErrorText::text("A section needs a name.")
                   : ErrorText::text("A key needs a name.");
  case NameFault::OuterBlanks:
    return section ? ErrorText::text("A section name cannot begin or end with a blank.")
                   : ErrorText::text("A key name cannot begin or end with a blank.");
  case NameFault::KeyHoldsEquals:
    return ErrorText::text(
        "A key name cannot contain \"=\": the line would be another key with another value.");
  case NameFault::KeyStartsSection:
    return ErrorText::text("A key name cannot begin with \"[\": the line would be a section line.");
  case NameFault::KeyStartsComment:
    return ErrorText::text("A key name cannot begin with \";\": the line would be a comment.");
  case NameFault::SectionHoldsBracket:
    return ErrorText::text("A section name cannot contain \"]\": the name would end there.");
  }
  return QString();
}

std::optional<QByteArray> IniKeys::value(QIODevice &file, const QString &name,
                                         QByteArrayView section, QByteArrayView key) {
  KeyFinder finder(section, key);
  QByteArray buffer(kPiece, Qt::Uninitialized);
  qsizetype held = 0;  // bytes in the buffer
  qsizetype start = 0; // where its first unfinished line begins
  bool first = true;
  for (;;) {
    // There must be room before each read: a read of 0 bytes would return 0 and pass for the end
    // of the file.
    if (held == buffer.size()) {
      // Room for more: the lines already read go, and a line longer than the buffer widens it.
      if (start > 0) {
        std::memmove(buffer.data(), buffer.data() + start, size_t(held - start));
        held -= start;
        start = 0;
      } else {
        buffer.resize(buffer.size() * 2);
      }
    }
    const qint64 got = file.read(buffer.data() + held, buffer.size() - held);
    if (got < 0)
      throw VeldrError(fileError("Cannot read file", name, file.errorString()));
    // A first read may bring a single byte, so the check waits until two are held.
    if (first && got > 0 && held + got >= 2) {
      first = false;
      if (IniLoader::beginsWithUtf16Mark(QByteArrayView(buffer.data(), 2)))
        throw VeldrError(ErrorText::text("The file \"%1\" is a UTF-16 text file. The editor reads "
                                         "INI files of 8-bit characters only; the file was not "
                                         "opened.")
                             .arg(QDir::toNativeSeparators(name)));
    }
    // Taken anew each round, since widening the buffer may move it.
    char *const data = buffer.data();
    // Only the new bytes are searched, as a 0x1A in earlier ones would have ended the loop. With
    // 10 held, 5 read and the 0x1A third among them, stop is 12, short of 15, so the text ends
    // here.
    const qsizetype stop =
        held + IniLines::textEnd(QByteArrayView(data + held, qsizetype(std::max<qint64>(got, 0))));
    const bool atEnd = got == 0 || stop < held + got;
    bool going = true;
    start = IniLines::forEachEndedLine(data, start, stop, [&](const IniLines::Line &line) {
      return going = finder.line(data, line);
    });
    if (!going)
      return finder.value();
    if (atEnd) {
      // The finder's answer can be dropped: its value is returned next either way.
      IniLines::lastLine(data, start, stop,
                         [&](const IniLines::Line &line) { finder.line(data, line); });
      return finder.value();
    }
    held = stop;
  }
}

std::optional<QByteArray> IniKeys::value(const QString &path, QByteArrayView section,
                                         QByteArrayView key) {
  // Only a regular file: a FIFO would keep the open waiting for a writer.
  QFile file(path);
  QString reason;
  if (!OpenRegularFile(file, &reason))
    throw VeldrError(fileError("Cannot open file", path, reason));
  return value(file, path, section, key);
}

IniNode IniKeys::findSection(const IniTree &tree, QByteArrayView section) {
  const QByteArrayView name = IniLines::trimBlanks(section);
  for (int row = 0, count = tree.childCount(IniNode()); row < count; ++row) {
    const IniNode node = tree.child(IniNode(), row);
    const QByteArrayView text = tree.textView(node);
    // Key lines above the first section are top-level too, and sectionName() needs a "]" to cut
    // at, so the kind of line is tested first.
    if (IniLines::isSectionLine(text) && Ascii::equalsIgnoreCase(IniLines::sectionName(text), name))
      return node;
  }
  return IniNode();
}

IniNode IniKeys::findKey(const IniTree &tree, IniNode section, QByteArrayView key) {
  const QByteArrayView name = IniLines::trimBlanks(key);
  for (int row = 0, count = tree.childCount(section); row < count; ++row) {
    const IniNode node = tree.child(section, row);
    if (isKey(tree.textView(node), name))
      return node;
  }
  return IniNode();
}

// Names are not checked here; a caller must first refuse those that sectionNameFault() or
// keyNameFault() object to.
bool IniKeys::setValue(IniTree &tree, QByteArrayView section, QByteArrayView key,
                       QByteArrayView value) {
  const QByteArray line = IniLines::trimBlanks(key).toByteArray() + '=' + value.toByteArray();
  IniNode sectionNode = findSection(tree, section);
  if (!sectionNode) {
    // The section line goes in first because its node is the parent of the key line.
    sectionNode =
        tree.appendKeepingShape(IniNode(), '[' + IniLines::trimBlanks(section).toByteArray() + ']');
    tree.appendKeepingShape(sectionNode, line);
    return true;
  }
  const IniNode keyNode = findKey(tree, sectionNode, key);
  if (!keyNode) {
    tree.appendKeepingShape(sectionNode, line);
    return true;
  }
  const QByteArray old = tree.text(keyNode);
  const Span span = valueSpan(old);
  // Compared byte for byte, so a change of letter case alone is written.
  if (QByteArrayView(old).sliced(span.start, span.length) == value)
    return false;
  tree.setText(keyNode, withValue(old, value));
  return true;
}
