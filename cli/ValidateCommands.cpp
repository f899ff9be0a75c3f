// veldr-ini-cli validate FILE: the key lines whose values fail the check of their key's type
// letter, the same check the key edit panel makes while a value is typed, so a script can check an
// INI file before the game starts.
#include "CliCommand.h"

#include "app/Messages.h"
#include "ini/IniLoader.h"
#include "ini/IniTree.h"
#include "ini/KeyValue.h"

#include <QDir>

namespace {

// A value failed the check of its key's type.
constexpr int kInvalidValues = 4;

// One output line per failing line: its number in walk order, a tab, the message text (UTF-8), a
// tab, the line's bytes unchanged. Every line is checked as the panel would check it when opened
// on it, so lines without "=" (sections, bare words) and commented keys have nothing to check.
int validate(const QStringList &args) {
  if (args.size() != 1)
    return Cli::usage();
  IniTree tree;
  if (!Cli::loadExisting(args[0], tree))
    return Cli::kFileError;
  Cli::warnOfUtf8Mark(args[0], tree);

  MessageTable messages;
  messages.FillMessages();
  Cli::LineWriter out;
  int line = 0;
  bool anyFailed = false;
  tree.walkTexts([&](QByteArrayView text, int) {
    const int message =
        KeyValue::typeCheckMessage(KeyValue::keyPart(text), KeyValue::valuePart(text));
    if (message != KeyValue::kNoMessage) {
      anyFailed = true;
      out.line({QByteArray::number(line), messages.message(message).toUtf8(), text});
    }
    ++line;
  });
  return anyFailed ? kInvalidValues : Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(validate, "validate", "validate FILE", validate)
