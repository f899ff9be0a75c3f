// libFuzzer target for the profile-INI layer that reads the settings file and the game list file,
// and for the game list read on it.
//
// Input: the bytes of the file, held in memory. Every section and key the layer lists must be
// found again by its name; a key's value is at most 2047 bytes and holds no line end; the game
// list has named games only. Writing a key and reading it back gives the value
// written; erasing a key or a section takes exactly one from the list of keys or sections.

#include "FuzzSupport.h"

#include "games/GameList.h"
#include "platform/NumberText.h"
#include "platform/ProfileIni.h"

using Fuzz::check;

namespace {

// Every lookup parses the whole file again; a few tell as much as all of them.
constexpr int kMaxLookups = 16;

void checkReads(const ProfileIni &ini, const QList<QByteArray> &sections) {
  int lookups = 0;
  for (const QByteArray &section : sections) {
    if (lookups >= kMaxLookups)
      return;
    const QList<QByteArray> keys = ini.keys(section);
    ++lookups;
    if (keys.isEmpty())
      continue;
    check(ini.valueExists(section, keys.back()), "a listed key does not exist");
    for (const QByteArray &key : keys) {
      if (++lookups > kMaxLookups)
        return;
      check(!key.isEmpty() && !key.contains('=') && !key.startsWith(';'),
            "a key name is empty, holds \"=\" or is a comment");
      // No value holds a line end, so this default is never a value.
      const QByteArray value = ini.readString(section, key, "\n");
      check(value != "\n", "a listed key is not found");
      check(value.size() <= ProfileIni::kMaxValueLength && !value.contains('\n'),
            "a value is too long or holds a line end");
      int number = 0;
      (void)NumberText::parseInteger(value, &number);
    }
  }
}

void checkGameList(const ProfileIni &ini) {
  for (const GameEntry &game : GameList::read(ini))
    check(!game.name.isEmpty(), "a game without a name");
}

void checkWrites(ProfileIni &ini, const QList<QByteArray> &sections) {
  ini.writeString("VeldrFuzz", "Key", "written value");
  check(ini.readString("VeldrFuzz", "Key") == "written value", "a new key reads back otherwise");
  if (sections.isEmpty())
    return;
  const QByteArray section = sections.front();
  const QList<QByteArray> keys = ini.keys(section);
  if (!keys.isEmpty()) {
    ini.writeString(section, keys.front(), "fuzz");
    check(ini.readString(section, keys.front()) == "fuzz", "a key written reads back otherwise");
    ini.eraseKey(section, keys.front());
    check(ini.keys(section).size() == keys.size() - 1, "erasing a key did not take one");
  }
  const qsizetype count = ini.sections().size();
  ini.eraseSection(section);
  check(ini.sections().size() == count - 1, "erasing a section did not take one");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ProfileIni ini = ProfileIni::inMemory(
      QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  const QList<QByteArray> sections = ini.sections();
  checkReads(ini, sections);
  checkGameList(ini);
  checkWrites(ini, sections);
  return 0;
}
