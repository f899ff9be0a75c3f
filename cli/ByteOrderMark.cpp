// The warning about a UTF-8 byte-order mark at the start of an INI file. The commands read and
// write such a file as it is; the warning tells why the game (and they) miss the section behind
// the mark.
#include "CliCommand.h"

#include "ini/IniLoader.h"
#include "ini/IniTree.h"

#include <QDir>
#include <QFile>

namespace {

// The first line of a file as the warning shows it, cut short when long.
QString shownLine(QByteArrayView line) {
  constexpr qsizetype kLongest = 60;
  const QString text = AnsiCodec::toUnicode(line).trimmed();
  return text.size() > kLongest ? text.left(kLongest - 3) + QStringLiteral("...") : text;
}

// `line`: the first line, after the mark.
void warn(const QString &path, QByteArrayView line) {
  QString message = QStringLiteral("warning: the file \"%1\" begins with a UTF-8 byte-order mark "
                                   "(EF BB BF), which the game reads as part of its first line")
                        .arg(QDir::toNativeSeparators(path));
  if (IniLoader::isSectionLine(line))
    message += QStringLiteral(": %1 is no section header to it, and the keys under it belong "
                              "to no section")
                   .arg(shownLine(line));
  message += QStringLiteral(". Removing the three bytes (the editor offers it) mends the file.");
  std::fprintf(stderr, "veldr-ini-cli: %s\n", message.toLocal8Bit().constData());
}

} // namespace

void Cli::warnOfUtf8Mark(const QString &path, const IniTree &tree) {
  if (IniLoader::beginsWithUtf8Mark(tree))
    warn(path, tree.textView(tree.first()).sliced(3));
}

void Cli::warnOfUtf8Mark(const QString &path) {
  // The first line is all it takes; one that does not end within the piece is shown cut.
  constexpr qint64 kPiece = 4096;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    return;
  const QByteArray start = file.read(kPiece);
  if (!IniLoader::beginsWithUtf8Mark(start))
    return;
  QByteArrayView line = QByteArrayView(start).sliced(3);
  const qsizetype end = line.indexOf('\n');
  if (end >= 0)
    line = line.first(end);
  if (const qsizetype eof = line.indexOf('\x1A'); eof >= 0)
    line = line.first(eof);
  while (line.endsWith('\r'))
    line.chop(1);
  warn(path, line);
}
