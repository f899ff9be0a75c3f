#include "StartupSettings.h"

#include "platform/OwnFileText.h"
#include "platform/ProfileIni.h"

#include <QDir>

namespace {
const QByteArray kMain("Main");
const QByteArray kLanguage("Language");
const QByteArray kVerLangActive("VerLangActive");
const QByteArray kLangActive("LangActive");
} // namespace

LanguageEntry SplitLanguageValue(const QString &value) {
  LanguageEntry entry;
  QString rest = value;
  const qsizetype first = rest.indexOf(u';');
  if (first >= 0) {
    entry.code = rest.left(first);
    rest = rest.mid(first + 1);
  }
  const qsizetype second = rest.indexOf(u';');
  if (second >= 0) {
    entry.name = rest.left(second);
    entry.file = rest.mid(second + 1);
  } else {
    entry.file = rest;
  }
  return entry;
}

unsigned char ReadLanguageSettings(StartupSettings &settings) {
  ProfileIni ini(settings.Paths.SettingsFileName);

  // The missing keys go in with one replace of the file: a write that fails leaves none of them,
  // so the next start adds them all again. Written one by one, a LangActive that got in without
  // its Language_0 would leave the language list empty for good.
  QList<ProfileIni::Write> missing;
  if (ini.valueExists(kMain, kVerLangActive))
    settings.VerLangActive = ini.readInteger(kMain, kVerLangActive, 0);
  else
    missing.append({kMain, kVerLangActive, "0"});

  if (ini.valueExists(kMain, kLangActive)) {
    settings.LangActive = ini.readInteger(kMain, kLangActive, 0);
  } else {
    missing.append({kMain, kLangActive, "0"});
    missing.append({kLanguage, "Language_0", "PLK;polski;polish.xml"});
  }
  if (!missing.isEmpty())
    ini.writeStrings(missing);

  for (const QByteArray &key : ini.keys(kLanguage)) {
    const LanguageEntry entry =
        SplitLanguageValue(OwnFileText::decode(ini.readString(kLanguage, key, "PLK")));
    settings.LanguageKeys.append(OwnFileText::decode(key));
    settings.LanguageCodes.append(entry.code);
    settings.LanguageNames.append(entry.name);
    settings.LanguageFiles.append(entry.file);
  }

  return static_cast<unsigned char>(settings.LangActive & 0xFF);
}

StartupSettings StartupSettings::Load(const ProgramPaths &paths) {
  StartupSettings settings;
  settings.Paths = paths;
  // A language folder that cannot be made only means no translation can be found later.
  QDir().mkpath(paths.LanguageDir);
  settings.LangActive = ReadLanguageSettings(settings);
  if (settings.LangActive >= settings.LanguageFiles.size())
    settings.LangActive = 0;
  // With an empty language list there is no entry to take: no translation file is active.
  settings.ActiveLanguageFile = settings.LanguageFiles.value(settings.LangActive);
  return settings;
}
