#include "InstanceChannel.h"

#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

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

bool InstanceChannel::send(const QString &title, const QString &path, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(serverName(title));
  if (!socket.waitForConnected(timeoutMs))
    return false;
  const QByteArray message = path.toUtf8() + '\n';
  if (message.size() > kMaxMessage)
    return false;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs))
    return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState)
    socket.waitForDisconnected(timeoutMs);
  return true;
}

void InstanceChannel::acceptConnections() {
  while (QLocalSocket *socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Read up to the line feed; a peer that sends more than a path is cut off.
      if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        return;
      }
      if (!socket->canReadLine())
        return;
      const QByteArray line = socket->readLine(kMaxMessage).chopped(1);
      socket->disconnectFromServer();
      const QString path = QString::fromUtf8(line);
      if (!path.isEmpty())
        Q_EMIT fileRequested(path);
    });
  }
}
