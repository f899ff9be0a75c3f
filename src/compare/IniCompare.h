#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// "Porównaj INI": the edited file (file 1) against a second INI file (file 2), read from disk,
// as the lines of the difference list.
//
// Each file is read once, into the lines the editor's tree holds (IniLines: the text ends at the
// first 0x1A, a CR inside a line is dropped), and with the semantics of the Windows profile
// functions: a section header is a section line of the tree (its first byte "[", a "]" after it),
// and its name is the text up to the first "]", blanks trimmed; a key line holds "=" and does not
// begin with ";" (blanks before it aside); key name and value are trimmed of blanks (spaces and
// tabs), and one pair of enclosing single or double quotes leaves the value. Section and key names
// match without regard to ASCII letter case. Lines before the first header belong to no section
// and are not compared. A section or key that repeats counts in its first place only, as the
// profile functions find it: the keys under a repeated header are out of their reach, and a
// repeated key is passed over.
//
// Pass 1 lists every key of file 1 that file 2 lacks or holds with another value; pass 2 every
// key of file 2 that file 1 lacks. Two values are equal when their bytes are, or when their
// windows-1250 texts are equal without regard to letter case ("True" and "TRUE", "Łuk" and
// "łuk"); they are never compared as numbers ("1" and "1.0000" differ).
namespace IniCompare {

// One difference, with its parts as the files hold them.
struct Finding {
  enum class Kind { Missing, Differs };
  Kind kind = Kind::Missing;
  int pass = 1; // 1: file 1 against file 2; 2: file 2 against file 1
  // Section and key names as the file of the pass lists them (file 1 in pass 1, file 2 in pass 2).
  QByteArray section, key;
  // The key's values, trimmed, one pair of quotes dropped. A missing key has an empty value on
  // the side that lacks it.
  QByteArray value1, value2;

  const QByteArray &shownValue(bool second) const { return second ? value2 : value1; }
};

// One row of the difference list.
struct Line {
  QByteArray text;
  int finding = -1; // index into Result::findings; -1 for separators, headers and the blank line
  // The value the row shows is file 2's (otherwise file 1's). A value carried over into the
  // editor is taken from the finding through this, never read back from the row's text.
  bool showsSecondValue = false;
};

struct Result {
  QList<Line> lines;
  QList<Finding> findings;
  bool isEmpty() const { return lines.isEmpty(); }
};

// The frame lines of the list.
inline constexpr char kSeparator[] = "-------------------------------------";
inline constexpr char kHeader1[] = "*   Plik 1 -> Plik 2    * ";
inline constexpr char kHeader2[] = "*   Plik 2 -> Plik 1    * ";
inline constexpr char kBlankLine[] = "                          ";

// Compares the two files. A missing file has no sections (against a missing file 2 every key of
// file 1 is listed as missing). A file that cannot be read, a folder, any other file that is not a
// regular one (a FIFO, a device) and a file that begins with a UTF-16 byte-order mark throw
// VeldrError naming the file and the reason.
Result compare(const QString &file1, const QString &file2);

// The same comparison over the files' bytes.
Result compareBytes(QByteArrayView file1, QByteArrayView file2);

// The rows of the list that compare() makes, each followed by an LF, as one text: what
// veldr-ini-cli prints, without the findings it has no use for. Empty when the list is.
QByteArray listText(const QString &file1, const QString &file2);
QByteArray listTextOfBytes(QByteArrayView file1, QByteArrayView file2);

// Whether two values count as equal.
bool valuesEqual(QByteArrayView a, QByteArrayView b);

// The bytes of an INI file to compare: empty for a missing file; a file that cannot be compared
// throws VeldrError as compare() does.
QByteArray readFile(const QString &path);

} // namespace IniCompare

// Moved in memory as they stand when a list grows.
Q_DECLARE_TYPEINFO(IniCompare::Finding, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(IniCompare::Line, Q_RELOCATABLE_TYPE);
