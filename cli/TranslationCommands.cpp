// A translation file read as the editor applies it, without applying it.

#include "CliCommand.h"

#include "languages/Translation.h"

namespace {

constexpr int kRefusals = 4;

// One line per item the editor would refuse or cannot place:
// LINE, Window/Control, attribute, reason, between them tabs. Exit 0 when everything would
// apply, 4 when something would not, 1 when the file cannot be read or is no well-formed XML
// (the items before the fault are listed all the same).
int checkTranslation(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  const TranslationFile file = Translation::readFile(args[0]);
  {
    Cli::LineWriter out;
    for (const TranslationRefusal &refusal : file.refusals) {
      const QString where =
          refusal.control.isEmpty() ? refusal.window : refusal.window + u'/' + refusal.control;
      out.line({QByteArray::number(refusal.line), Cli::escaped(where.toUtf8()),
                Cli::escaped(refusal.attribute.toUtf8()), refusal.reason.toUtf8()});
    }
  }
  if (!file.complete)
    return Cli::fail(file.faultLine > 0
                         ? QStringLiteral("line %1: %2").arg(file.faultLine).arg(file.fault)
                         : file.fault);
  return file.refusals.isEmpty() ? Cli::kOk : kRefusals;
}

} // namespace

VELDR_CLI_COMMAND(checkTranslation, "check-translation", "check-translation FILE.xml",
                  checkTranslation)
