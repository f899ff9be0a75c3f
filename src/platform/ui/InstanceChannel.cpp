#include "InstanceChannel.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

namespace {
const QByteArray kTaken("1\n");
const QByteArray kRefused("0\n");
} // namespace

InstanceChannel::InstanceChannel(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)) {
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
}

QString InstanceChannel::serverName(const QString &title) {
  QString path = SingleInstance::lockPath(title);
  path.chop(QStringLiteral(".lock").size());
  return path + QStringLiteral(".socket");
}

bool InstanceChannel::listen(const QString &title) {
  const QString name = serverName(title);
  QLocalServer::removeServer(name);
  return m_server->listen(name);
}

InstanceChannel::Delivery InstanceChannel::send(const QString &title, const QString &path,
                                                int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName(title));
  if (!socket.waitForConnected(timeoutMs))
    return Delivery::NoAnswer;
  const QByteArray message = path.toUtf8() + '\n';
  if (message.size() > kMaxMessage)
    return Delivery::Refused;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs))
    return Delivery::NoAnswer;
  // The answer says the running copy is alive and took the path; a copy that hangs gives none.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs))
      return Delivery::NoAnswer;
  }
  const QByteArray answer = socket.readLine(8);
  socket.disconnectFromServer();
  return answer == kTaken ? Delivery::Delivered : Delivery::Refused;
}

std::optional<QString> InstanceChannel::acceptedPath(QByteArrayView line) {
  if (line.isEmpty() || line.contains('\0'))
    return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString path = utf8.decode(line);
  if (utf8.hasError() || !QDir::isAbsolutePath(path))
    return std::nullopt;
  // A regular file (a link to one too): never a folder, a FIFO or a device, and never a name
  // that is not there, which would replace the document with an empty one.
  if (!QFileInfo(path).isFile())
    return std::nullopt;
  return path;
}

void InstanceChannel::acceptConnections() {
  while (QLocalSocket *socket = m_server->nextPendingConnection()) {
    if (m_open >= kMaxConnections) {
      // Enough peers are served; this one may try again.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that does not send its line in time is dropped.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    idle->start(m_idleTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
      // Read up to the line feed; a peer that sends more than a path is cut off.
      if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        socket->deleteLater();
        return;
      }
      if (!socket->canReadLine())
        return;
      idle->stop();
      const QByteArray line = socket->readLine(kMaxMessage).chopped(1);
      const std::optional<QString> path = acceptedPath(line);
      socket->write(path ? kTaken : kRefused);
      socket->flush();
      socket->disconnectFromServer();
      if (path)
        Q_EMIT fileRequested(*path);
    });
  }
}
