// veldr-ini-cli backups FILE: the copies of an INI file that the editor and "set" keep in the
// editor's History/INI folder before they write over it, newest first, one a line: the copy's
// path, the moment it was made (local time, "yyyy-MM-dd HH:mm:ss") and its size in bytes,
// separated by tabs. Exit 3 when the file has none. FILE itself need not exist any more.
#include "CliCommand.h"

#include "app/PathFunc.h"
#include "descriptions/DescriptionFiles.h"
#include "ini/IniBackups.h"

#include <QDir>
#include <QFile>

QString Cli::iniBackupFolder() {
  const QString programDir =
      ResolveProgramPaths(QDir(programFolder()).filePath(QStringLiteral("veldr-ini"))).ProgramDir;
  return IniBackups::folderIn(HistoryDir(programDir));
}

namespace {

constexpr int kNone = 3;

int backups(const QStringList &args) {
  if (args.size() != 1 || args[0].isEmpty())
    return Cli::usage();
  const QList<IniBackups::Entry> copies = IniBackups::entries(args[0], Cli::iniBackupFolder());
  if (copies.isEmpty())
    return kNone;
  Cli::LineWriter out;
  for (const IniBackups::Entry &copy : copies)
    out.line({QFile::encodeName(QDir::toNativeSeparators(copy.path)),
              copy.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1(),
              QByteArray::number(copy.size)});
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(backups, "backups",
                  "backups FILE\n"
                  "      the backups of the file in History/INI, newest first; exit 3 when none",
                  backups)
