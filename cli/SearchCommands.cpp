// veldr-ini-cli search FILE PATTERN [--whole-names] [--match-case]: every line of the file that
// the editor's search strip finds with that pattern and those options.
//
// In the editor, "Następny wynik" reaches every hit below the selected line and "Poprzedni wynik"
// every hit above it, the first line of the file included; this command lists them all. The
// pattern is taken as the editor takes typed text: it goes through the checked conversion to the
// program's code page (windows-1250), and a pattern holding a character that the code page cannot
// hold is a usage error (exit 2, the character named on stderr), told before the file is read.
// Every character but "*" stands for itself, "?" included.
//
// Output: one line per hit in file order, the line number (from 0, as the status bar counts),
// a tab and the line's bytes. Exit 0 with hits, 3 without.
#include "CliCommand.h"

#include "ini/IniTree.h"
#include "ini/Search.h"

namespace {

constexpr int kNoHit = 3;

int search(const QStringList &args) {
  IniSearch::Options options;
  QStringList operands;
  for (const QString &arg : args) {
    if (arg == QLatin1String("--whole-names"))
      options.wholeNames = true;
    else if (arg == QLatin1String("--match-case"))
      options.matchCase = true;
    else
      operands << arg;
  }
  if (operands.size() != 2)
    return Cli::usage();
  const auto pattern = Cli::argumentBytes(QStringLiteral("pattern"), operands[1]);
  if (!pattern)
    return Cli::kUsage;

  IniTree tree;
  if (!Cli::loadExisting(operands[0], tree))
    return Cli::kFileError;

  const IniSearch::Matcher matcher(*pattern, options);
  Cli::LineWriter out;
  int line = 0;
  bool found = false;
  tree.walkTexts([&](QByteArrayView text, int) {
    if (matcher.matches(text)) {
      found = true;
      out.line({QByteArray::number(line), text});
    }
    ++line;
  });
  return found ? Cli::kOk : kNoHit;
}

} // namespace

VELDR_CLI_COMMAND(search, "search",
                  "search FILE PATTERN [--whole-names] [--match-case]\n"
                  "      every line that the editor's search finds, the first line included;\n"
                  "      exit 3 when there is none",
                  search)
