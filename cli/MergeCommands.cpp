// Merging another description table into one's own from the command line, with the numbered
// backup the editor makes first.

#include "CliCommand.h"

#include "descriptions/DescriptionFiles.h"
#include "descriptions/DescriptionTables.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Folder and table name are set before open(), and the key index is built last, over the opened
// table; the caller picks the index file so that each cursor can be given its own.
void openIndexed(DbfCursor &cursor, const QString &path, const QString &indexFile) {
  const QFileInfo file(path);
  cursor.setFolder(file.absolutePath());
  cursor.setTableName(file.fileName());
  cursor.open();
  DescriptionTables::BuildKeyIndex(cursor, indexFile);
}

// The editor keeps a game's table in ProgramDir/<game>/ and the backups in ProgramDir/History.
QString defaultHistory(const QString &ownPath) {
  // For /games/Oblivion/own.dbf this gives /games/History. cleanPath resolves the ".." in the text
  // alone, and a relative path is first made absolute against the current folder.
  const QString gameFolder = QFileInfo(ownPath).absolutePath();
  return QDir::cleanPath(gameFolder + QStringLiteral("/../History"));
}

QByteArray number(int value) {
  return QByteArray::number(value);
}

// Goes to stderr, so stdout carries only the result lines; the key is escaped so that a line end
// in it cannot split the note.
void note(const QByteArray &key, const char *what) {
  QByteArray line = "veldr-ini-cli: " + Cli::escaped(key) + what + '\n';
  std::fwrite(line.constData(), 1, line.size(), stderr);
}

int mergeDescriptions(const QStringList &args) {
  QStringList tables;
  QString history;
  bool historyGiven = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--history")) {
      // A repeated --history, or one with no folder or an empty one after it, is a usage error.
      if (historyGiven || i + 1 >= args.size() || args[i + 1].isEmpty())
        return Cli::usage();
      history = args[++i];
      historyGiven = true;
    } else if (args[i].startsWith(QLatin1String("--"))) {
      return Cli::usage();
    } else {
      tables << args[i];
    }
  }
  if (tables.size() != 2)
    return Cli::usage();
  const QString &own = tables[0];
  const QString &other = tables[1];
  // Compared before either table is opened, so a refusal leaves both untouched.
  if (SameTable(own, other)) {
    Cli::fail(QStringLiteral("%1 is the table it would be merged into; nothing was merged.")
                  .arg(QDir::toNativeSeparators(other)));
    return Cli::kUsage;
  }
  if (!historyGiven)
    history = defaultHistory(own);

  DbfCursor ownTable, otherTable;
  openIndexed(ownTable, own, DescriptionTable::ownIndex());
  openIndexed(otherTable, other, DescriptionTable::loadedIndex());
  // A VeldrError thrown from here on up to the report is caught in main and ends as a file error,
  // with no counts printed.
  const MergeReport report = MergeDescriptions(ownTable, otherTable, history);

  for (const QByteArray &key : report.unreadableKeys)
    note(key, ": its text in the other table cannot be read and counts as an empty line");
  for (const QByteArray &key : report.skippedKeys)
    note(key, ": the merged text holds the character 0x1A and was not stored");
  Cli::LineWriter out;
  // The fields are views of temporaries, which live until this statement ends; LineWriter copies
  // them into its buffer before that.
  out.line({"filled=" + number(report.filled), "appended=" + number(report.appended),
            "unchanged=" + number(report.unchanged), "missing=" + number(report.missing),
            "skipped=" + number(report.skipped),
            "backup=" + QDir::toNativeSeparators(report.backupPath).toLocal8Bit()});
  // And in words, what changed in the own table.
  if (report.changed())
    out.line({"added " + number(report.added) + " keys, extended " +
              number(report.filled + report.appended) + " texts"});
  else
    out.line({"nothing to add"});
  // Skipped or unreadable keys do not change the exit code; a script has to read the counts or the
  // notes.
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(merge_descriptions, "merge-descriptions",
                  "merge-descriptions OWN.dbf OTHER.dbf [--history DIR]", mergeDescriptions)
