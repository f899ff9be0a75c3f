// libFuzzer target for the reader of Steam's libraryfolders.vdf.
//
// Input: the bytes of the file. Reading keeps to the data and gives the same paths every time,
// and the paths of a file cut short are those read before the cut, in order.

#include "FuzzSupport.h"

#include "games/SteamLibraries.h"

#include <QStringList>

using Fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QStringList paths = SteamLibraries::parseLibraryFolders(bytes);
  check(SteamLibraries::parseLibraryFolders(bytes) == paths, "two reads give two lists");
  // Cut anywhere, the file lists a beginning of the whole file's list (a path cut off in the
  // middle may stand, shortened, as the last one).
  const QStringList head = SteamLibraries::parseLibraryFolders(bytes.first(size / 2));
  for (qsizetype i = 0; i + 1 < head.size(); ++i)
    check(i < paths.size() && head[i] == paths[i], "a file cut short lists other paths");
  return 0;
}
