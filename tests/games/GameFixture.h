#pragma once

#include "TestRegistry.h"

#include "games/GameLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <unistd.h>

// Registry files as Wine writes them. The texts are raw literals, so they read as the files do.
namespace Reg {

inline QByteArray file(const QByteArray &body) {
  return QByteArray("WINE REGISTRY Version 2\n"
                    ";; All keys relative to \\\\Machine\n\n"
                    "#arch=win64\n\n") +
         body;
}

// The game's key with its install folder, in the 64-bit view or (wow6432) the 32-bit one.
inline QByteArray game(const QByteArray &installedPath, bool wow6432 = false) {
  return QByteArray(wow6432 ? R"([Software\\Wow6432Node\\Bethesda Softworks\\Oblivion] 1700000000)"
                            : R"([Software\\Bethesda Softworks\\Oblivion] 1700000000)") +
         "\n#time=1da5e1f4e3b2c40\n"
         R"("Installed Path"=")" +
         installedPath + "\"\n\n";
}

inline QByteArray shellFolders(const QByteArray &personal) {
  return QByteArray(
             R"([Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders] 1700000000)"
             "\n"
             R"("Desktop"="C:\\users\\steamuser\\Desktop")"
             "\n"
             R"("Personal"=")") +
         personal + "\"\n\n";
}

} // namespace Reg

// A home folder inside a temporary folder, where the tests build Wine prefixes and Steam
// libraries; nothing outside it is ever looked at.
class FakeHome {
public:
  QString path(const QString &relative = QString()) const {
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
  }

  LocatorEnvironment env(const QString &winePrefix = QString()) const {
    return {m_dir.path(), QString(), winePrefix};
  }

  void mkdir(const QString &relative) const {
    if (!QDir().mkpath(path(relative)))
      QTest::qFail(qPrintable(QStringLiteral("cannot create ") + relative), __FILE__, __LINE__);
  }

  void write(const QString &relative, const QByteArray &bytes) const {
    mkdir(QFileInfo(path(relative)).path().mid(m_dir.path().size() + 1));
    TestRegistry::writeAll(path(relative), bytes);
  }

  // A symbolic link at `relative` holding `target` as given (relative targets stay relative).
  void link(const QString &relative, const QString &target) const {
    mkdir(QFileInfo(path(relative)).path().mid(m_dir.path().size() + 1));
#ifdef Q_OS_WIN
    std::error_code error;
    std::filesystem::create_symlink(QDir::toNativeSeparators(target).toStdWString(),
                                    QDir::toNativeSeparators(path(relative)).toStdWString(), error);
    if (error)
#else
    if (::symlink(QFile::encodeName(target).constData(),
                  QFile::encodeName(path(relative)).constData()) != 0)
#endif
      QTest::qFail(qPrintable(QStringLiteral("cannot link ") + relative), __FILE__, __LINE__);
  }

  // A prefix as wineboot leaves it: drive_c/users/<user>/Documents, dosdevices/c: -> ../drive_c,
  // z: -> the fake home (standing in for "/"), and the registry files given (an empty one is
  // left out). Returns the prefix's path.
  QString prefix(const QString &relative, const QByteArray &system, const QByteArray &user,
                 const QString &userName = QStringLiteral("steamuser")) const {
    mkdir(relative + QStringLiteral("/drive_c/users/Public"));
    mkdir(relative + QStringLiteral("/drive_c/users/") + userName + QStringLiteral("/Documents"));
    link(relative + QStringLiteral("/dosdevices/c:"), QStringLiteral("../drive_c"));
    link(relative + QStringLiteral("/dosdevices/z:"), m_dir.path());
    if (!system.isEmpty())
      write(relative + QStringLiteral("/system.reg"), Reg::file(system));
    if (!user.isEmpty())
      write(relative + QStringLiteral("/user.reg"), Reg::file(user));
    return path(relative);
  }

  // A Steam library's Proton prefix of `app` under `library` (relative to the home).
  QString protonPrefix(const QString &library, const QString &app, const QByteArray &system,
                       const QByteArray &user) const {
    return prefix(library + QStringLiteral("/steamapps/compatdata/") + app + QStringLiteral("/pfx"),
                  system, user);
  }

private:
  QTemporaryDir m_dir;
};
