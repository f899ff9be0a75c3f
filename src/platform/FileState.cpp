#include "FileState.h"

#include "StagedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr qsizetype kReadPiece = 1024 * 1024;

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

void ContentHash::add(QByteArrayView bytes) {
  m_total += bytes.size();
  // Whole blocks are hashed where they lie; only the ends of pieces are gathered.
  if (!m_pending.isEmpty()) {
    // Between calls m_pending holds less than one block. With 60 KiB pending, a 10 KiB piece gives
    // 4 KiB to finish the block and leaves 6 KiB for the next, so block borders fall at the same
    // offsets however the bytes are cut.
    const qsizetype wanted = std::min(kBlock - m_pending.size(), bytes.size());
    m_pending.append(bytes.first(wanted));
    bytes = bytes.sliced(wanted);
    if (m_pending.size() < kBlock)
      return;
    m_hash = qHashBits(m_pending.constData(), size_t(kBlock), m_hash);
    m_pending.clear();
  }
  while (bytes.size() >= kBlock) {
    m_hash = qHashBits(bytes.data(), size_t(kBlock), m_hash);
    bytes = bytes.sliced(kBlock);
  }
  m_pending.append(bytes);
}

quint64 ContentHash::result() const {
  // The unfinished block is hashed into a local value and the members stay as they are, so more
  // bytes may be added after asking for a result.
  const size_t last = qHashBits(m_pending.constData(), size_t(m_pending.size()), m_hash);
  return quint64(qHashMulti(last, m_total));
}

FileStamp FileStamp::taken(const QString &path, quint64 hash) {
  FileStamp stamp;
#ifdef Q_OS_WIN
  // std::filesystem reads the time through the C library's stat(), to the whole second; the file
  // system keeps it to 100 ns, which tells apart two saves within one second.
  const HANDLE file = CreateFileW(fsPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return stamp;
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool got = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!got || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return stamp;
  stamp.exists = true;
  stamp.size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // 100 ns steps since 1601, counted from 1970 so that nanoseconds fit.
  constexpr qint64 kSteps1601To1970 = 116444736000000000;
  const qint64 steps = qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) |
                              info.ftLastWriteTime.dwLowDateTime);
  stamp.modified = (steps - kSteps1601To1970) * 100;
  stamp.hash = hash;
  return stamp;
#else
  std::error_code error;
  const std::filesystem::path file = fsPath(path);
  const auto size = std::filesystem::file_size(file, error);
  if (error)
    return stamp;
  const auto time = std::filesystem::last_write_time(file, error);
  if (error)
    return stamp;
  stamp.exists = true;
  stamp.size = qint64(size);
  stamp.modified =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  stamp.hash = hash;
  return stamp;
#endif
}

FileStamp FileStamp::read(const QString &path) {
  FileStamp stamp = taken(path);
  if (!stamp.exists)
    return stamp;
  // Only a regular file: a FIFO put there since the look above would keep the open waiting.
  QFile file(path);
  QString reason;
  if (!OpenRegularFile(file, &reason))
    return FileStamp();
  ContentHash hash;
  QByteArray piece(kReadPiece, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(piece.data(), kReadPiece);
    if (got < 0)
      return FileStamp();
    if (got == 0)
      break;
    hash.add(QByteArrayView(piece.constData(), got));
  }
  stamp.hash = hash.result();
  return stamp;
}

bool FileStamp::matches(const QString &path) const {
  const FileStamp now = taken(path, hash);
  if (!now.exists || !exists)
    return !now.exists && !exists;
  // Equal size and time settle the matter without opening the file, so the hash plays no part
  // here.
  if (now.size == size && now.modified == modified)
    return true;
  const FileStamp content = read(path);
  return content.exists && content.size == size && content.hash == hash;
}

bool FileStamp::sameContent(const QString &path) const {
  // A FIFO or a device holds no version of the file that a write could lose.
  if (!exists)
    return !QFileInfo(path).isFile();
  const FileStamp now = read(path);
  return now.exists && now.size == size && now.hash == hash;
}

bool IsReadOnlyFile(const QString &path) {
  const QFileInfo file(path);
  return file.exists() && (!file.isWritable() || !(file.permissions() & QFileDevice::WriteOwner));
}
