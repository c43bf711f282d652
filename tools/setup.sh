#!/usr/bin/env bash
# Installs everything the build and the tests need, from Debian's packages,
# and lets this machine run 32-bit Windows programs under Wine.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake make g++ ninja-build pkg-config
  googletest libgtest-dev libbenchmark-dev
  zlib1g-dev libstb-dev libcairo2-dev libfreetype-dev libfontconfig-dev libmpg123-dev
  g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 binutils-mingw-w64-i686 libz-mingw-w64-dev
  g++-mingw-w64-x86-64-win32 gcc-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 xvfb xauth x11-utils xdotool
  # The X extensions Wine's display driver uses, for both Wines (without
  # them the 32-bit one knows no XRandR and makes up display modes).
  libxrandr2 libxrender1 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3 libxxf86vm1
  libxrandr2:i386 libxrender1:i386 libxi6:i386 libxcursor1:i386 libxinerama1:i386
  libxcomposite1:i386 libxfixes3:i386 libxxf86vm1:i386
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation imagemagick
  clang locales
)

SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  NEED_UPDATE=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its ANSI code page (932) from LC_ALL=ja_JP.UTF-8 even without
# the locale, but file names with Japanese characters then fail: the Unix
# side converts them with the C locale's ASCII. The tests run in it.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  echo "setup: making the ja_JP.UTF-8 locale"
  $SUDO localedef -i ja_JP -c -f UTF-8 ja_JP.UTF-8 || true  # non-zero for warnings alone
  locale -a | grep -qix 'ja_JP.utf-\?8' || { echo "setup: no ja_JP.UTF-8 locale" >&2; exit 1; }
fi

# 32-bit Wine. Some processors (these virtual machines among them) refuse
# 32-bit code segments, so no i386 program runs natively. Debian 12's wine32
# does run when every i386 program goes through qemu-i386 from Debian 13's
# qemu-user (10.x, statically linked; Debian 12's qemu 7.2 dies on an illegal
# instruction in wineboot). That one package comes from Debian 13 through a
# private apt configuration; the system's own sources stay as they are.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  qemu_ok() {
    local v
    v=$(dpkg-query -W -f='${Status} ${Version}' qemu-user 2>/dev/null) || return 1
    case $v in "install ok installed "*) ;; *) return 1 ;; esac
    dpkg --compare-versions "${v##* }" ge 1:10
  }
  if ! qemu_ok; then
    echo "setup: installing qemu-user from Debian 13 (runs the i386 Wine programs)"
    export DEBIAN_FRONTEND=noninteractive
    # Debian 12's qemu-user-static and qemu-user-binfmt conflict with it.
    for p in qemu-user-static qemu-user-binfmt; do
      if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        $SUDO apt-get remove -y -qq "$p" >/dev/null
      fi
    done
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
      awk -v c="$codename" '$2 == c { print $1; exit }')
    mirror=${mirror:-http://deb.debian.org/debian/}
    tmp=$(mktemp -d)
    mkdir -p "$tmp/lists/partial" "$tmp/archives/partial"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$tmp/sources.list"
    # apt's download user must be able to write there.
    chmod 755 "$tmp"; chown -R _apt "$tmp/lists" "$tmp/archives" 2>/dev/null || true
    apt_private=(
      -o Dir::Etc::SourceList="$tmp/sources.list" -o Dir::Etc::SourceParts=/dev/null
      -o Dir::State::Lists="$tmp/lists" -o Dir::Cache::Archives="$tmp/archives"
      -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
      -o APT::Architectures::=amd64
    )
    apt-get "${apt_private[@]}" update -qq
    (cd "$tmp/archives" && apt-get "${apt_private[@]}" download -qq qemu-user >/dev/null)
    $SUDO dpkg -i "$tmp"/archives/qemu-user_*.deb >/dev/null
    rm -rf "$tmp"
    qemu_ok || { echo "setup: qemu-user 10 did not install" >&2; exit 1; }
  fi

  # binfmt_misc hands every i386 program to qemu-i386. The registration does
  # not survive a reboot, so it is checked on every run.
  misc=/proc/sys/fs/binfmt_misc
  [ -e "$misc/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$misc"
  conf=/usr/share/qemu/binfmt.d/qemu-i386.conf
  interp=$(cut -d: -f7 "$conf")
  magic=$(cut -d: -f5 "$conf" | sed 's/\\x//g')
  registered=""
  for entry in "$misc"/*; do
    case $(basename "$entry") in register|status) continue ;; esac
    [ "$(sed -n 's/^magic //p' "$entry")" = "$magic" ] || continue
    if [ "$(sed -n 's/^interpreter //p' "$entry")" = "$interp" ] && grep -qx enabled "$entry"; then
      registered=1
    else
      echo -1 | $SUDO tee "$entry" >/dev/null  # another interpreter for i386: replace it
    fi
  done
  if [ -z "$registered" ]; then
    $SUDO tee "$misc/register" < "$conf" >/dev/null
  fi
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || { echo "setup: i386 programs still do not run" >&2; exit 1; }
fi
