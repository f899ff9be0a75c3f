// veldr-ini-cli tree FILE and resave IN OUT: the INI document as the editor loads and saves it.
#include "CliCommand.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"
#include "platform/ErrorText.h"
#include "platform/FileState.h"

#include <QDir>

namespace {

int tree(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  IniTree tree;
  if (!Cli::loadExisting(args[0], tree))
    return Cli::kFileError;
  Cli::LineWriter out;
  int line = 0;
  tree.walkTexts([&](QByteArrayView text, int depth) {
    out.line({QByteArray::number(line++), QByteArray::number(depth), text});
  });
  return Cli::kOk;
}

int resave(const QStringList &args) {
  if (args.size() != 2)
    return Cli::usage();
  // A read-only target stays as it is, as the editor leaves it.
  if (IsReadOnlyFile(args[1]))
    return Cli::fail(ErrorText::text("The file \"%1\" is read-only: nothing was written.")
                         .arg(QDir::toNativeSeparators(args[1])));
  IniTree tree;
  if (!Cli::loadExisting(args[0], tree))
    return Cli::kFileError;
  IniWriter::save(tree, args[1]);
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(tree, "tree", "tree FILE", tree)
VELDR_CLI_COMMAND(resave, "resave", "resave IN OUT", resave)
