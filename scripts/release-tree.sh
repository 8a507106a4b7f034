# Sourced by scripts/demo.sh, scripts/screenshot.sh and scripts/bench.sh: the one Release tree
# (no sanitizers, benchmarks included, tests left out) that serves the demo, the pictures and the
# benchmarks, so that none of them builds a tree of its own.
#   release_tree_build DIR TARGET...   configures DIR when needed, then builds only those targets
# QEL_JOBS=N caps the parallel build jobs (default: the number of cores).

release_tree_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "configuring $dir (Release)" >&2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_SANITIZE=OFF -DQEL_TESTS=OFF \
      -DQEL_BENCH=ON >/dev/null
  elif ! grep -q '^QEL_BENCH:BOOL=ON$' "$dir/CMakeCache.txt" && ! grep -q '^QEL_TESTS:BOOL=ON$' "$dir/CMakeCache.txt"; then
    # A Release tree configured before it served the benchmarks too (a test tree, such as the
    # test command's, which the demo's test runs the demo from, is used as it is).
    cmake -S . -B "$dir" -DQEL_BENCH=ON >/dev/null
  fi
  # Said once the first target is compiled or linked, so that a tree with nothing to build starts
  # quietly: CMake's own checks ("Re-checking globbed directories", a configure step run again) and
  # custom steps (copies, generated sources) are no compiling. Progress lines only clutter the
  # terminal; errors and warnings stay.
  set +e
  cmake --build "$dir" -j"${QEL_JOBS:-$(nproc)}" --target "$@" |
    awk -v said="building $* in $dir (the first time takes a while)" '
      /^\[[0-9]+\/[0-9]+\] (Building|Linking) / {
        if (said != "") { print said > "/dev/stderr"; fflush("/dev/stderr"); said = "" }
        next
      }
      /^\[/ || /^-- / || /^ninja: no work to do/ { next }
      { print; fflush() }'
  local status=${PIPESTATUS[0]}
  set -e
  return "$status"
}
