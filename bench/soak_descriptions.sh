#!/usr/bin/env bash
# Soak of one description table written by three programs at once for SECONDS (default 30):
# in-place set-description of existing keys, merges of another table into it, and
# set-description of new keys (appends). Every write that exited 0 must be in the table at the
# end: the script counts those that are not (it prints "lost=0" when none is) and exits 1 if any.
#
# usage: bench/soak_descriptions.sh [path/to/veldr-ini-cli] [seconds]
set -u
cli=${1:-build/bin/veldr-ini-cli}
seconds=${2:-30}
cli=$(realpath "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
own=$work/game/Own.dbf
other=$work/Other.dbf
mkdir -p "$work/game"

keys=50
for i in $(seq 0 $((keys - 1))); do
  "$cli" set-description "$own" "sKey$i" "initial $i" >/dev/null || exit 1
  "$cli" set-description "$other" "sKey$i" "other $i" >/dev/null || exit 1
done

end=$(($(date +%s) + seconds))

# Each loop writes "<key>\t<text>" of every write that exited 0 to its log; the last logged
# text of a key is the one that must begin its description.
in_place() {
  local n=0
  while [ "$(date +%s)" -lt "$end" ]; do
    local key="sKey$((n % keys))" text="in place $n"
    if "$cli" set-description "$own" "$key" "$text" >/dev/null 2>>"$work/in_place.err"; then
      printf '%s\t%s\n' "$key" "$text" >>"$work/in_place.log"
    fi
    n=$((n + 1))
  done
}
appends() {
  local n=0
  while [ "$(date +%s)" -lt "$end" ]; do
    local key="sNew$n" text="appended $n"
    if "$cli" set-description "$own" "$key" "$text" >/dev/null 2>>"$work/appends.err"; then
      printf '%s\t%s\n' "$key" "$text" >>"$work/appends.log"
    fi
    n=$((n + 1))
  done
}
merges() {
  local n=0
  while [ "$(date +%s)" -lt "$end" ]; do
    if "$cli" merge-descriptions "$own" "$other" --history "$work/History" >/dev/null \
      2>>"$work/merges.err"; then
      echo ok >>"$work/merges.log"
    fi
    # A new text in the other table now and then, so that merges keep writing the whole table.
    if [ $((n % 5)) -eq 0 ]; then
      "$cli" set-description "$other" "sKey$((n % keys))" "other again $n" >/dev/null 2>&1
    fi
    # At most 999 numbered backups of one table: keep the folder small.
    rm -rf "$work/History"
    n=$((n + 1))
  done
}

in_place &
appends &
merges &
wait

"$cli" descriptions "$own" >"$work/final.txt" || exit 1
touch "$work"/{in_place,appends,merges}.{log,err}
python3 - "$work" <<'EOF'
import sys
work = sys.argv[1]
final = {}
for line in open(f"{work}/final.txt", encoding="latin-1"):
    key, _, text = line.rstrip("\n").partition("\t")
    final[key.upper()] = text
writes = lost = 0
last = {}
for log in ("in_place.log", "appends.log"):
    for line in open(f"{work}/{log}", encoding="latin-1"):
        key, _, text = line.rstrip("\n").partition("\t")
        writes += 1
        last[key.upper()] = text
for key, text in last.items():
    if not final.get(key, "").startswith(text):
        lost += 1
        print(f"lost: {key} should begin with {text!r}, reads {final.get(key)!r}")
merges = sum(1 for _ in open(f"{work}/merges.log"))
refused = sum(1 for name in ("in_place.err", "appends.err")
              for _ in open(f"{work}/{name}", encoding="latin-1"))
print(f"writes={writes} merges={merges} refused={refused} lost={lost}")
sys.exit(1 if lost else 0)
EOF
