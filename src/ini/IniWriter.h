#pragma once

#include "IniTree.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct FileStamp;

// Writes an IniTree back to disk: the bytes of the file it holds (IniTree::walkBytes()), so that a
// file read and saved unchanged is byte for byte the file read, and an edit changes only the bytes
// of the lines it touched. An empty tree read from nowhere gives an empty file. The one addition:
// a first line beginning with the bytes of a UTF-16 byte-order mark is preceded by an empty line,
// so that the file does not read as UTF-16.
namespace IniWriter {

// The file's bytes as save() writes them.
QByteArray toBytes(const IniTree &tree);
// Whether the file a stamp describes holds exactly the bytes save() would write (its size and the
// hash of its bytes; FileStamp).
bool holds(const FileStamp &stamp, const IniTree &tree);

// Writes the file at exactly this path. The bytes go to a temporary file in the same folder that
// then replaces the target in one rename, so a failure leaves an existing file as it was. A failure
// throws VeldrError naming the file and giving the system's reason. Given a stamp, it receives the
// written file's (taken before the rename, so no later write by another program can slip in).
// Given mayReplace, it is asked once the new bytes are on the disk, just before the rename: when it
// answers false, the old file stays as it is, the temporary file goes and save() returns false.
bool save(const IniTree &tree, const QString &path, FileStamp *stamp = nullptr,
          const std::function<bool()> &mayReplace = {});

// How long a writer of an INI file waits for another writer's lock (FileLock::PathLock) before
// it gives up.
constexpr int kLockMilliseconds = 3000;

// The name a save writes for the path the user chose: blanks around it are removed; a name ending
// in ".ini" or ".cfg" in any letter case is kept, so a game's CFG file is written where the game
// reads it; any other extension is replaced by ".INI", and a name without one gets ".INI".
// An empty choice stays empty.
QString saveName(const QString &chosen);

} // namespace IniWriter
