#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO that the program must never open: opening one for reading waits for a writer for ever.
// Should something open it all the same, a writer frees it after a while (again for each open),
// and the test fails instead of hanging.
class FifoWatchdog {
public:
  explicit FifoWatchdog(const QString &fifo) : m_fifo(QFile::encodeName(fifo)) {
    if (::mkfifo(m_fifo.constData(), 0600) != 0)
      QTest::qFail("cannot make the FIFO", __FILE__, __LINE__);
    m_thread = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!m_finished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::chrono::steady_clock::now() < deadline)
          continue;
        const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          m_rescued = true;
          ::close(fd);
        }
      }
    });
  }
  ~FifoWatchdog() { stop(); }
  FifoWatchdog(const FifoWatchdog &) = delete;
  FifoWatchdog &operator=(const FifoWatchdog &) = delete;

  // Ends the watch; true when a reader had to be freed.
  bool rescued() {
    stop();
    return m_rescued;
  }

private:
  void stop() {
    m_finished = true;
    if (m_thread.joinable())
      m_thread.join();
  }

  QByteArray m_fifo;
  std::atomic<bool> m_finished{false}, m_rescued{false};
  std::thread m_thread;
};
#else
// Windows has no FIFOs; the tests that make one are skipped there (VELDR_UNIX_ONLY).
class FifoWatchdog {
public:
  explicit FifoWatchdog(const QString &) {}
  bool rescued() { return false; }
};
#endif
