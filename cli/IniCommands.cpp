// veldr-ini-cli tree FILE and resave IN OUT: the INI document as the editor loads and saves it.
#include "CliCommand.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/IniWriter.h"

#include <QDir>

namespace {

// Loads the file as the editor does; a missing file is an error here, not an empty document.
bool loadExisting(const QString &path, IniTree &tree) {
  if (IniLoader::load(path, tree) == IniLoader::Result::Missing) {
    Cli::fail(QStringLiteral("Cannot open file \"%1\". No such file")
                  .arg(QDir::toNativeSeparators(path)));
    return false;
  }
  return true;
}

int tree(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  IniTree tree;
  if (!loadExisting(args[0], tree))
    return Cli::kFileError;
  QByteArray out;
  int line = 0;
  tree.walkTexts([&](QByteArrayView text, int depth) {
    out.append(QByteArray::number(line++));
    out.append('\t');
    out.append(QByteArray::number(depth));
    out.append('\t');
    out.append(text);
    out.append('\n');
    if (out.size() >= 256 * 1024) {
      Cli::out(out);
      out.resize(0);
    }
  });
  Cli::out(out);
  return Cli::kOk;
}

int resave(const QStringList &args) {
  if (args.size() != 2)
    return Cli::usage();
  IniTree tree;
  if (!loadExisting(args[0], tree))
    return Cli::kFileError;
  IniWriter::save(tree, args[1]);
  return Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(tree, "tree", "tree FILE", tree)
VELDR_CLI_COMMAND(resave, "resave", "resave IN OUT", resave)
