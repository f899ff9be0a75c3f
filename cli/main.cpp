#include "CliCommand.h"

#include "ini/IniLoader.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {
std::vector<Cli::Command> &commands() {
  static std::vector<Cli::Command> list;
  return list;
}

// The application object, made only when a command needs it (see Cli::programFolder()).
struct Application {
  int &argc;
  char **argv;
  std::optional<QCoreApplication> app;
};
Application *g_application = nullptr;
} // namespace

QString Cli::programFolder() {
  if (!g_application->app)
    g_application->app.emplace(g_application->argc, g_application->argv);
  return QCoreApplication::applicationDirPath();
}

int Cli::add(Command command) {
  commands().push_back(std::move(command));
  return static_cast<int>(commands().size());
}

namespace {
// The usage text of every subcommand, in name order. The manual page has a section for each
// command listed here.
void printUsage(std::FILE *stream) {
  std::vector<Cli::Command> sorted = commands();
  std::sort(sorted.begin(), sorted.end(), [](const Cli::Command &a, const Cli::Command &b) {
    return qstrcmp(a.name, b.name) < 0;
  });
  std::fputs("usage: veldr-ini-cli COMMAND [ARGUMENTS]\n"
             "       veldr-ini-cli --help | --version\n",
             stream);
  for (const Cli::Command &command : sorted)
    std::fprintf(stream, "  veldr-ini-cli %s\n", command.usage);
}
} // namespace

int Cli::usage() {
  printUsage(stderr);
  return kUsage;
}

int Cli::fail(const QString &message) {
#ifdef Q_OS_WIN
  // A console shows the message as written; anything else gets it in UTF-8, as elsewhere (the
  // ANSI code page would lose what it lacks).
  const QString line = QStringLiteral("veldr-ini-cli: ") + message + u'\n';
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) {
    const std::wstring wide = line.toStdWString();
    DWORD written = 0;
    WriteConsoleW(console, wide.data(), DWORD(wide.size()), &written, nullptr);
  } else {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  }
#else
  std::fprintf(stderr, "veldr-ini-cli: %s\n", message.toLocal8Bit().constData());
#endif
  return kFileError;
}

std::optional<QByteArray> Cli::argumentBytes(const QString &what, const QString &text,
                                             AnsiCodec::Purpose purpose) {
  AnsiCodec::Encoded encoded = AnsiCodec::encode(text, purpose);
  if (!encoded.ok()) {
    fail(QStringLiteral("the %1 is refused: %2").arg(what, encoded.refusal));
    return std::nullopt;
  }
  return std::move(encoded.bytes);
}

QByteArray Cli::escaped(const QByteArray &text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out += c;
    }
  }
  return out;
}

void Cli::out(const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
}

bool Cli::loadExisting(const QString &path, IniTree &tree) {
  if (IniLoader::load(path, tree) == IniLoader::Result::Missing) {
    fail(QStringLiteral("Cannot open file \"%1\". No such file.")
             .arg(QDir::toNativeSeparators(path)));
    return false;
  }
  return true;
}

void Cli::LineWriter::line(std::initializer_list<QByteArrayView> fields) {
  bool first = true;
  for (const QByteArrayView field : fields) {
    if (!first)
      m_buffer.append('\t');
    m_buffer.append(field);
    first = false;
  }
  m_buffer.append('\n');
  if (m_buffer.size() >= 256 * 1024)
    flush();
}

void Cli::LineWriter::flush() {
  out(m_buffer);
  m_buffer.resize(0);
}

int main(int argc, char **argv) {
  // Most commands need no application object, and a start without one is a good part faster
  // (no locale set up, no event loop prepared): the command line is read here as Qt reads it.
  Application application{argc, argv, {}};
  g_application = &application;
  QStringList args;
#ifdef Q_OS_WIN
  // The bytes written are the bytes that arrive: no CR is put before each LF, no byte 0x1A ends
  // what is read.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  application.app.emplace(argc, argv); // the command line in UTF-16 comes through it
  args = QCoreApplication::arguments();
#else
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
#endif
  if (!args.isEmpty())
    args.removeFirst();
  // The editor's name: an installed companion finds the editor's per-user folder by it.
  QCoreApplication::setApplicationName(QStringLiteral("VELDR_INI"));
  if (args.isEmpty())
    return Cli::usage();
  const QString name = args.takeFirst();
  // Asked for, the usage text is the answer and goes to standard output.
  if (args.isEmpty() && (name == QLatin1String("--help") || name == QLatin1String("-h"))) {
    printUsage(stdout);
    return Cli::kOk;
  }
  if (args.isEmpty() && name == QLatin1String("--version")) {
    std::fputs("veldr-ini-cli " VELDR_VERSION "\n", stdout);
    return Cli::kOk;
  }
  for (const Cli::Command &command : commands()) {
    if (name == QLatin1String(command.name)) {
      try {
        return command.run(args);
      } catch (const VeldrError &error) {
        return Cli::fail(error.message());
      }
    }
  }
  return Cli::usage();
}
