// A translation file read as the editor applies it, without applying it.

#include "CliCommand.h"

#include "languages/Translation.h"

#include <algorithm>

namespace {

constexpr int kRefusals = 4;

// One line per item the editor would refuse or cannot place, and per value it would apply
// otherwise than written (a number clamped, a size kept usable or inside its area, a text cut,
// mark-up shown as plain text), in the file's order: LINE, Window/Control, attribute, reason,
// between them tabs. Exit 0 when everything would apply as written, 4 when something would not,
// 1 when the file cannot be read or is no well-formed XML (the items before the fault are listed
// all the same).
int checkTranslation(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  const TranslationFile file = Translation::readFile(args[0]);
  QList<TranslationRefusal> items = file.refusals + file.notes;
  std::stable_sort(
      items.begin(), items.end(),
      [](const TranslationRefusal &a, const TranslationRefusal &b) { return a.line < b.line; });
  {
    Cli::LineWriter out;
    for (const TranslationRefusal &item : std::as_const(items)) {
      const QString where =
          item.control.isEmpty() ? item.window : item.window + u'/' + item.control;
      out.line({QByteArray::number(item.line), Cli::escaped(where.toUtf8()),
                Cli::escaped(item.attribute.toUtf8()), Cli::escaped(item.reason.toUtf8())});
    }
  }
  if (!file.complete)
    return Cli::fail(file.faultLine > 0
                         ? QStringLiteral("line %1: %2").arg(file.faultLine).arg(file.fault)
                         : file.fault);
  return items.isEmpty() ? Cli::kOk : kRefusals;
}

} // namespace

VELDR_CLI_COMMAND(checkTranslation, "check-translation", "check-translation FILE.xml",
                  checkTranslation)
