#!/usr/bin/env bash
# Sets everything up, then starts Orvanta in its data folder, where it keeps data.dat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

data="${ORVANTA_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Orvanta}"
mkdir -p "$data"
if [ ! -x "$root/build/bin/Orvanta" ]; then
    echo "Orvanta: the build did not produce build/bin/Orvanta; see the messages above." >&2
    exit 1
fi
cd "$data"
exec "$root/build/bin/Orvanta" "$@"
