#pragma once

#include <QStringList>

#include <cstdio>
#include <functional>

// veldr-ini-cli: each subcommand registers itself with VELDR_CLI_COMMAND in its own file.
// A subcommand gets its arguments (the subcommand's name excluded) and returns the exit code.
// Exit codes shared by all subcommands: 0 success, 1 a file that cannot be read or written
// (a one-line message on stderr), 2 a usage error (the usage text on stderr).
namespace Cli {

constexpr int kOk = 0;
constexpr int kFileError = 1;
constexpr int kUsage = 2;

struct Command {
  const char *name;
  const char *usage; // "tree FILE"
  std::function<int(const QStringList &args)> run;
};

int add(Command command);
// Prints the usage text of every subcommand to stderr and returns kUsage.
int usage();
// A one-line error on stderr; returns kFileError.
int fail(const QString &message);
// Writes raw bytes to stdout.
void out(const QByteArray &bytes);

} // namespace Cli

#define VELDR_CLI_COMMAND(id, name, usage, fn)                                                     \
  static const int veldrCliRegistered_##id = Cli::add(Cli::Command{name, usage, fn});
