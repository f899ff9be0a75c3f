#include "GameIcons.h"

#include "platform/FileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <filesystem>
#include <system_error>

namespace {

// Larger pictures are refused before they are decoded: no icon needs them, and a damaged header
// must not make the program allocate for a giant picture. (QImageReader's own allocation limit
// is one setting for the whole program, so it is left as it is.)
constexpr int kMaxSide = 4096;
// The largest side of a menu icon kept in memory.
constexpr int kIconSide = 64;

// True only for a regular file, asked of the file system before anything opens it: opening a
// FIFO for reading waits for a writer, and a device may never end.
bool isRegularFile(const QString &path) {
  if (!QFileInfo(path).isFile())
    return false;
  std::error_code error;
  const auto status =
      std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  return !error && std::filesystem::is_regular_file(status);
}

QImage readPicture(const QString &path) {
  if (path.isEmpty())
    return {};
  const QString found = FileNames::locate(path);
  if (found.isEmpty() || !isRegularFile(found))
    return {};
  QImageReader reader(found);
  const QSize declared = reader.size();
  if (declared.isValid() && (declared.width() > kMaxSide || declared.height() > kMaxSide))
    return {};
  QImage picture;
  if (!reader.read(&picture))
    return {};
  return picture;
}

} // namespace

QPixmap LoadGamePicture(const QString &path) {
  const QImage picture = readPicture(path);
  return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

QIcon LoadGameIcon(const QString &path) {
  QImage picture = readPicture(path);
  if (picture.isNull())
    return {};
  if (picture.width() > kIconSide || picture.height() > kIconSide)
    picture = picture.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return QIcon(QPixmap::fromImage(picture));
}
