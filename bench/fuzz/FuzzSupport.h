#pragma once

// What the fuzz targets share: a failed check ends the run with abort(), so libFuzzer keeps the
// input as a crash.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

[[noreturn]] inline void broken(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool condition, const char *what) {
  if (!condition)
    broken(what);
}

// The input's bytes without a copy; valid while libFuzzer's buffer is.
inline QByteArray bytesOf(const uint8_t *data, size_t size) {
  return QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                 static_cast<qsizetype>(size));
}

} // namespace Fuzz
