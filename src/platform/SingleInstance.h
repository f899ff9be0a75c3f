#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Only one copy of the program runs at a time: a lock file named after the application title in
// the user's runtime folder. The lock of a copy that crashed is taken over; it is released when
// this object goes.
class SingleInstance {
public:
  explicit SingleInstance(const QString &name);
  // False when another copy holds the lock or the lock cannot be made.
  bool acquired() const { return m_acquired; }
  static QString lockPath(const QString &name);

private:
  std::unique_ptr<QLockFile> m_lock;
  bool m_acquired = false;
};
