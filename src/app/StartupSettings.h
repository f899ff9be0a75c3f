#pragma once

#include "PathFunc.h"

#include <QStringList>

// What the program reads from its settings file before any window exists, alive for the whole
// run. The four language lists always have the same length; entry i of each is language i.
struct StartupSettings {
  ProgramPaths Paths;
  int VerLangActive = 0;
  int LangActive = 0;
  QStringList LanguageKeys;
  QStringList LanguageCodes;
  QStringList LanguageNames;
  QStringList LanguageFiles;
  QString ActiveLanguageFile;

  // The start-up routine: makes the language folder, reads or creates the settings and the
  // language list, and picks the active language. A settings file that cannot be created throws
  // VeldrError("Cannot write to <path>.").
  static StartupSettings Load(const ProgramPaths &paths);
};

// Reads (or, when missing, writes) the Main keys and reads the Language list into `settings`.
// Returns the low 8 bits of LangActive.
unsigned char ReadLanguageSettings(StartupSettings &settings);

// One Language entry split into code, name and translation file name.
struct LanguageEntry {
  QString code;
  QString name;
  QString file;
};
LanguageEntry SplitLanguageValue(const QString &value);
