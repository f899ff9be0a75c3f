#pragma once

#include "IniTree.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

// 1-based position of the first occurrence of ch in text at or after position start; 0 when there
// is none, when the text is empty or when start lies beyond its end. A start below 1 counts as 1.
qsizetype FindCharFrom(QByteArrayView text, char ch, qsizetype start);

// Whole-text match of subject against pattern, where "*" stands for any run of bytes and every
// other byte (also "?") for itself, compared exactly. The text before the first "*" must begin the
// subject; each later segment between stars is looked for at its first occurrence only, with no
// second try further on. So "XXX" matches the text XXX alone, "XXX*" a text that begins with XXX,
// "*XXX*" one that holds XXX anywhere, and "*XXX" one whose first XXX ends it.
bool MatchWildcard(QByteArrayView subject, QByteArrayView pattern);

// The search of the editor's search strip over the document's lines.
namespace IniSearch {

struct Options {
  // The whole line must match the pattern with "*" wildcards (MatchWildcard); otherwise the
  // pattern is looked for as a substring.
  bool wholeNames = false;
  // Letter case counts; otherwise line and pattern are compared with a to z upper-cased (only
  // those: other letters keep their case).
  bool matchCase = false;
};

// Tells whether one line is a hit for a pattern. An empty pattern hits nothing. Made once per
// search and asked about every line, so everything that depends on the pattern alone is prepared
// in the constructor: a line then costs time linear in its length whatever the pattern, and no
// allocation (without letter case, each line is upper-cased once into one reused buffer).
// Not for use from two threads at once.
class Matcher {
public:
  Matcher(QByteArrayView pattern, Options options);
  ~Matcher();
  Matcher(const Matcher &) = delete;
  Matcher &operator=(const Matcher &) = delete;

  bool matches(QByteArrayView line) const;

private:
  struct Prepared;
  std::unique_ptr<const Prepared> m_prepared; // null for the empty pattern
  mutable std::vector<char> m_folded;         // the last line upper-cased, when case does not count
};

// The first hit after `start` in walk order (file order), whether or not its line is displayed,
// or null when there is none: the search stops at the last line, it does not wrap around.
// The start itself is never a hit. A null or stale start gives null; the handler, which does
// nothing at all without a selected line, tells that case from "no hit" by looking first.
IniNode findNext(const IniTree &tree, IniNode start, QByteArrayView pattern, Options options);
// The same upwards: the first hit before `start`, stopping at the first line.
IniNode findPrevious(const IniTree &tree, IniNode start, QByteArrayView pattern, Options options);

// The first line, in walk order, whose key (the text before its first "=", trimmed) is `key`
// and whose section (the text between the first "[" and the first "]" after it of its top-level
// line, trimmed) is `section`, both compared with ASCII letter case ignored; null when there is
// none. Lines are picked by a substring search for the key, so a key found elsewhere first (in
// another section, inside a longer key, in a value) is passed over.
IniNode findKeyInSection(const IniTree &tree, QByteArrayView section, QByteArrayView key);

} // namespace IniSearch
