#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

// Counts how often files are opened, through the kernel's inotify: what a program reads once
// should be opened once, however many values it takes from it.
class OpenCounter {
public:
  OpenCounter() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0)
      QTest::qFail("inotify is not available", __FILE__, __LINE__);
  }
  ~OpenCounter() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  OpenCounter(const OpenCounter &) = delete;
  OpenCounter &operator=(const OpenCounter &) = delete;

  // Watches the file as it is now (a file replaced later is another file). Closes are watched
  // too: the kernel merges events that repeat one another unread, and a close parts two opens.
  void watch(const QString &path) {
    if (::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) < 0)
      QTest::qFail(qPrintable(QStringLiteral("cannot watch ") + path), __FILE__, __LINE__);
  }

  // The opens since the last call.
  int opens() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
      if (got <= 0)
        return count;
      for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->mask & IN_OPEN)
          ++count;
        at += ssize_t(sizeof(inotify_event)) + event->len;
      }
    }
  }

private:
  int m_fd;
};
#else
// Without inotify nothing is counted; the tests that count opens are skipped there
// (VELDR_UNIX_ONLY).
class OpenCounter {
public:
  void watch(const QString &) {}
  int opens() { return 0; }
};
#endif
