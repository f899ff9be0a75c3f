// veldr-ini-cli get FILE SECTION KEY and set FILE SECTION KEY VALUE: one key's value read or
// changed as scripts do it, over the editor's own reading of the file and its own writer.
//
// get prints the value (the bytes after the first "=", without the blanks and control characters
// at either end) and a line end; exit 3 when the section or the key is missing. It reads the file
// only up to the key, or up to the end of the section.
//
// set changes only the bytes of that value (the key's spelling, the blanks around the value and
// the line end stay) and keeps every other byte of the file; a missing key is added at the end of
// its section, a missing section at the end of the file. Before the file is written, a copy of it
// goes into the editor's History/INI folder, as before a save in the window (not with
// --no-backup). A file without write permission is refused unless --force is given; it is then
// written and stays read-only. SECTION, KEY and VALUE are converted from the locale's encoding to
// the program's code page; a character it cannot hold, or a line end, is a usage error (exit 2)
// and nothing is written. So is a name that could not be found again once written (a key with
// "=" or beginning with "[" or ";", a section with "]", an empty name, blanks at either end). A
// key that already has the value leaves the file untouched.
//
// Two writers of one file take turns: set holds the file's lock from its read to its write, as the
// editor's save does, and exits 1 with nothing written when another writer keeps the lock longer
// than a few seconds, or when a program that takes no lock changed the file meanwhile.
#include "CliCommand.h"
#include "IniRewrite.h"

#include "ini/IniKeys.h"
#include "ini/IniTree.h"

namespace {

constexpr int kNotFound = 3;

int get(const QStringList &args) {
  if (args.size() != 3)
    return Cli::usage();
  const auto section = Cli::argumentBytes(QStringLiteral("section"), args[1]);
  if (!section)
    return Cli::kUsage;
  const auto key = Cli::argumentBytes(QStringLiteral("key"), args[2]);
  if (!key)
    return Cli::kUsage;
  if (const auto failed = Cli::missingFile(args[0]))
    return *failed;
  const std::optional<QByteArray> value = IniKeys::value(args[0], *section, *key);
  Cli::warnOfUtf8Mark(args[0]);
  if (!value)
    return kNotFound;
  Cli::out(*value + '\n');
  return Cli::kOk;
}

int set(const QStringList &args) {
  const std::optional<Cli::RewriteArguments> parsed = Cli::rewriteArguments(args);
  if (!parsed || parsed->operands.size() != 4)
    return Cli::usage();
  const QStringList &operands = parsed->operands;
  const bool backup = parsed->backup, force = parsed->force;
  const QString &path = operands[0];
  std::optional<QByteArray> texts[3];
  const QString what[3] = {QStringLiteral("section"), QStringLiteral("key"),
                           QStringLiteral("value")};
  for (int i = 0; i < 3; ++i)
    if (!(texts[i] = Cli::argumentBytes(what[i], operands[i + 1])))
      return Cli::kUsage;
  // A name that could not be found again would have its line added anew at every run.
  for (int i = 0; i < 2; ++i) {
    const bool section = i == 0;
    const IniKeys::NameFault fault =
        section ? IniKeys::sectionNameFault(*texts[i]) : IniKeys::keyNameFault(*texts[i]);
    if (fault != IniKeys::NameFault::None) {
      Cli::fail(QStringLiteral("the %1 \"%2\" is refused: %3 Nothing was written.")
                    .arg(what[i], operands[i + 1], IniKeys::nameFaultText(fault, section)));
      return Cli::kUsage;
    }
  }
  return Cli::rewriteIni(path, backup, force, [&](IniTree &tree) {
    return IniKeys::setValue(tree, *texts[0], *texts[1], *texts[2]);
  });
}

} // namespace

VELDR_CLI_COMMAND(get, "get",
                  "get FILE SECTION KEY\n"
                  "      the value of the key; exit 3 when there is none",
                  get)
VELDR_CLI_COMMAND(set, "set",
                  "set FILE SECTION KEY VALUE [--no-backup] [--force]\n"
                  "      gives the key that value, after a backup of the file into History/INI",
                  set)
