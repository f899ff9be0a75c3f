#pragma once

#include "AnsiCodec.h"

#include <QByteArrayView>
#include <QString>

// The text of the program's own files: the settings file and the game list. They hold paths, and
// a path may hold what the code page lacks (a folder named "ñandú" or in Cyrillic). A value is
// read as UTF-8 when its bytes are valid UTF-8, else in the code page, so that a file written
// before, or on the other system, still reads. On Linux, where a path is a UTF-8 file name, these
// files are written in UTF-8 without a byte-order mark. On Windows a value is written in the code
// page when every character fits and its bytes cannot be taken for other UTF-8, else in UTF-8. A
// value is judged on its own, so a file whose lines differ in encoding reads whole.
// Game INI files and description tables are not touched by this: they stay the bytes they are.
namespace OwnFileText {

// Utf8: written in UTF-8, read as UTF-8 when valid. CodePage: written and read in the code page
// alone. CodePageWhereItFits: written in the code page where it holds the text, read as UTF-8
// when valid.
enum class Encoding { Utf8, CodePage, CodePageWhereItFits };

constexpr Encoding systemEncoding() {
#ifdef Q_OS_WIN
  return Encoding::CodePageWhereItFits;
#else
  return Encoding::Utf8;
#endif
}

QString decode(QByteArrayView bytes, Encoding encoding = systemEncoding());

// The text as the bytes of one value; refused, naming the character, for what a line cannot hold
// (NUL, CR, LF, U+001A) and, in the code page, for a character it lacks.
AnsiCodec::Encoded encode(const QString &text, Encoding encoding = systemEncoding());

} // namespace OwnFileText
