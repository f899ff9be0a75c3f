#pragma once

#include <QString>

#include <functional>

// The path with a folder separator at its end: unchanged when empty or when it already ends in
// "\" or "/"; otherwise the native separator is appended.
QString AddBackslash(const QString &path);

// Where the program keeps its own files.
struct ProgramPaths {
  QString ProgramDir;       // ends in a separator
  QString SettingsFileName; // ProgramDir + executable base name + "_Src.INI"
  QString GameListFileName; // ProgramDir + executable base name + ".INI"
  QString LanguageDir;      // ProgramDir + "LANGUAGE"
};

// ProgramDir is the executable's folder when the program may write there (portable use, the
// build folder) and it is not the bin folder of an installation (one with share/veldr-ini beside
// it); otherwise the per-user data folder. The file names keep the executable's base
// name either way. `isWritable` and `userDataDir` are for tests; by default the folder's
// permissions and QStandardPaths::AppDataLocation decide.
ProgramPaths ResolveProgramPaths(const QString &executablePath,
                                 const std::function<bool(const QString &)> &isWritable = {},
                                 const QString &userDataDir = QString());
