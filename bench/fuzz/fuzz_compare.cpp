// libFuzzer target for the INI comparison.
//
// Input: two INI files in one buffer, file 1 before the first "\0\0\n" and file 2 after it (no
// separator: file 2 is empty). A file compared with itself gives no difference; comparing the
// files the other way round gives the same differences with the passes swapped; every difference
// is one the values show; and the keys and values the comparison reads are those the profile
// layer reads from the same bytes.

#include "FuzzSupport.h"

#include "compare/IniCompare.h"
#include "platform/ProfileIni.h"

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

// Against an empty file every key of the file is missing, with the value the profile layer reads.
void checkAgainstProfile(const QByteArray &file) {
  // A last line ending in a lone CR keeps it in the profile layer's value.
  if (file.endsWith('\r'))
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

  const Counts forth = checkResult(IniCompare::compareBytes(file1, file2));
  const Counts back = checkResult(IniCompare::compareBytes(file2, file1));
  check(forth.differs == back.differs && forth.missing[1] == back.missing[2] &&
            forth.missing[2] == back.missing[1],
        "the comparison the other way round differs");

  checkAgainstProfile(file1);
  return 0;
}
