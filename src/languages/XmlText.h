#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text of an XML translation file, in the encoding the file itself names: a byte-order mark
// (UTF-8, UTF-16 or UTF-32, LE or BE) decides first; else a declaration in 16- or 32-bit units
// (its "<" in either byte order); else the encoding of the XML declaration
// (<?xml ... encoding="..."?>); else the program's code page, windows-1250. The editor reads and
// writes translation files through this, and the translation reader decodes them with it, so an
// undeclared windows-1250 file is never taken for UTF-8.
namespace XmlText {

struct Decoded {
  QString text;
  // The encoding's name as Qt's converters know it ("UTF-8", "UTF-16LE", "windows-1250", ...).
  QByteArray encoding;
  // The file began with a byte-order mark, which a save writes again.
  bool byteOrderMark = false;
};

// Throws VeldrError when the file names an encoding this system cannot convert, or when its
// bytes are not valid in that encoding.
Decoded decode(QByteArrayView bytes);

// The text in the file's own encoding: UTF-16 and UTF-32 always with their byte-order mark
// (little-endian when the name gives no byte order), UTF-8 with its mark when it had one. A
// character the encoding cannot hold refuses the whole text: `refusal` names it and `bytes` is
// empty.
struct Encoded {
  QByteArray bytes;
  QString refusal;
  bool ok() const { return refusal.isEmpty(); }
};
Encoded encode(const QString &text, const Decoded &format);

// The encoding named by an XML declaration at the start of the bytes (ASCII-compatible files
// only), or an empty name.
QByteArray declaredEncoding(QByteArrayView bytes);

} // namespace XmlText
