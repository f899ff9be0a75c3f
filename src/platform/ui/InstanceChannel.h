#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

// How a second start of the program hands a file to the copy that runs: the running copy listens
// on a local socket named like its single-instance lock (in the user's runtime folder, open to
// this user only); a second copy sends the file's path and waits for the answer. A message is one
// path in UTF-8 ended by a line feed; the answer is "1" and a line feed when the path is taken,
// "0" and a line feed when it is refused. Only an absolute path to an existing regular file, in
// valid UTF-8 and without NUL, is taken. A peer that sends nothing within the idle time is
// dropped, and no more than kMaxConnections peers are served at once.
class InstanceChannel : public QObject {
  Q_OBJECT

public:
  explicit InstanceChannel(QObject *parent = nullptr);

  // The socket's name for a program title.
  static QString serverName(const QString &title);

  // Starts listening. Only the copy that holds the lock calls this, so a socket left by a copy
  // that died is removed first. False when the socket cannot be made.
  bool listen(const QString &title);

  enum class Delivery {
    Delivered, // the running copy took the path
    Refused,   // it answered that it will not open it
    NoAnswer,  // no copy listens, or it did not answer in time (it hangs)
  };
  // Hands the path to the running copy and waits for its answer.
  static Delivery send(const QString &title, const QString &path, int timeoutMs = 3000);

  // The path a message's line (its line feed removed) names, when it may be opened.
  static std::optional<QString> acceptedPath(QByteArrayView line);

  // The time a peer has to send its line; for tests.
  void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
  // The peers being served now.
  int openConnections() const { return m_open; }

  static constexpr qsizetype kMaxMessage = 64 * 1024;
  static constexpr int kMaxConnections = 8;
  static constexpr int kIdleTimeoutMs = 5000;

Q_SIGNALS:
  void fileRequested(const QString &path);

private:
  void acceptConnections();

  QLocalServer *m_server;
  int m_idleTimeoutMs = kIdleTimeoutMs;
  int m_open = 0;
};
