#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the repository's .clang-format style; lists the
# places. Fix with: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.cc' '*.h' '*.hpp' | xargs -0 -r -n 64 -P "$(nproc)" clang-format --dry-run --Werror
echo "check-format: ok"
