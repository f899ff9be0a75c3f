#include "DescriptionFiles.h"

#include "DescriptionTables.h"
#include "app/PathFunc.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxBackupNumber = 999;
constexpr qint64 kCopyChunk = 1 << 20;

QString shown(const QString &path) {
  return QDir::toNativeSeparators(path);
}

// Where a path leads: its file (found in any letter case) with links resolved, or the path
// itself, absolute and clean, when there is no such file.
QString identity(const QString &path) {
  if (path.isEmpty())
    return {};
  const QString found = FileNames::locate(path);
  if (!found.isEmpty()) {
    const QString canonical = QFileInfo(found).canonicalFilePath();
    if (!canonical.isEmpty())
      return canonical;
  }
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The memo file that belongs to a table: the one the table engine would open beside it.
QString memoFileOf(const QString &dbfPath) {
  const QString found = FileNames::locate(dbfPath);
  const QString memo = DbfTable::memoPathFor(found.isEmpty() ? dbfPath : found);
  const QString foundMemo = FileNames::locate(memo);
  return foundMemo.isEmpty() ? memo : foundMemo;
}

// A name under which no backup may go: any file in any letter case, a folder, a dangling link.
bool isTaken(const QString &path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink() || !FileNames::locate(path).isEmpty();
}

// Stages a byte-for-byte copy of source into target's temporary file (not yet in place).
void stageCopy(const QString &source, StagedFile &target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw VeldrError(
        ErrorText::text("Cannot read file \"%1\". %2").arg(shown(source), in.errorString()));
  target.open();
  for (;;) {
    const QByteArray chunk = in.read(kCopyChunk);
    if (chunk.isEmpty()) {
      if (in.error() != QFileDevice::NoError)
        throw VeldrError(
            ErrorText::text("Cannot read file \"%1\". %2").arg(shown(source), in.errorString()));
      break;
    }
    target.write(chunk);
  }
  target.finish();
}

// A file without any write permission counts as read-only even for the superuser, as the
// table engine counts it.
bool isReadOnly(const QString &path) {
  const QFile::Permissions permissions = QFileInfo(path).permissions();
  return !(permissions & QFile::WriteUser) ||
         !(permissions & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

// True when `own` already says `other`: compared as StripForCompare and ASCII upper-casing see
// them, the other text equals a run of whole lines of the own text (all of it, or a block that a
// merge appended between its line breaks). Compared stripped, a line break leaves no trace, so the
// line boundaries of the own text are noted as positions in its stripped form.
bool holdsBlock(const QByteArray &own, const QByteArray &other) {
  const QByteArray wanted = Ascii::upper(StripForCompare(other));
  QByteArray stripped;
  stripped.reserve(own.size());
  std::vector<qsizetype> boundaries{0};
  for (const char c : own) {
    if (c == '\n')
      boundaries.push_back(stripped.size());
    else if (static_cast<unsigned char>(c) > 39)
      stripped.append(c);
  }
  boundaries.push_back(stripped.size());
  stripped = Ascii::upper(std::move(stripped));
  if (wanted.isEmpty())
    return true;
  for (const qsizetype start : boundaries) {
    const qsizetype end = start + wanted.size();
    if (end <= stripped.size() && QByteArrayView(stripped).sliced(start, wanted.size()) == wanted &&
        std::binary_search(boundaries.begin(), boundaries.end(), end))
      return true;
  }
  return false;
}

void requireKeyIndex(DbfCursor &cursor, const QString &indexFile) {
  if (Ascii::upper(cursor.indexExpression()) != Ascii::upper(DescriptionTable::indexExpression()))
    DescriptionTables::BuildKeyIndex(cursor, indexFile);
}

// The merge writes into the own table only when every write can succeed as far as the table
// itself decides: it may be written, and every memo of every record (hidden ones included) can
// be read, since the table engine refuses posts into a table with a memo pointer past its end.
void requireWritable(const DbfCursor &own) {
  const std::shared_ptr<DbfTable> table = DbfTable::open(own.filePath());
  const auto refuse = [&](const QString &reason) {
    throw VeldrError(ErrorText::text("Nothing was merged into the table %1: %2")
                         .arg(shown(table->path()), reason));
  };
  const QString memo = FileNames::locate(DbfTable::memoPathFor(table->path()));
  if (isReadOnly(table->path()) || (!memo.isEmpty() && isReadOnly(memo)))
    refuse(ErrorText::text("it is read-only."));
  const std::vector<DbfField> &fields = table->fields();
  try {
    for (qint64 recNo = 1; recNo <= table->recordCount(); ++recNo) {
      const char *data = table->recordData(recNo);
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type == 'M')
          table->readMemo(data + fields[i].offset, recNo, static_cast<int>(i));
    }
  } catch (const VeldrError &error) {
    refuse(error.message());
  }
}

} // namespace

void RequireDescriptionTable(const DbfCursor &cursor) {
  bool key = false, text = false;
  for (const DbfField &field : cursor.fields()) {
    const QString name = QString::fromLatin1(field.name);
    key = key || (field.type == 'C' &&
                  name.compare(DescriptionTable::keyField(), Qt::CaseInsensitive) == 0);
    text = text || (field.type == 'M' &&
                    name.compare(DescriptionTable::textField(), Qt::CaseInsensitive) == 0);
  }
  if (!key || !text)
    throw VeldrError(ErrorText::text("The table %1 is no description table: it lacks the "
                                     "character field KLUCZ or the memo field TEKST.")
                         .arg(shown(cursor.filePath())));
}

bool SameTable(const QString &a, const QString &b) {
  const QString first = identity(a);
  if (first.isEmpty())
    return false;
  const QString second = identity(b);
  if (first == second)
    return true;
  // Two names of one file: a hard link is no other table.
  std::error_code error;
  return std::filesystem::equivalent(QFile::encodeName(first).toStdString(),
                                     QFile::encodeName(second).toStdString(), error) &&
         !error;
}

QString HistoryDir(const QString &programDir) {
  return AddBackslash(programDir) + QStringLiteral("History");
}

QString BackupDescriptionTable(const QString &ownDbfPath, const QString &historyDir) {
  const QString dbf = FileNames::locate(ownDbfPath);
  if (dbf.isEmpty())
    throw VeldrError(ErrorText::text("The table %1 does not exist, so no backup of it can be made.")
                         .arg(shown(ownDbfPath)));
  const QString dbt = FileNames::locate(DbfTable::memoPathFor(dbf));
  if (dbt.isEmpty())
    throw VeldrError(ErrorText::text("The memo file %1 of the table %2 is missing, so no backup "
                                     "of the table can be made.")
                         .arg(shown(DbfTable::memoPathFor(dbf)), shown(dbf)));
  if (!QFileInfo(historyDir).isDir() && !QDir().mkpath(historyDir))
    throw VeldrError(ErrorText::text("Cannot create the folder %1 for the backup of the table %2.")
                         .arg(shown(historyDir), shown(dbf)));

  QString base = QFileInfo(ownDbfPath).fileName();
  base = base.left(base.indexOf(QLatin1Char('.')));
  const QDir history(historyDir);
  const auto copyName = [&](const char *kind, int number) {
    return history.filePath(
        QStringLiteral("%1.%2.~%3~").arg(base, QLatin1String(kind)).arg(number));
  };
  int number = 1;
  while (number <= kMaxBackupNumber &&
         (isTaken(copyName("dbf", number)) || isTaken(copyName("dbt", number))))
    ++number;
  if (number > kMaxBackupNumber)
    throw VeldrError(ErrorText::text("The folder %1 already holds the backups 1 to %2 of the table "
                                     "%3. Move some of them elsewhere so that a new one can be "
                                     "made; nothing was merged.")
                         .arg(shown(historyDir))
                         .arg(kMaxBackupNumber)
                         .arg(shown(dbf)));

  // Both copies are complete on the disk before either gets its name, and the table's copy goes
  // again when the memo's cannot follow: a backup is a pair or nothing.
  StagedFile tableCopy(copyName("dbf", number));
  StagedFile memoCopy(copyName("dbt", number));
  stageCopy(dbf, tableCopy);
  stageCopy(dbt, memoCopy);
  tableCopy.replaceTarget();
  try {
    memoCopy.replaceTarget();
  } catch (const VeldrError &) {
    QFile::remove(tableCopy.replacedPath());
    throw;
  }
  return tableCopy.target();
}

QString BackupMemoPath(const QString &backupPath) {
  const qsizetype kind = backupPath.lastIndexOf(QStringLiteral(".dbf.~"));
  if (kind < 0)
    return {};
  return backupPath.left(kind) + QStringLiteral(".dbt.~") + backupPath.mid(kind + 6);
}

QByteArray StripForCompare(const QByteArray &text) {
  QByteArray stripped;
  stripped.reserve(text.size());
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 39)
      stripped.append(c);
  return stripped;
}

MergedText MergeText(const QByteArray &own, const QByteArray &other) {
  static const QByteArray kCrLf("\r\n");
  MergedText merged;
  if (own.isEmpty()) {
    merged = {MergeOutcome::Filled, other + kCrLf};
  } else {
    if (holdsBlock(own, other))
      return merged;
    merged = {MergeOutcome::Appended, own + kCrLf + other + kCrLf};
  }
  if (merged.text.contains('\x1A'))
    return {MergeOutcome::Skipped, QByteArray()};
  return merged;
}

MergeReport MergeDescriptions(DbfCursor &own, DbfCursor &other, const QString &historyDir,
                              MergeKeys keys) {
  const QString keyField = DescriptionTable::keyField();
  const QString textField = DescriptionTable::textField();
  if (!own.isOpen())
    own.open();
  if (!other.isOpen())
    other.open();
  if (SameTable(own.filePath(), other.filePath()))
    throw VeldrError(
        ErrorText::text("The table %1 cannot be merged into itself.").arg(shown(own.filePath())));
  // No other program writes the own table from here until the merged one is in its place, and
  // taking the lock reads again whatever another program changed in it: the merge works on the
  // table it replaces.
  DbfTable::WriteLock locked = own.lockForWriting();
  DescriptionTables::PostPendingEdit(own);
  DescriptionTables::PostPendingEdit(other);
  RequireDescriptionTable(own);
  RequireDescriptionTable(other);
  requireKeyIndex(own, DescriptionTable::ownIndex());
  requireKeyIndex(other, DescriptionTable::shownIndex());
  requireWritable(own);

  // The merged texts are worked out first, by own record; nothing is written yet.
  MergeReport report;
  std::map<qint64, QByteArray> merged;
  QList<QPair<QByteArray, QByteArray>> added;
  QSet<QByteArray> addedKeys;
  for (other.first(); !other.eof(); other.next()) {
    const QByteArray key = Ascii::upper(other.fieldText(keyField));
    if (key.isEmpty())
      continue;
    if (!DescriptionTables::FindKey(own, key)) {
      const QByteArray stored = DescriptionTables::StoredKey(key);
      if (keys == MergeKeys::OwnOnly || addedKeys.contains(stored)) {
        ++report.missing;
        continue;
      }
      QByteArray text;
      try {
        text = other.memoText(textField);
      } catch (const VeldrError &) {
        report.unreadableKeys << key;
      }
      const MergedText filled = MergeText(QByteArray(), text);
      if (text.isEmpty() || filled.outcome == MergeOutcome::Skipped) {
        ++(text.isEmpty() ? report.missing : report.skipped);
        if (!text.isEmpty())
          report.skippedKeys << key;
        continue;
      }
      added.append({stored, filled.text});
      addedKeys.insert(stored);
      ++report.added;
      continue;
    }
    QByteArray otherText;
    try {
      otherText = other.memoText(textField);
      if (otherText.isEmpty()) {
        ++report.unchanged;
        continue;
      }
    } catch (const VeldrError &) {
      // A text that cannot be read counts as one empty line.
      otherText.clear();
      report.unreadableKeys << key;
    }
    const qint64 recNo = own.recNo();
    const auto earlier = merged.find(recNo);
    const MergedText text =
        MergeText(earlier != merged.end() ? earlier->second : own.memoText(textField), otherText);
    switch (text.outcome) {
    case MergeOutcome::Unchanged:
      ++report.unchanged;
      break;
    case MergeOutcome::Skipped:
      ++report.skipped;
      report.skippedKeys << key;
      break;
    case MergeOutcome::Filled:
    case MergeOutcome::Appended:
      merged[recNo] = text.text;
      ++(text.outcome == MergeOutcome::Filled ? report.filled : report.appended);
      break;
    }
  }
  if (merged.empty() && added.isEmpty())
    return report;

  report.backupPath = BackupDescriptionTable(own.filePath(), historyDir);
  report.backupMemoPath = BackupMemoPath(report.backupPath);
  try {
    own.replaceMemoTexts(textField, merged, keyField, added);
  } catch (const VeldrError &error) {
    throw VeldrError(
        ErrorText::text("%1 Nothing was merged; the table is as it was, and its copy "
                        "from before the merge is kept in %2 and %3.")
            .arg(error.message(), shown(report.backupPath), shown(report.backupMemoPath)));
  }
  return report;
}

QString DescriptionSaveName(const QString &chosen) {
  if (chosen.isEmpty())
    return chosen;
  const qsizetype nameStart =
      std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QDir::separator())) + 1;
  const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
  if (dot < nameStart)
    return chosen + QStringLiteral(".dbf");
  if (chosen.mid(dot + 1).compare(QStringLiteral("dbf"), Qt::CaseInsensitive) == 0)
    return chosen;
  return chosen.left(dot) + QStringLiteral(".dbf");
}

bool DescriptionFilesExist(const QString &dbfPath) {
  return !FileNames::locate(dbfPath).isEmpty() ||
         !FileNames::locate(DbfTable::memoPathFor(dbfPath)).isEmpty();
}

void CheckSaveTarget(const QString &dbfPath, const QStringList &readTables) {
  const auto refuse = [&] {
    throw VeldrError(ErrorText::text("The descriptions cannot be saved as %1: the program is "
                                     "reading that table, and the copy would destroy it. Choose "
                                     "another name.")
                         .arg(shown(dbfPath)));
  };
  if (DbfTable::isOpenInProcess(dbfPath))
    refuse();
  const QString table = identity(dbfPath);
  const QString memo = identity(memoFileOf(dbfPath));
  for (const QString &read : readTables) {
    if (read.isEmpty())
      continue;
    const QString readTable = identity(read);
    const QString readMemo = identity(memoFileOf(read));
    for (const QString &target : {table, memo})
      if (target == readTable || target == readMemo)
        refuse();
  }
}

void SaveDescriptionsAs(DbfCursor &shown, const QString &dbfPath, const QStringList &readTables) {
  CheckSaveTarget(dbfPath, readTables);
  DescriptionTables::PostPendingEdit(shown);
  const QString existing = FileNames::locate(dbfPath);
  shown.copyTo(existing.isEmpty() ? dbfPath : existing);
}

bool IsLoadableDescriptionFile(const QString &dbfPath) {
  const QString found = FileNames::locate(dbfPath);
  return !found.isEmpty() && !FileNames::locate(DbfTable::memoPathFor(found)).isEmpty();
}
