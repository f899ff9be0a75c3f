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

// The byte comparisons of the search, exact or with the subject's letters a to z upper-cased on
// the fly. The folding variant expects a pattern that is upper-cased already, and then gives what
// upper-casing both texts first and comparing them exactly gives, without copying the subject.
template <bool Fold> struct Bytes {
  static bool equal(const char *subject, const char *pattern, qsizetype length) {
    if constexpr (Fold) {
      for (qsizetype i = 0; i < length; ++i)
        if (Ascii::upper(subject[i]) != pattern[i])
          return false;
      return true;
    } else {
      return length == 0 || std::memcmp(subject, pattern, size_t(length)) == 0;
    }
  }

  // Position of the first occurrence of a non-empty needle, or -1.
  static qsizetype find(QByteArrayView haystack, QByteArrayView needle) {
    const qsizetype last = haystack.size() - needle.size();
    const char *h = haystack.data();
    const char first = needle[0];
    const char *rest = needle.data() + 1;
    const qsizetype restLength = needle.size() - 1;
    if constexpr (Fold) {
      const char firstLower = first >= 'A' && first <= 'Z' ? char(first - 'A' + 'a') : first;
      for (qsizetype i = 0; i <= last; ++i)
        if ((h[i] == first || h[i] == firstLower) && equal(h + i + 1, rest, restLength))
          return i;
    } else {
      for (qsizetype i = 0; i <= last; ++i) {
        const void *at = std::memchr(h + i, first, size_t(last - i + 1));
        if (at == nullptr)
          break;
        i = static_cast<const char *>(at) - h;
        if (equal(h + i + 1, rest, restLength))
          return i;
      }
    }
    return -1;
  }

  static bool matchWildcard(QByteArrayView subject, QByteArrayView pattern) {
    // One round per "*" of the pattern: the text before the star must begin what is left of the
    // subject, and the subject then jumps to the first place where the segment after the star
    // begins. That segment is the text before the star of the next round, so the next round
    // checks nothing new at its start; the last segment, with no star after it, must end the
    // subject.
    for (;;) {
      const qsizetype star = FindCharFrom(pattern, '*', 1);
      if (star == 0)
        return subject.size() == pattern.size() &&
               equal(subject.data(), pattern.data(), pattern.size());
      const qsizetype head = star - 1;
      if (subject.size() < head || !equal(subject.data(), pattern.data(), head))
        return false;
      subject = subject.sliced(head);
      pattern = pattern.sliced(star);

      const qsizetype nextStar = FindCharFrom(pattern, '*', 1);
      const QByteArrayView segment = nextStar == 0 ? pattern : pattern.first(nextStar - 1);
      if (!segment.isEmpty()) {
        const qsizetype at = find(subject, segment);
        if (at < 0)
          return false;
        subject = subject.sliced(at);
      }
      if (pattern.isEmpty())
        return true;
    }
  }
};

} // namespace

bool MatchWildcard(QByteArrayView subject, QByteArrayView pattern) {
  return Bytes<false>::matchWildcard(subject, pattern);
}

namespace IniSearch {

Matcher::Matcher(QByteArrayView pattern, Options options)
    : m_pattern(pattern.toByteArray()), m_options(options) {
  if (!m_options.matchCase)
    m_pattern = Ascii::upper(std::move(m_pattern));
}

bool Matcher::matches(QByteArrayView line) const {
  if (m_pattern.isEmpty())
    return false;
  if (m_options.wholeNames)
    return m_options.matchCase ? Bytes<false>::matchWildcard(line, m_pattern)
                               : Bytes<true>::matchWildcard(line, m_pattern);
  return (m_options.matchCase ? Bytes<false>::find(line, m_pattern)
                              : Bytes<true>::find(line, m_pattern)) >= 0;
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
