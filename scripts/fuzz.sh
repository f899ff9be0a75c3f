#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for SECONDS. Not part of the normal build or of CI.
#
#   scripts/fuzz.sh [SECONDS] [TARGET ...]     targets: dbf, translation (default: all of them)
#
# dbf is scripts/fuzz-dbf.sh. Needs clang++ with its fuzzer runtime (Debian: clang,
# libclang-rt-14-dev) and qt6-base-dev. Crashing inputs land in build-fuzz/artifacts/; keep each
# as a regression fixture with a test over it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${FUZZ_OUT:-$root/build-fuzz}
cxx=${CXX:-$(command -v clang++-14 || command -v clang++)}

seconds=300
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(dbf translation)

fuzz_translation() {
  local corpus="$out/corpus-translation"
  mkdir -p "$corpus" "$out/artifacts"
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -fPIC \
    -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS \
    $(pkg-config --cflags Qt6Core) -I"$root/src" \
    "$root/bench/fuzz/fuzz_translation.cpp" "$root/src/languages/Translation.cpp" \
    "$root/src/languages/TranslationTable.cpp" "$root/src/languages/XmlText.cpp" \
    "$root/src/platform/AnsiCodec.cpp" "$root/src/platform/WineRegistry.cpp" \
    $(pkg-config --libs Qt6Core) -o "$out/fuzz_translation"

  # Seeds: small translation files of our own in the encodings the reader knows, and a
  # dictionary of the format's words: the windows, controls and properties of the table.
  cat >"$corpus/seed-english.xml" <<'XML'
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
    >"$corpus/seed-windows-1250.xml"
  printf '<?xml version="1.0" encoding="UTF-16"?><L><ZAnulujClose Title="x"/></L>' |
    iconv -f UTF-8 -t UTF-16 >"$corpus/seed-utf-16.xml"
  printf '<L><FOblivionMain><Add1 Name="x" Enabled="0" OnClick="y" Caption="&#x3c;b&#x3e;"/></FOblivionMain></L>' \
    >"$corpus/seed-refused.xml"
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
  } >"$out/translation.dict"

  (cd "$out" && ./fuzz_translation -max_total_time="$seconds" -max_len=16384 \
    -dict="$out/translation.dict" -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
    "$corpus")
}

for target in "${targets[@]}"; do
  case "$target" in
  dbf) "$root/scripts/fuzz-dbf.sh" "$seconds" ;;
  translation) fuzz_translation ;;
  *)
    echo "fuzz.sh: no fuzz target named $target (dbf, translation)" >&2
    exit 2
    ;;
  esac
done
