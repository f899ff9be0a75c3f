#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Steam's library folders on this machine: each Steam installation folder is a library itself, and
// its libraryfolders.vdf (in steamapps/ or config/) lists the others.
namespace SteamLibraries {

// The library paths a libraryfolders.vdf lists, in file order: the current format's "path" of
// every numbered entry, and the older format's numbered entries whose value is the path itself.
// Damaged text (nesting far deeper than Steam writes counts as damage) gives what was read
// before the damage.
QStringList parseLibraryFolders(QByteArrayView vdf);

// The existing libraries of the given Steam installation folders, in order: each root, then the
// libraries its libraryfolders.vdf lists. A folder reached twice (~/.steam/steam is usually a link
// to ~/.local/share/Steam) comes once, at its first place; the paths are kept as first met.
QStringList libraries(const QStringList &steamRoots);

// The "installdir" of an appmanifest_<app>.acf ("AppState" { "installdir" "Oblivion" }): the
// game's folder under the library's steamapps/common; empty when the text names none.
QString parseAppManifestInstallDir(QByteArrayView acf);

// The existing install folder that the library's steamapps/appmanifest_<app>.acf names, found
// in any letter case; empty when there is no manifest or its folder is missing.
QString appInstallDir(const QString &library, const QString &app);

} // namespace SteamLibraries
