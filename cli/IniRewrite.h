#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IniTree;

namespace Cli {

// Nothing when the path names a regular file; otherwise the failure, reported (a FIFO would
// block a read, a device might never end).
std::optional<int> missingFile(const QString &path);

// The read-modify-write of an INI file that set and apply-tweak share. A file without write
// permission is refused unless `force` is given (it is then written and stays read-only). The file
// is read only once its lock is held, so that a writer that waited for another one changes the
// file as that one left it; `change` edits the tree and says whether it changed anything (a change
// of nothing writes nothing). Before the write a copy of the file goes into the editor's
// History/INI folder (unless `backup` is false), and the file is replaced only when no program
// that takes no lock (the game, a text editor) has written it since it was read. Returns the exit
// code.
int rewriteIni(const QString &path, bool backup, bool force,
               const std::function<bool(IniTree &)> &change);

// The arguments of a command that rewrites an INI file: its operands and the options --no-backup
// and --force, in any order. Nothing for any other option.
struct RewriteArguments {
  QStringList operands;
  bool backup = true;
  bool force = false;
};
std::optional<RewriteArguments> rewriteArguments(const QStringList &args);

} // namespace Cli
