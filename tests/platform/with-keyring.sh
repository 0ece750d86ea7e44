#!/bin/sh
# Runs a test inside a private D-Bus session with a fresh GNOME Keyring, unlocked with a
# throwaway password, under a temporary home folder, so that it never touches the
# user's keyring. Without dbus-run-session or gnome-keyring the test runs plainly and
# its keyring cases skip.
set -u
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c '
    printf "orvanta-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
    ORV_TEST_KEYRING=1 "$@"' sh "$@"
