#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// An INI file read and written with the semantics of the Windows private-profile functions:
// section and key names compare without regard to ASCII letter case; a value is the text after the
// first "=", blanks around it removed, and one pair of enclosing single or double quotes dropped;
// at most 2047 characters of a value are read. A line without "=" is no key. Section and key
// names given by the program are trimmed of blanks before they are matched or written. Writing
// replaces a key's line in place, adds a missing key after the last line of its section, adds a
// missing section at the end of the file and creates a missing file; new lines end in CR LF and
// every other byte of the file is kept. A UTF-8 byte-order mark at the start of the file is
// skipped when the file is read and kept when it is written.
//
// Every call opens the file, does its work and lets it go: no state is kept between calls. A
// write that cannot be done throws VeldrError("Cannot write to <path>.").
class ProfileIni {
public:
  static constexpr int kMaxValueLength = 2047;

  explicit ProfileIni(QString path);
  // A profile over bytes in memory instead of a file: reads see them, writes change them and
  // nothing touches the disk.
  static ProfileIni inMemory(QByteArray bytes);

  const QString &path() const { return m_path; }
  // The bytes in memory of a profile made by inMemory(); empty for one over a file.
  QByteArray memoryBytes() const { return m_memory.value_or(QByteArray()); }

  QByteArray readString(const QByteArray &section, const QByteArray &key,
                        const QByteArray &defaultValue = QByteArray()) const;
  // Read with NumberText::parseInteger; a value that is no number gives the default.
  int readInteger(const QByteArray &section, const QByteArray &key, int defaultValue) const;

  void writeString(const QByteArray &section, const QByteArray &key, const QByteArray &value);
  // Several writes of writeString, in order, with one read and one replace of the file. Renames
  // go first: the header of the first section named `from` is given the name `to` where it
  // stands, its lines staying as they are (a missing section is no rename).
  struct Write {
    QByteArray section, key, value;
  };
  struct Rename {
    QByteArray from, to;
  };
  void writeStrings(const QList<Write> &writes, const QList<Rename> &renames = {});
  void writeInteger(const QByteArray &section, const QByteArray &key, int value);

  // A section "exists" when it holds at least one key, as the INI-file class of the original
  // toolkit decides it.
  bool sectionExists(const QByteArray &section) const;
  bool valueExists(const QByteArray &section, const QByteArray &key) const;

  // Names in file order. Keys of a section exclude lines starting with ";" and blank lines.
  QList<QByteArray> sections() const;
  // Every section in file order with its key lines, read with one pass over the file: a key's
  // name and value as readString() finds them. A name repeated in the file is given again, though
  // readString() only reaches its first section.
  struct Entry {
    QByteArray key, value;
  };
  struct Section {
    QByteArray name;
    QList<Entry> entries;
  };
  QList<Section> readSections() const;
  QList<QByteArray> keys(const QByteArray &section) const;

  // Removes the key's line; nothing happens when it is missing.
  void eraseKey(const QByteArray &section, const QByteArray &key);
  // Removes the section's header and every line up to the next section.
  void eraseSection(const QByteArray &section);
  // The same for every section of that name in the file (a hand-edited file may hold a name
  // twice), in one replace of the file.
  void eraseEverySection(const QByteArray &section);

private:
  // The file's bytes (none when it cannot be read) or those in memory, and their replacement.
  QByteArray content() const;
  void store(const QByteArray &bytes);

  QString m_path;
  std::optional<QByteArray> m_memory;
};
