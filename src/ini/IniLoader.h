#pragma once

#include "IniTree.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

struct FileStamp;

// Reads an INI or CFG file into an IniTree, one node per non-empty line, without interpreting
// keys or values. The lines are those IniLines splits:
// - a line ends at LF or CR LF; any other CR is dropped from the line;
// - a byte 0x1A ends the text as if the file ended there;
// - empty lines are skipped; a line of blanks is a line like any other;
// - a section line (first byte "[" and a "]" somewhere after it) becomes a top-level node and the
//   lines after it become its children; lines before the first section are top-level nodes.
// What no node shows (each line's line end, the empty lines, a line as read with its CRs, the
// bytes from 0x1A on) the tree keeps beside the nodes, so that a save writes the file back as read.
namespace IniLoader {

enum class Result { Loaded, Missing };

// Fills the tree from the file, replacing what it held. A missing file leaves the tree empty and
// returns Missing. A file that cannot be opened or read, or one that begins with a UTF-16
// byte-order mark (its bytes are no 8-bit lines; saved back they would be ruined), throws
// VeldrError with the file's name and the reason, and the tree keeps what it held before. Given a
// stamp, a load sets it to the file's as read: its size and time from before the read, the hash
// of the bytes read (a missing file: a stamp that does not exist).
Result load(const QString &path, IniTree &tree, FileStamp *stamp = nullptr);
// The same over a device open for reading (a QBuffer over bytes in memory, say), read to its end;
// errors name the file as `name`.
void load(QIODevice &device, const QString &name, IniTree &tree);

bool isSectionLine(QByteArrayView line);
// Whether the bytes begin with FF FE or FE FF: a file that does is UTF-16 text and is refused.
bool beginsWithUtf16Mark(QByteArrayView bytes);
// Whether the bytes begin with EF BB BF, the UTF-8 byte-order mark. Such a file is read and
// saved as it is, but the game takes the mark for three characters of the first line: a
// section header right behind it is no section header, to the game nor to this program.
bool beginsWithUtf8Mark(QByteArrayView bytes);
// Whether the file the tree holds begins with that mark: its first line does, and no empty line
// comes before it.
bool beginsWithUtf8Mark(const IniTree &tree);

} // namespace IniLoader
