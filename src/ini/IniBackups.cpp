#include "IniBackups.h"

#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/FileNames.h"
#include "platform/RealPath.h"
#include "platform/StagedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype kPiece = 1024 * 1024;
// Names taken by another copy made at the same moment are passed over; this many in a row is no
// accident.
constexpr int kNameAttempts = 100;
constexpr qsizetype kNameShown = 100;
// "-<hash>-<n>" after the name.
constexpr qsizetype kNameRoom = 20;
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kIdentityFile = QStringLiteral("file.txt");
const QString kEditsEnding = QStringLiteral(".edits");

QString backupError(const QString &path, const QString &reason) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the path itself is not
  // replaced.
  return ErrorText::text("Cannot keep the old version of file \"%1\". %2")
      .arg(QDir::toNativeSeparators(path), reason);
}

// The path the copies in a file's folder were made of; empty when none is written there.
QString recordedPath(const QString &fileFolder) {
  QFile file(QDir(fileFolder).filePath(kIdentityFile));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  // The path and its line end; a path may hold a line end of its own.
  QByteArray recorded = file.readAll();
  if (recorded.endsWith('\n'))
    recorded.chop(1);
  return QString::fromUtf8(recorded);
}

// The folders a file's copies may be in, tried in turn: "<name>-<hash>", then "-2", "-3", ... for
// the rare other path of the same name and hash.
QString candidateFolder(const QString &real, const QString &folder, int n) {
  const QString hash = QString::fromLatin1(
      QCryptographicHash::hash(real.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
  // Shortened so that a long file name still leaves room for the hash and the number in a
  // folder's name, whatever the bytes its characters take.
  QString shown = QFileInfo(real).fileName().left(kNameShown);
  if (!shown.isEmpty() && shown.back().isHighSurrogate())
    shown.chop(1); // never half of a character
  QString name = FileNames::shortenedFor(shown, kNameRoom) + u'-' + hash;
  if (n > 1)
    name += u'-' + QString::number(n);
  return QDir(folder).filePath(name);
}

// The folder that holds the file's copies; with `forWriting`, the folder its copies go to (one
// that names no other file), else empty when the file has none.
QString fileFolder(const QString &real, const QString &folder, bool forWriting) {
  for (int n = 1;; ++n) {
    const QString candidate = candidateFolder(real, folder, n);
    if (!QFileInfo::exists(candidate))
      return forWriting ? candidate : QString();
    const QString recorded = recordedPath(candidate);
    if (recorded == real || (forWriting && recorded.isEmpty()))
      return candidate;
  }
}

struct Copy {
  QString name;
  qint64 number =
      0; // the order of making; the copies of earlier versions count within their second
  QString stamp;
  bool edits = false;
};

// The copies in a file's folder, the last made first.
std::vector<Copy> ownCopies(const QString &fileFolder) {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{1,15})\\.(\\d{8}-\\d{6})(\\.edits)?\\.bak$"));
  std::vector<Copy> copies;
  if (fileFolder.isEmpty())
    return copies;
  for (const QString &name : QDir(fileFolder).entryList(QDir::Files)) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (match.hasMatch())
      copies.push_back({name, match.captured(1).toLongLong(), match.captured(2),
                        match.hasCaptured(3) && !match.captured(3).isEmpty()});
  }
  std::sort(copies.begin(), copies.end(),
            [](const Copy &a, const Copy &b) { return a.number > b.number; });
  return copies;
}

// The copies that earlier versions made of a file name, newest first.
std::vector<Copy> oldCopies(const QString &fileName, const QString &folder) {
  const QRegularExpression pattern(QStringLiteral("^%1\\.(\\d{8}-\\d{6})(?:-(\\d+))?\\.bak$")
                                       .arg(QRegularExpression::escape(fileName)));
  std::vector<Copy> copies;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (match.hasMatch())
      copies.push_back({name, match.captured(2).isEmpty() ? 1 : match.captured(2).toInt(),
                        match.captured(1), false});
  }
  std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
  });
  return copies;
}

// True when a file of that name other than `real` has copies of its own: the old copies of the
// name may then be either file's.
bool nameHasAnotherFile(const QString &real, const QString &folder) {
  const QString fileName = QFileInfo(real).fileName();
  for (const QFileInfo &sub : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString recorded = recordedPath(sub.filePath());
    if (!recorded.isEmpty() && recorded != real && QFileInfo(recorded).fileName() == fileName)
      return true;
  }
  return false;
}

// Drops the copies beyond those kept: the kKept last made, and the first copy of the file itself.
void prune(const QString &fileFolder) {
  const std::vector<Copy> copies = ownCopies(fileFolder);
  const auto first =
      std::find_if(copies.rbegin(), copies.rend(), [](const Copy &copy) { return !copy.edits; });
  for (size_t i = IniBackups::kKept; i < copies.size(); ++i)
    if (first == copies.rend() || copies[i].name != first->name)
      QFile::remove(QDir(fileFolder).filePath(copies[i].name));
}

// Writes one new copy of the file at `path` into its folder: `fill` writes its bytes (from the
// start, as often as a name taken meanwhile makes it try again) and returns an error of its own
// reading, if any.
QString store(const QString &path, const QString &folder, const QDateTime &now, bool edits,
              const std::function<QString(StagedFile &)> &fill) {
  const RealPath::Resolved resolved = RealPath::resolve(path);
  if (resolved.path.isEmpty())
    throw VeldrError(backupError(path, resolved.error));
  const QString &real = resolved.path;
  const QString own = fileFolder(real, folder, true);
  const QString stamp = now.toUTC().toString(kStampFormat);
  try {
    // A folder that cannot be made shows in the error of the copy's creation.
    QDir().mkpath(own);
    if (recordedPath(own) != real)
      StagedFile::writeWhole(QDir(own).filePath(kIdentityFile), real.toUtf8() + '\n');
    const std::vector<Copy> copies = ownCopies(own);
    qint64 number = copies.empty() ? 1 : copies.front().number + 1;
    for (int attempt = 0;; ++attempt, ++number) {
      const QString target = QDir(own).filePath(QStringLiteral("%1.%2%3.bak")
                                                    .arg(number, 6, 10, QLatin1Char('0'))
                                                    .arg(stamp, edits ? kEditsEnding : QString()));
      if (QFileInfo::exists(target) && attempt + 1 < kNameAttempts)
        continue;
      StagedFile copy(target, StagedFile::Placement::NewOnly);
      copy.open();
      const QString readError = fill(copy);
      if (!readError.isEmpty())
        throw VeldrError(backupError(path, readError)); // the unfinished copy goes with `copy`
      try {
        copy.commit();
      } catch (const VeldrError &) {
        // Another copy took the name since it was looked at.
        if (QFileInfo::exists(target) && attempt + 1 < kNameAttempts)
          continue;
        throw;
      }
      prune(own);
      return target;
    }
  } catch (const VeldrError &error) {
    if (error.message().startsWith(backupError(path, QString())))
      throw;
    throw VeldrError(backupError(path, error.message()));
  }
}

IniBackups::Entry entryOf(const QString &fileFolder, const Copy &copy) {
  QDateTime time = QDateTime::fromString(copy.stamp, kStampFormat);
  time.setTimeSpec(Qt::UTC);
  const QString path = QDir(fileFolder).filePath(copy.name);
  return {path, time.toLocalTime(), QFileInfo(path).size(),
          copy.edits ? IniBackups::Entry::Kind::UnsavedEdits : IniBackups::Entry::Kind::Copy};
}

} // namespace

QString IniBackups::folderIn(const QString &historyDir) {
  return QDir(historyDir).filePath(QStringLiteral("INI"));
}

QString IniBackups::folderOf(const QString &path, const QString &folder) {
  return fileFolder(RealPath::of(path), folder, true);
}

QString IniBackups::backUp(const QString &path, const QString &folder, const QDateTime &now) {
  QFile source(RealPath::of(path));
  QString openError;
  if (!OpenRegularFile(source, &openError))
    throw VeldrError(backupError(path, openError));
  return store(path, folder, now, false, [&source](StagedFile &copy) {
    if (!source.seek(0))
      return source.errorString();
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
      const qint64 got = source.read(piece.data(), kPiece);
      if (got < 0)
        return source.errorString();
      if (got == 0)
        return QString();
      copy.write(QByteArrayView(piece.data(), got));
    }
  });
}

QString IniBackups::keepEdits(const QString &path, QByteArrayView bytes, const QString &folder,
                              const QDateTime &now) {
  return store(path, folder, now, true, [bytes](StagedFile &copy) {
    copy.write(bytes);
    return QString();
  });
}

QList<IniBackups::Entry> IniBackups::entries(const QString &path, const QString &folder) {
  const QString real = RealPath::of(path);
  QList<Entry> found;
  const QString own = fileFolder(real, folder, false);
  for (const Copy &copy : ownCopies(own))
    found.append(entryOf(own, copy));
  if (!nameHasAnotherFile(real, folder)) {
    for (const Copy &copy : oldCopies(QFileInfo(real).fileName(), folder)) {
      const QString copyPath = QDir(folder).filePath(copy.name);
      found.append({copyPath, QDateTime::fromString(copy.stamp, kStampFormat),
                    QFileInfo(copyPath).size(), Entry::Kind::OldCopy});
    }
  }
  return found;
}

QStringList IniBackups::list(const QString &path, const QString &folder) {
  QStringList paths;
  for (const Entry &entry : entries(path, folder))
    paths << entry.path;
  return paths;
}
