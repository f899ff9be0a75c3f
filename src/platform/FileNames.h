#pragma once

#include <QString>

// File names as the program meets them on a system whose names have letter case, where the game
// and its users expect Windows' names without it.
namespace FileNames {

// The path of an existing file: the path itself when it names one, otherwise the one file of its
// folder whose name equals it in any letter case; empty when there is none.
QString locate(const QString &path);

// The file an open dialog stands for when the user typed `typed`: that file when it exists;
// otherwise typed + "." + extension in any letter case when such a file exists (the user left
// the extension out); otherwise the name as typed, which may name a new file.
QString openChoice(const QString &typed, const QString &extension);

// The longest file name a folder takes, in bytes as the system stores it (UTF-8 on Linux).
constexpr qsizetype kMaxNameBytes = 255;

// The name cut at its end, at a whole character, so that it and `room` bytes more fit in a file
// name (a temporary or a backup name made of it); the name itself when it fits.
QString shortenedFor(const QString &name, qsizetype room);

} // namespace FileNames
