#include "PathFunc.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AddBackslash(const QString &path) {
  if (path.isEmpty() || path.endsWith(u'\\') || path.endsWith(u'/'))
    return path;
  return path + QDir::separator();
}

ProgramPaths ResolveProgramPaths(const QString &executablePath,
                                 const std::function<bool(const QString &)> &isWritable,
                                 const QString &userDataDir) {
  const QFileInfo exe(executablePath);
  QString dir = QDir::toNativeSeparators(exe.absolutePath());
  // An installation (bin/ with share/veldr-ini/ beside it) never keeps the user's files in its
  // bin folder, even where it may write there (run as root, installed into the user's home).
  const QDir exeDir = exe.absoluteDir();
  const bool installed = exeDir.dirName() == QLatin1String("bin") &&
                         QFileInfo(exeDir.filePath(QStringLiteral("../share/veldr-ini"))).isDir();
  const bool writable = isWritable ? isWritable(dir) : QFileInfo(dir).isWritable();
  if (installed || !writable) {
    dir = userDataDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : userDataDir;
    QDir().mkpath(dir);
    dir = QDir::toNativeSeparators(dir);
  }
  ProgramPaths paths;
  paths.ProgramDir = AddBackslash(dir);
  const QString base = exe.completeBaseName();
  paths.SettingsFileName = paths.ProgramDir + base + QStringLiteral("_Src.INI");
  paths.GameListFileName = paths.ProgramDir + base + QStringLiteral(".INI");
  paths.LanguageDir = paths.ProgramDir + QStringLiteral("LANGUAGE");
  return paths;
}
