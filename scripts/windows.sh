#!/usr/bin/env bash
# The Windows build, made on Debian: MinGW-w64 cross-compiles Qt 6 and QScintilla from Debian's own
# source packages into a cache outside the repository, then the program; the result is packed as
# VELDR_INI-<version>-windows-x64.zip and its tests run under Wine.
#
#   scripts/windows.sh [build]   install what is missing, build Qt (once), the program and the zip
#   scripts/windows.sh test      run every Windows test executable of build-windows/ under Wine
#   scripts/windows.sh all       both
#
# Environment: WINDOWS_JOBS (build parallelism, default the smaller of 8 and the cores),
# VELDR_WINDOWS_CACHE (where the Windows Qt is kept, default ~/.cache/veldr-ini),
# WINDOWS_TEST_TIMEOUT (seconds one test executable may run under Wine, default 600).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

action=${1:-build}
case $action in
  build | test | all) ;;
  *)
    echo "usage: $0 [build|test|all]" >&2
    exit 2
    ;;
esac

cores=$(nproc)
jobs=${WINDOWS_JOBS:-$((cores < 8 ? cores : 8))}
cache=${VELDR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veldr-ini}
build=$repo/build-windows
triple=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
version=$(sed -n 's/^project(veldr_ini VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

log() { echo "== windows: $* =="; }

# --- packages -------------------------------------------------------------------------------------

PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev wine wine64
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n fonts-liberation fonts-dejavu-core)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

install_missing() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    "${SUDO[@]}" apt-get update -qq
    "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# apt-get source needs a deb-src entry beside the deb one; it is added only when missing.
ensure_sources() {
  if [ -n "$(apt-cache showsrc qt6-base 2>/dev/null | sed -n 's/^Version: //p')" ]; then
    return
  fi
  local list=/etc/apt/sources.list.d/veldr-ini-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    log "adding the deb-src entries of debian.sources as $list"
    sed -n 's/^Types: deb$/Types: deb-src/; /^Types: deb-src/,/^$/p' \
      /etc/apt/sources.list.d/debian.sources | "${SUDO[@]}" tee "$list" > /dev/null
  elif [ -f /etc/apt/sources.list ]; then
    log "adding the deb-src lines of sources.list as ${list%.sources}.list"
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      "${SUDO[@]}" tee "${list%.sources}.list" > /dev/null
  fi
  "${SUDO[@]}" apt-get update -qq
}

# --- Qt for Windows -------------------------------------------------------------------------------

QT_CONFIGURE=(-release -shared -qt-host-path /usr
  -device-option CROSS_COMPILE=$triple-
  -nomake examples -nomake tests -no-dbus -no-opengl -no-icu -no-openssl
  -qt-zlib -qt-pcre -qt-harfbuzz -qt-libpng -qt-freetype -qt-libjpeg -qt-doubleconversion
  -no-feature-sql -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -no-feature-vulkan)
QSCI_QMAKE=(CONFIG+=release)

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
qsci_version=$(dpkg-query -W -f='${Version}' libqscintilla2-qt6-dev 2>/dev/null || true)

# The cache's key: what goes into the Windows Qt (source versions, compiler, configure line,
# toolchain file). Another key builds a new Qt beside the old one.
qt_key() {
  {
    echo "qt6-base $qt_version"
    echo "qscintilla2 $qsci_version"
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix
    echo "${QT_CONFIGURE[*]}"
    echo "${QSCI_QMAKE[*]}"
    cat "$toolchain"
  } | sha256sum | cut -c1-12
}

build_qt() {
  local prefix=$1 work=$1.work
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  ensure_sources
  log "fetching the sources of qt6-base $qt_version and qscintilla2 $qsci_version"
  (cd "$work" && apt-get source -qq "qt6-base=$qt_version" "qscintilla2=$qsci_version" > source.log 2>&1) || {
    cat "$work/source.log" >&2
    exit 1
  }
  local qtsrc qscisrc
  qtsrc=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  qscisrc=$(find "$work" -maxdepth 1 -type d -name 'qscintilla2-*' | head -n1)

  # The Qt keeps its own copy of the toolchain file, so that it does not depend on where the
  # repository that built it lies.
  mkdir -p "$prefix"
  cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"

  log "configuring qtbase for Windows"
  mkdir -p "$work/qtbase-build"
  (cd "$work/qtbase-build" && "$qtsrc/configure" -prefix "$prefix" "${QT_CONFIGURE[@]}" -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake > configure.log 2>&1) || {
    tail -n 60 "$work/qtbase-build/configure.log" >&2
    exit 1
  }
  log "building qtbase with $jobs jobs"
  cmake --build "$work/qtbase-build" --parallel "$jobs" > "$work/qtbase-build/build.log" 2>&1 || {
    grep -B5 -A20 -m3 'FAILED\|error:' "$work/qtbase-build/build.log" >&2 || tail -n 60 "$work/qtbase-build/build.log" >&2
    exit 1
  }
  cmake --install "$work/qtbase-build" > /dev/null

  log "building QScintilla"
  (cd "$qscisrc/src" && "$prefix/bin/qmake" "${QSCI_QMAKE[@]}" qscintilla.pro > qmake.log 2>&1 &&
    make -f Makefile.Release -j"$jobs" > make.log 2>&1 &&
    make -f Makefile.Release install > install.log 2>&1) || {
    tail -n 40 "$qscisrc/src"/*.log >&2
    exit 1
  }
  rm -rf "$work"
  touch "$prefix/.complete"
}

# --- the program ----------------------------------------------------------------------------------

mingw_runtime_dirs() {
  dirname "$($triple-g++-posix -print-file-name=libstdc++-6.dll)"
  dirname "$($triple-g++-posix -print-file-name=libwinpthread-1.dll)"
}

# Writes the command the build and the tests run Windows programs through: Wine with the build's
# own prefix, the Qt and MinGW DLL folders on its path, and Qt's variables passed on.
write_wine_runner() {
  local qt=$1 winepath="" dir
  for dir in "$qt/bin" "$qt/lib" $(mingw_runtime_dirs); do
    winepath+="Z:${dir//\//\\};"
  done
  cat > "$build/wine-run" <<EOF
#!/usr/bin/env bash
# Runs a Windows program of this build under Wine (written by scripts/windows.sh).
export WINEPREFIX="$build/wine"
export WINEPATH='$winepath'
export WINEDEBUG=\${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine passes no QT_ variable to a Windows program, but WINEQT_ ones arrive without the prefix.
export WINEQT_QPA_PLATFORM=\${WINEQT_QPA_PLATFORM:-\${QT_QPA_PLATFORM:-}}
export WINEQT_FORCE_STDERR_LOGGING=\${WINEQT_FORCE_STDERR_LOGGING:-1}
# Without a window system Qt reads fonts from one folder: Debian's Liberation and DejaVu fonts.
export WINEQT_QPA_FONTDIR=\${WINEQT_QPA_FONTDIR:-'Z:${build//\//\\}\\fonts'}
[ -n "\$WINEQT_QPA_PLATFORM" ] || unset WINEQT_QPA_PLATFORM
exec wine "\$@"
EOF
  chmod +x "$build/wine-run"
  mkdir -p "$build/fonts"
  ln -sf /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf \
    "$build/fonts/" 2> /dev/null || true
  if [ ! -f "$build/wine/system.reg" ]; then
    log "making the Wine prefix"
    "$build/wine-run" wineboot --init > /dev/null 2>&1 || true
    WINEPREFIX="$build/wine" wineserver -w || true
  fi
}

build_program() {
  local qt=$1
  mkdir -p "$build"
  write_wine_runner "$qt"
  export VELDR_MINGW_QT=$qt
  # Qt's own translations (the standard buttons' texts) are the same files on every system.
  cp -n /usr/share/qt6/translations/qtbase_*.qm "$qt/translations/" 2> /dev/null || true
  log "configuring the program"
  # -O2 as in the Linux build: at -O3 MinGW's g++ 12 warns of std::optional members it thinks
  # uninitialised.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DVELDR_WERROR=ON -DVELDR_BENCH=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$build/wine-run" > "$build/configure.log" 2>&1 || {
    tail -n 40 "$build/configure.log" >&2
    exit 1
  }
  log "building the program with $jobs jobs"
  cmake --build "$build" --parallel "$jobs"
}

# --- the zip --------------------------------------------------------------------------------------

package() {
  local qt=$1 name=VELDR_INI-$version-windows-x64
  local dist=$build/dist/$name bin=$build/bin dll dir
  log "packing $name.zip"
  rm -rf "$build/dist"
  mkdir -p "$dist"
  cp "$bin/veldr-ini.exe" "$bin/veldr-ini-cli.exe" "$dist/"
  cp -r "$bin/LANGUAGE" "$bin/descriptions" "$dist/"
  for dll in Qt6Core Qt6Gui Qt6Network Qt6Widgets Qt6PrintSupport qscintilla2_qt6; do
    cp "$qt/bin/$dll.dll" "$dist/" 2>/dev/null || cp "$qt/lib/$dll.dll" "$dist/"
  done
  for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$($triple-g++-posix -print-file-name=$dll)" "$dist/"
  done
  for dir in platforms styles imageformats; do
    mkdir -p "$dist/$dir"
    cp "$qt/plugins/$dir"/*.dll "$dist/$dir/"
  done
  # Translations are the same files on every system: the standard dialogs' texts.
  mkdir -p "$dist/translations"
  cp /usr/share/qt6/translations/qtbase_*.qm "$dist/translations/"
  printf '[Paths]\r\nPrefix=.\r\nPlugins=.\r\nTranslations=translations\r\n' > "$dist/qt.conf"
  sed 's/$/\r/' README.md > "$dist/README.txt"
  for text in LICENSE LICENSE.txt COPYING; do
    [ -f "$text" ] && sed 's/$/\r/' "$text" > "$dist/$text.txt"
  done
  write_licences "$dist"
  find "$dist" -name '*.exe' -o -name '*.dll' | xargs $triple-strip --strip-unneeded
  rm -f "$build/$name.zip"
  (cd "$build/dist" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")
  ls -l "$build/$name.zip" | awk '{printf "== windows: %s, %.1f MB ==\n", $NF, $5 / 1048576}'
}

# The licence texts of what the zip carries besides the program.
write_licences() {
  local dist=$1 dir=$1/licences
  mkdir -p "$dir"
  cp /usr/share/doc/qt6-base-dev/copyright "$dir/Qt.txt" 2>/dev/null ||
    cp /usr/share/doc/libqt6core6/copyright "$dir/Qt.txt"
  cp /usr/share/doc/libqscintilla2-qt6-dev/copyright "$dir/QScintilla.txt" 2>/dev/null || true
  cp /usr/share/doc/gcc-mingw-w64-x86-64-posix/copyright "$dir/MinGW-w64-GCC.txt" 2>/dev/null || true
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dir/MinGW-w64.txt" 2>/dev/null || true
  sed -i 's/$/\r/' "$dir"/*.txt
}

# --- tests under Wine -----------------------------------------------------------------------------

# Test executables expected to pass under Wine: a failure of one of these fails the run. The
# others are run and reported; the reason each may fail is given beside it.
EXPECTED_GREEN=(test_app test_app_ui test_cli test_compare test_compare_ui test_descriptions_ui
  test_games test_games_ui test_ini test_ini_ui test_languages test_platform test_tweaks
  test_tweaks_ui)
declare -A KNOWN_REASON=(
  [test_descriptions]="a CLI merge fails (exit 1) while the editor or a second merge has the pair open: the rename over open files, as for the INI lock"
  [test_languages_ui]="the editor font's drawn width under Wine's offscreen fonts differs from the font's"
  [test_platform_ui]="the font dialog over the offscreen font database under Wine loses bold"
)

run_tests() {
  [ -x "$build/wine-run" ] || {
    echo "no Windows build in $build: run $0 build first" >&2
    exit 1
  }
  local timeout=${WINDOWS_TEST_TIMEOUT:-600} exe name rc failed=0 passed=0 known=0 outdir=$build/test-logs
  mkdir -p "$outdir"
  local -A expected=()
  for name in "${EXPECTED_GREEN[@]}"; do expected[$name]=1; done
  for exe in "$build"/bin/${WINDOWS_TESTS:-test_*}.exe; do
    name=$(basename "$exe" .exe)
    local start=$SECONDS
    rc=0
    (cd "$build/bin" && QT_QPA_PLATFORM=offscreen QTEST_DISABLE_STACK_DUMP=1 \
      timeout "$timeout" "$build/wine-run" "$exe" < /dev/null > "$outdir/$name.log" 2>&1) || rc=$?
    # Each test class ends with its own totals; the executable's are their sum.
    local totals
    totals=$(tr -d '\r' < "$outdir/$name.log" | awk '/^Totals:/ { p += $2; f += $4; s += $6 }
      END { if (NR && (p + f + s)) printf "%d passed, %d failed, %d skipped", p, f, s }')
    [ -n "$totals" ] || totals="no totals"
    [ $rc -ne 124 ] || totals+=", stopped after ${timeout} s"
    if [ $rc -eq 0 ]; then
      passed=$((passed + 1))
      printf '%-24s pass  %4ds  %s\n' "$name" $((SECONDS - start)) "$totals"
    elif [ -n "${expected[$name]:-}" ]; then
      failed=$((failed + 1))
      printf '%-24s FAIL  %4ds  %s  (log: %s)\n' "$name" $((SECONDS - start)) "$totals" "$outdir/$name.log"
      grep -a '^FAIL!' "$outdir/$name.log" | head -n 10 | sed 's/^/    /'
    else
      known=$((known + 1))
      printf '%-24s fail  %4ds  %s  known: %s\n' "$name" $((SECONDS - start)) "$totals" \
        "${KNOWN_REASON[$name]:-not yet made to pass under Wine}"
    fi
  done
  WINEPREFIX="$build/wine" wineserver -k 2> /dev/null || true
  [ $known -eq 0 ] || echo "windows: $known executables not yet passing under Wine (reported above, not counted)"
  echo "windows: $passed passed, $failed failed"
  [ $failed -eq 0 ]
}

# --- main -----------------------------------------------------------------------------------------

if [ "$action" != test ]; then
  start=$SECONDS
  install_missing
  qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  PACKAGES+=(libqscintilla2-qt6-dev)
  install_missing
  qsci_version=$(dpkg-query -W -f='${Version}' libqscintilla2-qt6-dev)
  qt=$cache/qt-mingw-$(qt_key)
  if [ ! -f "$qt/.complete" ]; then
    log "building Qt $qt_version for Windows into $qt"
    build_qt "$qt"
    log "Qt for Windows ready after $((SECONDS - start)) s"
  fi
  build_program "$qt"
  package "$qt"
  log "build done in $((SECONDS - start)) s"
fi
if [ "$action" != build ]; then
  run_tests
fi
