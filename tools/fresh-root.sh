#!/usr/bin/env bash
# Runs a command of the project inside a clean Debian 12 root, as on a fresh machine:
#
#   sudo tools/fresh-root.sh                      # the README's test command, ./tools/test.sh
#   sudo tools/fresh-root.sh ./tools/run-demo.sh  # any command, run from the project's copy
#   sudo tools/fresh-root.sh --shell              # a shell in the root, to look around
#
# The root is a minimal bookworm made with debootstrap from this machine's own apt sources. The
# bare root is kept as a tarball (made on the first run) and every run starts from it: the
# project is copied in (the files git knows of, tracked or not ignored, and .git), the network
# settings that are no package are copied from this machine (resolver, apt sources and their
# network options, the certificate authorities it trusts, SSL_CERT_FILE and NODE_EXTRA_CA_CERTS
# passed in), /proc, /sys and /dev are mounted (recursively: /dev/pts and /dev/shm are there),
# and the command runs as root inside with a plain environment (BREVRA_* variables pass).
# Everything else the command needs it installs itself (tools/setup.sh). Every mount is undone
# and the root removed on every way out, failures and interrupts included.
#
# Shared between runs, in $BREVRA_ROOT_CACHE (default /var/cache/brevra-fresh-root): the bare
# root's tarball and apt's package cache (bound over the root's /var/cache/apt/archives), so a
# run downloads only what changed. --refresh makes the bare root anew; --keep leaves the root in
# place after the run (its path is printed; remove it with --remove PATH).
#
# Needs root (mounts, chroot) and debootstrap (installed here when missing).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
cache="${BREVRA_ROOT_CACHE:-/var/cache/brevra-fresh-root}"
suite=bookworm
keep=0
refresh=0
shell=0

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit "${1:-0}"
}

# Undoes every mount under a root, then removes it. Refuses to remove anything while a mount
# remains there: the root's /dev is this machine's /dev.
remove_root() {
  local root="$1" pid
  [ -n "$root" ] && [ -d "$root" ] || return 0
  # Processes the command left running inside (an X server, a daemon) hold the mounts.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  local mounts
  for attempt in 1 2 3 4 5; do
    mounts="$(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' \
      /proc/self/mountinfo | sort -r)"
    [ -z "$mounts" ] && break
    while read -r m; do
      umount -R "$m" 2>/dev/null || umount -R -l "$m" 2>/dev/null || true
    done <<<"$mounts"
    sleep 0.2
  done
  if [ -n "$mounts" ]; then
    echo "fresh-root: mounts remain under $root, not removing it:" >&2
    echo "$mounts" >&2
    return 1
  fi
  rm -rf --one-file-system "$root"
}

while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage 0 ;;
    --keep) keep=1 ;;
    --refresh) refresh=1 ;;
    --shell) shell=1 ;;
    --remove)
      [ $# -ge 2 ] || usage 2
      remove_root "$(realpath "$2")"
      exit $? ;;
    --) shift; break ;;
    -*) echo "fresh-root: unknown option $1 (see -h)" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
if [ $# -eq 0 ] && [ "$shell" = 0 ]; then set -- ./tools/test.sh; fi

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-root: needs root (mounts and chroot); run it with sudo" >&2
  exit 2
fi
if ! command -v debootstrap >/dev/null; then
  echo "fresh-root: installing debootstrap"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

# ---- this machine's Debian mirror, from its apt sources ----
mirror() {
  local f uri
  # deb822 files: the first URIs line of a stanza that names the suite.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri="$(awk -v s="$suite" '
      /^[[:space:]]*$/ { if (u != "" && hit) { print u; exit } u = ""; hit = 0; next }
      /^URIs:/ { u = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == s) hit = 1 }
      END { if (u != "" && hit) print u }' "$f" | sed -n 1p)"
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri="$(awk -v s="$suite" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:/ && $(i + 1) == s) { print $i; exit } }' "$f")"
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  echo "http://deb.debian.org/debian"
}

# ---- the bare root, made once ----
mkdir -p "$cache/archives/partial"
tarball="$cache/$suite-minbase.tar"
if [ "$refresh" = 1 ] || [ ! -s "$tarball" ]; then
  url="$(mirror)"
  echo "fresh-root: making a bare $suite root with debootstrap from $url"
  bare="$(mktemp -d /var/tmp/brevra-bare.XXXXXX)"
  trap 'rm -rf --one-file-system "$bare"' EXIT
  debootstrap --variant=minbase --cache-dir="$cache/archives" "$suite" "$bare" "$url" \
    >"$cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$cache/debootstrap.log" >&2
    echo "fresh-root: debootstrap failed (log: $cache/debootstrap.log)" >&2
    exit 1
  }
  rm -f "$bare"/var/cache/apt/archives/*.deb
  chmod 755 "$bare"
  tar -C "$bare" --numeric-owner -cf "$tarball.new" .
  mv "$tarball.new" "$tarball"
  rm -rf --one-file-system "$bare"
  trap - EXIT
  echo "fresh-root: bare root kept in $tarball ($(du -h "$tarball" | cut -f1))"
fi

# ---- this run's root ----
root="$(mktemp -d /var/tmp/brevra-root.XXXXXX)"
cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ "$keep" = 1 ]; then
    # Only the mounts go; the files stay for a look.
    for m in dev sys proc var/cache/apt/archives; do
      umount -R "$root/$m" 2>/dev/null || umount -R -l "$root/$m" 2>/dev/null || true
    done
    echo "fresh-root: the root stays in $root (tools/fresh-root.sh --remove $root)"
  else
    remove_root "$root" || rc=1
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tar -C "$root" --numeric-owner -xf "$tarball"
chmod 755 "$root"  # apt downloads as its own user, who must reach into the root

# Network settings, which are no package.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cp -L /etc/hosts "$root/etc/hosts" 2>/dev/null || true
rm -f "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [ -f "$f" ]; then sources+=("$f"); cp -L "$f" "$root$f"; fi
done
for f in /etc/apt/apt.conf.d/*; do  # proxies, validity checks, index choices
  if [ -f "$f" ] && grep -q '^[[:space:]]*Acquire' "$f"; then cp -L "$f" "$root$f"; fi
done
for key in $(grep -hoi 'signed-by[:=][[:space:]]*/[^][:space:]]*' "${sources[@]}" /dev/null |
  sed 's/^[^/]*//' | sort -u); do
  if [ -f "$key" ] && [ ! -e "$root$key" ]; then
    mkdir -p "$root$(dirname "$key")"
    cp -L "$key" "$root$key"
  fi
done
mkdir -p "$root/usr/local/share/ca-certificates"
cp -rL /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
pass_env=(HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM="${TERM:-dumb}"
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for var in SSL_CERT_FILE NODE_EXTRA_CA_CERTS; do
  file="${!var:-}"
  if [ -n "$file" ] && [ -f "$file" ]; then
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
    pass_env+=("$var=$file")
  fi
done
while IFS='=' read -r name _; do
  case "$name" in BREVRA_*) pass_env+=("$name=${!name}") ;; esac
done < <(env)

# The project, as a clone has it.
dest=/root/brevra
mkdir -p "$root$dest"
(cd "$src" && git ls-files -z --cached --others --exclude-standard |
  tar --null --no-recursion -T - -cf -) | tar -C "$root$dest" -xf -
[ -d "$src/.git" ] && cp -a "$src/.git" "$root$dest/.git"

# Mounts: this machine's kernel views and devices, apt's shared package cache.
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
# debootstrap's apt keeps downloaded packages (no docker-style clean-up), so the cache fills.
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/10keep-cache"

echo "fresh-root: $root ($suite, bare root from $tarball); the project in $dest"
if [ "$shell" = 1 ]; then
  chroot "$root" /usr/bin/env -i "${pass_env[@]}" /bin/bash -c "cd $dest && exec bash -i"
else
  # In the background and waited for, so that a TERM to this script ends the run at once (the
  # clean-up ends whatever still runs in the root).
  chroot "$root" /usr/bin/env -i "${pass_env[@]}" /bin/bash -c 'cd "$0" && exec "$@"' "$dest" "$@" &
  wait $!
fi
