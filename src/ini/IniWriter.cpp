#include "IniWriter.h"

#include "IniLoader.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr qsizetype kChunk = 256 * 1024;

// A file whose first two bytes are FF FE or FE FF reads as UTF-16 text, and the loader refuses it.
// A first line that begins with those bytes (the code page's "ţ˙" or "˙ţ", or what followed empty
// lines the loader dropped) gets an empty line before it: the loader skips that again, so the file
// opens to the same lines.
bool needsLeadingLineEnd(const IniTree &tree) {
  if (tree.isEmpty())
    return false;
  return IniLoader::beginsWithUtf16Mark(tree.textView(tree.first()));
}
} // namespace

QByteArray IniWriter::toBytes(const IniTree &tree) {
  qsizetype total = 0;
  tree.walkTexts([&](QByteArrayView text, int) { total += text.size() + 2; });
  QByteArray bytes;
  bytes.reserve(total + 2);
  if (needsLeadingLineEnd(tree))
    bytes.append("\r\n", 2);
  tree.walkTexts([&](QByteArrayView text, int) {
    bytes.append(text);
    bytes.append("\r\n", 2);
  });
  return bytes;
}

void IniWriter::save(const IniTree &tree, const QString &path) {
  StagedFile file(path);
  file.open();
  // Lines are gathered into large pieces; a failed write stops the walk at once.
  std::vector<char> piece(static_cast<size_t>(kChunk));
  qsizetype used = 0;
  if (needsLeadingLineEnd(tree)) {
    piece[0] = '\r';
    piece[1] = '\n';
    used = 2;
  }
  tree.walkTexts([&](QByteArrayView text, int) {
    if (used + text.size() + 2 > kChunk) {
      file.write(QByteArrayView(piece.data(), used));
      used = 0;
    }
    if (text.size() + 2 > kChunk) { // a line longer than a piece goes out on its own
      file.write(text);
      file.write("\r\n");
      return;
    }
    if (!text.isEmpty()) // an empty line's view may hold no pointer at all
      std::memcpy(piece.data() + used, text.data(), size_t(text.size()));
    piece[size_t(used + text.size())] = '\r';
    piece[size_t(used + text.size() + 1)] = '\n';
    used += text.size() + 2;
  });
  file.write(QByteArrayView(piece.data(), used));
  // Flushed to the disk, then renamed over the target: a failure at any step leaves the old
  // file as it was, and the temporary file goes.
  file.commit();
}

QString IniWriter::saveName(const QString &chosen) {
  const QString name = Ascii::trimmed(chosen);
  if (name.isEmpty())
    return name;
  if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ||
      name.endsWith(QLatin1String(".cfg"), Qt::CaseInsensitive))
    return name;
  // The extension is what follows the last "." of the file name, not of a folder.
  qsizetype folderEnd = name.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
  folderEnd = std::max(folderEnd, name.lastIndexOf(QLatin1Char('\\')));
#endif
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const qsizetype base = dot > folderEnd ? dot : name.size();
  return name.left(base) + QLatin1String(".INI");
}
