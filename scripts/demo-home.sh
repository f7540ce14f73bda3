# The demo's stand-in Oracle home, shared by scripts/run, scripts/dump and scripts/standin-sql
# (sourced, with root and build set): the build, a Wine prefix of its own, the home with the
# stand-in client of the current version, a names file with the aliases ORCL and DEMO.WORLD, the
# home's registry entries, and the environment that finds the client. The databases are files
# beside the names file (ORCL.db, DEMO.WORLD.db, and one per user's schema).
#
# Everything here leaves alone what is already right, so that a call on a set-up, built tree
# costs no build and no Wine start, and never rewrites a file a running program has open.

. "$root/scripts/desktop.sh"

# Sets up the machine and builds the given targets (everything without one), unless they were
# built from sources no newer than now. Messages go to standard error, so that standard output
# carries only what the caller prints.
demo_build() {
  mkdir -p "$build" && build=$(cd "$build" && pwd) || return 1
  local name="${*:-all}"
  local stamp="$build/.built-${name// /+}"
  demo_built "$stamp" && return 0

  # One build at a time in a build folder; whoever waited finds it done.
  local lock rc
  exec {lock}>"$build/.build.lock" || return 1
  flock "$lock"
  if demo_built "$stamp"; then
    exec {lock}>&-
    return 0
  fi
  # Taken before the build, so that a source changed meanwhile counts as newer.
  touch "$stamp.new"
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  local generator=()
  [ -f "$build/CMakeCache.txt" ] || generator=(-G Ninja)
  "$root/scripts/setup" "$build" >&2 &&
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null &&
    cmake --build "$build" -j"$(nproc)" "${targets[@]}" >&2
  rc=$?
  if [ $rc -eq 0 ]; then mv -f "$stamp.new" "$stamp"; else rm -f "$stamp.new"; fi
  exec {lock}>&-
  return $rc
}

# True when STAMP exists and no file of the sources is newer (build folders, git's own files,
# the documents and the scripts aside, but for the set-up).
demo_built() {
  [ -f "$1" ] && [ -f "$build/CMakeCache.txt" ] && [ ! "$root/scripts/setup" -nt "$1" ] || return 1
  local newer
  newer=$(find "$root" \( -path "$build" -o -path "$root/.git" -o -path "$root/build*" -o -path "$root/scripts" \
    -o -path "$root/docs" \) -prune -o ! -name '*.md' -newer "$1" -print -quit 2>/dev/null)
  [ -z "$newer" ]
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
    # A new prefix: nothing of anyone else's runs in it yet.
    env -u DISPLAY wineboot --init </dev/null >/dev/null 2>&1 || true
    wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "demo: wineboot did not create $WINEPREFIX" >&2; return 1; }
  fi

  demo_home_unix="$WINEPREFIX/drive_c/LumvarDemo/Oracle"
  demo_admin="$demo_home_unix/Network/Admin"
  local home_win='C:\LumvarDemo\Oracle'
  mkdir -p "$demo_home_unix/Bin" "$demo_admin" || return 1

  # A program running from the home keeps the client it mapped: a new one goes in under
  # another name and is renamed over the old, and only when it differs.
  local dll="$demo_home_unix/Bin/oci.dll"
  if ! cmp -s "$build/ocistub/23.5/oci.dll" "$dll"; then
    cp "$build/ocistub/23.5/oci.dll" "$dll.$$.new" && mv -f "$dll.$$.new" "$dll" ||
      { rm -f "$dll.$$.new"; echo "demo: cannot put the client into $demo_home_unix/Bin" >&2; return 1; }
  fi

  # The demo's aliases come first; aliases added after them (the benchmarks') stay.
  local names="$demo_admin/TNSNames.ora" want="$demo_admin/TNSNames.ora.$$.new"
  printf '%s\r\n' \
    '# Demo databases of the stand-in client' \
    'ORCL =' \
    '  (DESCRIPTION =' \
    '    (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))' \
    '    (CONNECT_DATA = (SERVICE_NAME = ORCL))' \
    '  )' \
    'DEMO.WORLD = (DESCRIPTION = (ADDRESS = (HOST = demo)) (CONNECT_DATA = (SID = DEMO)))' \
    > "$want" || return 1
  if [ -f "$names" ] && cmp -s -n "$(stat -c %s "$want")" "$want" "$names"; then
    rm -f "$want"
  else
    mv -f "$want" "$names" || return 1
  fi

  # The home's registry entries, and no automatic debugger: a crash ends its process at once
  # with the fault's address on standard error ("Auto" 0 would ask in a box, and without a
  # "Debugger" Wine starts winedbg, whose crash window waits for a person).
  local reg
  reg=$(printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\Oracle\KEY_LumvarDemo]' \
    "\"ORACLE_HOME\"=\"${home_win//\\/\\\\}\"" \
    '"ORACLE_HOME_NAME"="LumvarDemo"' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]' \
    '"Auto"="1"' \
    '"Debugger"=""' '')
  if ! demo_registry_has "$reg"; then
    local file="$demo_admin/.registry.$$.reg"
    printf '%s' "$reg" >"$file" &&
      wine reg import "Z:${file//\//\\}" </dev/null >/dev/null 2>&1
    local rc=$?
    rm -f "$file"
    [ $rc -eq 0 ] || { echo "demo: cannot write the demo home's registry entries" >&2; return 1; }
  fi

  # The client is found on the DLL search path of this run only; nothing sits beside a program.
  export WINEPATH="$home_win\\Bin"
}

# True when the prefix's saved machine registry holds every value of the REGEDIT4 text given
# (a value just written and not saved yet counts as missing, which only costs a rewrite).
demo_registry_has() {
  tr -d '\r' <<<"$1" | awk -v saved="$WINEPREFIX/system.reg" '
    /^\[HKEY_LOCAL_MACHINE\\/ {
      m = split(substr($0, 21, length($0) - 21), part, "\\")
      key = part[1]; for (i = 2; i <= m; i++) key = key "\\\\" part[i]; next }
    /^"/ { want[tolower(key)] = want[tolower(key)] "\n" $0; n++ }
    END {
      while ((getline line < saved) > 0) {
        sub(/\r$/, "", line)
        if (line ~ /^\[/) { cur = tolower(line); sub(/\] [0-9]+$/, "", cur); sub(/^\[/, "", cur); continue }
        if (cur in want && index(want[cur] "\n", "\n" line "\n") && !((cur, line) in seen)) {
          seen[cur, line] = 1; found++
        }
      }
      exit found == n ? 0 : 1
    }'
}

# Every Wine program of the demo's prefix runs with a display, console programs too: the first
# program of a Wine session starts the session's desktop process on its display, and a session
# begun without one has no graphics driver for any window of any later program in it. Without
# DISPLAY a virtual desktop serves (a bare display with "console": no window of the caller's
# own needs a window manager); the caller ends it with desktop_release, which keeps it while
# the session lasts.
demo_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  if [ "${1:-}" = console ]; then DESKTOP_WM=none desktop_start; else desktop_start; fi
}

# Keeps the Wine server of the demo's prefix up for the whole run and a few seconds after, so
# that the run's Wine programs share one session instead of starting one each. A server that
# already runs (another run's, or a program left open) is used as it is.
demo_session() {
  wineserver -p3 </dev/null >/dev/null 2>&1 || true
}

# The demo home's lock, a flock on a file in the home: a script that changes the demo databases
# holds it exclusively (demo_lock -x), one whose programs read them shared (demo_lock -s), so
# that two rebuilds never meet and a rebuild never deletes the databases under another run's
# dumps; demo_lock -u lets it go. Waits until it is granted. A shell takes it through a
# descriptor of its own (a subshell too), which the programs it starts share.
demo_lock() {
  if [ -z "${demo_lock_fd:-}" ] || [ "${demo_lock_pid:-}" != "$BASHPID" ]; then
    exec {demo_lock_fd}>>"$demo_home_unix/.lock" || return 1
    demo_lock_pid=$BASHPID
  fi
  # In the background, so that a signal is handled while it waits.
  flock "$1" "$demo_lock_fd" &
  wait $!
}

# Removes the files of the two demo databases (the catalog, each user's schema, the sequence
# counters and SQLite's journals of ORCL and DEMO.WORLD), so that the next runs of demo_sql build
# them anew. Other aliases' databases stay, "ORCL.X" too when it is an alias of the names file.
demo_drop_databases() {
  local aliases file name alias rest user
  aliases=" $(tr -d '\r' <"$demo_admin/TNSNames.ora" 2>/dev/null | sed -n 's/^\([^ #=(][^ =]*\) *=.*/\1/p' |
    tr '[:lower:]\n' '[:upper:] ') "
  for file in "$demo_admin"/*; do
    name=${file##*/}
    name=${name^^}
    for alias in ORCL DEMO.WORLD; do
      rest=${name#"$alias".}
      [ "$rest" != "$name" ] || continue
      case $rest in
        DB | SEQUENCES | DB-JOURNAL | DB-WAL | DB-SHM | SEQUENCES-JOURNAL | SEQUENCES-WAL | SEQUENCES-SHM) ;;
        *.DB | *.DB-JOURNAL | *.DB-WAL | *.DB-SHM)
          user=${rest%.DB*}
          case $user in *.*) continue ;; esac
          case $aliases in *" $alias.$user "*) continue ;; esac
          ;;
        *) continue ;;
      esac
      rm -f "$file"
    done
  done
}

# Runs a SQL script with standin-sql.exe: USER/PASSWORD@ALIAS FILE. The alias's database is
# made first when there is none. Rows and messages are turned from code page 932 into UTF-8;
# the exit code is the program's. The messages wait in a file that has no name from the start,
# so that an interrupted run leaves nothing behind.
demo_sql() {
  local exe="$build/ocistub/tools/standin-sql.exe"
  local alias= errors fd rc
  case "$1" in *@*) alias=${1##*@} ;; esac
  errors=$(mktemp) || return 2
  exec {fd}<>"$errors" || { rm -f "$errors"; return 2; }
  rm -f "$errors"
  errors=/proc/self/fd/$fd
  if [ -n "$alias" ] && [ ! -f "$demo_admin/$alias.db" ] &&
     ! wine "$exe" --create "$alias" </dev/null >/dev/null 2>&$fd; then
    iconv -c -f CP932 -t UTF-8 <"$errors" >&2
    exec {fd}>&-
    return 2
  fi
  wine "$exe" "$@" </dev/null 2>&$fd | iconv -c -f CP932 -t UTF-8
  rc=${PIPESTATUS[0]}
  iconv -c -f CP932 -t UTF-8 <"$errors" >&2
  exec {fd}>&-
  return "$rc"
}

# Drops the two demo databases and builds them anew from demo/*.sql, holding the home's lock
# exclusively: a run started meanwhile waits, then rebuilds them in turn. The lock stays taken;
# the caller makes it shared or lets it go. Arguments before demo_sql's (scripts/run's "own")
# run each script.
demo_rebuild() {
  demo_lock -x || return 1
  demo_drop_databases
  "$@" demo_sql SYSTEM/MANAGER@ORCL "$root/demo/orcl.sql" &&
    "$@" demo_sql SYSTEM/MANAGER@DEMO.WORLD "$root/demo/demo-world.sql"
}

# scripts/run's account of one comparison: democompare's exit code, the file of its output (code
# page 932: the count of changes on a line of its own and its messages), the two logins and the
# two pictures. Every message goes to standard error whole, a failed dump's text with it.
demo_compare_report() {
  local rc=$1 out=$2 source=$3 target=$4 result=$5 menu=$6 changes
  changes=$(grep -aEo '^[0-9]+' "$out" | head -n1)
  grep -av '^[0-9]' "$out" | tr -d '\r' | grep -av '^$' | iconv -c -f CP932 -t UTF-8 >&2
  if [ "$rc" -ne 0 ] || [ ! -s "$result" ]; then
    echo "run: the comparison of $source with $target did not show a result with changes" >&2
    return 1
  fi
  echo "run: compared $source with $target: ${changes:-?} changes; the result window is in $result"
  echo "run: the result window's search menu, opened by its mnemonic, is in $menu"
}
