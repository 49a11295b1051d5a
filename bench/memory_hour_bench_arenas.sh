#!/bin/sh
# What the C library's arenas of a running process hold and which threads use them: each arena's free and
# mapped bytes (malloc_info's XML) and each thread's name beside the arena it allocates from, read through gdb
# (needs the C library's debugging symbols, libc6-dbg), then what malloc_trim(0) gives back. Usage:
# bench/memory_hour_bench_arenas.sh OUT_PREFIX PID writes OUT_PREFIX.xml, OUT_PREFIX.threads (thread id, arena,
# name) and OUT_PREFIX.trim (resident kB before and after the trim); for memory_hour_bench after its last round:
# PICTAVO_BENCH_AT_END="bench/memory_hour_bench_arenas.sh /tmp/arenas". The trim changes the process: last.
set -eu
out=$1
pid=$2
rm -f "$out.xml" "$out.threads"
gdb -p "$pid" -batch -nx \
  -ex 'set pagination off' \
  -ex "set \$f = (void*)fopen(\"$out.xml\", \"w\")" \
  -ex 'call (int)malloc_info(0, $f)' \
  -ex 'call (int)fclose($f)' \
  -ex 'thread apply all printf "arena %p\n", thread_arena' 2>/dev/null |
  awk '/^Thread [0-9]+ \(Thread/ { match($0, /LWP [0-9]+/); lwp = substr($0, RSTART + 4, RLENGTH - 4);
                                   name = $0; sub(/^[^"]*"/, "", name); sub(/"\):$/, "", name) }
       /^arena / { print lwp "\t" $2 "\t" name }' >"$out.threads" || true
rss() { awk '/^Rss:/ { print $2 }' /proc/"$pid"/smaps_rollup; }
before=$(rss)
gdb -p "$pid" -batch -nx -ex 'call (int)malloc_trim(0)' >/dev/null 2>&1 || true
echo "$before $(rss)" >"$out.trim"
