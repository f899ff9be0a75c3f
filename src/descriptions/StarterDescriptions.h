#pragma once

#include "DescriptionFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class DescriptionTables;

// The key descriptions that ship with the program. They are kept in a plain text file of the
// repository (resources/descriptions/oblivion-starter.txt), so that every text can be reviewed,
// and the build writes them into one description table per language. A new description table of
// the default game starts as a copy of the table of the interface language, and an older one can
// take them in through the merge.
namespace StarterDescriptions {

// One key of the source file with its two texts.
struct Entry {
  QByteArray section; // the section of Oblivion.ini the key belongs to, without its brackets
  QByteArray key;     // spelled as the game writes it ("bUse Joystick")
  QString polish;
  QString english;
  int line = 0; // the key's line in the source, from 1
};

// Reads the source file (UTF-8; its format is told at the top of the file). Throws VeldrError
// naming the line for a text or a key outside the rules: a text before any key or section, an
// unknown tag, a text given twice or left empty, a key without both texts, a key that holds "="
// or a character the program's code page lacks, is longer than a table key, or has the lookup
// name of an earlier key.
QList<Entry> parse(const QByteArray &source);

enum class Language { Polish, English };

// "pl" or "en".
QString languageCode(Language language);
// The shipped table of a language: "Oblivion-pl.dbf" or "Oblivion-en.dbf" (with its ".dbt").
QString tableFileName(Language language);
// The name a key is stored under in a table: its lookup name as the description index holds it.
QByteArray storedKey(const QByteArray &key);

// Writes the texts of one language into a new description table at dbfPath and its memo file,
// one record per key under storedKey(), in key order. Texts become bytes through the program's
// checked conversion; a character the code page lacks throws VeldrError naming the key, and the
// files at dbfPath stay as they were. The pair is replaced all at once.
void writeTable(const QList<Entry> &entries, Language language, const QString &dbfPath);

// The language of the shipped table that goes with an interface language code of the language
// list: Polish for a Polish interface or when no code is known, English for any other.
Language languageFor(const QString &interfaceCode);

// The folders the shipped tables are looked for in, in order: "descriptions" beside the
// executable (a build, portable use) and share/veldr-ini/descriptions of an installation.
QStringList searchFolders(const QString &executableDir);

// The shipped table for the interface language: the first one found in the folders (its name
// in any letter case, with its memo file beside it); empty when there is none.
QString findTable(const QString &interfaceCode, const QStringList &folders);

// The shipped table of the other language beside a shipped table (Oblivion-en.dbf beside
// Oblivion-pl.dbf, its name in any letter case, with its memo file); empty when starterDbf is no
// shipped table's name or the other one is not there.
QString otherLanguageTable(const QString &starterDbf);

// Merges the shipped table at starterDbf into the own table of `tables` ("Uzupełnij opisami
// programu"), after posting an edit pending on the shown table; the numbered backup goes into
// historyDir first, and the caller reopens the own table afterwards. Keys the own table lacks
// are added with their shipped texts. An own text that holds the key's shipped text in the other
// language (the table was made from that one, perhaps with the user's note below it) takes
// nothing: it says the same already. Any other own text is merged as MergeText merges.
MergeReport mergeInto(DescriptionTables &tables, const QString &starterDbf,
                      const QString &historyDir);

} // namespace StarterDescriptions
