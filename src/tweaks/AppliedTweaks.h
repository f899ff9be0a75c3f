#pragma once

#include "IniTweaks.h"

#include <QList>
#include <QString>

#include <optional>

// What applying a tweak to one INI file changed, kept in a small file of the program's own (in
// Tweaks/<game>/.applied/), so that the tweak can be taken back after the edited file was saved
// and the program started again. One file per INI file and tweak; the INI file is named by its
// canonical path, so a link or another spelling of the path finds the same record.
namespace AppliedTweaks {

struct Record {
  QString iniPath;   // the INI file's path as it was applied to
  QString tweakName; // the tweak file's name
  QList<IniTweaks::Change> changes;

  bool operator==(const Record &) const = default;
};

// The folder of the records beside the user's tweaks of a game.
QString folderIn(const QString &tweaksFolder);
// The record's file for that INI file and tweak, in the folder.
QString recordPath(const QString &folder, const QString &iniPath, const QString &tweakName);

// The record at the path; nothing when there is none. A record that cannot be read or is damaged
// throws VeldrError naming it.
std::optional<Record> read(const QString &path);
// Writes the record (the folder is made when missing), replacing the file in one step; a failure
// throws VeldrError naming it. Without a record the file goes.
void write(const QString &path, const std::optional<Record> &record);

} // namespace AppliedTweaks
