/*
 * Looks up the values a default INI file gives to keys. The constructor reads the file once into a
 * map keyed by section and name, where the first section of a name and the first key within it
 * win. valueOfLine() finds the section and key of a line in an IniTree through keyOfLine() and
 * asks value(), which builds its key with the same lookupKey(), so both sides ignore ASCII case
 * and outer blanks.
 */
#include "IniDefaults.h"

#include "IniLines.h"
#include "platform/Ascii.h"

#include <QSet>

namespace {

using IniLines::trimBlanks;

// Section and key names joined as one lookup key: a NUL stands in no name of a line.
QByteArray lookupKey(QByteArrayView section, QByteArrayView key) {
  // Without the separator, section "ab" with key "c" and section "a" with key "bc" would share one
  // entry.
  return Ascii::upper(trimBlanks(section).toByteArray()) + '\0' +
         Ascii::upper(trimBlanks(key).toByteArray());
}

// The name of a key line, or an empty view for any other line.
QByteArrayView keyName(QByteArrayView line) {
  const QByteArrayView text = trimBlanks(line);
  if (text.isEmpty() || text.front() == ';')
    return {};
  const qsizetype equals = text.indexOf('=');
  // A line such as "=5" also gives an empty view, so callers treat it as no key.
  return equals < 0 ? QByteArrayView() : trimBlanks(text.first(equals));
}

// Expects a line that has an equals sign, which keyName() has established. One matching pair of
// quotes is removed and blanks inside it stay; the length test keeps a lone quote as it is.
QByteArray valueAfterEquals(QByteArrayView line) {
  QByteArrayView value = trimBlanks(line.sliced(line.indexOf('=') + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.sliced(1, value.size() - 2);
  return value.toByteArray();
}

} // namespace

IniDefaults::IniDefaults(QByteArrayView bytes) {
  QSet<QByteArray> sections;
  QByteArray section;
  // False until the first header, so keys above it are ignored.
  bool reachable = false; // under the first header of its name
  IniLines::forEachLine(bytes, [&](const IniLines::Line &at) {
    if (at.isEmpty())
      return;
    QByteArray line = bytes.sliced(at.start, at.body).toByteArray();
    if (at.strayCr)
      line.resize(IniLines::dropCrs(line.data(), line.size()));
    if (IniLines::isSectionLine(line)) {
      section = IniLines::sectionName(line).toByteArray();
      const QByteArray upper = Ascii::upper(section);
      // Must be asked before the insertion below, or every section would look like a repeated one
      // and no key would be stored.
      reachable = !sections.contains(upper);
      sections.insert(upper);
      return;
    }
    if (!reachable)
      return;
    const QByteArrayView name = keyName(line);
    if (name.isEmpty())
      return;
    const QByteArray key = lookupKey(section, name);
    // For "a=1" followed by "a=2" in one section, 1 is kept.
    if (!m_values.contains(key))
      m_values.insert(key, valueAfterEquals(line));
  });
}

// An empty optional means the key is absent; a key with nothing after its equals sign gives an
// empty value instead.
std::optional<QByteArray> IniDefaults::value(QByteArrayView section, QByteArrayView key) const {
  const auto found = m_values.constFind(lookupKey(section, key));
  if (found == m_values.cend())
    return std::nullopt;
  return *found;
}

std::optional<IniDefaults::LineKey> IniDefaults::keyOfLine(const IniTree &tree, IniNode line) {
  if (!tree.contains(line) || tree.isTopLevel(line))
    return std::nullopt;
  const QByteArrayView name = keyName(tree.textView(line));
  if (name.isEmpty())
    return std::nullopt;
  // Lines may be nested several levels deep, so the climb goes on to the top-level line, which
  // must be a section header for the key to count.
  IniNode top = tree.parent(line);
  while (!tree.isTopLevel(top))
    top = tree.parent(top);
  const QByteArrayView header = tree.textView(top);
  if (!IniLines::isSectionLine(header))
    return std::nullopt;
  // The names are copied out of the views, so the result does not depend on the tree's text
  // staying unchanged.
  return LineKey{IniLines::sectionName(header).toByteArray(), name.toByteArray()};
}

std::optional<QByteArray> IniDefaults::valueOfLine(const IniTree &tree, IniNode line) const {
  // With no defaults loaded the answer is known, which saves the climb through the tree.
  if (m_values.isEmpty())
    return std::nullopt;
  const std::optional<LineKey> key = keyOfLine(tree, line);
  return key ? value(key->section, key->key) : std::nullopt;
}
