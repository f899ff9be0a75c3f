// libFuzzer target for the INI loader and what the writer makes of its tree.
//
// Input: the bytes of an INI file, read from memory twice: at once through a QBuffer, and in
// pieces of a few bytes through a sequential device (as a pipe gives them).
// Both reads must agree. A loaded file must save back as the loader promises: the text up to the
// first 0x1A, split at LF, every CR dropped, empty lines gone, each line ended by CR LF, and one
// empty line in front when the first line begins with the bytes of a UTF-16 mark; loading those
// bytes again must give them back unchanged. A file refused must begin with a UTF-16 byte-order
// mark.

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

// The bytes a save of the loaded file writes, by the loader's rules applied to the whole text.
QByteArray expectedSave(QByteArrayView bytes) {
  const qsizetype eof = bytes.indexOf('\x1A');
  if (eof >= 0)
    bytes.truncate(eof);
  QByteArray saved;
  for (qsizetype start = 0; start < bytes.size();) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0)
      end = bytes.size();
    QByteArray line = bytes.sliced(start, end - start).toByteArray();
    line.replace("\r", "");
    if (!line.isEmpty())
      saved += line + "\r\n";
    start = end + 1;
  }
  return beginsWithUtf16Mark(saved) ? "\r\n" + saved : saved;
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

void checkShape(const IniTree &tree) {
  bool inSection = false;
  tree.walk([&](IniNode node, int depth) {
    const QByteArrayView text = tree.textView(node);
    check(!text.isEmpty() && !text.contains('\n') && !text.contains('\r'),
          "a node is empty or holds a line end");
    const bool section = IniLoader::isSectionLine(text);
    check(depth == (section || !inSection ? 0 : 1), "a line is not where its section puts it");
    inSection = inSection || section;
  });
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
  check(*saved == expectedSave(bytes), "the saved bytes are not the loaded lines");
  checkShape(tree);

  QByteArray again = *saved;
  QBuffer reread(&again);
  reread.open(QIODevice::ReadOnly);
  IniTree second;
  check(load(reread, second) == saved, "a saved file does not load back to the same bytes");
  return 0;
}
