#pragma once

#include "AnsiCodec.h"

#include <QByteArrayView>
#include <QString>

// The text of the program's own files: the settings file and the game list. They hold paths, and
// on Linux a path is a UTF-8 file name that the code page may not hold (a folder named "ñandú" or
// in Cyrillic). There these files are written in UTF-8 without a byte-order mark, and a value is
// read as UTF-8 when its bytes are valid UTF-8, else in the code page, so that a file written
// before (or on Windows) still reads. On Windows they stay in the code page. A value is judged on
// its own, so a file whose older lines are in the code page and newer ones in UTF-8 reads whole.
// Game INI files and description tables are not touched by this: they stay the bytes they are.
namespace OwnFileText {

enum class Encoding { Utf8, CodePage };

constexpr Encoding systemEncoding() {
#ifdef Q_OS_WIN
  return Encoding::CodePage;
#else
  return Encoding::Utf8;
#endif
}

QString decode(QByteArrayView bytes, Encoding encoding = systemEncoding());

// The text as the bytes of one value; refused, naming the character, for what a line cannot hold
// (NUL, CR, LF, U+001A) and, in the code page, for a character it lacks.
AnsiCodec::Encoded encode(const QString &text, Encoding encoding = systemEncoding());

} // namespace OwnFileText
