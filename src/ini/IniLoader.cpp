#include "IniLoader.h"

#include "IniLines.h"

#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileState.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kPiece = 256 * 1024;

QString fileError(const char *what, const QString &path, const QString &reason) {
  return ErrorText::text(QLatin1String(what) + QStringLiteral(" \"%1\". %2"))
      .arg(QDir::toNativeSeparators(path), reason);
}

// Turns the lines of the tree's text block into nodes, and keeps the bytes around them. A line's
// text stays where it was read; the CRs it loses are squeezed out in place, after the line as read
// was copied aside.
class LineSplitter {
public:
  explicit LineSplitter(IniTree::Refill &refill) : m_refill(refill) {}

  // Adds every line that ends before `end`; returns where the unfinished line starts.
  qsizetype addLines(char *data, qsizetype start, qsizetype end) {
    return IniLines::forEachEndedLine(data, start, end,
                                      [&](const IniLines::Line &line) { add(data, line); });
  }

  // The last line, which has no LF, then the empty lines after the last line and the bytes from
  // the 0x1A on.
  void finish(char *data, qsizetype start, qsizetype end, QByteArray afterText) {
    IniLines::lastLine(data, start, end, [&](const IniLines::Line &line) { add(data, line); });
    m_refill.setEnd(QByteArrayView(data + m_gapStart, end - m_gapStart), std::move(afterText));
  }

private:
  void add(char *data, const IniLines::Line &line) {
    if (line.isEmpty())
      return; // one of the empty lines before the next line
    const QByteArrayView end(data + line.start + line.body, line.end);
    char *const text = data + line.start;
    QByteArray asRead;
    qsizetype length = line.body;
    if (line.strayCr) {
      asRead = QByteArray(text, line.body);
      length = IniLines::dropCrs(text, line.body);
    }
    IniNode node;
    if (IniLines::isSectionLine(QByteArrayView(text, length)))
      node = m_section = m_refill.appendFromBlock(IniNode(), line.start, length, end);
    else
      node = m_refill.appendFromBlock(m_section, line.start, length, end);
    if (line.start > m_gapStart)
      m_refill.setEmptyLinesBefore(node,
                                   QByteArrayView(data + m_gapStart, line.start - m_gapStart));
    if (line.strayCr)
      m_refill.setLineAsRead(node, std::move(asRead));
    m_gapStart = line.next();
  }

  IniTree::Refill &m_refill;
  IniNode m_section;
  qsizetype m_gapStart = 0; // where the empty lines before the next line begin
};

// Room for the nodes of the whole file, judged from the non-empty lines of its first piece.
qsizetype expectedNodes(const char *data, qsizetype piece, qsizetype fileSize) {
  if (piece == 0)
    return 0;
  qsizetype lines = 0;
  const char *start = data;
  const char *const end = data + piece;
  while (const void *found = std::memchr(start, '\n', size_t(end - start))) {
    const char *const lf = static_cast<const char *>(found);
    if (lf - start > 1 || (lf - start == 1 && *start != '\r'))
      ++lines;
    start = lf + 1;
  }
  const double expected = double(lines + 1) * double(fileSize) / double(piece) * 1.1 + 64;
  // A line that is kept takes two bytes at least.
  return qsizetype(std::min(expected, double(fileSize) / 2 + 1));
}

// Empties the tree and fills it from the device; on an error the tree keeps the whole lines read
// before it. Errors name the file as `path`.
void readInto(QIODevice &file, const QString &path, IniTree &tree, ContentHash *hash);

} // namespace

bool IniLoader::beginsWithUtf16Mark(QByteArrayView bytes) {
  return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool IniLoader::beginsWithUtf8Mark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF");
}

bool IniLoader::beginsWithUtf8Mark(const IniTree &tree) {
  const IniNode first = tree.first();
  return first && beginsWithUtf8Mark(tree.textView(first)) &&
         tree.emptyLinesBefore(first).isEmpty();
}

bool IniLoader::isSectionLine(QByteArrayView line) {
  return IniLines::isSectionLine(line);
}

IniLoader::Result IniLoader::load(const QString &path, IniTree &tree, FileStamp *stamp) {
  const QFileInfo info(path);
  if (!info.exists()) {
    tree.clear();
    if (stamp)
      *stamp = FileStamp();
    return Result::Missing;
  }
  // Only a regular file is opened: a FIFO would block the open, a device might never end.
  if (info.isDir())
    throw VeldrError(fileError("Cannot open file", path, ErrorText::text("It is a folder.")));
  if (!info.isFile())
    throw VeldrError(
        fileError("Cannot open file", path, ErrorText::text("It is not a regular file.")));
  // Size and time are taken before the read: a change while the file is read then shows as a
  // change of them, and the hash of what was read tells it.
  FileStamp read = stamp ? FileStamp::taken(path) : FileStamp();
  ContentHash hash;
  // The file is read into a tree of its own, which replaces the document only once the whole
  // file was read.
  // Opened without waiting and looked at again: a FIFO put there since the look above is refused.
  QFile file(path);
  QString reason;
  if (!OpenRegularFile(file, &reason))
    throw VeldrError(fileError("Cannot open file", path, reason));
  IniTree fresh;
  readInto(file, path, fresh, stamp ? &hash : nullptr);
  tree.takeContent(fresh);
  if (stamp) {
    read.hash = hash.result();
    *stamp = read;
  }
  return Result::Loaded;
}

void IniLoader::load(QIODevice &device, const QString &name, IniTree &tree) {
  IniTree fresh;
  readInto(device, name, fresh, nullptr);
  tree.takeContent(fresh);
}

namespace {

void readRest(QIODevice &file, const QString &path, QByteArray &bytes, ContentHash *hash) {
  for (;;) {
    const qsizetype held = bytes.size();
    bytes.resize(held + kPiece);
    const qint64 got = file.read(bytes.data() + held, kPiece);
    bytes.resize(held + std::max<qsizetype>(qsizetype(got), 0));
    if (got < 0)
      throw VeldrError(fileError("Cannot read file", path, file.errorString()));
    if (got == 0)
      return;
    if (hash)
      hash->add(QByteArrayView(bytes.constData() + held, got));
  }
}

void readInto(QIODevice &file, const QString &path, IniTree &tree, ContentHash *hash) {
  IniTree::Refill refill(tree);

  // The whole file goes into the tree's block, read in pieces that are split into lines while
  // they are still in the processor's cache. One byte more than the file's size lets the read that
  // meets the end return 0 without growing the block; files that report no size (or grow while
  // read) widen it as needed.
  const qsizetype fileSize = std::max<qsizetype>(file.size(), 0);
  qsizetype capacity = fileSize + 1;
  char *block = refill.textBlock(capacity);
  LineSplitter splitter(refill);
  QByteArray afterText;
  qsizetype held = 0;
  qsizetype lineStart = 0;
  bool reserved = false;
  for (;;) {
    if (held == capacity) {
      capacity = std::max<qsizetype>(capacity * 2, kPiece);
      block = refill.textBlock(capacity);
    }
    const qint64 got = file.read(block + held, std::min(kPiece, capacity - held));
    if (got < 0) // the tree keeps the whole lines read so far
      throw VeldrError(fileError("Cannot read file", path, file.errorString()));
    if (got == 0)
      break;
    // Hashed before the lines are split: a line's CRs are squeezed out in place.
    if (hash)
      hash->add(QByteArrayView(block + held, got));
    // The mark is judged once the first two bytes are in, in whatever pieces they came.
    if (held < 2 && held + got >= 2 && IniLoader::beginsWithUtf16Mark(QByteArrayView(block, 2)))
      throw VeldrError(ErrorText::text("The file \"%1\" is a UTF-16 text file. The editor reads "
                                       "INI files of 8-bit characters only; the file was not "
                                       "opened.")
                           .arg(QDir::toNativeSeparators(path)));
    const void *eof = std::memchr(block + held, IniLines::kEndOfText, size_t(got));
    const qsizetype end = eof ? static_cast<const char *>(eof) - block : held + qsizetype(got);
    if (!reserved) {
      refill.reserveNodes(expectedNodes(block, end, std::max(fileSize, end)));
      reserved = true;
    }
    lineStart = splitter.addLines(block, lineStart, end);
    if (eof != nullptr) {
      // The rest of the file is no text, but a save writes it back as it was.
      afterText = QByteArray(block + end, held + qsizetype(got) - end);
      readRest(file, path, afterText, hash);
      held = end;
      break;
    }
    held = end;
  }
  splitter.finish(block, lineStart, held, std::move(afterText));
  refill.textBlock(held);
}

} // namespace
