#!/usr/bin/env bash
# compare_builds.sh: show that a change left every byte of dalvecor's output
# as it was. It builds the program at two revisions, runs both builds over the
# same inputs in fresh scratch directories with the clock frozen, and compares
# what each run leaves: the history file (bytes, and the names, types and
# modes of the directory's entries), standard output, standard error and the
# exit status.
#
#   tests/compare/compare_builds.sh [options] OLD_REV [NEW_REV]
#
# NEW_REV defaults to the working tree as it stands (tracked and untracked
# files that git does not ignore). The inputs are: every file of the fuzz
# corpora as the communications log and, separately, as the history with a
# small log of elapsed lines (the tally fuzzer's inputs also taken apart into
# their log and history); random logs and histories from generate_cases.cc;
# and a table of faults over the real file system (missing, unreadable or
# odd log and history files, a FIFO as the log, ...), each a small setup
# function below.
#
# Options:
#   --ignore-stderr  do not compare standard error (for a change that adds
#                    diagnostics there)
#   --seed N         seed of the random cases (default 1)
#   --cases N        number of random cases (default 10000)
#   --jobs N         runs in parallel (default: nproc)
#   --keep           keep all scratch data (sources, builds, every run)
#
# Each run gets KENWALLO.LOG (and DALVECOR.LOG when the case has one) in a
# directory of its own, FAKETIME="1995-07-04 13:05:09.49" through libfaketime,
# TZ=UTC, standard input from /dev/null, no controlling terminal (setsid) and
# 10 seconds (timeout; a timeout is a result like any other). Rows that need a
# permission to be denied run as the user 65534 through setpriv when the
# script runs as root, and are skipped when setpriv is missing.
#
# Prints one line per case that differs, with the part that differs and where
# both results are (each side's stdout, stderr, status, history, entries, and
# dir/ as the run left it), then a summary. Exits 1 when any case differs, 0 when none
# does, 2 when the comparison could not be made. The scratch data lives under
# one temporary directory, removed at the end; when cases differ, their inputs
# and results are kept there (everything with --keep).

set -u -o pipefail

readonly FROZEN_TIME="1995-07-04 13:05:09.49"
readonly RUN_SECONDS=10
readonly NOBODY=65534

die() {
  echo "compare_builds: $*" >&2
  exit 2
}

# ---- Fixed bytes: a small log of elapsed lines and a history of one record ----

readonly CRLF=$'\r\n'
readonly HEADER="Dalvecor - Written By Varnoth$CRLF"
SEPARATOR=$(printf '%077d' 0 | tr 0 -)$CRLF
readonly SEPARATOR
readonly LOG_LINES="Call ended 03-15-1994 13:22:05  Elapsed: 00:04:17${CRLF}CONNECT 2400${CRLF}Call ended 03-15-1994 14:01:40  Elapsed: 00:10:50$CRLF"
readonly OLD_HISTORY="${HEADER}${SEPARATOR}QUAV: Call ended  Elapsed: 00:40:50${CRLF}03-15-1994 14:03:27     TOTAL TIME = 40 Minutes and 50 Seconds$CRLF"

put() {  # put FILE BYTES
  printf '%s' "$2" >"$1"
}

# ---- The fault table: one setup function per row, given the run directory ----
# A row's user is "self" or "nobody": a "nobody" row needs a permission to be
# denied, which root is never denied.

fault_no_log() { :; }
fault_no_log_with_history() { put "$1/DALVECOR.LOG" "$OLD_HISTORY"; }
fault_log_empty() { put "$1/KENWALLO.LOG" ""; put "$1/DALVECOR.LOG" "$OLD_HISTORY"; }
fault_log_without_elapsed_line() {
  put "$1/KENWALLO.LOG" "CONNECT 2400${CRLF}elapsed: 00:01:00${CRLF}NO CARRIER$CRLF"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
}
fault_log_directory() { mkdir "$1/KENWALLO.LOG"; put "$1/DALVECOR.LOG" "$OLD_HISTORY"; }
fault_log_unreadable() {
  put "$1/KENWALLO.LOG" "$LOG_LINES"
  chmod 000 "$1/KENWALLO.LOG"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
}
fault_log_fifo() { mkfifo "$1/KENWALLO.LOG"; put "$1/DALVECOR.LOG" "$OLD_HISTORY"; }
fault_log_trailing_spaces() { put "$1/KENWALLO.LOG" "$LOG_LINES   "; put "$1/DALVECOR.LOG" "$OLD_HISTORY"; }
fault_log_symlink_to_history() {
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
  ln -s DALVECOR.LOG "$1/KENWALLO.LOG"
}
fault_log_hard_link_to_history() {
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
  ln "$1/DALVECOR.LOG" "$1/KENWALLO.LOG"
}
fault_history_directory() { put "$1/KENWALLO.LOG" "$LOG_LINES"; mkdir "$1/DALVECOR.LOG"; }
fault_history_read_only() {
  put "$1/KENWALLO.LOG" "$LOG_LINES"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
  chmod 444 "$1/DALVECOR.LOG"
}
fault_history_unreadable() {
  put "$1/KENWALLO.LOG" "$LOG_LINES"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
  chmod 200 "$1/DALVECOR.LOG"
}
fault_directory_read_only_no_history() {
  put "$1/KENWALLO.LOG" "$LOG_LINES"
  chmod 555 "$1"
}
fault_history_fifo() { put "$1/KENWALLO.LOG" "$LOG_LINES"; mkfifo "$1/DALVECOR.LOG"; }
fault_history_dangling_symlink() { put "$1/KENWALLO.LOG" "$LOG_LINES"; ln -s gone/HISTORY "$1/DALVECOR.LOG"; }
fault_history_trailing_spaces() { put "$1/KENWALLO.LOG" "$LOG_LINES"; put "$1/DALVECOR.LOG" "$OLD_HISTORY   "; }
fault_history_empty() { put "$1/KENWALLO.LOG" "$LOG_LINES"; put "$1/DALVECOR.LOG" ""; }
fault_history_header_only() { put "$1/KENWALLO.LOG" "$LOG_LINES"; put "$1/DALVECOR.LOG" "$HEADER"; }
fault_history_absent() { put "$1/KENWALLO.LOG" "$LOG_LINES"; }
fault_names_lower_case() { put "$1/kenwallo.log" "$LOG_LINES"; put "$1/dalvecor.log" "$OLD_HISTORY"; }
fault_history_two_spellings() {
  put "$1/KENWALLO.LOG" "$LOG_LINES"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
  put "$1/dalvecor.log" "${HEADER}03-15-1994 14:03:27     TOTAL TIME = 7 Minutes and 7 Seconds$CRLF"
}
fault_many_elapsed_lines() {  # the steady state of a long run
  local i log=""
  for ((i = 0; i < 2000; ++i)); do
    log+="Call ended 03-15-1994 13:22:05  Elapsed: 00:$(printf '%02d:%02d' $((i % 61)) $((i * 7 % 60)))$CRLF"
  done
  put "$1/KENWALLO.LOG" "$log"
  put "$1/DALVECOR.LOG" "$OLD_HISTORY"
}
fault_big_history() {  # a first scan of several read blocks, then resumed reads
  local i record="${SEPARATOR}QUAV: Call ended  Elapsed: 00:01:10${CRLF}03-15-1994 14:03:27     TOTAL TIME = 41 Minutes and 60 Seconds$CRLF"
  local history=$HEADER
  for ((i = 0; i < 2500; ++i)); do history+=$record; done
  put "$1/KENWALLO.LOG" "$LOG_LINES$LOG_LINES$LOG_LINES"
  put "$1/DALVECOR.LOG" "$history"
}

#                                        user
readonly FAULT_ROWS="
no-log                                   self
no-log-with-history                      self
log-empty                                self
log-without-elapsed-line                 self
log-directory                            self
log-unreadable                           nobody
log-fifo                                 self
log-trailing-spaces                      self
log-symlink-to-history                   self
log-hard-link-to-history                 self
history-directory                        self
history-read-only                        nobody
history-unreadable                       nobody
directory-read-only-no-history           nobody
history-fifo                             self
history-dangling-symlink                 self
history-trailing-spaces                  self
history-empty                            self
history-header-only                      self
history-absent                           self
names-lower-case                         self
history-two-spellings                    self
many-elapsed-lines                       self
big-history                              self
"

fault_user() {  # fault_user NAME
  local name user
  while read -r name user; do
    [[ $name == "$1" ]] && { echo "$user"; return 0; }
  done <<<"$FAULT_ROWS"
  return 1
}

# ---- One case: both builds, each in a fresh directory, then the comparison ----

# Sets up the run directory of one side.
prepare() {  # prepare ID DIR
  local id=$1 dir=$2
  if [[ $id == fault.* ]]; then
    local name=${id#fault.}
    "fault_${name//-/_}" "$dir"
  else
    cp -- "$CMP_WORK/cases/$id"/* "$dir"/
    if [[ -e $dir/LINK-LOG-TO-HISTORY ]]; then
      rm -- "$dir/LINK-LOG-TO-HISTORY"
      ln -- "$dir/DALVECOR.LOG" "$dir/KENWALLO.LOG"
    fi
  fi
}

run_one() {  # run_one BINARY DIR OUT USER
  local binary=$1 dir=$2 out=$3 user=$4 status
  local -a as=()
  if [[ $user == nobody && $CMP_AS_NOBODY == setpriv ]]; then
    as=(setpriv "--reuid=$NOBODY" "--regid=$NOBODY" --clear-groups)
    chown -R "$NOBODY:$NOBODY" "$dir"
  fi
  # The frozen clock is given to the program alone, after any change of user:
  # the clock library's shared memory made as root would be out of reach.
  (
    cd "$dir" || exit 125
    ulimit -f 262144  # no history beyond 256 MiB, whatever a build does
    exec setsid -w timeout -k 2 "$RUN_SECONDS" "${as[@]}" env -i PATH=/usr/bin:/bin TZ=UTC \
      TERM=xterm "LD_PRELOAD=$CMP_FAKETIME" "FAKETIME=$FROZEN_TIME" FAKETIME_DONT_FAKE_MONOTONIC=1 \
      FAKETIME_NO_CACHE=1 "$binary"
  ) </dev/null >"$out/stdout" 2>"$out/stderr"
  status=$?
  case $status in
    124) echo timeout ;;
    137) echo "timeout, ended by SIGKILL" ;;
    *) echo "$status" ;;
  esac >"$out/status"
}

# What the run left: every entry of the directory (name, type, mode) and the
# bytes of every history file, whatever its spelling.
capture() {  # capture DIR OUT
  local dir=$1 out=$2 f
  (cd "$dir" && find . -mindepth 1 -printf '%P %y %m\n' | LC_ALL=C sort) >"$out/entries"
  : >"$out/history"
  for f in "$dir"/[Dd][Aa][Ll][Vv][Ee][Cc][Oo][Rr].[Ll][Oo][Gg]; do
    if [[ -f $f && ! -L $f ]]; then
      { printf '==> %s <==\n' "${f##*/}"; cat -- "$f"; } >>"$out/history"
    fi
  done
}

run_case() {  # run_case ID
  local id=$1 base=$CMP_WORK/runs/$1 side user=self
  if [[ $id == fault.* ]]; then
    user=$(fault_user "${id#fault.}") || { echo "SKIP $id unknown fault row"; return; }
    if [[ $user == nobody && $CMP_AS_NOBODY == skip ]]; then
      echo "SKIP $id needs a denied permission: running as root without setpriv"
      return
    fi
  fi
  for side in old new; do
    local dir=$base/$side/dir binary
    [[ $side == old ]] && binary=$CMP_OLD_BIN || binary=$CMP_NEW_BIN
    mkdir -p "$dir"
    prepare "$id" "$dir" || { echo "SKIP $id setup failed"; return; }
    run_one "$binary" "$dir" "$base/$side" "$user"
    capture "$dir" "$base/$side"
  done
  local -a parts=()
  cmp -s "$base/old/history" "$base/new/history" && cmp -s "$base/old/entries" "$base/new/entries" ||
    parts+=(history)
  cmp -s "$base/old/stdout" "$base/new/stdout" || parts+=(stdout)
  if [[ $CMP_IGNORE_STDERR != 1 ]]; then
    cmp -s "$base/old/stderr" "$base/new/stderr" || parts+=(stderr)
  fi
  cmp -s "$base/old/status" "$base/new/status" || parts+=(status)
  if ((${#parts[@]} == 0)); then
    echo "SAME $id"
    if [[ $CMP_KEEP != 1 ]]; then
      [[ $id == fault.* ]] && chmod -R u+rwX "$base" 2>/dev/null
      rm -rf -- "$base"
    fi
  else
    local IFS=,
    echo "DIFF $id ${parts[*]}"
  fi
}

if [[ ${1-} == --worker ]]; then
  shift
  for id in "$@"; do run_case "$id"; done
  exit 0
fi

# ---- The comparison as a whole ----

usage() {
  awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0" >&2
  exit 2
}

ignore_stderr=0 keep=0 seed=1 cases=10000 jobs=$(nproc 2>/dev/null || echo 4)
revs=()
while (($#)); do
  case $1 in
    --ignore-stderr) ignore_stderr=1 ;;
    --keep) keep=1 ;;
    --seed) seed=${2:?--seed needs a number}; shift ;;
    --cases) cases=${2:?--cases needs a number}; shift ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    -h | --help) usage ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) revs+=("$1") ;;
  esac
  shift
done
((${#revs[@]} >= 1 && ${#revs[@]} <= 2)) || usage
[[ $seed =~ ^[0-9]+$ && $cases =~ ^[0-9]+$ && $jobs =~ ^[1-9][0-9]*$ ]] || usage

self=$(readlink -f -- "$0")
here=$(dirname -- "$self")
repo=$(git -C "$here" rev-parse --show-toplevel) || die "not inside a git repository"

for tool in git cmake setsid timeout env cmp find xargs mkfifo "${CXX:-c++}"; do
  command -v "$tool" >/dev/null || die "needs $tool"
done

faketime=""
for candidate in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
  /usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 \
  $(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime\.so\.1$') \
  $(ldconfig -p 2>/dev/null | awk '/libfaketime\.so\.1 / {print $NF}'); do
  [[ -r $candidate ]] && { faketime=$candidate; break; }
done
[[ -n $faketime ]] || die "needs libfaketime (Debian: apt-get install faketime)"

as_nobody=self
if ((EUID == 0)); then
  if command -v setpriv >/dev/null; then as_nobody=setpriv; else as_nobody=skip; fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dalvecor-compare-XXXXXX") || die "no temporary directory"
chmod 755 "$work"  # the user 65534 reaches the binaries and the run directories
finished=0
cleanup() {
  if ((finished == 0 && keep == 0)); then
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf -- "$work"
  fi
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# The sources of one side: a revision's tree, or the working tree's files.
fetch_sources() {  # fetch_sources REV|"" DEST
  mkdir -p "$2"
  if [[ -n $1 ]]; then
    git -C "$repo" archive --format=tar "$1" | tar -C "$2" -xf -
  else
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do [[ -e $f || -L $f ]] && printf '%s\0' "$f"; done |
      tar --null -T - -cf -) | tar -C "$2" -xf -
  fi
}

describe() {  # describe REV|""
  if [[ -n $1 ]]; then
    git -C "$repo" log -1 --format='%h %s' "$1"
  else
    local changed
    changed=$(git -C "$repo" status --porcelain | wc -l)
    echo "working tree at $(git -C "$repo" log -1 --format=%h HEAD), $changed paths changed or new"
  fi
}

build_side() {  # build_side SIDE
  local side=$1 log=$work/build-$1.log
  # Tests, benchmarks and fuzzers off: both option names, for the revisions
  # that know either.
  if ! cmake -S "$work/src/$side" -B "$work/build/$side" -DCMAKE_BUILD_TYPE=Release \
    -DDALVECOR_TESTS=OFF -DBUILD_TESTING=OFF -DDALVECOR_BENCH=OFF -DDALVECOR_FUZZ=OFF \
    -DDALVECOR_SANITIZE=OFF >"$log" 2>&1 ||
    ! cmake --build "$work/build/$side" --target dalvecor -j "$jobs" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    keep=1
    die "the $side side does not build; its log: $log"
  fi
  local binary
  binary=$(find "$work/build/$side" -type f -name dalvecor -perm -u+x | head -n 1)
  [[ -n $binary ]] || die "no dalvecor binary in $work/build/$side"
  mkdir -p "$work/bin/$side"
  cp -- "$binary" "$work/bin/$side/dalvecor"
  chmod 755 "$work/bin/$side" "$work/bin/$side/dalvecor"
}

old_rev=$(git -C "$repo" rev-parse -q --verify "${revs[0]}^{commit}") || die "no revision ${revs[0]}"
new_rev=""
if ((${#revs[@]} == 2)); then
  new_rev=$(git -C "$repo" rev-parse -q --verify "${revs[1]}^{commit}") || die "no revision ${revs[1]}"
fi
echo "old: $(describe "$old_rev")"
echo "new: $(describe "$new_rev")"
echo "scratch: $work"

started=$SECONDS
fetch_sources "$old_rev" "$work/src/old" || die "cannot read the sources of $old_rev"
fetch_sources "$new_rev" "$work/src/new" || die "cannot read the sources of the new side"
echo "building both sides (Release)..."
build_side old
build_side new

# ---- The cases ----
mkdir -p "$work/cases"
"${CXX:-c++}" -std=c++20 -O2 -o "$work/generate_cases" "$here/generate_cases.cc" ||
  die "cannot compile generate_cases.cc"
"$work/generate_cases" --seed "$seed" --cases "$cases" "$work/cases" || die "generate_cases failed"

list=$work/case-list
: >"$list"
while read -r name _; do
  [[ -n $name ]] && echo "fault.$name" >>"$list"
done <<<"$FAULT_ROWS"

# The corpora of both sides, the new side's file first where both have one.
declare -A seen=()
for side in new old; do
  corpus=$work/src/$side/fuzz/corpus
  [[ -d $corpus ]] || continue
  while IFS= read -r -d '' file; do
    rel=${file#"$corpus"/}
    [[ -n ${seen[$rel]-} ]] && continue
    seen[$rel]=1
    key=${rel//\//.}
    mkdir -p "$work/cases/corpus-log.$key" "$work/cases/corpus-history.$key"
    cp -- "$file" "$work/cases/corpus-log.$key/KENWALLO.LOG"
    cp -- "$file" "$work/cases/corpus-history.$key/DALVECOR.LOG"
    put "$work/cases/corpus-history.$key/KENWALLO.LOG" "$LOG_LINES"
    echo "corpus-log.$key" >>"$list"
    echo "corpus-history.$key" >>"$list"
    if [[ $rel == tally/* ]]; then
      "$work/generate_cases" --tally-input "$file" "$work/cases/corpus-tally-input.${rel#tally/}" ||
        die "cannot take apart $file"
      echo "corpus-tally-input.${rel#tally/}" >>"$list"
    fi
  done < <(find "$corpus" -type f -print0 | LC_ALL=C sort -z)
done

for ((i = 1; i <= cases; ++i)); do printf 'r%05d\n' "$i"; done >>"$list"

total=$(wc -l <"$list")
echo "running $total cases on $jobs jobs..."
export CMP_WORK=$work CMP_OLD_BIN=$work/bin/old/dalvecor CMP_NEW_BIN=$work/bin/new/dalvecor \
  CMP_IGNORE_STDERR=$ignore_stderr CMP_KEEP=$keep CMP_FAKETIME=$faketime CMP_AS_NOBODY=$as_nobody
verdicts=$work/verdicts
: >"$verdicts"
xargs -P "$jobs" -n 16 -a "$list" "$self" --worker >>"$verdicts" ||
  echo "compare_builds: some workers failed; the counts below may be short" >&2

# ---- The summary ----
kind_of() {
  case $1 in
    fault.*) echo fault ;;
    corpus-log.*) echo corpus-as-log ;;
    corpus-history.*) echo corpus-as-history ;;
    corpus-tally-input.*) echo corpus-tally-input ;;
    *) echo random ;;
  esac
}
ran=0 differ=0 skipped=0
declare -A differ_by_kind=()
while read -r verdict id rest; do
  case $verdict in
    SAME) ((++ran)) ;;
    DIFF)
      ((++ran, ++differ))
      kind=$(kind_of "$id")
      differ_by_kind[$kind]=$((${differ_by_kind[$kind]-0} + 1))
      echo "differs: $id ($rest)  old: $work/runs/$id/old  new: $work/runs/$id/new"
      ;;
    SKIP) ((++skipped)); echo "skipped: $id ($rest)" ;;
  esac
done < <(LC_ALL=C sort -k2 "$verdicts")

echo
echo "cases run: $ran of $total, skipped: $skipped, differences: $differ" \
  "($((SECONDS - started)) s)"
if ((differ > 0)); then
  for kind in "${!differ_by_kind[@]}"; do echo "  $kind: ${differ_by_kind[$kind]}"; done | sort
fi
((ignore_stderr)) && echo "standard error was not compared"
missing=$((total - ran - skipped))
((missing == 0)) || echo "compare_builds: $missing cases gave no result" >&2

finished=1
if ((keep)); then
  echo "all scratch data kept in $work"
elif ((differ > 0)); then
  rm -rf -- "$work/src" "$work/build" "$work/bin" "$work/generate_cases"
  mkdir "$work/differing-cases"
  while read -r verdict id _; do
    [[ $verdict == DIFF && -d $work/cases/$id ]] && mv -- "$work/cases/$id" "$work/differing-cases/"
  done <"$verdicts"
  rm -rf -- "$work/cases"
  mv -- "$work/differing-cases" "$work/cases"
  echo "the inputs (cases/) and results (runs/) of the differing cases are kept in $work"
else
  rm -rf -- "$work"
fi
((missing == 0)) || exit 2
((differ == 0)) || exit 1
exit 0
