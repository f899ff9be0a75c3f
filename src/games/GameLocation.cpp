#include "GameLocation.h"

#include "SteamLibraries.h"
#include "app/PathFunc.h"
#include "platform/Ascii.h"
#include "platform/ProfileIni.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>
#endif

namespace {

const QString kGameKey = QStringLiteral("Software\\Bethesda Softworks\\Oblivion");
const QString kGameKey32 = QStringLiteral("Software\\Wow6432Node\\Bethesda Softworks\\Oblivion");
const QString kInstalledPath = QStringLiteral("Installed Path");
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
const QString kUserShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders");
const QString kPersonal = QStringLiteral("Personal");
const QStringList kSteamApps = {QStringLiteral("22330"), QStringLiteral("900883")};

bool isSeparator(QChar c) {
  return c == u'\\' || c == u'/';
}

// The entry of `folder` named `name` in any letter case: the exact name first, else the first
// in name order; empty when none.
QString entryInAnyCase(const QString &folder, const QString &name, bool filesOnly) {
  const QDir dir(folder);
#ifndef Q_OS_WIN
  // (Windows finds the entry in any letter case: there the name on disk is looked up below.)
  const QFileInfo exact(dir.filePath(name));
  if (filesOnly ? exact.isFile() : exact.exists())
    return name;
#endif
  const QDir::Filters kind = filesOnly ? QDir::Files : QDir::AllEntries;
  const QStringList entries = dir.entryList(
      QStringList(), kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  QString found;
  for (const QString &entry : entries) {
    if (entry == name)
      return entry;
    if (found.isEmpty() && entry.compare(name, Qt::CaseInsensitive) == 0)
      found = entry;
  }
  return found;
}

// `name` in `folder`, joined with "/" unless the folder already ends in a separator; a path kept
// is never one of mixed separators.
QString joined(const QString &folder, const QString &name) {
  if (folder.isEmpty() || isSeparator(folder.back()))
    return folder + name;
  return folder + u'/' + name;
}

// The path of a file of `folder` named `name` in any letter case; empty when there is none.
QString fileInAnyCase(const QString &folder, const QString &name) {
  const QString entry = entryInAnyCase(folder, name, true);
  return entry.isEmpty() ? QString() : joined(folder, entry);
}

// The user folder of a prefix under drive_c/users: Proton's "steamuser" when present, else the
// first other than "Public".
QString wineUser(const QString &prefix) {
  const QString users = LocalPathInPrefix(prefix, QStringLiteral("C:\\users"));
  if (users.isEmpty())
    return {};
  const QStringList names =
      QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  QString first;
  for (const QString &name : names) {
    if (name == QLatin1String("steamuser"))
      return name;
    if (first.isEmpty() && name.compare(QLatin1String("Public"), Qt::CaseInsensitive) != 0)
      first = name;
  }
  return first;
}

// "%USERPROFILE%" (any letter case) replaced by the user's profile folder.
QString expandUserProfile(QString path, const QString &profile) {
  static const QString variable = QStringLiteral("%USERPROFILE%");
  qsizetype at = 0;
  while ((at = path.indexOf(variable, at, Qt::CaseInsensitive)) >= 0) {
    path.replace(at, variable.size(), profile);
    at += profile.size();
  }
  return path;
}

// The documents folder of a prefix: Shell Folders' Personal, else User Shell Folders' Personal,
// else the user's Documents (or My Documents) folder when it exists.
QString documentsOfPrefix(const QString &prefix) {
  const QString user = wineUser(prefix);
  const QString profile = user.isEmpty() ? QString() : QStringLiteral("C:\\users\\") + user;
  if (const std::optional<WineRegistry> registry = WineRegistry::load(
          prefix + QStringLiteral("/user.reg"), {kShellFolders, kUserShellFolders})) {
    if (const std::optional<QString> personal = registry->value(kShellFolders, kPersonal)) {
      const QString local = LocalPathInPrefix(prefix, *personal);
      if (!local.isEmpty())
        return local;
    }
    // Without a user folder, %USERPROFILE%\Documents has no drive left and maps to nothing.
    if (const std::optional<QString> personal = registry->value(kUserShellFolders, kPersonal)) {
      const QString local = LocalPathInPrefix(prefix, expandUserProfile(*personal, profile));
      if (!local.isEmpty())
        return local;
    }
  }
  if (profile.isEmpty())
    return {};
  for (const QString &name : {QStringLiteral("Documents"), QStringLiteral("My Documents")}) {
    const QString local = LocalPathInPrefix(prefix, profile + u'\\' + name);
    if (QFileInfo(local).isDir())
      return local;
  }
  return {};
}

bool hasRegistry(const QString &prefix) {
  return QFileInfo(prefix + QStringLiteral("/system.reg")).isFile() ||
         QFileInfo(prefix + QStringLiteral("/user.reg")).isFile();
}

// A launcher's settings are small; larger files are no settings of theirs.
constexpr qint64 kMaxLauncherFileSize = 1024 * 1024;

// The folders where a launcher keeps its data or settings: the XDG folder when it is set, then
// the one under the home folder.
QStringList userFolders(const QString &xdg, const QString &home, const QString &underHome) {
  QStringList folders;
  if (QDir::isAbsolutePath(xdg))
    folders += QDir::cleanPath(xdg);
  if (QDir::isAbsolutePath(home))
    folders += QDir::cleanPath(home) + u'/' + underHome;
  return folders;
}

// A path written in a launcher's file: absolute, or "~/..." under the home folder.
QString launcherPath(QString path, const QString &home) {
  path = path.trimmed();
  if (path.startsWith(QLatin1String("~/")) && QDir::isAbsolutePath(home))
    path = QDir::cleanPath(home) + path.mid(1);
  return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
}

// The folders inside `folder`, in name order.
QStringList subFolders(const QString &folder) {
  QStringList folders;
  for (const QString &name :
       QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
    folders += folder + u'/' + name;
  return folders;
}

// The regular files of `folder` with that suffix, in name order, each read whole when small.
QList<QByteArray> launcherFiles(const QString &folder, const QString &pattern) {
  QList<QByteArray> files;
  for (const QString &name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
    if (const std::optional<QByteArray> bytes =
            ReadSmallRegularFile(folder + u'/' + name, kMaxLauncherFileSize))
      files += *bytes;
  return files;
}

// Heroic keeps each game's settings as {"<app>": {"winePrefix": "...", ...}, "version": ...}.
QStringList heroicPrefixes(const LocatorEnvironment &env) {
  QStringList prefixes;
  if (QDir::isAbsolutePath(env.home))
    prefixes +=
        subFolders(QDir::cleanPath(env.home) + QStringLiteral("/Games/Heroic/Prefixes/default"));
  for (const QString &config : userFolders(env.xdgConfigHome, env.home, QStringLiteral(".config")))
    for (const QByteArray &bytes :
         launcherFiles(config + QStringLiteral("/heroic/GamesConfig"), QStringLiteral("*.json"))) {
      const QJsonObject settings = QJsonDocument::fromJson(bytes).object();
      for (auto game = settings.begin(); game != settings.end(); ++game) {
        const QJsonValue prefix = game.value().toObject().value(QLatin1String("winePrefix"));
        if (const QString path = launcherPath(prefix.toString(), env.home); !path.isEmpty())
          prefixes += path;
      }
    }
  return prefixes;
}

QStringList bottlesPrefixes(const LocatorEnvironment &env) {
  QStringList prefixes;
  for (const QString &data : userFolders(env.xdgDataHome, env.home, QStringLiteral(".local/share")))
    prefixes += subFolders(data + QStringLiteral("/bottles/bottles"));
  if (QDir::isAbsolutePath(env.home))
    prefixes += subFolders(QDir::cleanPath(env.home) +
                           QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles"));
  return prefixes;
}

// Lutris keeps each game as YAML with "  prefix: <folder>" under "game:". Only that one value is
// wanted, so a line is read for it instead of the whole YAML being parsed.
QStringList lutrisPrefixes(const LocatorEnvironment &env) {
  QStringList prefixes;
  QStringList folders;
  for (const QString &config : userFolders(env.xdgConfigHome, env.home, QStringLiteral(".config")))
    folders += config + QStringLiteral("/lutris/games");
  for (const QString &data : userFolders(env.xdgDataHome, env.home, QStringLiteral(".local/share")))
    folders += data + QStringLiteral("/lutris/games");
  for (const QString &folder : folders)
    for (const QByteArray &bytes : launcherFiles(folder, QStringLiteral("*.yml")))
      for (const QByteArray &line : bytes.split('\n')) {
        QByteArray value = line.trimmed();
        if (!value.startsWith("prefix:"))
          continue;
        value = value.mid(7).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
          value = value.mid(1, value.size() - 2);
        if (const QString path = launcherPath(QString::fromUtf8(value), env.home); !path.isEmpty())
          prefixes += path;
      }
  return prefixes;
}

// Heroic and Lutris run a game under Proton in a folder whose "pfx" is the Wine prefix.
QString wineprefixIn(const QString &folder) {
  const QString proton = folder + QStringLiteral("/pfx");
  return !hasRegistry(folder) && hasRegistry(proton) ? proton : folder;
}

class WinePrefixRegistry : public GameRegistry {
public:
  explicit WinePrefixRegistry(LocatorEnvironment env) : m_env(std::move(env)) {}

  DefaultGameLocation locate() const override {
    QString firstPrefix;
    for (const QString &prefix : WinePrefixes(m_env)) {
      if (!hasRegistry(prefix))
        continue;
      if (firstPrefix.isEmpty())
        firstPrefix = prefix;
      const std::optional<QString> installed = installedPath(prefix);
      if (!installed)
        continue;
      DefaultGameLocation location = inPrefix(prefix);
      location.installDir = LocalPathInPrefix(prefix, *installed);
      if (!location.steamAppId.isEmpty())
        location.installDir = inSteamLibrary(prefix, location.installDir);
      // The key outlives an uninstall (Steam keeps the prefix): only a folder that is there
      // counts.
      if (location.installDir.isEmpty() || !QFileInfo(location.installDir).isDir())
        continue;
      return location;
    }
    return firstPrefix.isEmpty() ? DefaultGameLocation() : inPrefix(firstPrefix);
  }

private:
  static DefaultGameLocation inPrefix(const QString &prefix) {
    DefaultGameLocation location;
    location.prefix = prefix;
    location.steamAppId = SteamAppOfPrefix(prefix);
    location.personalDir = documentsOfPrefix(prefix);
    return location;
  }

  // A Proton game whose registry names a folder the prefix does not hold (the path Steam has on
  // Windows, C:\Program Files (x86)\Steam\steamapps\common\<game>) is in its Steam library's
  // steamapps/common under the same folder name; the mapped path stays when that is missing too.
  static QString inSteamLibrary(const QString &prefix, const QString &installDir) {
    if (installDir.isEmpty() || QFileInfo(installDir).isDir())
      return installDir;
    const QString name = QFileInfo(QDir::cleanPath(installDir)).fileName();
    const QString common = QDir::cleanPath(prefix + QStringLiteral("/../../../common"));
    const QString found = PathInAnyCase(common, {name});
    if (name.isEmpty() || !QFileInfo(found).isDir())
      return installDir;
    return isSeparator(installDir.back()) ? joined(found, QString()) : found;
  }

  // The game's "Installed Path" in the prefix's system.reg; nothing when neither key names one.
  static std::optional<QString> installedPath(const QString &prefix) {
    const std::optional<WineRegistry> registry =
        WineRegistry::load(prefix + QStringLiteral("/system.reg"), {kGameKey, kGameKey32});
    if (!registry)
      return std::nullopt;
    for (const QString &key : {kGameKey, kGameKey32}) {
      const std::optional<QString> path = registry->value(key, kInstalledPath);
      if (path && !path->isEmpty())
        return path;
    }
    return std::nullopt;
  }

  LocatorEnvironment m_env;
};

#ifdef Q_OS_WIN
// A string value read without creating or changing anything (QSettings opens its key for writing
// and would create a missing one); empty when the key or the value is missing.
QString readRegistryString(HKEY root, const wchar_t *subKey, const wchar_t *name, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return {};
  QString text;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One more character than the data, so a value stored without its NUL still ends in one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    DWORD got = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()),
                         &got) == ERROR_SUCCESS)
      text = QString::fromWCharArray(buffer.data());
  }
  RegCloseKey(key);
  return text;
}

class WindowsRegistry : public GameRegistry {
public:
  DefaultGameLocation locate() const override {
    DefaultGameLocation location;
    // The game is a 32-bit program: its key is in the 32-bit view (Wow6432Node on 64-bit
    // Windows).
    for (const REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
      location.installDir = readRegistryString(
          HKEY_LOCAL_MACHINE, L"SOFTWARE\\Bethesda Softworks\\Oblivion", L"Installed Path", view);
      if (!location.installDir.isEmpty())
        break;
    }
    location.personalDir = readRegistryString(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        L"Personal", 0);
    return location;
  }
};
#endif

} // namespace

LocatorEnvironment LocatorEnvironment::fromProcess() {
  LocatorEnvironment env;
  env.home = qEnvironmentVariable("HOME");
  if (env.home.isEmpty())
    env.home = QDir::homePath();
  env.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
  env.winePrefix = qEnvironmentVariable("WINEPREFIX");
  env.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  return env;
}

namespace {

GameRegistry::Factory &systemReplacement() {
  static GameRegistry::Factory factory;
  return factory;
}

} // namespace

void GameRegistry::replaceSystem(Factory factory) {
  systemReplacement() = std::move(factory);
}

std::unique_ptr<GameRegistry> GameRegistry::forSystem(const LocatorEnvironment &env) {
  if (const Factory &replacement = systemReplacement())
    return replacement(env);
#ifdef Q_OS_WIN
  Q_UNUSED(env);
  return std::make_unique<WindowsRegistry>();
#else
  return forWinePrefixes(env);
#endif
}

std::unique_ptr<GameRegistry> GameRegistry::forWinePrefixes(const LocatorEnvironment &env) {
  return std::make_unique<WinePrefixRegistry>(env);
}

QStringList SteamRoots(const LocatorEnvironment &env) {
  QStringList roots;
  if (QDir::isAbsolutePath(env.xdgDataHome))
    roots += env.xdgDataHome + QStringLiteral("/Steam");
  if (QDir::isAbsolutePath(env.home)) {
    const QString home = QDir::cleanPath(env.home);
    roots += home + QStringLiteral("/.local/share/Steam");
    roots += home + QStringLiteral("/.steam/steam");
    roots += home + QStringLiteral("/.steam/debian-installation");
    roots += home + QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam");
    roots += home + QStringLiteral("/snap/steam/common/.local/share/Steam");
  }
  return roots;
}

QStringList WinePrefixes(const LocatorEnvironment &env) {
  QStringList candidates;
  if (QDir::isAbsolutePath(env.winePrefix))
    candidates += env.winePrefix;
  for (const QString &library : SteamLibraries::libraries(SteamRoots(env)))
    for (const QString &app : kSteamApps)
      candidates +=
          PathInAnyCase(library, {QStringLiteral("steamapps"), QStringLiteral("compatdata"), app,
                                  QStringLiteral("pfx")});
  for (const QString &prefix : heroicPrefixes(env) + bottlesPrefixes(env) + lutrisPrefixes(env))
    candidates += wineprefixIn(prefix);
  if (QDir::isAbsolutePath(env.home))
    candidates += QDir::cleanPath(env.home) + QStringLiteral("/.wine");

  QStringList prefixes;
  QSet<QString> seen;
  for (const QString &candidate : candidates) {
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || seen.contains(canonical))
      continue;
    seen.insert(canonical);
    prefixes += QDir::cleanPath(candidate);
  }
  return prefixes;
}

QString SteamAppOfPrefix(const QString &prefix) {
  const QStringList segments = QDir::cleanPath(prefix).split(u'/');
  if (segments.size() < 4 || segments.last() != QLatin1String("pfx") ||
      segments[segments.size() - 3].compare(QLatin1String("compatdata"), Qt::CaseInsensitive) != 0)
    return {};
  const QString &app = segments[segments.size() - 2];
  return kSteamApps.contains(app) ? app : QString();
}

QString PathInAnyCase(const QString &folder, const QStringList &components) {
  QString path = folder;
  bool exists = QFileInfo(folder).isDir();
  for (const QString &component : components) {
    if (component.isEmpty())
      continue;
    QString name = component;
    if (exists) {
      const QString entry = entryInAnyCase(path, component, false);
      if (entry.isEmpty())
        exists = false;
      else
        name = entry;
    }
    path = joined(path, name);
    exists = exists && QFileInfo(path).isDir();
  }
  return path;
}

QString LocalPathInPrefix(const QString &prefix, const QString &windowsPath) {
  if (prefix.isEmpty() || windowsPath.size() < 2 || windowsPath[1] != u':')
    return {};
  const QChar letter = windowsPath[0].toLower();
  if (letter < u'a' || letter > u'z')
    return {};

  const QString link = prefix + QStringLiteral("/dosdevices/") + letter + u':';
  const QFileInfo device(link);
  QString root;
  if (device.isSymLink())
    root = device.symLinkTarget();
  else if (device.isDir())
    root = link;
  else if (letter == u'c')
    root = prefix + QStringLiteral("/drive_c");
  if (root.isEmpty())
    return {};

  // The components after the drive, "." and ".." taken as Windows takes them.
  QStringList components;
  const QStringList segments = QString(windowsPath.mid(2)).replace(u'/', u'\\').split(u'\\');
  for (const QString &segment : segments) {
    if (segment.isEmpty() || segment == QLatin1String("."))
      continue;
    if (segment == QLatin1String("..")) {
      if (!components.isEmpty())
        components.removeLast();
      continue;
    }
    components += segment;
  }
  QString path = PathInAnyCase(QDir::cleanPath(root), components);
  if (!components.isEmpty() && isSeparator(windowsPath.back()))
    path = joined(path, QString());
  return path;
}

QString StandardIniPath(const DefaultGameLocation &location) {
  if (!location.installDir.isEmpty()) {
    const QString local = fileInAnyCase(location.installDir, QStringLiteral("Oblivion.ini"));
    if (!local.isEmpty() &&
        ProfileIni(local).readInteger("General", "bUseMyGamesDirectory", 1) == 0)
      return local;
  }
  if (location.personalDir.isEmpty())
    return {};
  return PathInAnyCase(
      location.personalDir,
      {QStringLiteral("My Games"), QStringLiteral("Oblivion"), QStringLiteral("Oblivion.ini")});
}

QString IniTheGameReadsInstead(const DefaultGameLocation &location, const QString &listed) {
  const QString read = StandardIniPath(location);
  const auto canonical = [](const QString &path) {
    return path.isEmpty() || !QFileInfo(path).isFile() ? QString()
                                                       : QFileInfo(path).canonicalFilePath();
  };
  const QString readFile = canonical(read), listedFile = canonical(listed);
  if (readFile.isEmpty() || listedFile.isEmpty() || readFile == listedFile)
    return {};
  const QStringList candidates = {
      location.installDir.isEmpty()
          ? QString()
          : fileInAnyCase(location.installDir, QStringLiteral("Oblivion.ini")),
      location.personalDir.isEmpty()
          ? QString()
          : PathInAnyCase(location.personalDir,
                          {QStringLiteral("My Games"), QStringLiteral("Oblivion"),
                           QStringLiteral("Oblivion.ini")})};
  for (const QString &candidate : candidates)
    if (canonical(candidate) == listedFile)
      return read;
  return {};
}

QString ExpectedExePath(const QString &installDir) {
  static const QString exe = QStringLiteral("Oblivion.exe");
  if (installDir.isEmpty())
    return exe;
  const QString found = fileInAnyCase(installDir, exe);
  return found.isEmpty() ? joined(installDir, exe) : found;
}

GameLaunch LaunchFor(const DefaultGameLocation &location) {
  GameLaunch launch;
  if (location.installDir.isEmpty())
    return launch;
  const QString exe = fileInAnyCase(location.installDir, QStringLiteral("Oblivion.EXE"));
  if (exe.isEmpty())
    return launch;
#ifdef Q_OS_WIN
  launch.kind = GameLaunch::Kind::ShellOpen;
  launch.program = exe;
  launch.workingDir = location.installDir;
#else
  if (location.prefix.isEmpty())
    return launch;
  if (!location.steamAppId.isEmpty()) {
    launch.kind = GameLaunch::Kind::Url;
    launch.url = QStringLiteral("steam://rungameid/") + location.steamAppId;
    return launch;
  }
  launch.kind = GameLaunch::Kind::Process;
  launch.program = QStringLiteral("wine");
  launch.arguments = {exe};
  launch.workingDir = location.installDir;
  launch.winePrefix = location.prefix;
#endif
  return launch;
}
