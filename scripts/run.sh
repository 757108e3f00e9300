#!/usr/bin/env bash
# Installs, builds and starts Quorvel on the default store. Without a display it says so and
# starts Quorvel under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Quorvel under Xvfb (virtual display)."
  # Nobody sees that screen: a refusal at start (another Quorvel on the store, say) is said
  # here on the terminal and ends the program.
  export QUORVEL_HEADLESS=1
  exec xvfb-run -a -s "-screen 0 1400x900x24" build/quorvel
fi
exec build/quorvel
