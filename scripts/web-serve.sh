#!/usr/bin/env bash
# make web-serve: the page on localhost, from the folder make web built. Any static server does;
# this one is Python's.
set -euo pipefail
site=${1:-build-web/site}
port=${PORT:-8000}
[ -f "$site/index.html" ] || { echo "web-serve: $site/index.html is missing (make web)" >&2; exit 1; }
echo "web-serve: volmi in the browser at http://localhost:$port/ (Ctrl-C stops it)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
