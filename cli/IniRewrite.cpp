/*
 * Rewrites an INI file in place for subcommands that supply only the edit, as a callback on the
 * loaded tree. The path is checked first, then locked, and only then loaded, so the edit works on
 * content read under the lock. Failures come back as exit codes, already reported on stderr.
 */
#include "IniRewrite.h"

#include "CliCommand.h"

#include "ini/IniBackups.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/ErrorText.h"
#include "platform/FileLock.h"
#include "platform/FileState.h"

#include <QDir>
#include <QFileInfo>

std::optional<int> Cli::missingFile(const QString &path) {
  const QFileInfo file(path);
  if (file.isFile())
    return std::nullopt;
  const QString reason = !file.exists() ? QStringLiteral("No such file")
                         : file.isDir() ? QStringLiteral("It is a folder.")
                                        : QStringLiteral("It is not a regular file.");
  return Cli::fail(
      QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
}

// Options may stand anywhere among the operands, which keep their order: "a.ini --force b" gives
// the operands a.ini and b with force set. An unknown "--" argument gives nullopt; the number of
// operands is left to the caller.
std::optional<Cli::RewriteArguments> Cli::rewriteArguments(const QStringList &args) {
  RewriteArguments parsed;
  for (const QString &arg : args) {
    if (arg == QLatin1String("--no-backup"))
      parsed.backup = false;
    else if (arg == QLatin1String("--force"))
      parsed.force = true;
    else if (arg.startsWith(QLatin1String("--")))
      return std::nullopt;
    else
      parsed.operands << arg;
  }
  return parsed;
}

int Cli::rewriteIni(const QString &path, bool backup, bool force,
                    const std::function<bool(IniTree &)> &change) {
  if (const auto failed = missingFile(path))
    return *failed;
  if (!force && IsReadOnlyFile(path))
    return Cli::fail(QStringLiteral("The file \"%1\" is read-only; nothing was written (--force "
                                    "writes it and leaves it read-only).")
                         .arg(QDir::toNativeSeparators(path)));

  FileLock::PathLock lock;
  if (!lock.lock(path, IniWriter::kLockMilliseconds))
    return Cli::fail(ErrorText::text("The file \"%1\" is being written by another program; nothing "
                                     "was written. Try again in a moment.")
                         .arg(QDir::toNativeSeparators(path)));
  IniTree tree;
  FileStamp read;
  IniLoader::load(path, tree, &read);
  Cli::warnOfUtf8Mark(path, tree);
  // False from the callback ends in success with the file untouched and no backup made.
  if (!change(tree))
    return Cli::kOk;
  // Must come before the save, while the path still holds the old content.
  if (backup)
    IniBackups::backUp(path, Cli::iniBackupFolder());
  // The content is compared with the stamp taken at loading while the lock is still held;
  // releasing first would let another program write between the check and the replacement.
  const auto mayReplace = [&] {
    if (!read.sameContent(path))
      return false;
    lock.releaseForReplace();
    return true;
  };
  if (!IniWriter::save(tree, path, nullptr, mayReplace))
    return Cli::fail(ErrorText::text("Another program changed the file \"%1\" while it was being "
                                     "written; nothing was written.")
                         .arg(QDir::toNativeSeparators(path)));
  return Cli::kOk;
}
