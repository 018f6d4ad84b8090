#!/usr/bin/env bash
# Builds the browser version (preset web) and serves it: open the printed address in a browser.
# Usage: scripts/web.sh [--lan] [--port N]
#   --lan     listen on every network interface, so a phone on the same network can play (it prints
#             the address to open there); by default only this machine can connect
#   --port N  the port (default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
host=127.0.0.1
port=8080
while (($#)); do
  case "$1" in
    --lan) host=0.0.0.0 ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web
exec python3 scripts/serve-web.py build/web/bin --host "$host" --port "$port"
