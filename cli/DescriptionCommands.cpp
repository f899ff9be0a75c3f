// Description tables from the command line: list them, look a key up, set a key's text.

#include "CliCommand.h"

#include "descriptions/DescriptionTables.h"
#include "ini/KeyName.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"

#include <QFileInfo>

namespace {

constexpr int kNoDescription = 3;

// The key as the tree looks it up: trimmed, padded to the key width, ASCII upper-cased.
QByteArray lookupKey(const QByteArray &key) {
  return Ascii::upper(PadKeyName(key, kKeyNameWidth));
}

void pointAt(DbfCursor &cursor, const QString &path) {
  const QFileInfo file(path);
  cursor.setFolder(file.absolutePath());
  cursor.setTableName(file.fileName());
}

void openIndexed(DbfCursor &cursor, const QString &path) {
  pointAt(cursor, path);
  cursor.open();
  DescriptionTables::BuildKeyIndex(cursor, DescriptionTable::shownIndex());
}

int listDescriptions(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  DbfCursor table;
  openIndexed(table, args[0]);
  QByteArray out;
  for (table.first(); !table.eof(); table.next()) {
    out += table.fieldText(DescriptionTable::keyField());
    out += '\t';
    out += Cli::escaped(table.memoText(DescriptionTable::textField()));
    out += '\n';
  }
  Cli::out(out);
  return Cli::kOk;
}

int describe(const QStringList &args) {
  if (args.size() != 2)
    return Cli::usage();
  const auto key = Cli::argumentBytes(QStringLiteral("key"), args[1]);
  if (!key)
    return Cli::kUsage;
  DbfCursor table;
  openIndexed(table, args[0]);
  if (!DescriptionTables::FindKey(table, lookupKey(*key)))
    return kNoDescription;
  Cli::out(table.memoText(DescriptionTable::textField()) + '\n');
  return Cli::kOk;
}

// Replaces the text of the record of the key, or appends a record: the same exact lookup as the
// editor's, so a key that merely begins another stored key gets a record of its own, and a key
// longer than the key field finds the one record stored under its first characters.
int setDescription(const QStringList &args) {
  if (args.size() != 3)
    return Cli::usage();
  const auto key = Cli::argumentBytes(QStringLiteral("key"), args[1]);
  if (!key)
    return Cli::kUsage;
  const auto text = Cli::argumentBytes(QStringLiteral("text"), args[2], AnsiCodec::Purpose::Memo);
  if (!text)
    return Cli::kUsage;
  DbfCursor table;
  pointAt(table, args[0]);
  if (DbfTable::locate(table.filePath()).isEmpty() &&
      !DescriptionTables::CreateDescriptionTable(table))
    return Cli::fail(QStringLiteral("cannot create the table %1").arg(table.filePath()));
  openIndexed(table, args[0]);
  const QByteArray name = lookupKey(*key);
  // Another program's record of the key, added while this one looked, is the one replaced.
  DbfTable::WriteLock locked = table.lockForWriting();
  if (!DescriptionTables::InsertDescription(table, name, *text)) {
    table.edit();
    table.setMemoText(DescriptionTable::textField(), *text);
    table.post();
  }
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(descriptions, "descriptions", "descriptions TABLE.dbf", listDescriptions)
VELDR_CLI_COMMAND(describe, "describe", "describe TABLE.dbf KEY", describe)
VELDR_CLI_COMMAND(set_description, "set-description", "set-description TABLE.dbf KEY TEXT",
                  setDescription)
