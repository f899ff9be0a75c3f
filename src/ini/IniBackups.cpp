#include "IniBackups.h"

#include "platform/Error.h"
#include "platform/ErrorText.h"
#include "platform/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kPiece = 1024 * 1024;

QString backupError(const QString &path, const QString &reason) {
  return ErrorText::text("Cannot keep the old version of file \"%1\". %2")
      .arg(QDir::toNativeSeparators(path), reason);
}

struct Copy {
  QString name;
  QString stamp;
  int number; // 1 for the first copy of its second
};

std::vector<Copy> copiesOf(const QString &fileName, const QString &folder) {
  const QRegularExpression pattern(QStringLiteral("^%1\\.(\\d{8}-\\d{6})(?:-(\\d+))?\\.bak$")
                                       .arg(QRegularExpression::escape(fileName)));
  std::vector<Copy> copies;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch match = pattern.match(name);
    if (match.hasMatch())
      copies.push_back(
          {name, match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
  }
  std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
  });
  return copies;
}

} // namespace

QString IniBackups::folderIn(const QString &historyDir) {
  return QDir(historyDir).filePath(QStringLiteral("INI"));
}

QString IniBackups::backUp(const QString &path, const QString &folder, const QDateTime &now) {
  QFile source(path);
  QString openError;
  if (!OpenRegularFile(source, &openError))
    throw VeldrError(backupError(path, openError));
  // A folder that cannot be made shows in the error of the copy's creation.
  QDir().mkpath(folder);

  const QString base =
      QFileInfo(path).fileName() + u'.' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = QDir(folder).filePath(base + QStringLiteral(".bak"));
  for (int n = 2; QFileInfo::exists(target); ++n)
    target = QDir(folder).filePath(base + QStringLiteral("-%1.bak").arg(n));

  QString readError;
  try {
    StagedFile copy(target);
    copy.open();
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
      const qint64 got = source.read(piece.data(), kPiece);
      if (got < 0)
        readError = source.errorString();
      if (got <= 0)
        break;
      copy.write(QByteArrayView(piece.data(), got));
    }
    if (readError.isEmpty())
      copy.commit(); // else the unfinished copy goes with `copy`
  } catch (const VeldrError &error) {
    throw VeldrError(backupError(path, error.message()));
  }
  if (!readError.isEmpty())
    throw VeldrError(backupError(path, readError));

  const std::vector<Copy> copies = copiesOf(QFileInfo(path).fileName(), folder);
  for (size_t i = kKept; i + 1 < copies.size(); ++i)
    QFile::remove(QDir(folder).filePath(copies[i].name));
  return target;
}

QStringList IniBackups::list(const QString &fileName, const QString &folder) {
  QStringList paths;
  for (const Copy &copy : copiesOf(fileName, folder))
    paths << QDir(folder).filePath(copy.name);
  return paths;
}

QList<IniBackups::Entry> IniBackups::entries(const QString &fileName, const QString &folder) {
  QList<Entry> found;
  for (const Copy &copy : copiesOf(fileName, folder)) {
    const QString path = QDir(folder).filePath(copy.name);
    found.append({path, QDateTime::fromString(copy.stamp, QStringLiteral("yyyyMMdd-HHmmss")),
                  QFileInfo(path).size()});
  }
  return found;
}
