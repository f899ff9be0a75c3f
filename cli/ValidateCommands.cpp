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
  if (IniLoader::load(args[0], tree) == IniLoader::Result::Missing)
    return Cli::fail(QStringLiteral("Cannot open file \"%1\". No such file")
                         .arg(QDir::toNativeSeparators(args[0])));

  MessageTable messages;
  messages.FillMessages();
  QByteArray out;
  int line = 0;
  bool anyFailed = false;
  tree.walkTexts([&](QByteArrayView text, int) {
    const int message =
        KeyValue::typeCheckMessage(KeyValue::keyPart(text), KeyValue::valuePart(text));
    if (message != KeyValue::kNoMessage) {
      anyFailed = true;
      out.append(QByteArray::number(line));
      out.append('\t');
      out.append(messages.message(message).toUtf8());
      out.append('\t');
      out.append(text);
      out.append('\n');
      if (out.size() >= 256 * 1024) {
        Cli::out(out);
        out.resize(0);
      }
    }
    ++line;
  });
  Cli::out(out);
  return anyFailed ? kInvalidValues : Cli::kOk;
}

} // namespace

VELDR_CLI_COMMAND(validate, "validate", "validate FILE", validate)
