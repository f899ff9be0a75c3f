// veldr-ini-cli search FILE PATTERN [--whole-names] [--match-case]: the lines that the editor's
// "Następny wynik" finds when it is pressed again and again after clicking into the search box.
//
// Clicking into the search box selects the first line, and each search starts after the selected
// line, so the first line of the file is never found that way; this command lists exactly those
// hits, so it never lists line 0 either. The pattern is taken as the editor takes typed text: it
// is turned into the program's code page (windows-1250), and characters that the code page
// cannot hold become "?", which, like every character but "*", stands for itself.
//
// Output: one line per hit in file order, the line number (from 0, as the status bar counts),
// a tab and the line's bytes. Exit 0 with hits, 3 without.
#include "CliCommand.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/Search.h"
#include "platform/AnsiCodec.h"

#include <QDir>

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

  IniTree tree;
  if (!Cli::loadExisting(operands[0], tree))
    return Cli::kFileError;

  const auto pattern = Cli::argumentBytes(QStringLiteral("pattern"), operands[1]);
  if (!pattern)
    return Cli::kUsage;
  IniSearch::Matcher matcher(*pattern, options);
  Cli::LineWriter out;
  int line = 0;
  bool found = false;
  tree.walkTexts([&](QByteArrayView text, int) {
    if (line > 0 && matcher.matches(text)) {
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
                  "      the lines that repeated \"next\" searches find from the first line on\n"
                  "      (the first line itself is not searched); exit 3 when there is none",
                  search)
