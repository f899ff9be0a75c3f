#include "IniWriter.h"

#include "platform/Ascii.h"
#include "platform/Error.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr qsizetype kChunk = 256 * 1024;

QString fileError(const char *what, const QString &path, const QString &reason) {
  return QStringLiteral("%1 \"%2\". %3")
      .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason);
}

} // namespace

QByteArray IniWriter::toBytes(const IniTree &tree) {
  qsizetype total = 0;
  tree.walkTexts([&](QByteArrayView text, int) { total += text.size() + 2; });
  QByteArray bytes;
  bytes.reserve(total);
  tree.walkTexts([&](QByteArrayView text, int) {
    bytes.append(text);
    bytes.append("\r\n", 2);
  });
  return bytes;
}

void IniWriter::save(const IniTree &tree, const QString &path) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw VeldrError(fileError("Cannot create file", path, file.errorString()));

  // Lines are gathered into large pieces; a failed write stops the walk at once.
  std::vector<char> piece(static_cast<size_t>(kChunk));
  qsizetype used = 0;
  bool failed = false;
  const auto write = [&](const char *data, qsizetype size) {
    // A short write is tried again, so that the failure that stopped it is the one reported.
    for (qsizetype done = 0; !failed && done < size;) {
      const qint64 wrote = file.write(data + done, size - done);
      if (wrote <= 0)
        failed = true;
      else
        done += qsizetype(wrote);
    }
  };
  tree.walkTexts([&](QByteArrayView text, int) {
    if (failed)
      return;
    if (used + text.size() + 2 > kChunk) {
      write(piece.data(), used);
      used = 0;
    }
    if (text.size() + 2 > kChunk) { // a line longer than a piece goes out on its own
      write(text.data(), text.size());
      write("\r\n", 2);
      return;
    }
    std::memcpy(piece.data() + used, text.data(), size_t(text.size()));
    piece[size_t(used + text.size())] = '\r';
    piece[size_t(used + text.size() + 1)] = '\n';
    used += text.size() + 2;
  });
  write(piece.data(), used);
  // commit() flushes, syncs and renames; on failure the temporary file is removed and the old
  // file is not touched.
  if (failed || !file.commit())
    throw VeldrError(fileError("Cannot write file", path, file.errorString()));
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
