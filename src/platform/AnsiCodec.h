#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's code page, windows-1250. File contents stay bytes; this codec is used only to
// show a text and to turn what the user typed back into bytes.
//
// Typed text becomes bytes only through encode(), which never substitutes: a character the code
// page cannot hold, or a control character that would break the file it goes into, refuses the
// whole text, and the refusal names the character. (A substitute byte would be 0x1A, which ends
// an INI file on its next load.)
namespace AnsiCodec {

QString toUnicode(QByteArrayView bytes);

// The character of one byte as the program's own table of the code page gives it; used where the
// system has no converter for windows-1250.
char16_t builtInUnit(unsigned char byte);

// Where the typed text goes, which decides the control characters it may hold.
enum class Purpose {
  // One line of an INI file, a key, a value, a search pattern, a name: NUL, CR, LF and U+001A
  // are refused besides what the code page lacks.
  Line,
  // A description (memo) text: lines are allowed; U+001A, which ends a text in the memo file,
  // and NUL are refused.
  Memo,
};

struct Encoded {
  QByteArray bytes; // the text in the code page; empty when refused
  QString refusal;  // why the text was refused, naming the character; empty when accepted
  bool ok() const { return refusal.isEmpty(); }
};

Encoded encode(const QString &text, Purpose purpose = Purpose::Line);

} // namespace AnsiCodec
