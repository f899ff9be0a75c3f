/*
 * Turns the plain text source of the shipped descriptions into one table per language, and finds
 * and merges those tables at run time. parse checks the source line by line and returns entries,
 * from which writeTable builds a table in a temporary folder before copying it to its place. At
 * run time languageFor picks the language, findTable looks through the folders of searchFolders,
 * and mergeInto hands the table to DescriptionTables together with the other language's texts.
 * Keys are compared in their stored form throughout, so parse, writeTable and the merge must
 * derive it alike.
 */
#include "StarterDescriptions.h"

#include "DescriptionFiles.h"
#include "DescriptionTables.h"
#include "ini/KeyName.h"
#include "languages/LanguageList.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The source is read by the build and by the tests only, so its faults are reported in English
// to whoever edits it, never through the program's translated texts.
[[noreturn]] void fault(int line, const QString &what) {
  // The number is filled in first, so a percent sign inside the message is not taken for a
  // placeholder.
  throw VeldrError(QStringLiteral("line %1: %2").arg(line).arg(what));
}

// The entry being read, and which of its texts a continuation line goes on.
struct Reading {
  StarterDescriptions::Entry entry;
  bool open = false;
  // Points into entry.polish or entry.english of this same struct; null means that an indented
  // line without a tag is an error.
  QString *continued = nullptr;
};

// Does nothing while no key is open, so it can be called before the first key and again at the
// end. A missing text is reported at the key's own line, not at the later line where it was
// noticed.
void finish(Reading &reading, QList<StarterDescriptions::Entry> &entries) {
  if (!reading.open)
    return;
  const StarterDescriptions::Entry &entry = reading.entry;
  for (const QString *text : {&entry.polish, &entry.english})
    if (text->isEmpty())
      fault(entry.line, QStringLiteral("the key %1 needs a Polish (pl:) and an English (en:) text")
                            .arg(QString::fromLatin1(entry.key)));
  entries << entry;
  reading = Reading();
}

void checkEncodable(const QString &text, int line) {
  const AnsiCodec::Encoded encoded = AnsiCodec::encode(text, AnsiCodec::Purpose::Memo);
  if (!encoded.ok())
    fault(line, encoded.refusal);
}

} // namespace

QList<StarterDescriptions::Entry> StarterDescriptions::parse(const QByteArray &source) {
  QList<Entry> entries;
  QSet<QByteArray> stored;
  QByteArray section;
  Reading reading;
  const QList<QByteArray> lines = source.split('\n');
  for (int index = 0; index < lines.size(); ++index) {
    const int number = index + 1;
    QByteArray line = lines[index];
    if (line.endsWith('\r'))
      line.chop(1);
    const QString text = QString::fromUtf8(line).trimmed();
    // Only a "#" in the first column starts a comment; an indented one is read as text. A blank or
    // comment line ends the running text but not the entry, so an en: line may still follow it.
    if (text.isEmpty() || line.startsWith('#')) {
      reading.continued = nullptr;
      continue;
    }
    // The raw line decides, since text has lost its indent: a line starting in the first column is
    // a section or a key, an indented one belongs to the key above. The line cannot be empty here,
    // as its trimmed text is not.
    if (!Ascii::isBlankOrControl(line[0])) {
      finish(reading, entries);
      if (line.startsWith('[')) {
        // Three characters are the least for a name between brackets: "[A]" passes and "[]" does
        // not.
        if (!text.endsWith(u']') || text.size() < 3)
          fault(number, QStringLiteral("a section line is written [Name]"));
        section = text.mid(1, text.size() - 2).toUtf8();
        continue;
      }
      if (section.isEmpty())
        fault(number, QStringLiteral("a key needs a [Section] line above it"));
      const AnsiCodec::Encoded key = AnsiCodec::encode(text);
      if (!key.ok())
        fault(number, key.refusal);
      // The length is counted in encoded bytes, as the table field holds them, and not in the
      // characters of the UTF-8 source.
      if (key.bytes.contains('=') || key.bytes.size() > kKeyNameWidth)
        fault(number, QStringLiteral("a key holds no \"=\" and has at most %1 characters")
                          .arg(kKeyNameWidth));
      // The set is not cleared at a new section, because a table has no section field: the same
      // key under two sections would give two records under one key.
      if (stored.contains(storedKey(key.bytes)))
        fault(number, QStringLiteral("the key %1 is described twice").arg(text));
      stored.insert(storedKey(key.bytes));
      reading.entry = Entry{section, key.bytes, QString(), QString(), number};
      reading.open = true;
      continue;
    }
    const bool polish = text.startsWith(QLatin1String("pl:"));
    if (polish || text.startsWith(QLatin1String("en:"))) {
      if (!reading.open)
        fault(number, QStringLiteral("a text needs its key on a line above it"));
      // A reference, so that the text is written straight into the open entry and continued can
      // point at it.
      QString &target = polish ? reading.entry.polish : reading.entry.english;
      if (!target.isEmpty())
        fault(number, QStringLiteral("the key's %1 text is given twice")
                          .arg(polish ? QStringLiteral("Polish") : QStringLiteral("English")));
      target = text.mid(3).trimmed();
      if (target.isEmpty())
        fault(number, QStringLiteral("the text after pl: or en: is empty"));
      checkEncodable(target, number);
      reading.continued = &target;
      continue;
    }
    if (!reading.continued)
      fault(number,
            QStringLiteral("an indented line continues a text (pl: or en:) right above it"));
    // The continuation is joined with one space: "pl: first part" followed by an indented "second
    // part" gives "first part second part". Each piece is checked as it is read, so a refused
    // character is reported at its own line.
    checkEncodable(text, number);
    *reading.continued += u' ' + text;
  }
  // No later line closes the last key, so it is finished here.
  finish(reading, entries);
  return entries;
}

QString StarterDescriptions::languageCode(Language language) {
  return language == Language::Polish ? QStringLiteral("pl") : QStringLiteral("en");
}

QString StarterDescriptions::tableFileName(Language language) {
  return QStringLiteral("Oblivion-%1.dbf").arg(languageCode(language));
}

// parse refuses a key holding "=", so for its entries the one added here is the only one
// KeyLookupName sees.
QByteArray StarterDescriptions::storedKey(const QByteArray &key) {
  return DescriptionIndexKey(KeyLookupName(key + '='));
}

void StarterDescriptions::writeTable(const QList<Entry> &entries, Language language,
                                     const QString &dbfPath) {
  // The records are posted into a table of their own first; the finished pair then replaces
  // whatever lies at dbfPath at once, ordered by key.
  QTemporaryDir work;
  if (!work.isValid())
    throw VeldrError(QStringLiteral("Cannot make a temporary folder: %1").arg(work.errorString()));
  // Declared after work and so destroyed before it: the cursor lets go of its files before the
  // temporary folder is removed.
  DbfCursor table;
  table.setFolder(work.path());
  table.setTableName(QStringLiteral("starter.dbf"));
  if (!DescriptionTables::CreateDescriptionTable(table))
    throw VeldrError(QStringLiteral("Cannot create a description table in %1").arg(work.path()));
  table.open();
  // Records are inserted without a search for their key; the one record per key rests on parse
  // having refused duplicates.
  for (const Entry &entry : entries) {
    const AnsiCodec::Encoded text = AnsiCodec::encode(
        language == Language::Polish ? entry.polish : entry.english, AnsiCodec::Purpose::Memo);
    // A refused text throws before copyTo runs, so only the temporary table is lost.
    if (!text.ok())
      throw VeldrError(QStringLiteral("%1: %2").arg(QString::fromLatin1(entry.key), text.refusal));
    table.insert();
    table.setFieldText(DescriptionTable::keyField(), storedKey(entry.key));
    table.setMemoText(DescriptionTable::textField(), text.bytes);
    table.post();
  }
  DescriptionTables::BuildKeyIndex(table, DescriptionTable::loadedIndex());
  table.copyTo(dbfPath);
}

StarterDescriptions::Language StarterDescriptions::languageFor(const QString &interfaceCode) {
  if (interfaceCode.trimmed().isEmpty())
    return Language::Polish;
  return LanguageList::qtLanguageFor(interfaceCode.trimmed()) == QLatin1String("pl")
             ? Language::Polish
             : Language::English;
}

QStringList StarterDescriptions::searchFolders(const QString &executableDir) {
  const QDir exe(executableDir);
  QStringList folders;
  // cleanPath resolves the ".." by text alone: for /opt/veldr/bin the second folder becomes
  // /opt/veldr/share/veldr-ini/descriptions. Neither folder has to exist.
  for (const QString &folder : {exe.filePath(QStringLiteral("descriptions")),
                                exe.filePath(QStringLiteral("../share/veldr-ini/descriptions"))})
    folders << QDir::cleanPath(folder);
  return folders;
}

QString StarterDescriptions::findTable(const QString &interfaceCode, const QStringList &folders) {
  const QString name = tableFileName(languageFor(interfaceCode));
  for (const QString &folder : folders) {
    const QString path = QDir(folder).filePath(name);
    // A table without its memo file is passed over and the next folder tried. The other language
    // is not used as a substitute, so the result can be empty although that table is there.
    if (IsLoadableDescriptionFile(path))
      return DbfTable::locate(path);
  }
  return {};
}

QString StarterDescriptions::otherLanguageTable(const QString &starterDbf) {
  const QFileInfo starter(starterDbf);
  for (const Language language : {Language::Polish, Language::English}) {
    // Letter case is ignored, so OBLIVION-PL.DBF leads to Oblivion-en.dbf in the same folder; a
    // file with any other name matches neither language and gives an empty path.
    if (starter.fileName().compare(tableFileName(language), Qt::CaseInsensitive) != 0)
      continue;
    const Language other = language == Language::Polish ? Language::English : Language::Polish;
    const QString path = starter.dir().filePath(tableFileName(other));
    return IsLoadableDescriptionFile(path) ? DbfTable::locate(path) : QString();
  }
  return {};
}

MergeReport StarterDescriptions::mergeInto(DescriptionTables &tables, const QString &starterDbf,
                                           const QString &historyDir) {
  // The other language's shipped texts, by key: a table made from them has its descriptions.
  KeyTexts translated;
  const QString otherDbf = otherLanguageTable(starterDbf);
  // Without the other table the map stays empty and the merge runs all the same, with no own text
  // treated as a translation.
  if (!otherDbf.isEmpty()) {
    DbfCursor other;
    other.setFolder(QFileInfo(otherDbf).absolutePath());
    other.setTableName(QFileInfo(otherDbf).fileName());
    other.open();
    RequireDescriptionTable(other);
    // No index is built, since the texts go into a map by key and the order of the records does
    // not matter. A read error here is raised before the own table is touched.
    for (other.first(); !other.eof(); other.next())
      translated.insert(DescriptionTables::StoredKey(other.fieldText(DescriptionTable::keyField())),
                        other.memoText(DescriptionTable::textField()));
  }
  return tables.MergeStarterTable(starterDbf, historyDir, translated);
}
