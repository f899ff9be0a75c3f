/*
 * Carries a signal out of its handler as one byte through a socket pair, whose other end a
 * notifier reads in the event loop. The pair and the saved handlers are process-wide, and an open
 * pair marks the one active object.
 */
#include "QuitSignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop.
int g_pair[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

void onSignal(int signal) {
  // The handler may interrupt code that is about to check errno, so the value is put back after
  // the write.
  const int saved = errno;
  const char number = static_cast<char>(signal);
  // A full pipe means the loop has a signal to read already; nothing more is needed.
  [[maybe_unused]] const ssize_t written = ::write(g_pair[0], &number, 1);
  errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
  // A second object or a failed socketpair leaves m_notifier null, and the destructor then undoes
  // nothing.
  if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0)
    return;
  m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] {
    char number = 0;
    if (::read(g_pair[1], &number, 1) == 1)
      Q_EMIT received(number);
  });
  // Installed last, so onSignal finds the pair open.
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
  if (!m_notifier)
    return;
  // Handlers go back before the sockets close, so a late signal does not write to a closed
  // descriptor.
  for (size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  delete m_notifier;
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

#else

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {}
QuitSignals::~QuitSignals() = default;

#endif
