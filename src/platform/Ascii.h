#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Upper-casing for the program's own comparisons: only the letters a to z change, every other
// byte (windows-1250 letters included) stays as it is.
namespace Ascii {

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline QByteArray upper(QByteArray text) {
  for (char &c : text)
    c = upper(c);
  return text;
}

inline QString upper(QString text) {
  for (QChar &c : text)
    if (c.unicode() >= u'a' && c.unicode() <= u'z')
      c = QChar(c.unicode() - u'a' + u'A');
  return text;
}

inline bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b) {
  if (a.size() != b.size())
    return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i]))
      return false;
  return true;
}

// True for a blank or a control character: what the program's trims remove.
inline bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline bool isBlankOrControl(QChar c) { return c.unicode() <= u' '; }

inline QByteArray trimmed(const QByteArray &text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlankOrControl(text[begin]))
    ++begin;
  while (end > begin && isBlankOrControl(text[end - 1]))
    --end;
  return text.mid(begin, end - begin);
}

inline QString trimmed(const QString &text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && isBlankOrControl(text[begin]))
    ++begin;
  while (end > begin && isBlankOrControl(text[end - 1]))
    --end;
  return text.mid(begin, end - begin);
}

} // namespace Ascii
