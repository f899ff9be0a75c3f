#include "GameLocation.h"

#include "SteamLibraries.h"
#include "app/PathFunc.h"
#include "platform/Ascii.h"
#include "platform/ProfileIni.h"
#include "platform/WineRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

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

// A prefix folder a launcher names, with what the launcher knows the game in it by.
struct LauncherPrefix {
  QString folder;
  GameLauncher launcher;
};

QJsonDocument jsonFile(const QString &path) {
  const std::optional<QByteArray> bytes = ReadSmallRegularFile(path, kMaxLauncherFileSize);
  return bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
}

// Heroic's settings folders: the native one (under $XDG_CONFIG_HOME or ~/.config), then the
// Flatpak's.
QStringList heroicFolders(const LocatorEnvironment &env) {
  QStringList folders;
  for (const QString &config : userFolders(env.xdgConfigHome, env.home, QStringLiteral(".config")))
    folders += config + QStringLiteral("/heroic");
  if (QDir::isAbsolutePath(env.home))
    folders += QDir::cleanPath(env.home) +
               QStringLiteral("/.var/app/com.heroicgameslauncher.hgl/config/heroic");
  return folders;
}

// The store of an installed Heroic game, as the store's own list of installed games names it:
// GOG's gog_store/installed.json {"installed": [{"appName": ...}]}, Epic's (Legendary's)
// installed.json keyed by app name, Amazon's (Nile's) [{"id": ...}], and the side-loaded games'
// sideload_apps/library.json {"games": [{"app_name": ...}]}. Empty when none lists it.
QString heroicRunner(const QString &heroic, const QString &appName) {
  const auto listed = [&](const QJsonArray &games, QLatin1String key) {
    for (const QJsonValue &game : games)
      if (game.toObject().value(key).toString() == appName)
        return true;
    return false;
  };
  if (listed(jsonFile(heroic + QStringLiteral("/gog_store/installed.json"))
                 .object()
                 .value(QLatin1String("installed"))
                 .toArray(),
             QLatin1String("appName")))
    return QStringLiteral("gog");
  if (jsonFile(heroic + QStringLiteral("/legendaryConfig/legendary/installed.json"))
          .object()
          .contains(appName))
    return QStringLiteral("legendary");
  if (listed(jsonFile(heroic + QStringLiteral("/nile_config/nile/installed.json")).array(),
             QLatin1String("id")))
    return QStringLiteral("nile");
  if (listed(jsonFile(heroic + QStringLiteral("/sideload_apps/library.json"))
                 .object()
                 .value(QLatin1String("games"))
                 .toArray(),
             QLatin1String("app_name")))
    return QStringLiteral("sideload");
  return {};
}

// The appName of the Heroic game installed in `installDir`, as GOG's or Epic's list of installed
// games names its folder; empty when neither does.
QString heroicGameIn(const LocatorEnvironment &env, const QString &installDir) {
  const QString wanted = QFileInfo(installDir).canonicalFilePath();
  if (wanted.isEmpty())
    return {};
  const auto same = [&](const QJsonValue &path) {
    const QString local = launcherPath(path.toString(), env.home);
    return !local.isEmpty() && QFileInfo(local).canonicalFilePath() == wanted;
  };
  for (const QString &heroic : heroicFolders(env)) {
    for (const QJsonValue &game : jsonFile(heroic + QStringLiteral("/gog_store/installed.json"))
                                      .object()
                                      .value(QLatin1String("installed"))
                                      .toArray())
      if (same(game.toObject().value(QLatin1String("install_path"))))
        return game.toObject().value(QLatin1String("appName")).toString();
    const QJsonObject epic =
        jsonFile(heroic + QStringLiteral("/legendaryConfig/legendary/installed.json")).object();
    for (auto game = epic.begin(); game != epic.end(); ++game)
      if (same(game.value().toObject().value(QLatin1String("install_path"))))
        return game.key();
  }
  return {};
}

// Heroic keeps each game's settings as {"<appName>": {"winePrefix": "...", ...}, "version": ...};
// its default prefixes are named after the games' titles.
QList<LauncherPrefix> heroicPrefixes(const LocatorEnvironment &env) {
  QList<LauncherPrefix> configured;
  for (const QString &heroic : heroicFolders(env))
    for (const QByteArray &bytes :
         launcherFiles(heroic + QStringLiteral("/GamesConfig"), QStringLiteral("*.json"))) {
      const QJsonObject settings = QJsonDocument::fromJson(bytes).object();
      for (auto game = settings.begin(); game != settings.end(); ++game) {
        const QJsonValue prefix = game.value().toObject().value(QLatin1String("winePrefix"));
        if (const QString path = launcherPath(prefix.toString(), env.home); !path.isEmpty())
          configured +=
              {path,
               {GameLauncher::Kind::Heroic, false, game.key(), heroicRunner(heroic, game.key())}};
      }
    }
  QList<LauncherPrefix> prefixes;
  if (QDir::isAbsolutePath(env.home))
    for (const QString &folder :
         subFolders(QDir::cleanPath(env.home) + QStringLiteral("/Games/Heroic/Prefixes/default"))) {
      LauncherPrefix prefix{folder, {GameLauncher::Kind::Heroic, false, {}, {}}};
      const QString canonical = QFileInfo(folder).canonicalFilePath();
      for (const LauncherPrefix &named : configured)
        if (QFileInfo(named.folder).canonicalFilePath() == canonical) {
          prefix.launcher = named.launcher;
          break;
        }
      prefixes += prefix;
    }
  return prefixes + configured;
}

// The bottle's name as Bottles knows it: the "Name:" of its bottle.yml, else its folder's name.
QString bottleName(const QString &bottle) {
  if (const std::optional<QByteArray> yml =
          ReadSmallRegularFile(bottle + QStringLiteral("/bottle.yml"), kMaxLauncherFileSize))
    for (const QByteArray &line : yml->split('\n'))
      if (line.startsWith("Name:")) {
        QByteArray value = line.mid(5).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
          value = value.mid(1, value.size() - 2);
        if (!value.isEmpty())
          return QString::fromUtf8(value);
      }
  return QFileInfo(bottle).fileName();
}

QList<LauncherPrefix> bottlesPrefixes(const LocatorEnvironment &env) {
  QList<LauncherPrefix> prefixes;
  const auto add = [&](const QString &folder, bool flatpak) {
    for (const QString &bottle : subFolders(folder))
      prefixes += {bottle, {GameLauncher::Kind::Bottles, flatpak, bottleName(bottle), {}}};
  };
  for (const QString &data : userFolders(env.xdgDataHome, env.home, QStringLiteral(".local/share")))
    add(data + QStringLiteral("/bottles/bottles"), false);
  if (QDir::isAbsolutePath(env.home))
    add(QDir::cleanPath(env.home) +
            QStringLiteral("/.var/app/com.usebottles.bottles/data/bottles/bottles"),
        true);
  return prefixes;
}

// A YAML scalar as Lutris writes it: plain, or in single or double quotes.
QByteArray yamlScalar(QByteArray value) {
  value = value.trimmed();
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

// Lutris keeps each game as YAML in <slug>-<time>.yml, with "  prefix: <folder>" under "game:";
// a Wine game without a prefix of its own is in ~/Games/<slug>. Only these values are wanted, so
// lines are read for them instead of the whole YAML being parsed.
QList<LauncherPrefix> lutrisPrefixes(const LocatorEnvironment &env) {
  struct Folder {
    QString path;
    bool flatpak;
  };
  QList<Folder> folders;
  for (const QString &config : userFolders(env.xdgConfigHome, env.home, QStringLiteral(".config")))
    folders += {config + QStringLiteral("/lutris/games"), false};
  for (const QString &data : userFolders(env.xdgDataHome, env.home, QStringLiteral(".local/share")))
    folders += {data + QStringLiteral("/lutris/games"), false};
  if (QDir::isAbsolutePath(env.home)) {
    const QString flatpak =
        QDir::cleanPath(env.home) + QStringLiteral("/.var/app/net.lutris.Lutris");
    folders += {flatpak + QStringLiteral("/config/lutris/games"), true};
    folders += {flatpak + QStringLiteral("/data/lutris/games"), true};
  }
  static const QRegularExpression configId(QStringLiteral("^(.+)-[0-9]+$"));
  QList<LauncherPrefix> prefixes;
  for (const Folder &folder : folders)
    for (const QString &name :
         QDir(folder.path).entryList({QStringLiteral("*.yml")}, QDir::Files, QDir::Name)) {
      const std::optional<QByteArray> bytes =
          ReadSmallRegularFile(folder.path + u'/' + name, kMaxLauncherFileSize);
      if (!bytes)
        continue;
      QString slug = QFileInfo(name).completeBaseName();
      if (const QRegularExpressionMatch match = configId.match(slug); match.hasMatch())
        slug = match.captured(1);
      QString path;
      for (const QByteArray &line : bytes->split('\n')) {
        const QByteArray value = line.trimmed();
        if (value.startsWith("prefix:")) {
          path = launcherPath(QString::fromUtf8(yamlScalar(value.mid(7))), env.home);
          break;
        }
      }
      if (path.isEmpty() && QDir::isAbsolutePath(env.home))
        path = QDir::cleanPath(env.home) + QStringLiteral("/Games/") + slug;
      if (!path.isEmpty())
        prefixes += {path, {GameLauncher::Kind::Lutris, folder.flatpak, slug, {}}};
    }
  return prefixes;
}

// Heroic and Lutris run a game under Proton in a folder whose "pfx" is the Wine prefix.
QString wineprefixIn(const QString &folder) {
  const QString proton = folder + QStringLiteral("/pfx");
  return !hasRegistry(folder) && hasRegistry(proton) ? proton : folder;
}

// Every prefix where the game may be, each once at its first place, with its launcher.
QList<LauncherPrefix> launcherPrefixes(const LocatorEnvironment &env) {
  QList<LauncherPrefix> candidates;
  if (QDir::isAbsolutePath(env.winePrefix))
    candidates += {env.winePrefix, {}};
  for (const QString &library : SteamLibraries::libraries(SteamRoots(env)))
    for (const QString &app : kSteamApps)
      candidates +=
          {PathInAnyCase(library, {QStringLiteral("steamapps"), QStringLiteral("compatdata"), app,
                                   QStringLiteral("pfx")}),
           {GameLauncher::Kind::Steam, false, app, {}}};
  for (LauncherPrefix prefix : heroicPrefixes(env) + bottlesPrefixes(env) + lutrisPrefixes(env)) {
    prefix.folder = wineprefixIn(prefix.folder);
    candidates += prefix;
  }
  if (QDir::isAbsolutePath(env.home))
    candidates += {QDir::cleanPath(env.home) + QStringLiteral("/.wine"), {}};

  QList<LauncherPrefix> prefixes;
  QSet<QString> seen;
  for (const LauncherPrefix &candidate : candidates) {
    const QString canonical = QFileInfo(candidate.folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || seen.contains(canonical))
      continue;
    seen.insert(canonical);
    prefixes += {QDir::cleanPath(candidate.folder), candidate.launcher};
  }
  return prefixes;
}

class WinePrefixRegistry : public GameRegistry {
public:
  explicit WinePrefixRegistry(LocatorEnvironment env) : m_env(std::move(env)) {}

  DefaultGameLocation locate() const override {
    const QList<LauncherPrefix> prefixes = launcherPrefixes(m_env);
    QStringList searched;
    for (const LauncherPrefix &prefix : prefixes)
      searched += prefix.folder;
    DefaultGameLocation found = find(prefixes);
    found.searched = searched;
    return found;
  }

private:
  DefaultGameLocation find(const QList<LauncherPrefix> &prefixes) const {
    std::optional<LauncherPrefix> firstPrefix, firstHolding;
    for (const LauncherPrefix &candidate : prefixes) {
      const QString &prefix = candidate.folder;
      if (!hasRegistry(prefix))
        continue;
      if (!firstPrefix)
        firstPrefix = candidate;
      const std::optional<QString> installed = installedPath(prefix);
      const QString app = SteamAppOfPrefix(prefix);
      if (!firstHolding && (installed || !app.isEmpty()))
        firstHolding = candidate;
      DefaultGameLocation location = inPrefix(candidate);
      if (installed) {
        location.installDir = LocalPathInPrefix(prefix, *installed);
        if (!app.isEmpty())
          location.installDir = inSteamLibrary(prefix, location.installDir);
      }
      // Steam itself knows where it installed the game, whatever the prefix's registry says.
      if (!app.isEmpty() &&
          (location.installDir.isEmpty() || !QFileInfo(location.installDir).isDir()))
        location.installDir = SteamLibraries::appInstallDir(
            QDir::cleanPath(prefix + QStringLiteral("/../../../..")), app);
      // The key outlives an uninstall (Steam keeps the prefix): only a folder that is there
      // counts.
      if (location.installDir.isEmpty() || !QFileInfo(location.installDir).isDir())
        continue;
      if (location.launcher.kind == GameLauncher::Kind::Heroic && location.launcher.id.isEmpty()) {
        // Heroic's default prefixes are named after the games' titles: the game is the one its
        // stores list as installed in that folder.
        location.launcher.id = heroicGameIn(m_env, location.installDir);
        for (const QString &heroic : heroicFolders(m_env)) {
          if (location.launcher.id.isEmpty() || !location.launcher.runner.isEmpty())
            break;
          location.launcher.runner = heroicRunner(heroic, location.launcher.id);
        }
      }
      return location;
    }
    if (firstHolding)
      return inPrefix(*firstHolding);
    return firstPrefix ? inPrefix(*firstPrefix) : DefaultGameLocation();
  }

  static DefaultGameLocation inPrefix(const LauncherPrefix &prefix) {
    DefaultGameLocation location;
    location.prefix = prefix.folder;
    location.steamAppId = SteamAppOfPrefix(prefix.folder);
    location.personalDir = documentsOfPrefix(prefix.folder);
    location.launcher = prefix.launcher;
    // A prefix reached first through another way ($WINEPREFIX) that is Steam's is still Steam's.
    if (!location.steamAppId.isEmpty())
      location.launcher = {GameLauncher::Kind::Steam, false, location.steamAppId, {}};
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
  QStringList prefixes;
  for (const LauncherPrefix &prefix : launcherPrefixes(env))
    prefixes += prefix.folder;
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

#ifndef Q_OS_WIN
// Windows opens the game's executable itself; only the Unix launchers need these.
namespace {

// A value from a launcher's files that goes into a command as an argument of its own: one that
// begins with "-" would be read as an option, a control character has no place in any of them.
bool safeArgument(const QString &value) {
  if (value.isEmpty() || value.startsWith(u'-'))
    return false;
  for (const QChar c : value)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return false;
  return true;
}

// A value that goes into a launcher's URL as one path segment, as the launchers write them.
bool safeUrlSegment(const QString &value) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*$"));
  return plain.match(value).hasMatch() && value != QLatin1String(".") &&
         value != QLatin1String("..");
}

const char *const kNoHeroicGame =
    "Heroic's settings name no game for the prefix \"%1\": start the game from Heroic.";
const char *const kUnsafeValue = "\"%1\", read from the launcher's settings, cannot be passed to "
                                 "it safely: start the game from the launcher.";

GameLaunch refused(const char *reason, const QString &value) {
  GameLaunch launch;
  launch.refusal = QString::fromUtf8(reason);
  launch.refusalValue = value;
  return launch;
}

// A launch command whose program is `native`, or for the Flatpak `flatpak` with `flatpakArgs`
// before the arguments.
GameLaunch processLaunch(bool flatpak, const QString &native, const QStringList &flatpakArgs,
                         const QStringList &arguments, const QString &workingDir) {
  GameLaunch launch;
  launch.kind = GameLaunch::Kind::Process;
  launch.program = flatpak ? QStringLiteral("flatpak") : native;
  launch.arguments = (flatpak ? flatpakArgs : QStringList()) + arguments;
  launch.workingDir = workingDir;
  return launch;
}

} // namespace
#endif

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
  const GameLauncher &launcher = location.launcher;
  if (!location.steamAppId.isEmpty()) {
    launch.kind = GameLaunch::Kind::Url;
    launch.url = QStringLiteral("steam://rungameid/") + location.steamAppId;
    return launch;
  }
  switch (launcher.kind) {
  case GameLauncher::Kind::Steam:
  case GameLauncher::Kind::None:
    break;
  case GameLauncher::Kind::Heroic:
    if (launcher.id.isEmpty())
      return refused(kNoHeroicGame, QDir::toNativeSeparators(location.prefix));
    if (!safeUrlSegment(launcher.id) ||
        (!launcher.runner.isEmpty() && !safeUrlSegment(launcher.runner)))
      return refused(kUnsafeValue, safeUrlSegment(launcher.id) ? launcher.runner : launcher.id);
    launch.kind = GameLaunch::Kind::Url;
    launch.url = QStringLiteral("heroic://launch/") +
                 (launcher.runner.isEmpty() ? QString() : launcher.runner + u'/') + launcher.id;
    return launch;
  case GameLauncher::Kind::Lutris:
    if (!safeUrlSegment(launcher.id))
      return refused(kUnsafeValue, launcher.id);
    return processLaunch(launcher.flatpak, QStringLiteral("lutris"),
                         {QStringLiteral("run"), QStringLiteral("net.lutris.Lutris")},
                         {QStringLiteral("lutris:rungame/") + launcher.id}, location.installDir);
  case GameLauncher::Kind::Bottles:
    if (!safeArgument(launcher.id) || !safeArgument(exe))
      return refused(kUnsafeValue, safeArgument(launcher.id) ? exe : launcher.id);
    return processLaunch(
        launcher.flatpak, QStringLiteral("bottles-cli"),
        {QStringLiteral("run"), QStringLiteral("--command=bottles-cli"),
         QStringLiteral("com.usebottles.bottles")},
        {QStringLiteral("run"), QStringLiteral("-b"), launcher.id, QStringLiteral("-e"), exe},
        location.installDir);
  }
  if (!safeArgument(exe))
    return refused(kUnsafeValue, exe);
  launch.kind = GameLaunch::Kind::Process;
  launch.program = QStringLiteral("wine");
  launch.arguments = {exe};
  launch.workingDir = location.installDir;
  launch.winePrefix = location.prefix;
#endif
  return launch;
}

namespace {

// One word as a POSIX shell reads it back: as it is when it holds nothing the shell would
// interpret, else in single quotes.
QString shellWord(const QString &word) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
  if (plain.match(word).hasMatch())
    return word;
  return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

QString LaunchCommandLine(const GameLaunch &launch) {
  switch (launch.kind) {
  case GameLaunch::Kind::None:
    return {};
  case GameLaunch::Kind::Url:
    return launch.url;
  case GameLaunch::Kind::ShellOpen:
    return QDir::toNativeSeparators(launch.program);
  case GameLaunch::Kind::Process:
    break;
  }
  QStringList words;
  if (!launch.winePrefix.isEmpty())
    words += QStringLiteral("WINEPREFIX=") + shellWord(launch.winePrefix);
  words += shellWord(launch.program);
  for (const QString &argument : launch.arguments)
    words += shellWord(argument);
  return words.join(u' ');
}
