#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What the program knows of a file on disk between reading it and writing it again: whether
// another program changed it meanwhile, and whether it is read-only.

// A hash of a file's bytes that does not depend on the pieces they come in. Fast rather than
// strong: it tells a file from the one read before, not from a file made to look like it.
class ContentHash {
public:
  void add(QByteArrayView bytes);
  quint64 result() const;

private:
  static constexpr qsizetype kBlock = 64 * 1024;
  QByteArray m_pending; // the start of the next block
  size_t m_hash = 0;
  qint64 m_total = 0;
};

// A file as the program last read or wrote it: its size, the time it was last written (to the
// nanosecond where the file system keeps it) and the hash of its bytes.
struct FileStamp {
  bool exists = false;
  qint64 size = 0;
  qint64 modified = 0; // nanoseconds on the file system's clock
  quint64 hash = 0;

  // The file's size and time as they are now, with a hash the caller took of the bytes it read
  // or wrote; a missing file gives a stamp that does not exist.
  static FileStamp taken(const QString &path, quint64 hash = 0);
  // The stamp of the file as it is now, its bytes read for the hash.
  static FileStamp read(const QString &path);

  // True when the file on disk is still the one stamped: its size and time are the same, or they
  // differ and its bytes are the same all the same (another program wrote what it held, or the
  // time alone changed). A file that cannot be read does not match.
  bool matches(const QString &path) const;
  // The test before a write replaces the file: its bytes are read and hashed whatever its size and
  // time say, since another program may write other bytes of the same size within one tick of the
  // file system's clock, or set the time back (touch -r). True also when neither stamp nor disk
  // has a regular file (a FIFO or a device holds no version to lose); a file that cannot be read
  // does not match.
  bool sameContent(const QString &path) const;

  bool operator==(const FileStamp &) const = default;
};

// True when the program treats the file as read-only: its owner's write permission is off (as a
// player sets it to keep the game from resetting the file; the superuser, who may write anything,
// goes by it too), or this user may not write it.
bool IsReadOnlyFile(const QString &path);
