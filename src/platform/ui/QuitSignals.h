#pragma once

#include <QObject>

class QSocketNotifier;

// The signals that end a program from outside (SIGTERM, SIGINT, SIGHUP), delivered by the event
// loop as `received`: the handler itself only writes the signal's number into a socket pair,
// which is all a signal handler may safely do, and the loop reads it from there. While one of
// these lives the signals no longer end the process by themselves; when it goes, the handlers
// that were there before come back. One at a time. On Windows, where a window is ended by its
// messages, it never reports anything.
class QuitSignals : public QObject {
  Q_OBJECT
public:
  explicit QuitSignals(QObject *parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals &) = delete;
  QuitSignals &operator=(const QuitSignals &) = delete;

Q_SIGNALS:
  void received(int signal);

private:
  QSocketNotifier *m_notifier = nullptr;
};
