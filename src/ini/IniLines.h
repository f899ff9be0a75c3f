#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <type_traits>

// How the program splits an INI file into lines. The loader, the comparison and veldr-ini-cli's
// get all read through these few functions, so they agree on every line, every section and
// where the file ends:
// - the text ends at the first byte 0x1A, as if the file ended there;
// - a line ends at LF; the CRs right before the LF (or right before the end of the text, on a
//   last line without LF) belong to its line end; any other CR is dropped from the line's text;
// - a line whose text is then empty is an empty line;
// - a section line's first byte is "[" and a "]" follows somewhere after it.
namespace IniLines {

inline constexpr char kEndOfText = '\x1A';

// One line of a buffer: [start, start + body) is the line before its line end, which takes the
// next `end` bytes (its CRs and its LF).
struct Line {
  qsizetype start = 0;
  qsizetype body = 0;
  qsizetype end = 0;
  // The body holds a CR, which the line's text does not (see dropCrs()).
  bool strayCr = false;

  bool isEmpty() const { return body == 0; }
  qsizetype next() const { return start + body + end; }
};

// Where the text of the bytes ends: at the first 0x1A, or at their end.
inline qsizetype textEnd(QByteArrayView bytes) {
  if (bytes.isEmpty())
    return 0;
  const void *eof = std::memchr(bytes.data(), kEndOfText, size_t(bytes.size()));
  return eof ? static_cast<const char *>(eof) - bytes.data() : bytes.size();
}

// The line data[start, stop), where stop is the position of its LF (hasLf) or the end of the text.
inline Line lineOf(const char *data, qsizetype start, qsizetype stop, bool hasLf) {
  qsizetype body = stop - start;
  while (body > 0 && data[start + body - 1] == '\r')
    --body;
  Line line;
  line.start = start;
  line.body = body;
  line.end = stop - start - body + (hasLf ? 1 : 0);
  line.strayCr = body > 0 && std::memchr(data + start, '\r', size_t(body)) != nullptr;
  return line;
}

// Calls f(const Line &) for every line of data[start, stop) that ends with an LF, in order, and
// returns where the first line without one begins (stop when there is none). An f that returns
// bool ends the walk by returning false; the result is then where the next line begins.
template <typename F>
qsizetype forEachEndedLine(const char *data, qsizetype start, qsizetype stop, F &&f) {
  while (start < stop) {
    const void *lf = std::memchr(data + start, '\n', size_t(stop - start));
    if (lf == nullptr)
      break;
    const qsizetype at = static_cast<const char *>(lf) - data;
    if constexpr (std::is_same_v<std::invoke_result_t<F &, const Line &>, bool>) {
      if (!f(lineOf(data, start, at, true)))
        return at + 1;
    } else {
      f(lineOf(data, start, at, true));
    }
    start = at + 1;
  }
  return start;
}

// Calls f(const Line &) for the last line of a text, data[start, stop), which has no LF; nothing
// when there are no bytes after the last LF.
template <typename F> void lastLine(const char *data, qsizetype start, qsizetype stop, F &&f) {
  if (start < stop)
    f(lineOf(data, start, stop, false));
}

// Every line of the bytes' text (up to their first 0x1A), in order.
template <typename F> void forEachLine(QByteArrayView bytes, F &&f) {
  const qsizetype stop = textEnd(bytes);
  lastLine(bytes.data(), forEachEndedLine(bytes.data(), 0, stop, f), stop, f);
}

// Drops the CRs of a line's body in place; returns the length of the text that remains.
inline qsizetype dropCrs(char *body, qsizetype length) {
  return std::remove(body, body + length, '\r') - body;
}

inline bool isSectionLine(QByteArrayView text) {
  return text.size() > 1 && text.front() == '[' &&
         std::memchr(text.data() + 1, ']', size_t(text.size() - 1)) != nullptr;
}

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The bytes without the blanks (spaces and tabs) at either end.
inline QByteArrayView trimBlanks(QByteArrayView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  return text.sliced(begin, end - begin);
}

// The name of a section line: the bytes between its "[" and its first "]", blanks trimmed.
inline QByteArrayView sectionName(QByteArrayView sectionLine) {
  const qsizetype close = sectionLine.indexOf(']', 1);
  return trimBlanks(sectionLine.sliced(1, close - 1));
}

} // namespace IniLines
