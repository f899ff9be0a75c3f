// libFuzzer target for the INI comparison.
//
// Input: two INI files in one buffer, file 1 before the first "\0\0\n" and file 2 after it (no
// separator: file 2 is empty). A file compared with itself gives no difference; comparing the
// files the other way round gives the same differences with the passes swapped; every difference
// is one the values show; every key the comparison reads is a line of the editor's tree of the
// same bytes, found as the jump to a key finds it; where the tree's reading rules and the
// profile layer's agree, the keys and values are those the profile layer reads; and the rows as
// one text are the rows of the list.

#include "FuzzSupport.h"

#include "compare/IniCompare.h"
#include "ini/IniKeys.h"
#include "ini/IniLines.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "platform/Error.h"
#include "platform/ProfileIni.h"

#include <QBuffer>

using Fuzz::check;
using IniCompare::Finding;

namespace {

// Each lookup in the profile layer parses the whole file again; a few tell as much as all.
constexpr int kMaxProfileLookups = 8;

struct Counts {
  int missing[3] = {0, 0, 0}; // by pass
  int differs = 0;
};

Counts checkResult(const IniCompare::Result &result) {
  Counts counts;
  QList<bool> shown(result.findings.size(), false);
  for (const IniCompare::Line &line : result.lines) {
    check(line.finding >= -1 && line.finding < result.findings.size(),
          "a row names a finding that does not exist");
    if (line.finding >= 0)
      shown[line.finding] = true;
  }
  check(!shown.contains(false), "a finding without a row");
  for (const Finding &finding : result.findings) {
    check(finding.pass == 1 || finding.pass == 2, "a finding of no pass");
    check(!finding.key.isEmpty(), "a finding without a key");
    if (finding.kind == Finding::Kind::Differs) {
      check(finding.pass == 1, "a differing value found in pass 2");
      check(!IniCompare::valuesEqual(finding.value1, finding.value2) &&
                !IniCompare::valuesEqual(finding.value2, finding.value1),
            "equal values listed as a difference");
      ++counts.differs;
    } else {
      ++counts.missing[finding.pass];
    }
  }
  return counts;
}

// Whether the profile layer reads the lines as the tree does: it knows nothing of 0x1A, keeps CRs
// that do not end a line, and takes a header with blanks before its "[".
bool profileReadsAsTheTree(const QByteArray &file) {
  // A last line ending in a lone CR keeps it in the profile layer's value.
  if (file.contains('\x1A') || file.endsWith('\r'))
    return false;
  for (QByteArray line : file.split('\n')) {
    if (line.endsWith('\r'))
      line.chop(1);
    if (line.contains('\r'))
      return false;
    const qsizetype first = line.indexOf('[');
    if (first > 0 && IniLines::trimBlanks(line.first(first)).isEmpty())
      return false;
  }
  return true;
}

// Against an empty file every key of the file is missing, and is a key line of the first section
// of its name in the tree, where its value is.
void checkAgainstTree(const QByteArray &file) {
  const IniCompare::Result result = IniCompare::compareBytes(file, {});
  QByteArray bytes = file;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  IniTree tree;
  try {
    IniLoader::load(buffer, QStringLiteral("fuzz.ini"), tree);
  } catch (const VeldrError &) {
    return; // a UTF-16 file, which the comparison refuses as well when it reads a file
  }
  for (const Finding &finding : result.findings) {
    const IniNode key =
        IniKeys::findKey(tree, IniKeys::findSection(tree, finding.section), finding.key);
    check(!key.isNull(), "a key the comparison lists is no line of the tree");
    const QByteArray text = tree.text(key);
    check(text.sliced(text.indexOf('=') + 1).contains(finding.value1),
          "the comparison reads another value than the tree's line holds");
  }
}

// Against an empty file every key of the file is missing, with the value the profile layer reads.
void checkAgainstProfile(const QByteArray &file) {
  if (!profileReadsAsTheTree(file))
    return;
  const IniCompare::Result result = IniCompare::compareBytes(file, {});
  const ProfileIni ini = ProfileIni::inMemory(file);
  int lookups = 0;
  for (const Finding &finding : result.findings) {
    check(finding.kind == Finding::Kind::Missing && finding.pass == 1,
          "a key is not missing from an empty file");
    if (++lookups > kMaxProfileLookups)
      break;
    // No value holds a line end, so this default is never a value.
    const QByteArray value = ini.readString(finding.section, finding.key, "\n");
    check(value == finding.value1.left(ProfileIni::kMaxValueLength),
          "the comparison reads a key otherwise than the profile layer");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray input = Fuzz::bytesOf(data, size);
  const qsizetype split = input.indexOf(QByteArrayView("\0\0\n", 3));
  const QByteArray file1 = split < 0 ? input : input.first(split);
  const QByteArray file2 = split < 0 ? QByteArray() : input.sliced(split + 3);

  check(IniCompare::compareBytes(file1, file1).isEmpty(), "file 1 differs from itself");
  check(IniCompare::compareBytes(file2, file2).isEmpty(), "file 2 differs from itself");

  const IniCompare::Result result = IniCompare::compareBytes(file1, file2);
  QByteArray rows;
  for (const IniCompare::Line &line : result.lines)
    rows += line.text + '\n';
  check(IniCompare::listTextOfBytes(file1, file2) == rows, "the rows as text are not the list's");
  const Counts forth = checkResult(result);
  const Counts back = checkResult(IniCompare::compareBytes(file2, file1));
  check(forth.differs == back.differs && forth.missing[1] == back.missing[2] &&
            forth.missing[2] == back.missing[1],
        "the comparison the other way round differs");

  checkAgainstTree(file1);
  checkAgainstProfile(file1);
  return 0;
}
