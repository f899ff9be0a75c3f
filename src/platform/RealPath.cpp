/*
 * Follows the links at the end of a path by hand, one per pass of a loop, while
 * canonicalFilePath() settles those among its folders. resolve() carries the current path, the
 * link that led to it and the folders met so far from pass to pass, and hands them out as a
 * Resolved. of() builds on it and drops the error text.
 */
#include "RealPath.h"

#include "ErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// As Linux's own limit on links followed in one path lookup.
constexpr int kMaxLinkHops = 40;

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path &path) {
#ifdef Q_OS_WIN
  return QDir::fromNativeSeparators(QString::fromStdWString(path.wstring()));
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString shown(const QString &path) {
  return QDir::toNativeSeparators(path);
}

} // namespace

RealPath::Resolved RealPath::resolve(const QString &path) {
  if (path.isEmpty())
    return {};
  QString current = QFileInfo(path).absoluteFilePath();
  QString link; // the link that led to current; empty for the path as given
  QStringList folders;
  // Moves the folder list out, so it may run only once per resolve(); each call is therefore a
  // return.
  const auto done = [&folders](QString found, QString error = {}) {
    return Resolved{std::move(found), std::move(error), std::move(folders)};
  };
  // Pass 0 looks at the path as given, so 40 links may be followed and a 41st ends in the error
  // below.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    const QFileInfo info(current);
    const QString name = info.fileName();
    // The folder the name sits in, with its own links resolved by the system.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) {
      folders << QDir::cleanPath(info.absolutePath());
      if (link.isEmpty())
        return done(current);
      return done({}, ErrorText::text("The link \"%1\" leads to \"%2\", whose folder does not "
                                      "exist.")
                          .arg(shown(link), shown(current)));
    }
    if (!folders.contains(folder))
      folders << folder;
    // Without a real last name there is nothing to join to the folder, so the whole path is made
    // canonical instead.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
      const QString canonical = info.canonicalFilePath();
      return done(canonical.isEmpty() ? current : canonical);
    }
    const QString real = QDir(folder).filePath(name);
    if (!QFileInfo(real).isSymbolicLink())
      return done(real);
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(fsPath(real), error);
    if (error)
      return done({}, ErrorText::text("The link \"%1\" cannot be read. %2")
                          .arg(shown(real), QString::fromLocal8Bit(error.message())));
    // If "/a/l" holds "../b/f", the next pass starts from "/a/../b/f" and finds its folder to be
    // "/b".
    const QString text = fromFsPath(target);
    // A relative link points from the folder it really sits in.
    current = QDir::isAbsolutePath(text) ? text : folder + QLatin1Char('/') + text;
    link = real;
  }
  return done({}, ErrorText::text("The links from \"%1\" run in a circle.").arg(shown(path)));
}

QString RealPath::of(const QString &path) {
  const Resolved resolved = resolve(path);
  return resolved.path.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved.path;
}
