#pragma once

#include "IniTree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <optional>

// The values of a game's default INI file (the settings it ships with), looked up by section and
// key as the Windows profile functions find them: the file's lines are those the editor's tree
// holds (IniLines), a section is named by the text between "[" and its first "]", key and value
// are trimmed of blanks, one pair of enclosing quotes leaves the value, names match without
// regard to ASCII letter case, and only the first section of a name and the first line of a key
// in it count. Lines before the first section and comment lines (";") hold no key.
class IniDefaults {
public:
  IniDefaults() = default;
  explicit IniDefaults(QByteArrayView bytes);

  bool isEmpty() const { return m_values.isEmpty(); }
  qsizetype size() const { return m_values.size(); }

  // The value of the key in the section; none when the file lacks either.
  std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

  // The section and key of a tree line: a key line (it holds "=", its first character other
  // than a blank is no ";", the name before the "=" is not empty) under a section line. None for
  // a section line, a comment, a line without "=" and a line before the first section.
  struct LineKey {
    QByteArray section, key;
  };
  static std::optional<LineKey> keyOfLine(const IniTree &tree, IniNode line);

  // The default of a tree line's key; none when the line is no key line or the file lacks it.
  std::optional<QByteArray> valueOfLine(const IniTree &tree, IniNode line) const;

private:
  // ASCII upper-cased section name, a NUL, ASCII upper-cased key name -> value.
  QHash<QByteArray, QByteArray> m_values;
};
