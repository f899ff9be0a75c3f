#pragma once

#include <QString>
#include <QStringList>

// Where a path really leads, as the file system resolves it: every link, in the folders and at
// the end, is read against the folder it really sits in (a relative link behind a linked folder
// points from the folder it was found in, not from the text of the path). Everything that writes,
// backs up or watches a file resolves its path here, so they all reach the same file.
namespace RealPath {

struct Resolved {
  // The canonical folder and name of the file the path leads to; the file itself need not
  // exist (a new file), its folder does. Empty when the path cannot be resolved.
  QString path;
  // Why not, a text that names the link that leads nowhere or the folder that is missing.
  QString error;
  // Every folder the chain passed through, in order, each as it really is; a folder that does not
  // exist (where the chain stopped) as the path names it. A change in any of them may change the
  // file the path leads to.
  QStringList folders;
};

// Follows the chain of links that starts at path. A path whose own folder is missing resolves to
// its absolute form, so that whoever creates the file reports the missing folder as the system
// does; a link whose target lies in a folder that does not exist, and a chain of links that runs
// in a circle, are errors.
Resolved resolve(const QString &path);

// The file the path leads to, or the path made absolute when it cannot be resolved: for comparing
// two paths and naming a file, where a failure shows later.
QString of(const QString &path);

} // namespace RealPath
