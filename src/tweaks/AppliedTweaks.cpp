/*
 * Turns the changes a tweak made to an INI file into a small text record and back. `recordPath`
 * gives the pair of INI file and tweak its file name, `write` escapes the text fields and joins
 * them with tabs, one entry a line, and `read` splits the lines and unescapes them back into a
 * Record. Nothing is kept between calls: the file at the path is the only state. An entry `read`
 * does not recognise ends in an exception, so a caller gets no half-read record.
 */
#include "AppliedTweaks.h"

#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/StagedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// A record is text, one entry a line, fields separated by tabs, each field with its backslashes,
// tabs, CRs and LFs written as \\, \t, \r and \n:
//   VELDR_INI applied tweak 1
//   file <TAB> the INI file's path (UTF-8)
//   tweak <TAB> the tweak's file name (UTF-8)
//   value|added-key|added-section|removed <TAB> section <TAB> key <TAB> before <TAB> after <TAB>
//   row
// Sections, keys and values are the INI file's own bytes.

namespace {

using IniTweaks::Change;

const QByteArray kHeader = QByteArrayLiteral("VELDR_INI applied tweak 1");

// Tab and LF separate fields and lines, so neither may stand inside a field. The backslash is
// doubled because it starts the escapes: otherwise the path C:\temp would come back with a tab in
// it.
QByteArray escaped(QByteArrayView field) {
  QByteArray out;
  out.reserve(field.size());
  for (const char c : field) {
    switch (c) {
    case '\\':
      out += "\\\\";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\n':
      out += "\\n";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// Reverses `escaped`. A lone backslash at the end, or an unknown letter after one, gives nothing,
// which `read` reports as damage.
std::optional<QByteArray> unescaped(QByteArrayView field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    if (++i == field.size())
      return std::nullopt;
    switch (field[i]) {
    case '\\':
      out += '\\';
      break;
    case 't':
      out += '\t';
      break;
    case 'r':
      out += '\r';
      break;
    case 'n':
      out += '\n';
      break;
    default:
      return std::nullopt;
    }
  }
  return out;
}

// Indexed by Change::Kind in both directions: `write` looks the word up by the enum's number,
// `read` casts the found index back. The order must stay that of the enum, or existing records
// would be undone as another kind of change.
constexpr const char *kKinds[] = {"value", "added-key", "added-section", "removed"};

[[noreturn]] void damaged(const QString &path) {
  throw VeldrError(ErrorText::text("The record of an applied tweak \"%1\" is damaged.")
                       .arg(QDir::toNativeSeparators(path)));
}

} // namespace

QString AppliedTweaks::folderIn(const QString &tweaksFolder) {
  return QDir(tweaksFolder).filePath(QStringLiteral(".applied"));
}

QString AppliedTweaks::recordPath(const QString &folder, const QString &iniPath,
                                  const QString &tweakName) {
  const QFileInfo ini(iniPath);
  const QString canonical = ini.canonicalFilePath();
  // Twelve hex digits of the path's hash keep apart the records of one tweak applied to several
  // INI files. canonicalFilePath is empty for a file that does not exist, so the absolute path is
  // hashed then.
  const QByteArray hash =
      QCryptographicHash::hash((canonical.isEmpty() ? ini.absoluteFilePath() : canonical).toUtf8(),
                               QCryptographicHash::Sha1)
          .toHex()
          .left(12);
  return QDir(folder).filePath(tweakName + u'.' + QString::fromLatin1(hash) +
                               QStringLiteral(".applied"));
}

std::optional<AppliedTweaks::Record> AppliedTweaks::read(const QString &path) {
  QFile file(path);
  if (!file.exists())
    return std::nullopt;
  if (!file.open(QIODevice::ReadOnly))
    throw VeldrError(ErrorText::text("Cannot open file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
  // Splitting comes before unescaping, so an escaped LF or tab cannot cut a field. An empty file
  // still gives one empty line, which fails the header check.
  const QList<QByteArray> lines = file.readAll().split('\n');
  if (lines.isEmpty() || lines.first() != kHeader)
    damaged(path);
  Record record;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    // The LF after the last entry leaves an empty piece at the end of the split.
    if (lines[i].isEmpty())
      continue;
    QList<QByteArray> fields;
    for (const QByteArray &field : lines[i].split('\t')) {
      const std::optional<QByteArray> text = unescaped(field);
      if (!text)
        damaged(path);
      fields << *text;
    }
    if (fields.size() == 2 && fields[0] == "file") {
      record.iniPath = QString::fromUtf8(fields[1]);
      continue;
    }
    if (fields.size() == 2 && fields[0] == "tweak") {
      record.tweakName = QString::fromUtf8(fields[1]);
      continue;
    }
    if (fields.size() != 6)
      damaged(path);
    const auto kind = std::find(std::begin(kKinds), std::end(kKinds), fields[0]);
    bool number = false;
    const int row = fields[5].toInt(&number);
    if (kind == std::end(kKinds) || !number)
      damaged(path);
    record.changes << Change{
        Change::Kind(kind - std::begin(kKinds)), fields[1], fields[2], fields[3], fields[4], row};
  }
  return record;
}

void AppliedTweaks::write(const QString &path, const std::optional<Record> &record) {
  if (!record) {
    if (QFile::exists(path) && !QFile::remove(path))
      throw VeldrError(
          ErrorText::text("Cannot delete file \"%1\".").arg(QDir::toNativeSeparators(path)));
    return;
  }
  QByteArray out = kHeader + '\n';
  out += "file\t" + escaped(record->iniPath.toUtf8()) + '\n';
  out += "tweak\t" + escaped(record->tweakName.toUtf8()) + '\n';
  for (const Change &change : record->changes)
    out += QByteArray(kKinds[int(change.kind)]) + '\t' + escaped(change.section) + '\t' +
           escaped(change.key) + '\t' + escaped(change.before) + '\t' + escaped(change.after) +
           '\t' + QByteArray::number(change.row) + '\n';
  QDir().mkpath(QFileInfo(path).absolutePath());
  StagedFile::writeWhole(path, out);
}
