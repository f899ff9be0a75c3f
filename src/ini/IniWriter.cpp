#include "IniWriter.h"

#include "IniLoader.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/FileState.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr qsizetype kChunk = 256 * 1024;

// The file's bytes in pieces, as the tree gives them. A file whose first two bytes are FF FE or
// FE FF reads as UTF-16 text, and the loader refuses it: a first line that begins with those bytes
// (the code page's "ţ˙" or "˙ţ", or a line moved or typed there) gets an empty line before it; the
// loader skips that again, so the file opens to the same lines. A file that was read never begins
// so, and comes back unchanged.
template <typename F> void forEachPiece(const IniTree &tree, F &&f) {
  bool first = true;
  tree.walkBytes([&](QByteArrayView piece) {
    if (piece.isEmpty())
      return;
    if (first && IniLoader::beginsWithUtf16Mark(piece))
      f(QByteArrayView(tree.newLineEnd()));
    first = false;
    f(piece);
  });
}
} // namespace

QByteArray IniWriter::toBytes(const IniTree &tree) {
  qsizetype total = 0;
  forEachPiece(tree, [&](QByteArrayView piece) { total += piece.size(); });
  QByteArray bytes;
  bytes.reserve(total);
  forEachPiece(tree, [&](QByteArrayView piece) { bytes.append(piece); });
  return bytes;
}

bool IniWriter::holds(const FileStamp &stamp, const IniTree &tree) {
  if (!stamp.exists)
    return false;
  ContentHash hash;
  qint64 size = 0;
  forEachPiece(tree, [&](QByteArrayView piece) {
    hash.add(piece);
    size += piece.size();
  });
  return size == stamp.size && hash.result() == stamp.hash;
}

bool IniWriter::save(const IniTree &tree, const QString &path, FileStamp *stamp,
                     const std::function<bool()> &mayReplace) {
  StagedFile file(path, StagedFile::Placement::InPlaceWhenNeeded);
  file.open();
  ContentHash hash;
  const auto write = [&](QByteArrayView bytes) {
    if (stamp)
      hash.add(bytes);
    file.write(bytes);
  };
  // Pieces are gathered into large blocks; a failed write stops the walk at once.
  std::vector<char> block(static_cast<size_t>(kChunk));
  qsizetype used = 0;
  forEachPiece(tree, [&](QByteArrayView piece) {
    if (used + piece.size() > kChunk) {
      write(QByteArrayView(block.data(), used));
      used = 0;
    }
    if (piece.size() > kChunk) { // a line longer than a block goes out on its own
      write(piece);
      return;
    }
    std::memcpy(block.data() + used, piece.data(), size_t(piece.size()));
    used += piece.size();
  });
  write(QByteArrayView(block.data(), used));
  // Flushed to the disk, then renamed over the target: a failure at any step leaves the old
  // file as it was, and the temporary file goes. The rename keeps the file's time.
  file.finish();
  if (mayReplace && !mayReplace())
    return false;
  if (stamp && !file.writesInPlace())
    *stamp = FileStamp::taken(file.temporaryPath(), hash.result());
  file.replaceTarget();
  // A file written in place changes only now.
  if (stamp && file.writesInPlace())
    *stamp = FileStamp::taken(file.replacedPath(), hash.result());
  return true;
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
