#include "DescriptionFiles.h"

#include "DescriptionTables.h"
#include "app/PathFunc.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/StagedFile.h"
#include "platform/SystemCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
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

// The code page that a table's language driver byte declares, as the converter names it; nullptr
// for a byte that stands for no code page known here.
const char *declaredCodePage(unsigned char driver) {
  struct Driver {
    unsigned char driver;
    const char *name;
  };
  static constexpr Driver kDrivers[] = {
      {0x01, "IBM437"},         {0x02, "IBM850"},
      {0x03, "windows-1252"},   {0x04, "macintosh"},
      {0x08, "IBM865"},         {0x09, "IBM437"},
      {0x0A, "IBM850"},         {0x0B, "IBM437"},
      {0x0D, "IBM437"},         {0x0E, "IBM850"},
      {0x0F, "IBM437"},         {0x10, "IBM850"},
      {0x11, "IBM437"},         {0x12, "IBM850"},
      {0x13, "Shift_JIS"},      {0x14, "IBM850"},
      {0x15, "IBM437"},         {0x16, "IBM850"},
      {0x17, "IBM865"},         {0x18, "IBM437"},
      {0x19, "IBM437"},         {0x1A, "IBM850"},
      {0x1B, "IBM437"},         {0x1C, "IBM863"},
      {0x1D, "IBM850"},         {0x1F, "IBM852"},
      {0x22, "IBM852"},         {0x23, "IBM852"},
      {0x24, "IBM860"},         {0x25, "IBM850"},
      {0x26, "IBM866"},         {0x37, "IBM850"},
      {0x40, "IBM852"},         {0x4D, "GBK"},
      {0x4E, "EUC-KR"},         {0x4F, "Big5"},
      {0x50, "windows-874"},    {0x58, "windows-1252"},
      {0x59, "windows-1252"},   {0x64, "IBM852"},
      {0x65, "IBM866"},         {0x66, "IBM865"},
      {0x67, "IBM861"},         {0x6A, "IBM737"},
      {0x6B, "IBM857"},         {0x78, "Big5"},
      {0x79, "EUC-KR"},         {0x7A, "GBK"},
      {0x7B, "Shift_JIS"},      {0x7C, "windows-874"},
      {0x7D, "windows-1255"},   {0x7E, "windows-1256"},
      {0x87, "IBM852"},         {0x88, "IBM857"},
      {0x96, "x-mac-cyrillic"}, {0x97, "x-mac-centraleurroman"},
      {0x98, "x-mac-greek"},    {0xC9, "windows-1251"},
      {0xCA, "windows-1254"},   {0xCB, "windows-1253"},
      {0xCC, "windows-1257"},
  };
  for (const Driver &known : kDrivers)
    if (known.driver == driver)
      return known.name;
  return nullptr;
}

QString driverByte(unsigned char driver) {
  return QStringLiteral("0x") + QString::number(driver, 16).rightJustified(2, u'0').toUpper();
}

// Turns the other table's key and text bytes into the program's code page. The driver bytes 0x00
// (none declared), 0x57 (the system's ANSI code page) and 0xC8 (windows-1250) mean the program's
// own code page: those bytes are taken as they are. A code page not known here, bytes that are no
// text in the declared one, or a character that windows-1250 cannot hold refuse the whole merge,
// naming the table and its code page: no text ever comes in as the wrong letters.
class OtherCodePage {
public:
  OtherCodePage(const DbfCursor &other, const QString &ownPath)
      : m_table(other.filePath()), m_own(ownPath) {
    const unsigned char driver = DbfTable::open(m_table)->languageDriver();
    if (driver == 0x00 || driver == 0x57 || driver == 0xC8)
      return;
    m_page = declaredCodePage(driver);
    if (!m_page || (!QStringDecoder(m_page).isValid() && !SystemCodePage::supports(m_page)))
      refuse(ErrorText::text("the table %1 declares its code page with the byte %2, which the "
                             "program does not know.")
                 .arg(shown(m_table), driverByte(driver)));
  }

  QByteArray convert(const QByteArray &bytes, const QByteArray &key) const {
    if (!m_page || bytes.isEmpty())
      return bytes;
    const std::optional<QString> decoded = decode(bytes);
    const QString text = decoded.value_or(QString());
    // A byte the code page gives no character either vanishes or becomes U+FFFD; either way the
    // text does not come back as the bytes it was.
    if (!decoded || encode(text) != bytes || text.contains(QChar::ReplacementCharacter))
      refuse(ErrorText::text("the text of %1 in the table %2 is not written in its code page %3.")
                 .arg(keyName(key), shown(m_table), QLatin1String(m_page)));
    QByteArray converted;
    converted.reserve(bytes.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t unit = text[i].unicode();
      if (unit < 0x80) {
        converted.append(char(unit));
        continue;
      }
      const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const QString character = text.mid(i, length);
      const AnsiCodec::Encoded encoded = AnsiCodec::encode(character);
      if (!encoded.ok())
        refuse(ErrorText::text("the table %1 is written in the code page %2, and the text of %3 "
                               "contains the character \"%4\", which windows-1250 lacks.")
                   .arg(shown(m_table), QLatin1String(m_page), keyName(key), character));
      converted += encoded.bytes;
      i += length - 1;
    }
    return converted;
  }

private:
  QString keyName(const QByteArray &key) const {
    if (!m_page)
      return AnsiCodec::toUnicode(key);
    QStringDecoder decoder(m_page);
    if (decoder.isValid())
      return decoder.decode(key);
    return SystemCodePage::decode(m_page, key).value_or(AnsiCodec::toUnicode(key));
  }
  // The declared code page's converters: Qt's, or where Qt has none for it (a build without
  // ICU, as on Windows) the system's.
  std::optional<QString> decode(const QByteArray &bytes) const {
    QStringDecoder decoder(m_page, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
      return SystemCodePage::decode(m_page, bytes);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
      return std::nullopt;
    return text;
  }
  std::optional<QByteArray> encode(const QString &text) const {
    QStringEncoder encoder(m_page, QStringEncoder::Flag::Stateless);
    if (!encoder.isValid())
      return SystemCodePage::encode(m_page, text);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
      return std::nullopt;
    return bytes;
  }
  [[noreturn]] void refuse(const QString &reason) const {
    throw VeldrError(
        ErrorText::text("Nothing was merged into the table %1: %2").arg(shown(m_own), reason));
  }

  QString m_table;
  QString m_own;
  const char *m_page = nullptr; // nullptr: the program's own code page
};

// One record of the other table as the merge takes it: key and text in the program's code page.
struct OtherRecord {
  QByteArray key; // ASCII upper-cased; empty for a blank key
  QByteArray text;
  bool unreadable = false; // the text could not be read and counts as empty
};

OtherRecord readOther(const DbfCursor &other, const OtherCodePage &codePage) {
  OtherRecord record;
  const QByteArray key = other.fieldText(DescriptionTable::keyField());
  if (key.isEmpty())
    return record;
  try {
    record.text = other.memoText(DescriptionTable::textField());
  } catch (const VeldrError &) {
    record.unreadable = true;
  }
  record.key = Ascii::upper(codePage.convert(key, key));
  record.text = codePage.convert(record.text, key);
  return record;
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
    throw VeldrError(ErrorText::text("The table %1 is not a description table: it lacks the "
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
    throw VeldrError(
        ErrorText::text("The folder %1 already contains the backups 1 to %2 of the table %3. Move "
                        "some of them elsewhere so that a new one can be made; nothing was merged.")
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
                              MergeKeys keys, const KeyTexts &sameMeaning) {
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
  const OtherCodePage codePage(other, own.filePath());
  MergeReport report;
  std::map<qint64, QByteArray> merged;
  QList<QPair<QByteArray, QByteArray>> added;
  QHash<QByteArray, qsizetype> addedKeys; // where in `added` a key is
  for (other.first(); !other.eof(); other.next()) {
    const OtherRecord record = readOther(other, codePage);
    const QByteArray &key = record.key;
    if (key.isEmpty())
      continue;
    if (!DescriptionTables::FindKey(own, key)) {
      const QByteArray stored = DescriptionTables::StoredKey(key);
      if (keys == MergeKeys::OwnOnly) {
        ++report.missing;
        continue;
      }
      const QByteArray &text = record.text;
      if (record.unreadable)
        report.unreadableKeys << key;
      // A key added by an earlier record of the other table (the same key in other letter
      // case, or twice) takes this text as the key's record would.
      if (const auto earlier = addedKeys.constFind(stored); earlier != addedKeys.constEnd()) {
        if (text.isEmpty()) {
          ++report.unchanged;
          continue;
        }
        QByteArray &addedText = added[*earlier].second;
        const MergedText joined = MergeText(addedText, text);
        if (joined.outcome == MergeOutcome::Skipped) {
          ++report.skipped;
          report.skippedKeys << key;
        } else if (joined.outcome == MergeOutcome::Appended) {
          addedText = joined.text;
          ++report.appended;
        } else {
          ++report.unchanged;
        }
        continue;
      }
      const MergedText filled = MergeText(QByteArray(), text);
      if (text.isEmpty() || filled.outcome == MergeOutcome::Skipped) {
        ++(text.isEmpty() ? report.missing : report.skipped);
        if (!text.isEmpty())
          report.skippedKeys << key;
        continue;
      }
      addedKeys.insert(stored, added.size());
      added.append({stored, filled.text});
      ++report.added;
      continue;
    }
    // A text that cannot be read counts as one empty line.
    const QByteArray &otherText = record.text;
    if (record.unreadable) {
      report.unreadableKeys << key;
    } else if (otherText.isEmpty()) {
      ++report.unchanged;
      continue;
    }
    const qint64 recNo = own.recNo();
    const auto earlier = merged.find(recNo);
    const QByteArray ownText = earlier != merged.end() ? earlier->second : own.memoText(textField);
    // The own text already gives the description in another language.
    const auto translated = sameMeaning.constFind(DescriptionTables::StoredKey(key));
    if (translated != sameMeaning.constEnd() && !translated->isEmpty() && !ownText.isEmpty() &&
        holdsBlock(ownText, *translated)) {
      ++report.unchanged;
      continue;
    }
    const MergedText text = MergeText(ownText, otherText);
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
