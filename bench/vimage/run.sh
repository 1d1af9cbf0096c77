#!/usr/bin/env bash
# vImage::draw against QPainter::drawImage (no smoothing), same picture and
# targets, in one process: an 800 x 600 class-3 picture fitted into
# 300 x 300 and drawn 1:1 into 800 x 600 over RGB32 targets.
# Usage: bench/vimage/run.sh [build folder] [runs]   (defaults: build, 51)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-51}
tool=$build/bin/vimage-bench
[ -x "$tool" ] || { echo "build vimage-bench first: cmake --build --preset default --target vimage-bench" >&2; exit 1; }
QT_QPA_PLATFORM=offscreen "$tool" "$runs"
