#pragma once

#include <QString>
#include <QStringList>

// The language list of the settings file (section Language, keys "Language_" + number, values
// code;name;file) and the translation files it names.
namespace LanguageList {

// The codes whose entries cannot be deleted.
bool isProtectedCode(const QString &code);

// The key of a new entry: "Language_" + one more than the highest number of all the keys (the
// last key alone could name a lower number than another, whose entry would be overwritten).
QString nextKey(const QStringList &keys);

// Why a code or a name cannot go into an entry, or an empty text: empty (after trimming), or
// holding ";" (which separates the value's parts), a control character, or a character the
// settings file's code page cannot hold.
QString entryProblem(const QString &code, const QString &name);

// The file name alone: an entry never names a folder, so a path taken from the settings or from
// the editor's field leads into the language folder only.
QString fileNameOnly(const QString &path);

// The translation file `fileName` (its folder part ignored): the first regular file of that name,
// in any letter case, in the given folders in order; empty when there is none.
QString findFile(const QString &fileName, const QStringList &folders);

// The folders translation files are looked for in, in order: the program's own language folder,
// then the files that ship with the program (beside the executable in a build, and in
// share/veldr-ini/LANGUAGE of an installation).
QStringList searchFolders(const QString &languageDir, const QString &executableDir);

// Qt's translation of its own texts (buttons, file dialogs) for a language code as the settings
// use it (the Windows language abbreviations PLK, ENU, DEU, ...): "pl", "en", "de", ...; empty for
// a code the table does not know.
QString qtLanguageFor(const QString &code);

// Writes Main/LangActive.
void saveActiveLanguage(const QString &settingsFile, int index);
// Writes an entry code;name;file under its key.
void writeEntry(const QString &settingsFile, const QString &key, const QString &code,
                const QString &name, const QString &file);
// Removes the key from section Language, when it is there.
void deleteKey(const QString &settingsFile, const QString &key);

// A translation file that ships with the program, as its root element names it
// (<... Code="ENU" Name="English">).
struct Shipped {
  QString code;
  QString name;
  QString file; // the file name alone
};
QList<Shipped> shippedTranslations(const QStringList &folders);

} // namespace LanguageList
