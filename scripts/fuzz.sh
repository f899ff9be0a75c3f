#!/usr/bin/env bash
# Builds the libFuzzer targets of bench/fuzz through CMake (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS, one after the other. Prints per target
# the executions, executions a second, corpus size and any crash; exits 1 when a target crashed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]    targets: ini profile wineregistry steamlibraries
#                                             compare translation dbf (default: all of them)
#   scripts/fuzz.sh --split-dbf FILE          turns a dbf input into FILE.dbf and FILE.dbt
#
# Environment: FUZZ_OUT the build folder (build-fuzz), FUZZ_JOBS build jobs (all cores),
# FUZZ_LOG a file the summary lines are appended to as each target ends, FUZZ_RUNS a number of
# executions after which a target ends before its SECONDS are up (a long campaign).
#
# Each run starts from a fresh, empty corpus folder, followed by the seed folders: the real
# files of ../shared/fixtures, the tests' own fixtures and small files written here. libFuzzer
# only writes into the first folder, and the run removes it at the end. Needs clang with its
# fuzzer runtime (Debian: clang, libclang-rt-14-dev). Crashing inputs land in
# FUZZ_OUT/artifacts/TARGET/; keep each as a regression fixture with a test over it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
shared=$root/../shared/fixtures

# Turns a dbf input (flag byte, table length, table, memo) into a table and memo file pair.
if [ "${1:-}" = "--split-dbf" ]; then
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

seconds=60
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
all=(ini profile wineregistry steamlibraries compare translation dbf)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for target in "${targets[@]}"; do
  if [[ " ${all[*]} " != *" $target "* ]]; then
    echo "fuzz.sh: no fuzz target named $target (${all[*]})" >&2
    exit 2
  fi
done

# The longest input per target: enough for the format's structures, small enough that each
# input runs in well under a millisecond.
declare -A max_len=([ini]=4096 [profile]=1024 [wineregistry]=4096 [steamlibraries]=2048
  [compare]=1024 [translation]=8192 [dbf]=16384)

# --- build ------------------------------------------------------------------------------------
if [ ! -f "$out/build.ninja" ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$out" -G Ninja -DVELDR_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$out" -j"$jobs" --target "${targets[@]/#/fuzz_}"

# --- seeds ------------------------------------------------------------------------------------
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{ini,profile,wineregistry,steamlibraries,compare,translation,dbf}

# INI files: line ends of every kind, the end-of-text byte, lines before the first section.
printf '[General]\r\nsLanguage=ENGLISH\r\n\r\n[Display]\r\niSize W=1024\r\n' >"$seeds/ini/crlf.ini"
printf ';top\n[A]\nk=1\n\n[B]\r\nj = "2" ;c\rx\n[C\n]d[\nlast' >"$seeds/ini/mixed.ini"
printf '[A]\r\nk=1\x1A\r\nlost=1\r\n' >"$seeds/ini/end-of-text.ini"
printf '\xEF\xBB\xBF[A]\r\nk=\xB9\xEA\r\n' >"$seeds/ini/utf8-mark.ini"

# Settings and game list files as the program writes them.
printf '[Main]\r\nLanguage=ENG\r\nVerLangActive=1\r\nLangActive=0\r\n[Okno]\r\nLeft=10\r\nTop=-5\r\nWidth=800\r\n' \
  >"$seeds/profile/settings.ini"
printf '[Oblivion]\r\nnazwa=Oblivion\r\nExe=C:\\Program Files\\Oblivion\\Oblivion.exe\r\nproducent=Bethesda SoftWorks\r\nsciezka=/home/u/Oblivion.ini\r\nSubDir=Oblivion\r\nikonka=\r\n[Fallout 3]\r\nnazwa="Fallout 3"\r\nEXE = fo3.exe \r\nSubDir=Fallout\r\n' \
  >"$seeds/profile/games.ini"

# Registry files as Wine writes them.
cat >"$seeds/wineregistry/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[Software\\Bethesda Softworks\\Oblivion] 1700000000
#time=1da5e1f4e3b2c40
"Installed Path"="C:\\Games\\Oblivion\\"
@="default \"q\" \x0141\x17a"
"Expand"=str(2):"%SystemRoot%\\x"
"Hex"=hex(2):25,00,55,00,53,00,\
  45,00,52,00,25,00,00,00
"Sz"=hex(1):41,00,00,00
"Word"=dword:00000001
"Bin"=hex:01,02,\
  03

[Software\\Wow6432Node\\Bethesda Softworks\\Oblivion] 1700000000
"Installed Path"="D:\\Oblivion\\\0tail"
REG
cat >"$seeds/wineregistry/user.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\User\\S-1-5-21-0-0-0-1000

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders] 1700000000
"Desktop"="C:\\users\\steamuser\\Desktop"
"Personal"="C:\\users\\steamuser\\Documents"
REG

# libraryfolders.vdf in its current and its older format.
cat >"$seeds/steamlibraries/current.vdf" <<'VDF'
"libraryfolders"
{
	"0"
	{
		"path"		"/home/u/.local/share/Steam"
		"label"		""
		"apps"		{ "22330"		"5046292434" }
	}
	"1"	{ "path" "/mnt/games/Steam Library" [$LINUX] "contentid" "123" }
}
VDF
cat >"$seeds/steamlibraries/old.vdf" <<'VDF'
"LibraryFolders"
{
	// written by an older Steam
	"TimeNextStatsReport"		"1700000000"
	"1"		"/mnt/games/SteamLibrary"
	"2"		"D:\\Steam \"x\"\n"
}
VDF

# Comparison inputs: two files parted by "\0\0\n".
pair() {
  cat "$1"
  printf '\0\0\n'
  cat "$2"
}
printf '[A]\r\nk=1\r\nj="Łuk"\r\n[B]\r\nx=1\r\n' | iconv -f UTF-8 -t WINDOWS-1250 >"$seeds/compare.1"
printf '[a]\nK=1.0\nj=łUK\nn=new\n[C]\ny=2\n' | iconv -f UTF-8 -t WINDOWS-1250 >"$seeds/compare.2"
pair "$seeds/compare.1" "$seeds/compare.2" >"$seeds/compare/small"
# Real files against each other: a player's file against the game's template.
if [ -d "$shared/ini" ]; then
  pair "$shared/ini/oblivion-user-crlf.ini" "$shared/ini/oblivion-default-template-lf.ini" \
    >"$seeds/compare/real"
fi
rm "$seeds/compare.1" "$seeds/compare.2"

# Translation files of our own in the encodings the reader knows, the shipped ones, and a
# dictionary of the format's words: the windows, controls and properties of the table.
cat >"$seeds/translation/english.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Lang Code="ENU" Name="English">
  <FOblivionMain Caption="Game configuration file: " Hint="Help on F1|[B]VELDR_INI[] edits\nINI files">
    <Gra1 Caption="&amp;Game" Hint="Choose the game"><Add1 Caption="Add"/><EditGameMnu Caption="Edit"/></Gra1>
    <PG3><LSearchText Caption="Find" Left="15" Top="23" Width="56" Height="19"/></PG3>
    <DBMText Hint="Description|[B][NAVY]RMB - []other descriptions"/>
    <OpisyDialog><Item Name="xxx" Value="xxx\nFile not saved !\n?\n"/></OpisyDialog>
  </FOblivionMain>
  <aboutbox Title="Info"><OKButton Caption="OK"/></aboutbox>
  <ZAnulujClose Title="Unsaved?"><Label1 Caption="Not saved"/><BBtnAnuluj Caption="Cancel"/></ZAnulujClose>
  <FNowaGra Caption="New game"><LNowaICO Caption="Icon" Left="24"/><ENowaDodaj Caption="Add" Hint="Add|[]Add"/></FNowaGra>
  <FVerLanguage Caption="New language"><VerSBAdd Hint="Save|[]Save"/></FVerLanguage>
</Lang>
XML
printf '<Lang><FNowaGra><LNowaNameGame Caption="Nazwa gry \xea\xb9\x9c"/></FNowaGra></Lang>\n' \
  >"$seeds/translation/windows-1250.xml"
printf '<?xml version="1.0" encoding="UTF-16"?><L><ZAnulujClose Title="x"/></L>' |
  iconv -f UTF-8 -t UTF-16 >"$seeds/translation/utf-16.xml"
printf '<L><FOblivionMain><Add1 Name="x" Enabled="0" OnClick="y" Caption="&#x3c;b&#x3e;"/></FOblivionMain></L>' \
  >"$seeds/translation/refused.xml"
{
  for word in '<?xml version="1.0" encoding="UTF-8"?>' '<?xml version="1.0" encoding="windows-1250"?>' \
    '<!DOCTYPE' '<!ENTITY' '<![CDATA[' ']]>' '&amp;' '&#x' '/>' '</' '\\n' '="' \
    OpisyDialog Item Name Value xxx Caption Hint Title Left Top Width Height Text Lines Enabled \
    Visible ShortCut Tag OnClick; do
    printf '"%s"\n' "${word//\"/\\\"}"
  done
  grep -o 'c("[A-Za-z0-9_]*"' "$root/src/languages/TranslationTable.cpp" | sed 's/^c(//'
  grep -o 'QStringLiteral("[A-Za-z]*")' "$root/src/languages/TranslationTable.cpp" |
    sed 's/^QStringLiteral(//; s/)$//' | sort -u
} >"$seeds/translation.dict"

# Tables: the tests' fixtures and the real tables packed into the dbf input, and one small
# description table with a memo.
python3 - "$seeds/dbf" "$root/tests/fixtures" "$shared/dbf" <<'PY'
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

# The seed folders of each target, after its fresh corpus folder.
seed_dirs() {
  local dirs=("$seeds/$1")
  case "$1" in
  ini | profile | compare) dirs+=("$shared/ini" "$root/tests/fixtures/ini") ;;
  translation) dirs+=("$root/resources/LANGUAGE" "$root/tests/fixtures/languages") ;;
  esac
  for dir in "${dirs[@]}"; do
    [ -d "$dir" ] && echo "$dir"
  done
  return 0
}

# --- runs -------------------------------------------------------------------------------------
# A small quarantine: freed memory comes back sooner, so an input touches few fresh pages (their
# faults took half the time); a use after free within an input is still caught. No stack is
# recorded for each allocation (a fifth of the time in the allocation-heavy targets): a crash's
# report names where it happened, and running its artifact again with ASAN_OPTIONS unset also
# shows where the memory was allocated and freed.
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-quarantine_size_mb=4:malloc_context_size=0}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$out/logs"
failed=0
printf '%-15s %10s %8s %8s  %s\n' target executions execs/s corpus result
corpus=
trap 'rm -rf "$corpus"' EXIT
for target in "${targets[@]}"; do
  corpus=$(mktemp -d "$out/corpus-$target.XXXXXX")
  artifacts=$out/artifacts/$target
  log=$out/logs/$target.log
  mkdir -p "$artifacts"
  options=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=20
    -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -n "${FUZZ_RUNS:-}" ] && options+=(-runs="$FUZZ_RUNS")
  [ "$target" = translation ] && options+=(-dict="$seeds/translation.dict")
  mapfile -t dirs < <(seed_dirs "$target")
  status=0
  (cd "$out" && "$out/bin/fuzz_$target" "${options[@]}" "$corpus" "${dirs[@]}") >"$log" 2>&1 ||
    status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  rm -rf "$corpus"
  result=ok
  if [ "$status" -ne 0 ]; then
    artifact=$(sed -n "s/.*Test unit written to //p" "$log" | tail -1)
    result="CRASH ${artifact:-(no artifact; see $log)}"
    failed=1
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|.*runtime error)' "$log" | head -5 >&2 || true
  fi
  line=$(printf '%-15s %10s %8s %8s  %s' "$target" "${executions:-?}" "${rate:-?}" "$size" "$result")
  echo "$line"
  [ -n "${FUZZ_LOG:-}" ] && echo "$line" >>"$FUZZ_LOG"
done
exit "$failed"
