#include "Search.h"

#include "platform/Ascii.h"

#include <cstring>
#include <utility>

qsizetype FindCharFrom(QByteArrayView text, char ch, qsizetype start) {
  if (start < 1)
    start = 1;
  if (start > text.size())
    return 0; // also the empty text
  const void *found = std::memchr(text.data() + start - 1, ch, size_t(text.size() - start + 1));
  return found == nullptr ? 0 : static_cast<const char *>(found) - text.data() + 1;
}

namespace {

// A byte string prepared for finding its first occurrence in a text in time linear in the
// text's length, whatever the two hold (Knuth-Morris-Pratt). Comparing the needle afresh at
// every position would cost the product of both lengths on a long line that nearly repeats the
// needle; here, after a mismatch, the search goes on from the longest part of what has matched
// that is also a beginning of the needle, so the text is never read backwards. While nothing
// has matched, memchr jumps to the next place where the needle's first byte occurs.
class Needle {
public:
  Needle() = default;
  explicit Needle(QByteArrayView bytes) : m_bytes(bytes.toByteArray()), m_border(bytes.size()) {
    // m_border[q] is the length of the longest proper border (a beginning that is also an end)
    // of the needle's first q + 1 bytes.
    qsizetype border = 0;
    for (qsizetype q = 1; q < bytes.size(); ++q) {
      while (border > 0 && bytes[q] != bytes[border])
        border = m_border[size_t(border - 1)];
      if (bytes[q] == bytes[border])
        ++border;
      m_border[size_t(q)] = border;
    }
  }

  qsizetype size() const { return m_bytes.size(); }
  bool isEmpty() const { return m_bytes.isEmpty(); }
  QByteArrayView bytes() const { return m_bytes; }

  // Position of the first occurrence in text; -1 when there is none. The empty needle is found
  // at 0.
  qsizetype findIn(QByteArrayView text) const {
    const qsizetype length = m_bytes.size();
    if (length == 0)
      return 0;
    const char *needle = m_bytes.constData();
    const char *t = text.data();
    const qsizetype end = text.size();
    qsizetype matched = 0; // bytes of the needle that end just before position i
    for (qsizetype i = 0; i < end; ++i) {
      if (matched == 0) {
        if (end - i < length)
          return -1;
        const void *at = std::memchr(t + i, needle[0], size_t(end - length - i + 1));
        if (at == nullptr)
          return -1;
        i = static_cast<const char *>(at) - t;
        matched = 1;
      } else {
        while (matched > 0 && t[i] != needle[matched])
          matched = m_border[size_t(matched - 1)];
        if (t[i] == needle[matched])
          ++matched;
      }
      if (matched == length)
        return i - length + 1;
    }
    return -1;
  }

private:
  QByteArray m_bytes;
  std::vector<qsizetype> m_border;
};

// A whole-text pattern with "*" wildcards, split once at its stars, matched by the rule that
// MatchWildcard describes. Bytes are compared exactly; the search without letter case gives it
// a pattern and subjects that are both upper-cased.
class Wildcard {
public:
  explicit Wildcard(QByteArrayView pattern) {
    const qsizetype firstStar = FindCharFrom(pattern, '*', 1);
    m_hasStar = firstStar != 0;
    if (!m_hasStar) {
      m_head = pattern.toByteArray();
      return;
    }
    m_head = pattern.first(firstStar - 1).toByteArray();
    qsizetype from = firstStar + 1; // 1-based start of the segment after the star
    for (;;) {
      const qsizetype star = FindCharFrom(pattern, '*', from);
      if (star == 0) {
        m_last = Needle(pattern.sliced(from - 1));
        return;
      }
      if (star > from) // "**" leaves nothing to look for between the two
        m_middle.emplace_back(pattern.sliced(from - 1, star - from));
      from = star + 1;
    }
  }

  bool matches(QByteArrayView subject) const {
    if (!m_hasStar)
      return subject == QByteArrayView(m_head);
    // The text before the first star must begin the subject, which is then cut after it.
    if (!subject.startsWith(m_head))
      return false;
    subject = subject.sliced(m_head.size());
    // Each segment between two stars is taken at its first occurrence in what is left, with
    // no second try further on, and the subject is cut after it.
    for (const Needle &segment : m_middle) {
      const qsizetype at = segment.findIn(subject);
      if (at < 0)
        return false;
      subject = subject.sliced(at + segment.size());
    }
    // The segment after the last star: nothing (a trailing star takes any rest), or text whose
    // first occurrence must end the subject.
    if (m_last.isEmpty())
      return true;
    const qsizetype at = m_last.findIn(subject);
    return at >= 0 && at + m_last.size() == subject.size();
  }

private:
  bool m_hasStar = false;
  QByteArray m_head; // before the first star; the whole pattern when it has none
  std::vector<Needle> m_middle;
  Needle m_last;
};

// The text with a to z upper-cased into out, which holds text.size() bytes. Done in fixed
// blocks through a local copy, which compilers turn into vector instructions: the byte loop alone
// would be most of a search's time on short lines.
void upperInto(QByteArrayView text, char *out) {
  constexpr qsizetype kBlock = 16;
  const char *in = text.data();
  const qsizetype size = text.size();
  qsizetype i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    char block[kBlock];
    std::memcpy(block, in + i, kBlock);
    for (char &c : block)
      c = Ascii::upper(c);
    std::memcpy(out + i, block, kBlock);
  }
  for (; i < size; ++i)
    out[i] = Ascii::upper(in[i]);
}

} // namespace

bool MatchWildcard(QByteArrayView subject, QByteArrayView pattern) {
  return Wildcard(pattern).matches(subject);
}

namespace IniSearch {

struct Matcher::Prepared {
  Prepared(const QByteArray &pattern, Options options)
      : options(options), substring(options.wholeNames ? QByteArrayView() : pattern),
        wildcard(options.wholeNames ? pattern : QByteArrayView()) {}

  Options options;
  Needle substring;  // without whole names
  Wildcard wildcard; // with them
};

Matcher::Matcher(QByteArrayView pattern, Options options) {
  if (pattern.isEmpty())
    return;
  m_prepared = std::make_unique<const Prepared>(
      options.matchCase ? pattern.toByteArray() : Ascii::upper(pattern.toByteArray()), options);
}

Matcher::~Matcher() = default;

bool Matcher::matches(QByteArrayView line) const {
  if (!m_prepared)
    return false;
  QByteArrayView text = line;
  if (!m_prepared->options.matchCase) {
    // Upper-casing the line once and then comparing exactly gives the same as comparing
    // with both sides upper-cased, and lets the search read plain bytes.
    if (m_folded.size() < size_t(line.size()))
      m_folded.resize(size_t(line.size()));
    upperInto(line, m_folded.data());
    text = QByteArrayView(m_folded.data(), line.size());
  }
  return m_prepared->options.wholeNames ? m_prepared->wildcard.matches(text)
                                        : m_prepared->substring.findIn(text) >= 0;
}

namespace {

QByteArrayView trimmedView(QByteArrayView text) {
  while (!text.isEmpty() && Ascii::isBlankOrControl(text.front()))
    text = text.sliced(1);
  while (!text.isEmpty() && Ascii::isBlankOrControl(text.back()))
    text.chop(1);
  return text;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (Ascii::upper(a[i]) != Ascii::upper(b[i]))
      return false;
  return true;
}

QByteArrayView sectionNameOf(QByteArrayView line) {
  const qsizetype open = line.indexOf('[');
  if (open < 0)
    return {};
  const qsizetype close = line.indexOf(']', open + 1);
  if (close < 0)
    return {};
  return trimmedView(line.sliced(open + 1, close - open - 1));
}

} // namespace

IniNode findKeyInSection(const IniTree &tree, QByteArrayView section, QByteArrayView key) {
  const QByteArrayView wanted = trimmedView(key);
  if (wanted.isEmpty())
    return IniNode();
  const Matcher matcher(wanted, Options{});
  for (IniNode node = tree.first(); node; node = tree.next(node)) {
    const QByteArrayView line = tree.textView(node);
    if (!matcher.matches(line))
      continue;
    const qsizetype equals = line.indexOf('=');
    if (equals < 0 || !equalsIgnoringCase(trimmedView(line.first(equals)), wanted))
      continue;
    IniNode top = node;
    while (!tree.isTopLevel(top))
      top = tree.parent(top);
    if (top != node && equalsIgnoringCase(sectionNameOf(tree.textView(top)), section))
      return node;
  }
  return IniNode();
}

IniNode findNext(const IniTree &tree, IniNode start, QByteArrayView pattern, Options options) {
  if (!tree.contains(start))
    return IniNode();
  const Matcher matcher(pattern, options);
  for (IniNode node = tree.next(start); node; node = tree.next(node))
    if (matcher.matches(tree.textView(node)))
      return node;
  return IniNode();
}

IniNode findPrevious(const IniTree &tree, IniNode start, QByteArrayView pattern, Options options) {
  if (!tree.contains(start))
    return IniNode();
  const Matcher matcher(pattern, options);
  for (IniNode node = tree.previous(start); node; node = tree.previous(node))
    if (matcher.matches(tree.textView(node)))
      return node;
  return IniNode();
}

} // namespace IniSearch
