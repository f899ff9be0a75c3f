// veldr-ini-cli tweak-status FILE TWEAK.ini and apply-tweak FILE TWEAK.ini: an INI tweak (a small
// INI file of settings, ";-key" to take a key out) against a file, over the editor's own reading of
// both and the same core code as its "Poprawki INI…" window.
//
// tweak-status prints a line for each setting of the tweak: its state ("applied", "differs" or
// "missing", the last one also when the section is missing), the section, the key (";-key" for a
// removal), the tweak's value and the file's value, separated by tabs, each field with its
// backslashes, CRs, LFs and tabs escaped. Exit 0 when every setting is applied, 5 otherwise.
//
// apply-tweak gives the file the tweak's settings as the editor does (values replaced in place,
// missing keys at the end of their section, missing sections at the end, removed keys' lines
// taken out), with the backup, the lock and the checks of set; a tweak applied already leaves the
// file untouched. --no-backup and --force as for set.
//
// A tweak whose file name names another target file ("… [OblivionPrefs].ini" for Oblivion.ini)
// is refused by both with exit 4 and nothing written.
#include "CliCommand.h"
#include "IniRewrite.h"

#include "ini/IniTree.h"
#include "tweaks/IniTweaks.h"

#include <QDir>
#include <QFileInfo>

#include <variant>

namespace {

constexpr int kRefused = 4;
constexpr int kNotApplied = 5;

// The tweak, when it may be applied to the file; otherwise the exit code, the reason reported.
std::variant<IniTweaks::Tweak, int> tweakFor(const QString &file, const QString &tweakPath) {
  if (const auto failed = Cli::missingFile(tweakPath))
    return *failed;
  IniTweaks::Tweak tweak = IniTweaks::read(tweakPath);
  if (!IniTweaks::fitsFile(tweak, file)) {
    Cli::fail(QStringLiteral("The tweak \"%1\" is for the file %2, not for \"%3\"; nothing was "
                             "written.")
                  .arg(tweak.fileName, tweak.target, QDir::toNativeSeparators(file)));
    return kRefused;
  }
  return tweak;
}

const char *stateName(IniTweaks::State state) {
  switch (state) {
  case IniTweaks::State::Applied:
    return "applied";
  case IniTweaks::State::Differs:
    return "differs";
  case IniTweaks::State::Missing:
  case IniTweaks::State::SectionMissing:
    break;
  }
  return "missing";
}

int tweakStatus(const QStringList &args) {
  if (args.size() != 2)
    return Cli::usage();
  auto tweak = tweakFor(args[0], args[1]);
  if (const int *failed = std::get_if<int>(&tweak))
    return *failed;
  const IniTweaks::Tweak &t = std::get<IniTweaks::Tweak>(tweak);
  if (const auto failed = Cli::missingFile(args[0]))
    return *failed;
  IniTree tree;
  if (!Cli::loadExisting(args[0], tree))
    return Cli::kFileError;
  const IniTweaks::Status status = IniTweaks::status(tree, t);
  Cli::LineWriter out;
  for (qsizetype i = 0; i < t.settings.size(); ++i) {
    const IniTweaks::Setting &setting = t.settings[i];
    out.line({stateName(status.settings[i].state), Cli::escaped(setting.section),
              Cli::escaped(setting.remove ? ";-" + setting.key : setting.key),
              Cli::escaped(setting.value), Cli::escaped(status.settings[i].current)});
  }
  out.flush();
  return status.overall == IniTweaks::Overall::Applied ? Cli::kOk : kNotApplied;
}

int applyTweak(const QStringList &args) {
  const std::optional<Cli::RewriteArguments> parsed = Cli::rewriteArguments(args);
  if (!parsed || parsed->operands.size() != 2)
    return Cli::usage();
  const QStringList &operands = parsed->operands;
  const bool backup = parsed->backup, force = parsed->force;
  auto tweak = tweakFor(operands[0], operands[1]);
  if (const int *failed = std::get_if<int>(&tweak))
    return *failed;
  const IniTweaks::Tweak &t = std::get<IniTweaks::Tweak>(tweak);
  return Cli::rewriteIni(operands[0], backup, force,
                         [&](IniTree &tree) { return !IniTweaks::apply(tree, t).isEmpty(); });
}

} // namespace

VELDR_CLI_COMMAND(tweakStatus, "tweak-status",
                  "tweak-status FILE TWEAK.ini\n"
                  "      each setting of the tweak with its state in the file (applied, differs,\n"
                  "      missing); exit 5 unless all are applied",
                  tweakStatus)
VELDR_CLI_COMMAND(applyTweak, "apply-tweak",
                  "apply-tweak FILE TWEAK.ini [--no-backup] [--force]\n"
                  "      gives the file the tweak's settings, after a backup of the file into\n"
                  "      History/INI",
                  applyTweak)
