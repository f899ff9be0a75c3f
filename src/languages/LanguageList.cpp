/*
 * Builds, checks, writes and deletes the language entries of the settings file, and finds the
 * translation files they name. Nothing read from the settings is kept between calls; the caller
 * passes the file, keys or folders each time. writeEntry() joins its parts without checking them,
 * so entryProblem() has to accept the code and the name first. findFile() and
 * shippedTranslations() take folders in the order given, such as that of searchFolders(), and an
 * earlier folder wins over a later one.
 */
#include "LanguageList.h"

#include "languages/Translation.h"
#include "platform/AnsiCodec.h"
#include "platform/Ascii.h"
#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/OwnFileText.h"
#include "platform/ProfileIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

const QByteArray kMain("Main");
const QByteArray kLanguage("Language");
const QString kKeyPrefix = QStringLiteral("Language_");

// The settings file's text: UTF-8 here, the code page on Windows.
QByteArray bytesOf(const QString &text) {
  AnsiCodec::Encoded encoded = OwnFileText::encode(text);
  // Throwing here keeps a text that cannot be encoded from reaching writeString() or eraseKey().
  if (!encoded.ok())
    throw VeldrError(encoded.refusal);
  return encoded.bytes;
}

} // namespace

// The match is exact, unlike in qtLanguageFor(), which trims the code and ignores its case.
bool LanguageList::isProtectedCode(const QString &code) {
  return code == QLatin1String("PLK") || code == QLatin1String("ENU");
}

QString LanguageList::nextKey(const QStringList &keys) {
  // Starting at -1 makes the first key "Language_0" when no key has a number. With "Language_0",
  // "language_7" and "Language_12x" the highest is 12, and the new key is "Language_13".
  int highest = -1;
  for (const QString &key : keys) {
    const qsizetype at = key.indexOf(kKeyPrefix, 0, Qt::CaseInsensitive);
    if (at < 0)
      continue;
    // Up to three digits follow the prefix; anything else ends the number.
    int number = 0, digits = 0;
    for (qsizetype i = at + kKeyPrefix.size(); i < key.size() && digits < 3; ++i, ++digits) {
      if (!key[i].isDigit())
        break;
      number = number * 10 + key[i].digitValue();
    }
    // A bare "Language_" has no number; without this test it would count as 0.
    if (digits > 0)
      highest = std::max(highest, number);
  }
  return kKeyPrefix + QString::number(highest + 1);
}

QString LanguageList::entryProblem(const QString &code, const QString &name) {
  const bool isCode[] = {true, false};
  // The code is tested before the name, and the first problem found is the one returned.
  for (const bool ofCode : isCode) {
    const QString &text = ofCode ? code : name;
    // Trimming serves this test only: spaces around a text that is not empty are accepted and stay
    // in it.
    if (Ascii::trimmed(text).isEmpty())
      return ErrorText::text(ofCode ? "A language needs a code." : "A language needs a name.");
    if (text.contains(u';'))
      return ErrorText::text(
          ofCode
              ? "The language's code cannot contain \";\", which separates the parts of its entry."
              : "The language's name cannot contain \";\", which separates the parts of its "
                "entry.");
    // This asks AnsiCodec, not the encoder bytesOf() uses, so a text can be refused here even
    // where the settings file is written as UTF-8.
    const AnsiCodec::Encoded encoded = AnsiCodec::encode(text);
    if (!encoded.ok())
      return encoded.refusal;
    // This covers tabs and line breaks; a line break would split the entry's line in the settings
    // file.
    for (const QChar c : text)
      if (c.unicode() < 0x20)
        return ErrorText::text(ofCode ? "The language's code cannot contain a control character."
                                      : "The language's name cannot contain a control character.");
  }
  return QString();
}

QString LanguageList::fileNameOnly(const QString &path) {
  QString name = path;
  // Both separators count on every platform: "LANGUAGE\de.xml" and "LANGUAGE/de.xml" both give
  // "de.xml". A path that ends in a separator gives an empty name, which findFile() answers with
  // an empty result.
  const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  return slash >= 0 ? name.mid(slash + 1) : name;
}

QString LanguageList::findFile(const QString &fileName, const QStringList &folders) {
  const QString name = fileNameOnly(fileName);
  // "." and ".." have no separator, so fileNameOnly() lets them through, but they name folders.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    return {};
  for (const QString &folder : folders) {
    const QDir dir(folder);
    if (!dir.exists())
      continue;
    QString found;
#ifndef Q_OS_WIN
    // (Windows finds the file in any letter case: there the name on disk is looked up below.)
    if (QFileInfo(dir.filePath(name)).isFile())
      found = dir.filePath(name);
#endif
    if (found.isEmpty()) {
      for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // An exact match replaces a looser one found earlier and ends the search.
        if (entry == name) {
          found = dir.filePath(entry);
          break;
        }
        // Among names that differ only in letter case, the first in the listing's order is kept.
        if (found.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0)
          found = dir.filePath(entry);
      }
    }
    // Only a regular file (a link is followed): a FIFO or a device named like a translation
    // would hang the reader.
    if (!found.isEmpty() && QFileInfo(found).isFile())
      return found;
  }
  return {};
}

QStringList LanguageList::searchFolders(const QString &languageDir, const QString &executableDir) {
  QStringList folders{languageDir};
  const QDir exe(executableDir);
  for (const QString &shipped : {exe.filePath(QStringLiteral("LANGUAGE")),
                                 exe.filePath(QStringLiteral("../share/veldr-ini/LANGUAGE"))}) {
    // cleanPath() resolves the "..": from "/opt/x/bin" the second folder becomes
    // "/opt/x/share/veldr-ini/LANGUAGE".
    const QString clean = QDir::cleanPath(shipped);
    // languageDir stands in the list as it was given, so contains() could miss it when it is spelt
    // with, say, a trailing slash; the second test compares its cleaned form. Folders are not
    // checked for existence here, as findFile() skips missing ones.
    if (!folders.contains(clean) && QDir::cleanPath(languageDir) != clean)
      folders << clean;
  }
  return folders;
}

QString LanguageList::qtLanguageFor(const QString &code) {
  static const QHash<QString, QString> table{
      {QStringLiteral("PLK"), QStringLiteral("pl")},
      {QStringLiteral("ENU"), QStringLiteral("en")},
      {QStringLiteral("ENG"), QStringLiteral("en")},
      {QStringLiteral("DEU"), QStringLiteral("de")},
      {QStringLiteral("FRA"), QStringLiteral("fr")},
      {QStringLiteral("ESP"), QStringLiteral("es")},
      {QStringLiteral("ESN"), QStringLiteral("es")},
      {QStringLiteral("ITA"), QStringLiteral("it")},
      {QStringLiteral("CSY"), QStringLiteral("cs")},
      {QStringLiteral("SKY"), QStringLiteral("sk")},
      {QStringLiteral("RUS"), QStringLiteral("ru")},
      {QStringLiteral("UKR"), QStringLiteral("uk")},
      {QStringLiteral("HUN"), QStringLiteral("hu")},
      {QStringLiteral("PTB"), QStringLiteral("pt_BR")},
      {QStringLiteral("PTG"), QStringLiteral("pt_PT")},
      {QStringLiteral("NLD"), QStringLiteral("nl")},
      {QStringLiteral("SVE"), QStringLiteral("sv")},
      {QStringLiteral("DAN"), QStringLiteral("da")},
      {QStringLiteral("FIN"), QStringLiteral("fi")},
      {QStringLiteral("NOR"), QStringLiteral("nb")},
      {QStringLiteral("JPN"), QStringLiteral("ja")},
      {QStringLiteral("KOR"), QStringLiteral("ko")},
      {QStringLiteral("CHS"), QStringLiteral("zh_CN")},
      {QStringLiteral("CHT"), QStringLiteral("zh_TW")},
      {QStringLiteral("TRK"), QStringLiteral("tr")},
      {QStringLiteral("BGR"), QStringLiteral("bg")},
      {QStringLiteral("HRV"), QStringLiteral("hr")},
      {QStringLiteral("LTH"), QStringLiteral("lt")},
      {QStringLiteral("LVI"), QStringLiteral("lv")},
      {QStringLiteral("ROM"), QStringLiteral("ro")},
  };
  // " plk " is looked up as "PLK" and gives "pl"; an unknown code gives an empty text.
  return table.value(Ascii::upper(code.trimmed()));
}

void LanguageList::saveActiveLanguage(const QString &settingsFile, int index) {
  ProfileIni(settingsFile).writeInteger(kMain, "LangActive", index);
}

// For example "DEU", "Deutsch" and "de.xml" are stored as "DEU;Deutsch;de.xml"; a ";" inside the
// name would shift the file part. A key already in use has its entry overwritten, so a new entry
// should take its key from nextKey().
void LanguageList::writeEntry(const QString &settingsFile, const QString &key, const QString &code,
                              const QString &name, const QString &file) {
  ProfileIni(settingsFile)
      .writeString(kLanguage, bytesOf(key), bytesOf(code + u';' + name + u';' + file));
}

// The other keys keep their numbers: after "Language_1" is deleted from 0, 1 and 2, nextKey()
// still gives "Language_3".
void LanguageList::deleteKey(const QString &settingsFile, const QString &key) {
  ProfileIni(settingsFile).eraseKey(kLanguage, bytesOf(key));
}

QList<LanguageList::Shipped> LanguageList::shippedTranslations(const QStringList &folders) {
  QList<Shipped> result;
  QStringList seen;
  for (const QString &folder : folders) {
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(
             {QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name)) {
      // A file name already accepted from an earlier folder hides the same name here, in any
      // letter case.
      if (seen.contains(entry.fileName(), Qt::CaseInsensitive))
        continue;
      // Read as it is applied, by the one reader of translation files: its guards, its decoding.
      TranslationFile file;
      try {
        file = Translation::readFile(entry.filePath());
      } catch (const VeldrError &) {
        // A file the reader refuses with a VeldrError is left out, and the rest are still listed.
        continue;
      }
      // Only a code and name that writeEntry() can store are offered.
      if (!file.code.isEmpty() && !file.name.isEmpty() &&
          entryProblem(file.code, file.name).isEmpty()) {
        result.append({file.code, file.name, entry.fileName()});
        // The name is noted only once its file is accepted, so a broken file in one folder does
        // not hide a good one of the same name in a later folder.
        seen << entry.fileName();
      }
    }
  }
  return result;
}
