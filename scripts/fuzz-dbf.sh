#!/usr/bin/env bash
# Builds the libFuzzer target of the table engine's reader with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it. Not part of the normal build or of CI.
#
#   scripts/fuzz-dbf.sh [SECONDS] [more libFuzzer options]
#
# Needs clang++ with its fuzzer runtime (Debian: clang, libclang-rt-14-dev) and qt6-base-dev.
# Crashing inputs land in build-fuzz/artifacts/; keep each as a regression fixture under
# tests/fixtures/dbf/ (split into FILE.dbf and FILE.dbt with --split FILE) with a test over it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
cxx=${CXX:-$(command -v clang++-14 || command -v clang++)}

# Turns a fuzz input into a table and memo file pair beside it.
if [ "${1:-}" = "--split" ]; then
  python3 - "$2" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags, size = data[0], struct.unpack('<I', data[1:5])[0]
size = min(size, len(data) - 5)
open(sys.argv[1] + '.dbf', 'wb').write(data[5:5 + size])
if flags & 1:
    open(sys.argv[1] + '.dbt', 'wb').write(data[5 + size:])
PY
  exit 0
fi

seconds=${1:-300}
shift || true

mkdir -p "$out/corpus" "$out/artifacts"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -fPIC \
  -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS \
  $(pkg-config --cflags Qt6Core) -I"$root/src" \
  "$root/bench/fuzz/fuzz_dbf.cpp" "$root/src/platform/DbfTable.cpp" \
  "$root/src/platform/DbfCursor.cpp" "$root/src/platform/StagedFile.cpp" \
  "$root/src/platform/FileNames.cpp" \
  $(pkg-config --libs Qt6Core) -o "$out/fuzz_dbf"

# Seeds: our regression fixtures and the real tables, packed into the input format, and one
# small description table with a memo.
python3 - "$out/corpus" "$root/tests/fixtures/dbf" "$root/../shared/fixtures/dbf" <<'PY'
import glob, os, struct, sys, datetime

corpus = sys.argv[1]

def pack(name, dbf, dbt, flags=3):
    with open(os.path.join(corpus, 'seed-' + name), 'wb') as f:
        f.write(bytes([flags]) + struct.pack('<I', len(dbf)) + dbf + (dbt or b''))

for folder in sys.argv[2:]:
    for path in glob.glob(os.path.join(folder, '**', '*.[dD][bB][fF]'), recursive=True):
        base = path[:-4]
        memo = [p for p in (base + '.dbt', base + '.DBT') if os.path.exists(p)]
        dbt = open(memo[0], 'rb').read() if memo else None
        pack(os.path.basename(path), open(path, 'rb').read(), dbt, 3 if dbt is not None else 2)

today = datetime.date.today()
header = struct.pack('<B3BIHH20x', 0x83, today.year - 1900, today.month, today.day, 2, 97, 59)
fields = (b'KLUCZ'.ljust(11, b'\0') + b'C' + bytes(4) + bytes([48, 0]) + bytes(14) +
          b'TEKST'.ljust(11, b'\0') + b'M' + bytes(4) + bytes([10, 0]) + bytes(14) + b'\r')
records = (b' ' + b'BFULL SCREEN'.ljust(48) + b'1'.rjust(10) +
           b' ' + b'ISIZE H'.ljust(48) + b' ' * 10 + b'\x1a')
memo = struct.pack('<I', 2).ljust(512, b'\0') + b'Opis\r\nklucza\x1a\x1a'.ljust(512, b'\0')
pack('description-table', header + fields + records, memo)
PY

cd "$out"
./fuzz_dbf -max_total_time="$seconds" -max_len=70000 -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 "$@" corpus
