#pragma once

#include "IniTree.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <optional>

// One key of an INI file, found by its section and its name as scripts ask for it (veldr-ini-cli
// get and set). Names compare as the profile functions compare them: blanks (spaces, tabs) around
// them trimmed, ASCII letter case ignored. The section is the first one whose section line has that
// name (the lines under a repeated section line are out of reach), and the key is the first line
// of that section whose text before its first "=" is that name. The lines are those the editor's
// tree holds: the file is split as IniLines splits it.
namespace IniKeys {

bool sameName(QByteArrayView a, QByteArrayView b);

// Where the value lies in a key line: after the first "=", without the blanks and control
// characters at either end, as the key panel shows it. An empty value lies right after the "=".
struct Span {
  qsizetype start = 0;
  qsizetype length = 0;
};
Span valueSpan(QByteArrayView line);

// The value of the key in the file, reading no further than needed: the reading stops at the key
// or at the end of the first section of that name. Nothing when there is no such key. A file that
// cannot be read, or begins with a UTF-16 byte-order mark, throws VeldrError naming it as `name`.
std::optional<QByteArray> value(QIODevice &file, const QString &name, QByteArrayView section,
                                QByteArrayView key);
std::optional<QByteArray> value(const QString &path, QByteArrayView section, QByteArrayView key);

// The line with `value` in place of its value (see valueSpan): only the value's bytes change, so
// the key's spelling, the blanks around the "=" and after the value and anything else of the line
// stay. A line without "=" is all value, between the blanks at its ends.
QByteArray withValue(QByteArrayView line, QByteArrayView value);

// What keeps a name from finding its section or key again once a line with it is written, or
// from giving a line of the kind it names: a key with "=" would be another key with another
// value, one that begins with "[" a section line, one that begins with ";" a comment; a section
// name with "]" would end there; an empty name, or blanks at either end (which finding trims),
// would never be found as it was given.
enum class NameFault {
  None,
  Empty,
  OuterBlanks,
  KeyHoldsEquals,
  KeyStartsSection,
  KeyStartsComment,
  SectionHoldsBracket,
};
NameFault sectionNameFault(QByteArrayView name);
NameFault keyNameFault(QByteArrayView name);
// The fault as one sentence in the active language, naming what kind of name it is about.
QString nameFaultText(NameFault fault, bool section);

// The first top-level section line of that name, and its first line that is the key; null when
// there is none.
IniNode findSection(const IniTree &tree, QByteArrayView section);
IniNode findKey(const IniTree &tree, IniNode section, QByteArrayView key);

// Gives the key that value: only the value's bytes of its line change (the key's spelling, the
// blanks and the line end stay). A missing key is added as "KEY=VALUE" after the last line of its
// section, a missing section as "[SECTION]" with that line at the end of the file; new lines take
// the file's line end (a file that ends without a line end goes on ending so). Returns false when
// the key already had that value (the tree is unchanged).
bool setValue(IniTree &tree, QByteArrayView section, QByteArrayView key, QByteArrayView value);

} // namespace IniKeys
