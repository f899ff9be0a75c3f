// veldr-ini-cli compare FILE1 FILE2: the difference list that "Porównaj INI" shows for FILE1 (the
// edited file) against FILE2, one row per line, each row's bytes as the files hold them.
//
// Unlike the editor, where a missing second file simply has no sections, a missing file is an
// error here, as in every subcommand. Exit 0 when the list is empty, 5 when it holds differences.
#include "CliCommand.h"

#include "compare/IniCompare.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kDifferences = 5;

int compare(const QStringList &args) {
  if (args.size() != 2)
    return Cli::usage();
  for (const QString &path : args)
    if (!QFileInfo::exists(path))
      return Cli::fail(QStringLiteral("Cannot open file \"%1\". No such file.")
                           .arg(QDir::toNativeSeparators(path)));

  // The rows only: the findings behind them are the editor's, to carry values over.
  const QByteArray list = IniCompare::listText(args[0], args[1]);
  Cli::out(list);
  for (const QString &path : args)
    Cli::warnOfUtf8Mark(path);
  return list.isEmpty() ? Cli::kOk : kDifferences;
}

} // namespace

VELDR_CLI_COMMAND(compare, "compare",
                  "compare FILE1 FILE2\n"
                  "      the difference list of FILE1 against FILE2; exit 5 when there are\n"
                  "      differences",
                  compare)
