// libFuzzer target for the INI loader and what the writer makes of its tree.
//
// Input: the bytes of an INI file, read from memory twice: at once through a QBuffer, and in
// pieces of a few bytes through a sequential device (as a pipe gives them).
// Both reads must agree. A loaded file must save back byte for byte as it was read; its lines must
// be those of the text up to the first 0x1A split at LF, with their CRs dropped and the empty ones
// left out; an edit of one line must change that line's bytes and nothing else; a line removed and
// put back, or moved and moved back, must give back the same bytes. A file refused must begin
// with a UTF-16 byte-order mark.

#include "FuzzSupport.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

using Fuzz::check;

namespace {

// A sequential device that hands out its bytes a few at a time.
class Trickle : public QIODevice {
public:
  Trickle(QByteArrayView data, qsizetype step) : m_data(data), m_step(step) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }
  // What is waiting, as a pipe tells it; the loader sizes its block by it. (A device that tells
  // nothing costs a block of a large file's piece for every input.)
  qint64 bytesAvailable() const override { return m_data.size() - m_pos; }

protected:
  qint64 readData(char *out, qint64 max) override {
    const qint64 n = std::min({max, qint64(m_step), qint64(m_data.size() - m_pos)});
    std::memcpy(out, m_data.data() + m_pos, size_t(n));
    m_pos += qsizetype(n);
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArrayView m_data;
  qsizetype m_step;
  qsizetype m_pos = 0;
};

bool beginsWithUtf16Mark(QByteArrayView bytes) {
  return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// Where the text of each line that is not empty lies in the file, by the loader's rules applied
// to the whole text: the offset of the line and its length before its line end.
std::vector<std::pair<qsizetype, qsizetype>> linesOf(QByteArrayView bytes) {
  const qsizetype eof = bytes.indexOf('\x1A');
  if (eof >= 0)
    bytes.truncate(eof);
  std::vector<std::pair<qsizetype, qsizetype>> lines;
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0)
      end = bytes.size();
    qsizetype length = end - start;
    while (length > 0 && bytes[start + length - 1] == '\r')
      --length;
    if (length > 0)
      lines.emplace_back(start, length);
    start = end + 1;
  }
  return lines;
}

// The tree's bytes, or nothing when the loader refused the device.
std::optional<QByteArray> load(QIODevice &device, IniTree &tree) {
  try {
    IniLoader::load(device, QStringLiteral("fuzz.ini"), tree);
  } catch (const VeldrError &) {
    return std::nullopt;
  }
  return IniWriter::toBytes(tree);
}

void checkShape(const IniTree &tree, QByteArrayView bytes) {
  const std::vector<std::pair<qsizetype, qsizetype>> lines = linesOf(bytes);
  check(size_t(tree.size()) == lines.size(), "the tree holds another number of lines");
  bool inSection = false;
  size_t at = 0;
  tree.walk([&](IniNode node, int depth) {
    const QByteArrayView text = tree.textView(node);
    check(!text.isEmpty() && !text.contains('\n') && !text.contains('\r'),
          "a node is empty or holds a line end");
    const auto [start, length] = lines[at++];
    check(text == bytes.sliced(start, length).toByteArray().replace("\r", ""),
          "a node is not its line less its CRs");
    const bool section = IniLoader::isSectionLine(text);
    check(depth == (section || !inSection ? 0 : 1), "a line is not where its section puts it");
    inSection = inSection || section;
  });
}

// An edit of one line changes only its bytes; a removal and a move, each undone, change nothing.
void checkEdits(IniTree &tree, QByteArrayView bytes, size_t seed) {
  if (tree.isEmpty())
    return;
  const std::vector<std::pair<qsizetype, qsizetype>> lines = linesOf(bytes);
  const int line = int(seed % size_t(tree.size()));
  const IniNode node = tree.nodeAtLine(line);
  const QByteArray old = tree.text(node);
  tree.setText(node, "sEdited=1");
  const auto [start, length] = lines[size_t(line)];
  const QByteArray expected = bytes.toByteArray().replace(start, length, "sEdited=1");
  check(IniWriter::toBytes(tree) == expected, "an edit of one line changed other bytes");
  tree.setText(node, old);
  check(IniWriter::toBytes(tree) == bytes, "a line given back its text is not as it was read");

  const IniNode parent = tree.parent(node);
  const int row = tree.row(node);
  check(tree.insert(parent, row, tree.remove(node)) == node, "a removed line did not come back");
  check(IniWriter::toBytes(tree) == bytes, "a removed line put back changed the bytes");

  const int target = int(seed / 7 % size_t(tree.size()));
  const IniNode before = tree.nodeAtLine(target);
  const IniNode next = tree.child(parent, row + 1);
  const QByteArray emptyLines = tree.emptyLinesBefore(node);
  if (!tree.isAncestorOrSelf(node, before) && tree.moveBefore(node, before)) {
    const int back = next ? tree.row(next) : tree.childCount(parent);
    check(tree.move(node, parent, back, emptyLines), "a moved line cannot go back");
    check(IniWriter::toBytes(tree) == bytes, "a line moved and moved back changed the bytes");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QByteArray bytes = Fuzz::bytesOf(data, size);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  IniTree tree;
  tree.appendTopLevel("[Before]");
  const std::optional<QByteArray> saved = load(buffer, tree);

  Trickle trickle(bytes, qsizetype(size % 7) + 1);
  IniTree trickled;
  check(load(trickle, trickled) == saved, "read in pieces, the file gives another tree");

  if (!saved) {
    check(beginsWithUtf16Mark(bytes), "a file without a UTF-16 mark was refused");
    check(tree.size() == 1 && tree.text(tree.first()) == "[Before]",
          "a refused file changed the tree");
    return 0;
  }
  check(!beginsWithUtf16Mark(bytes), "a UTF-16 file was loaded");
  check(*saved == bytes, "the saved bytes are not the bytes read");
  checkShape(tree, bytes);
  checkEdits(tree, bytes, size);
  return 0;
}
