# The demo's stand-in Oracle home, shared by scripts/run and scripts/standin-sql (sourced, with
# root and build set): the build, a Wine prefix of its own, the home with the stand-in client of
# the current version, a names file with the aliases ORCL and DEMO.WORLD, the home's registry
# entries, and the environment that finds the client. The databases are files beside the names
# file (ORCL.db, DEMO.WORLD.db, and one per user's schema).

# Sets up the machine and builds the given targets (everything without one). Messages go to
# standard error, so that standard output carries only what the caller prints.
demo_build() {
  "$root/scripts/setup" "$build" >&2 || return 1
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null || return 1
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$build" -j"$(nproc)" "${targets[@]}" >&2
}

# The demo's Wine prefix never meets the tests', which run in build/wineprefix.
demo_home() {
  export WINEPREFIX="$build/wineprefix-demo"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=ja_JP.UTF-8
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "demo: creating the demo's Wine prefix $WINEPREFIX" >&2
    mkdir -p "$WINEPREFIX"
    env -u DISPLAY wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "demo: wineboot did not create $WINEPREFIX" >&2; return 1; }
  fi

  demo_home_unix="$WINEPREFIX/drive_c/LumvarDemo/Oracle"
  demo_admin="$demo_home_unix/Network/Admin"
  local home_win='C:\LumvarDemo\Oracle'
  mkdir -p "$demo_home_unix/Bin" "$demo_admin"
  cp "$build/ocistub/23.5/oci.dll" "$demo_home_unix/Bin/oci.dll" || return 1
  printf '%s\r\n' \
    '# Demo databases of the stand-in client' \
    'ORCL =' \
    '  (DESCRIPTION =' \
    '    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))' \
    '    (CONNECT_DATA = (SERVICE_NAME = ORCL))' \
    '  )' \
    'DEMO.WORLD = (DESCRIPTION = (ADDRESS = (HOST = demo)) (CONNECT_DATA = (SID = DEMO)))' \
    > "$demo_admin/TNSNames.ora"
  wine reg add 'HKLM\Software\Oracle\KEY_LumvarDemo' /v ORACLE_HOME /d "$home_win" /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Oracle\KEY_LumvarDemo' /v ORACLE_HOME_NAME /d LumvarDemo /f >/dev/null 2>&1

  # The client is found on the DLL search path of this run only; nothing sits beside a program.
  export WINEPATH="$home_win\\Bin"
}

# Removes the demo databases, so that the next runs of demo_sql build them anew.
demo_drop_databases() {
  rm -f "$demo_admin"/*.db "$demo_admin"/*.sequences
}

# Runs a SQL script with standin-sql.exe: USER/PASSWORD@ALIAS FILE. The alias's database is
# made first when there is none. Rows and messages are turned from code page 932 into UTF-8;
# the exit code is the program's.
demo_sql() {
  local exe="$build/ocistub/tools/standin-sql.exe"
  local alias= errors rc
  case "$1" in *@*) alias=${1##*@} ;; esac
  errors=$(mktemp) || return 2
  if [ -n "$alias" ] && ! env -u DISPLAY wine "$exe" --create "$alias" </dev/null >/dev/null 2>"$errors"; then
    iconv -c -f CP932 -t UTF-8 "$errors" >&2
    rm -f "$errors"
    return 2
  fi
  env -u DISPLAY wine "$exe" "$@" </dev/null 2>"$errors" | iconv -c -f CP932 -t UTF-8
  rc=${PIPESTATUS[0]}
  iconv -c -f CP932 -t UTF-8 "$errors" >&2
  rm -f "$errors"
  return "$rc"
}
