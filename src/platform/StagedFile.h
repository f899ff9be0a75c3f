#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// A file's new content, written to a temporary file beside the target and put in place by one
// rename: every whole-file write of the program goes through it, so a failure at any step leaves
// the old file byte for byte as it was. Only where the placement allows it (the INI file, which is
// backed up before) is an existing file written into itself: one with several hard links, which a
// rename would split from its other names, another user's file in a sticky folder, which a rename
// may not replace, and one whose folder refuses the temporary file (a read-only folder). Its new
// bytes are held until replaceTarget(), which overwrites the file, cuts it to its new length and
// flushes it to the disk: every name sees the new content, and a failure before replaceTarget()
// leaves the file untouched. A write that stops partway (a full disk) puts the old bytes back
// before it reports the failure. A read-only file of this user's is written in place too (its
// caller asked first), and stays read-only.
//
// The target may be a symbolic link, or lie behind linked folders: the file the chain of links
// leads to (RealPath) is replaced and the links stay; a link into a missing folder is an error
// that names it. An
// existing file's permissions carry over to the new one, and so do its owner and group where this
// user may set them; a new file gets the permissions any newly created file gets (0666 less the
// umask).
//
// Every failure throws VeldrError with a text that names the target and the system's reason:
// "Cannot create file "<target>". <reason>" while the temporary file is made, "Cannot write file
// "<target>". <reason>" while it is written, flushed and closed, "Cannot replace file "<target>".
// <reason>" when the rename fails.
class StagedFile {
public:
  enum class Placement {
    Replace,           // always a temporary file renamed over the target
    InPlaceWhenNeeded, // as Replace, but in place where a rename cannot be or would split links
    NewOnly,           // the target must not exist yet; the rename never replaces a file
  };

  explicit StagedFile(QString target, Placement placement = Placement::Replace);
  // Removes the temporary file unless it has replaced the target.
  ~StagedFile();
  StagedFile(const StagedFile &) = delete;
  StagedFile &operator=(const StagedFile &) = delete;

  // Creates the temporary file under a fresh name in the folder of the file that will be
  // replaced; an existing file is opened only to be written in place.
  void open();
  // Appends the bytes (any number of pieces may follow each other).
  void write(QByteArrayView bytes);
  // Flushes the temporary file to the disk and closes it (a file written in place waits for
  // replaceTarget()).
  void finish();
  // Renames the finished temporary file over the target; a file written in place is written,
  // cut to its length and flushed now. With Placement::NewOnly a target that exists by now is not
  // replaced: "Cannot replace file "<target>". <file exists>".
  void replaceTarget();
  void commit() {
    finish();
    replaceTarget();
  }

  // The target as given.
  const QString &target() const { return m_target; }
  // The file that replaceTarget() replaces: the target, or the file a link there points to.
  const QString &replacedPath() const { return m_replaced; }
  // The file the bytes go to: the temporary file, or the replaced file itself when it is written
  // in place. Empty until open().
  const QString &temporaryPath() const { return m_temporary; }
  // True after open() when the file is written in place.
  bool writesInPlace() const { return m_inPlace; }

  // open(), write(bytes), commit().
  static void writeWhole(const QString &target, QByteArrayView bytes);

private:
  [[noreturn]] void fail(const char *what, const QString &reason);
  [[noreturn]] void failWrite(const QString &reason);
  bool openInPlace(QString *reason);
  static bool openRegularForWriting(QFile &file, QString *reason);
  void writeInPlace();
  bool overwriteWith(const QByteArray &bytes, bool mayFail, QString *reason);
  void flushAndClose();

  QString m_target;
  Placement m_placement;
  bool m_inPlace = false;
  QByteArray m_held; // the new bytes of a file written in place, until replaceTarget()
  QByteArray m_old;  // and its old bytes, put back should the write stop halfway
  QString m_replaced;
  QString m_temporary;
  std::unique_ptr<QFile> m_file;
  bool m_finished = false;
  bool m_done = false; // the target has been replaced
};

// The old version of a file that is about to be replaced, kept so the replacement can be undone:
// a hard link to it under a fresh name beside it (a copy where no link can be made), or the note
// that there was no such file. A link to a file is followed, as StagedFile does.
class FileBackup {
public:
  // Throws VeldrError("Cannot keep the old version of file "<path>". <reason>") when no backup can
  // be made; nothing has been changed then.
  explicit FileBackup(const QString &path);
  // Removes the backup (the replacement stands).
  ~FileBackup();
  FileBackup(const FileBackup &) = delete;
  FileBackup &operator=(const FileBackup &) = delete;

  // Puts the old version back in place by one rename, or removes the file when there was none.
  // Throws VeldrError naming the file and the reason when that fails.
  void restore();

private:
  QString m_path;
  QString m_kept; // empty: there was no old version
  bool m_restored = false;
};

// Opens the file (its name set) for reading, if it is a regular file: anything else at its path (a
// FIFO, which would block the open until another program writes into it, a device) is refused at
// once. False with the reason when it cannot be opened.
bool OpenRegularFile(QFile &file, QString *reason);

// A seam for tests: every create, write, flush and rename of a StagedFile, every write in place
// of a table (DbfTable's posts) and every backup that FileBackup makes (once for the link, once
// more for the copy that replaces a failed link) asks the hook first, with the path of the file
// concerned; when it answers true, that operation fails as a failure of the system would (a failed
// create as a folder that refuses new files: a file that may be written in place then is). A file
// written in place asks once more (Write) halfway through overwriting itself, as a disk that fills
// up then. Without a hook everything runs normally.
namespace FileFaults {
enum class Operation { Create, Write, Flush, Rename, Backup };
using Hook = std::function<bool(Operation operation, const QString &path)>;
// An empty hook removes the one installed.
void setHook(Hook hook);
// True when the operation on that file is to fail: for writes that do not go through StagedFile
// (the table engine's writes in place), which ask before each write.
bool shouldFail(Operation operation, const QString &path);
// The reason text of an injected failure.
QString injectedReason();
} // namespace FileFaults
