#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// How a second start of the program hands a file to the copy that runs: the running copy listens
// on a local socket named like its single-instance lock (in the user's runtime folder, open to
// this user only); a second copy sends the file's path and ends. A message is one path in UTF-8
// ended by a line feed; anything longer than a path can be is dropped.
class InstanceChannel : public QObject {
  Q_OBJECT

public:
  explicit InstanceChannel(QObject *parent = nullptr);

  // The socket's name for a program title.
  static QString serverName(const QString &title);

  // Starts listening. Only the copy that holds the lock calls this, so a socket left by a copy
  // that died is removed first. False when the socket cannot be made.
  bool listen(const QString &title);

  // Hands the path to the running copy; false when none answers within the time.
  static bool send(const QString &title, const QString &path, int timeoutMs = 3000);

  static constexpr qsizetype kMaxMessage = 64 * 1024;

Q_SIGNALS:
  void fileRequested(const QString &path);

private:
  void acceptConnections();

  QLocalServer *m_server;
};
