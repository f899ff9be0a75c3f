#pragma once

#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>

// veldr-ini-cli: each subcommand registers itself with VELDR_CLI_COMMAND in its own file.
// A subcommand gets its arguments (the subcommand's name excluded) and returns the exit code.
// Exit codes shared by all subcommands: 0 success, 1 a file that cannot be read or written
// (a one-line message on stderr), 2 a usage error (the usage text on stderr).
class IniTree;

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
// An argument (in the locale's encoding) as bytes of the program's code page, through the same
// checked conversion as typed text. A refused argument is reported on stderr, naming `what` and
// the character; the caller then returns kUsage.
std::optional<QByteArray> argumentBytes(const QString &what, const QString &text,
                                        AnsiCodec::Purpose purpose = AnsiCodec::Purpose::Line);
// Backslash, CR, LF and tab written as \\, \r, \n and \t, so that one value stays in one field
// of one line.
QByteArray escaped(const QByteArray &text);
// Writes raw bytes to stdout.
void out(const QByteArray &bytes);

// The folder of the executable.
QString programFolder();
// The editor's folder of INI backups, wherever the editor keeps its own files.
QString iniBackupFolder();

// Loads an INI file as the editor does. A missing file is an error here, not an empty
// document: it is reported on stderr and the result is false.
bool loadExisting(const QString &path, IniTree &tree);

// A warning on stderr when the file begins with a UTF-8 byte-order mark, which hides the section
// behind it from the game: from the tree the file was loaded into, or from the file's first line.
void warnOfUtf8Mark(const QString &path, const IniTree &tree);
void warnOfUtf8Mark(const QString &path);

// Standard output in large pieces: each line is its fields joined by tabs.
class LineWriter {
public:
  LineWriter() = default;
  LineWriter(const LineWriter &) = delete;
  LineWriter &operator=(const LineWriter &) = delete;
  ~LineWriter() { flush(); }

  void line(std::initializer_list<QByteArrayView> fields);
  void flush();

private:
  QByteArray m_buffer;
};

} // namespace Cli

#define VELDR_CLI_COMMAND(id, name, usage, fn)                                                     \
  static const int veldrCliRegistered_##id = Cli::add(Cli::Command{name, usage, fn});
