#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for the given number of
# seconds on a copy of its seed corpus (fuzz/corpus/NAME). A crash fails the run.
#   scripts/run-fuzzers.sh [SECONDS] [TARGET...]
# QEL_FUZZ_BUILD=DIR uses a tree the caller configured with clang and QEL_FUZZ=ON (the test
# command's own) instead of build-fuzz/.
# QEL_JOBS=N caps the parallel build jobs and fuzzer runs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
shift || true

jobs="${QEL_JOBS:-$(nproc)}"
bdir="${QEL_FUZZ_BUILD:-build-fuzz}"
if [ -z "${QEL_FUZZ_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQEL_FUZZ=ON -DQEL_SANITIZE=OFF -DQEL_TESTS=OFF -DQEL_WERROR=ON >/dev/null
fi
cmake --build "$bdir" -j"$jobs" --target qel_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find "$bdir/fuzz" -maxdepth 1 -type f -name '*_fuzz' -executable -printf '%f\n' | sort)
fi
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzzers: no targets"; exit 0; }

# The system's GL libraries' own leaks are not the targets' (scripts/lsan-system.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-system.supp}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sanitizer options of single targets, added to the defaults.
asan_options_for() {
  case "$1" in
    # jsoncpp is not instrumented: a stack recorded for each of its many small allocations only
    # costs memory, so this target keeps none.
    jsonrpc_response_fuzz) echo "malloc_context_size=0" ;;
  esac
}
run_one() {
  local name="$1" seconds="$2" work="$3"
  local corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  local extra
  extra=$(asan_options_for "$name")
  if ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+${extra:+:}}${extra}" \
       "$bdir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz: $name ok ($(ls "$corpus" | wc -l) inputs)"
  else
    echo "fuzz: $name FAILED"; tail -60 "$work/$name.log"; return 1
  fi
}
export bdir
export -f run_one asan_options_for
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$work"
