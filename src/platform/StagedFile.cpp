#include "StagedFile.h"

#include "Error.h"
#include "ErrorText.h"
#include "FileNames.h"
#include "RealPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Fresh names are drawn again when one is taken; this many taken names in a row is no accident.
constexpr int kNameAttempts = 100;

FileFaults::Hook &hook() {
  static FileFaults::Hook installed;
  return installed;
}

bool injected(FileFaults::Operation operation, const QString &path) {
  const FileFaults::Hook &h = hook();
  return h && h(operation, path);
}

// Injected failures travel as error codes of their own kind, so they take the same way as the
// system's.
class InjectedCategory : public std::error_category {
public:
  const char *name() const noexcept override { return "injected"; }
  std::string message(int) const override { return FileFaults::injectedReason().toStdString(); }
};

std::error_code injectedError() {
  static const InjectedCategory category;
  return {1, category};
}

QString reasonOf(const std::error_code &code) {
  return QString::fromLocal8Bit(code.message());
}

QString errorText(const char *what, const QString &path, const QString &reason) {
  return ErrorText::text(QLatin1String(what) + QStringLiteral(" \"%1\". %2"))
      .arg(QDir::toNativeSeparators(path), reason);
}

std::filesystem::path fsPath(const QString &path) {
#ifdef Q_OS_WIN
  return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// An unused-looking name beside path; whoever creates it must still refuse an existing file.
QString freshNameBeside(const QString &path, QLatin1StringView ending) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kDrawn = 8;
  // A file name that leaves no room for the ending is cut short in the fresh name.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  QString name = path.left(slash + 1) +
                 FileNames::shortenedFor(path.mid(slash + 1), 1 + kDrawn + ending.size()) +
                 QLatin1Char('.');
  for (int i = 0; i < kDrawn; ++i)
    name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
  return name + ending;
}

// True when the file lies in a sticky folder (as /tmp, or a shared game folder) that lets only the
// owner of a file, or of the folder, rename over it, and this user is neither.
bool renameRefusedBySticky(const QString &path) {
#ifdef Q_OS_UNIX
  struct stat file {};
  struct stat folder {};
  const uid_t user = ::geteuid();
  return user != 0 && ::stat(QFile::encodeName(path).constData(), &file) == 0 &&
         ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
         (folder.st_mode & S_ISVTX) && file.st_uid != user && folder.st_uid != user;
#else
  Q_UNUSED(path);
  return false;
#endif
}

// The number of names the file has.
std::uintmax_t hardLinkCount(const QString &path, std::error_code &error) {
#ifdef Q_OS_WIN
  // The C library's stat(), which std::filesystem asks, tells one link for every file; the
  // file's own record has the count.
  const HANDLE file = CreateFileW(fsPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = std::error_code(int(GetLastError()), std::system_category());
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  const bool got = GetFileInformationByHandle(file, &info) != 0;
  if (!got)
    error = std::error_code(int(GetLastError()), std::system_category());
  CloseHandle(file);
  return got ? info.nNumberOfLinks : 0;
#else
  return std::filesystem::hard_link_count(fsPath(path), error);
#endif
}

bool isTaken(const QString &path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

} // namespace

// --- StagedFile
// -----------------------------------------------------------------------------------

StagedFile::StagedFile(QString target, Placement placement)
    : m_target(std::move(target)), m_placement(placement) {}

StagedFile::~StagedFile() {
  if (m_file)
    m_file->close();
  if (!m_done && !m_inPlace && !m_temporary.isEmpty())
    QFile::remove(m_temporary);
}

void StagedFile::fail(const char *what, const QString &reason) {
  throw VeldrError(errorText(what, m_target, reason));
}

void StagedFile::failWrite(const QString &reason) {
  fail("Cannot write file", reason);
}

void StagedFile::open() {
  if (m_file)
    return;
  const RealPath::Resolved resolved = RealPath::resolve(m_target);
  if (resolved.path.isEmpty())
    fail("Cannot create file", resolved.error);
  m_replaced = resolved.path;
  const QFileInfo replaced(m_replaced);
  if (replaced.isDir())
    fail("Cannot create file", reasonOf(std::make_error_code(std::errc::is_a_directory)));
  const bool existing = replaced.exists();
  // The "User" flags tell what this process may do (the superuser may write anything); setting
  // them would set the owner's bits, so only the bits of the file itself are carried over.
  const QFile::Permissions permissions =
      existing ? replaced.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)
               : QFile::Permissions();
  const bool inPlaceAllowed =
      m_placement == Placement::InPlaceWhenNeeded && existing && replaced.isFile();
  if (inPlaceAllowed) {
    // A rename would leave the other names of the file with the old content.
    std::error_code error;
    const auto links = hardLinkCount(m_replaced, error);
    QString ignored;
    // Where the file itself cannot be opened for writing, the rename still can replace it.
    if (!error && links > 1 && openInPlace(&ignored))
      return;
    // Nor can a rename replace another user's file in a sticky folder.
    if (renameRefusedBySticky(m_replaced) && openInPlace(&ignored))
      return;
  }
  // A folder that refuses new files (or the seam's failure, which stands for one) leaves the
  // file written in place where that is allowed.
  const auto refused = [&](const QString &reason) {
    QString inPlaceReason;
    if (inPlaceAllowed && openInPlace(&inPlaceReason))
      return;
    fail(inPlaceAllowed ? "Cannot write file" : "Cannot create file",
         inPlaceAllowed ? inPlaceReason : reason);
  };
  if (injected(FileFaults::Operation::Create, m_target))
    return refused(FileFaults::injectedReason());

  const QIODevice::OpenMode mode =
      QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString candidate = freshNameBeside(m_replaced, QLatin1StringView(".tmp"));
    auto file = std::make_unique<QFile>(candidate);
    if (existing ? file->open(mode, permissions) : file->open(mode)) {
      if (existing) {
#ifdef Q_OS_UNIX
        // The new file belongs to whoever owned the old one, where this user may give it away
        // (the superuser), or at least to its group; otherwise it stays this user's.
        if (replaced.ownerId() != ::geteuid() || replaced.groupId() != ::getegid()) {
          if (::fchown(file->handle(), replaced.ownerId(), replaced.groupId()) != 0 &&
              ::fchown(file->handle(), uid_t(-1), replaced.groupId()) != 0) {
            // Neither is permitted: the file is this user's now.
          }
        }
#endif
        // open() left out what the umask takes away; the new file gets the old one's bits as
        // they were (set after the owner, whose change clears some). Where the file system keeps
        // no such bits, the write still goes on.
        file->setPermissions(permissions);
        file->unsetError();
      }
      m_temporary = candidate;
      m_file = std::move(file);
      return;
    }
    const int reason = errno;
    if (isTaken(candidate))
      continue;
    if (reason == EACCES || reason == EPERM || reason == EROFS)
      return refused(file->errorString());
    fail("Cannot create file", file->errorString());
  }
  fail("Cannot create file", reasonOf(std::make_error_code(std::errc::file_exists)));
}

bool StagedFile::openInPlace(QString *reason) {
  // Opened without truncating: nothing of the old content goes before replaceTarget().
  auto file = std::make_unique<QFile>(m_replaced);
  if (!openRegularForWriting(*file, reason))
    return false;
  // The old bytes are kept until the new ones are all in place, to be put back should the write
  // stop halfway (a full disk).
  QByteArray old = file->readAll();
  if (file->error() != QFileDevice::NoError) {
    *reason = file->errorString();
    return false;
  }
  m_inPlace = true;
  m_old = std::move(old);
  // The new content is most often about as long as the old one.
  m_held.reserve(m_old.size() + 4096);
  m_temporary = m_replaced;
  m_file = std::move(file);
  return true;
}

bool StagedFile::openRegularForWriting(QFile &file, QString *reason) {
#ifdef Q_OS_UNIX
  const QByteArray name = QFile::encodeName(file.fileName());
  const auto openFile = [&name] {
    int fd;
    do
      fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    return fd;
  };
  int fd = openFile();
  if (fd < 0 && errno == EACCES) {
    // A read-only file of this user's, which the user agreed to write: it is made writable for
    // as long as it takes to open it, and keeps its permissions.
    struct stat info {};
    if (::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid() && !(info.st_mode & S_IWUSR) &&
        ::chmod(name.constData(), (info.st_mode & 07777) | S_IWUSR) == 0) {
      fd = openFile();
      const int openError = errno;
      ::chmod(name.constData(), info.st_mode & 07777);
      errno = openError;
    } else {
      errno = EACCES;
    }
  }
  if (fd < 0) {
    *reason = reasonOf(std::error_code(errno, std::generic_category()));
    return false;
  }
  // What is written into is what was looked at: a FIFO or a device put there meanwhile is not.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *reason = ErrorText::text("It is not a regular file.");
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *reason = file.errorString();
    return false;
  }
  return true;
#else
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
    *reason = file.errorString();
    return false;
  }
  return true;
#endif
}

void StagedFile::writeInPlace() {
  QString reason;
  if (!overwriteWith(m_held, true, &reason)) {
    // The old bytes go back where they were (no block of them has been given up), so that the
    // file is as it was and the failure can be reported as one that changed nothing.
    QString ignored;
    overwriteWith(m_old, false, &ignored);
    m_file->flush();
    failWrite(reason);
  }
  m_held = QByteArray();
  m_old = QByteArray();
}

bool StagedFile::overwriteWith(const QByteArray &bytes, bool mayFail, QString *reason) {
  // Overwritten from the start and then cut to its length, so that no block is given up before
  // the new bytes are there.
  if (!m_file->seek(0)) {
    *reason = m_file->errorString();
    return false;
  }
  // In two halves: the fault seam may stop the write between them, as a disk that fills up.
  const qsizetype half = bytes.size() / 2;
  const auto writeRange = [&](qsizetype from, qsizetype to) {
    for (qsizetype done = from; done < to;) {
      const qint64 wrote = m_file->write(bytes.constData() + done, to - done);
      if (wrote <= 0) {
        *reason = m_file->errorString();
        return false;
      }
      done += qsizetype(wrote);
    }
    return true;
  };
  if (!writeRange(0, half))
    return false;
  if (mayFail && injected(FileFaults::Operation::Write, m_target)) {
    *reason = FileFaults::injectedReason();
    return false;
  }
  if (!writeRange(half, bytes.size()))
    return false;
  if (!m_file->resize(bytes.size())) {
    *reason = m_file->errorString();
    return false;
  }
  return true;
}

void StagedFile::write(QByteArrayView bytes) {
  if (!m_file || m_finished)
    failWrite(ErrorText::text("The file is not open for writing."));
  if (injected(FileFaults::Operation::Write, m_target))
    failWrite(FileFaults::injectedReason());
  if (m_inPlace) {
    m_held.append(bytes);
    return;
  }
  // A short write is tried again, so that the failure that stopped it is the one reported.
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 wrote = m_file->write(bytes.data() + done, bytes.size() - done);
    if (wrote <= 0)
      failWrite(m_file->errorString());
    done += qsizetype(wrote);
  }
}

void StagedFile::finish() {
  if (m_finished)
    return;
  if (!m_file)
    failWrite(ErrorText::text("The file is not open for writing."));
  // A file written in place is not touched before replaceTarget(): whoever checks the file just
  // before it is replaced checks it before anything of it changes.
  if (!m_inPlace) {
    if (injected(FileFaults::Operation::Flush, m_target))
      failWrite(FileFaults::injectedReason());
    flushAndClose();
  }
  m_finished = true;
}

void StagedFile::flushAndClose() {
  if (!m_file->flush())
    failWrite(m_file->errorString());
#ifdef Q_OS_UNIX
  // The rename must not reach the disk before the bytes do, or a crash could leave an empty file
  // where the old one stood.
  int synced;
  do
    synced = ::fsync(m_file->handle());
  while (synced != 0 && errno == EINTR);
  if (synced != 0)
    failWrite(reasonOf(std::error_code(errno, std::generic_category())));
#endif
  m_file->unsetError();
  m_file->close();
  if (m_file->error() != QFileDevice::NoError)
    failWrite(m_file->errorString());
}

void StagedFile::replaceTarget() {
  if (m_done)
    return;
  finish();
  if (m_inPlace) {
    if (injected(FileFaults::Operation::Flush, m_target))
      failWrite(FileFaults::injectedReason());
    writeInPlace();
    flushAndClose();
    m_done = true;
    return;
  }
  if (injected(FileFaults::Operation::Rename, m_target))
    fail("Cannot replace file", FileFaults::injectedReason());
  if (m_placement == Placement::NewOnly) {
    // Qt's rename refuses to replace an existing file (RENAME_NOREPLACE, or a link and an
    // unlink, where the system has them).
    QFile finished(m_temporary);
    if (!finished.rename(m_replaced))
      fail("Cannot replace file", isTaken(m_replaced)
                                      ? reasonOf(std::make_error_code(std::errc::file_exists))
                                      : finished.errorString());
    m_done = true;
    return;
  }
  std::error_code error;
  std::filesystem::rename(fsPath(m_temporary), fsPath(m_replaced), error);
  if (error)
    fail("Cannot replace file", reasonOf(error));
  m_done = true;
}

void StagedFile::writeWhole(const QString &target, QByteArrayView bytes) {
  StagedFile file(target);
  file.open();
  file.write(bytes);
  file.commit();
}

// --- FileBackup
// -----------------------------------------------------------------------------------

FileBackup::FileBackup(const QString &path) {
  const auto failed = [&](const std::error_code &reason) {
    throw VeldrError(errorText("Cannot keep the old version of file", path, reasonOf(reason)));
  };
  const RealPath::Resolved resolved = RealPath::resolve(path);
  if (resolved.path.isEmpty())
    throw VeldrError(errorText("Cannot keep the old version of file", path, resolved.error));
  m_path = resolved.path;
  const QFileInfo old(m_path);
  if (!old.exists())
    return;
  // A FIFO or a device is no old version to keep (and a copy of it could wait for ever).
  if (!old.isFile())
    throw VeldrError(errorText("Cannot keep the old version of file", path,
                               ErrorText::text("It is not a regular file.")));
  const std::filesystem::path from = fsPath(m_path);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString candidate = freshNameBeside(m_path, QLatin1StringView(".old"));
    const std::filesystem::path to = fsPath(candidate);
    // A hard link costs nothing whatever the file's size; file systems without links get a copy.
    std::error_code error = injectedError();
    if (!injected(FileFaults::Operation::Backup, path)) {
      error.clear();
      std::filesystem::create_hard_link(from, to, error);
    }
    if (error && error != std::errc::file_exists) {
      error = injectedError();
      if (!injected(FileFaults::Operation::Backup, path)) {
        error.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error);
        if (error && error != std::errc::file_exists) {
          std::error_code ignored;
          std::filesystem::remove(to, ignored); // a copy cut short
        }
      }
    }
    if (error == std::errc::file_exists)
      continue;
    if (error)
      failed(error);
    m_kept = candidate;
    return;
  }
  failed(std::make_error_code(std::errc::file_exists));
}

FileBackup::~FileBackup() {
  // After a failed restore the backup is the only old version left, and stays.
  if (!m_restored && !m_kept.isEmpty()) {
    std::error_code ignored;
    std::filesystem::remove(fsPath(m_kept), ignored);
  }
}

void FileBackup::restore() {
  m_restored = true;
  std::error_code error;
  if (m_kept.isEmpty()) {
    std::filesystem::remove(fsPath(m_path), error);
    if (error)
      throw VeldrError(errorText("Cannot remove file", m_path, reasonOf(error)));
    return;
  }
  if (injected(FileFaults::Operation::Rename, m_path))
    error = injectedError();
  else
    std::filesystem::rename(fsPath(m_kept), fsPath(m_path), error);
  if (error)
    throw VeldrError(ErrorText::text("Cannot put back the old version of file \"%1\". %2. It "
                                     "is kept as \"%3\".")
                         .arg(QDir::toNativeSeparators(m_path), reasonOf(error),
                              QDir::toNativeSeparators(m_kept)));
}

// --- OpenRegularFile
// ------------------------------------------------------------------------------

bool OpenRegularFile(QFile &file, QString *reason) {
  const QString notRegular = ErrorText::text("It is not a regular file.");
#ifdef Q_OS_UNIX
  // Opened without waiting, then looked at: what is opened is what was looked at.
  int fd;
  do
    fd = ::open(QFile::encodeName(file.fileName()).constData(),
                O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *reason = reasonOf(std::error_code(errno, std::generic_category()));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *reason = notRegular;
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *reason = file.errorString();
    return false;
  }
  return true;
#else
  if (QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isFile()) {
    *reason = notRegular;
    return false;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    *reason = file.errorString();
    return false;
  }
  return true;
#endif
}

// --- FileFaults
// -----------------------------------------------------------------------------------

void FileFaults::setHook(Hook h) {
  hook() = std::move(h);
}

bool FileFaults::shouldFail(Operation operation, const QString &path) {
  return injected(operation, path);
}

QString FileFaults::injectedReason() {
  return QStringLiteral("Injected failure");
}
