#!/usr/bin/env bash
# Makes sure the tools and libraries that build and test MossGate are here.
# As root it installs what is missing from Debian's packages; otherwise it
# names the packages and the command that installs them, and fails.
#
#   scripts/ensure-deps.sh          what ./test needs
#   scripts/ensure-deps.sh --door   only what the door needs (./play)
#   scripts/ensure-deps.sh --fuzz   what ./test needs, and clang's libFuzzer (scripts/fuzz)
#   scripts/ensure-deps.sh --bench  what ./test needs, and the delayed link of
#                                   build/delayed_link (vde2, iproute2)
set -euo pipefail
fuzz=false
bench=false
door=false
[ "${1:-}" = --fuzz ] && fuzz=true
[ "${1:-}" = --bench ] && bench=true
[ "${1:-}" = --door ] && door=true

missing=()
need() {  # need <debian-package> <test command...>
  local pkg=$1
  shift
  if ! "$@" >/dev/null 2>&1; then
    missing+=("$pkg")
  fi
}

have() { command -v "$1"; }
have_any() { for c in "$@"; do command -v "$c" && return 0; done; return 1; }
cxx20() {
  printf '#include <span>\n#include <compare>\nint main() { int a[2] = {1, 2}; return std::span(a).size() == 2 ? 0 : 1; }\n' |
    g++ -std=c++20 -x c++ -o /dev/null -
}
header() { printf '#include <%s>\nint main() {}\n' "$1" | g++ -std=c++20 -x c++ -fsyntax-only - ; }
gtest_lib() { compgen -G "/usr/lib/*/libgtest.a" || compgen -G "/usr/lib/libgtest.a" || compgen -G "/usr/lib/*/libgtest.so"; }
gmock_lib() { compgen -G "/usr/lib/*/libgmock.a" || compgen -G "/usr/lib/libgmock.a" || compgen -G "/usr/lib/*/libgmock.so"; }
faketime_lib() { compgen -G "/usr/lib/*/faketime/libfaketime.so.1" || compgen -G "/usr/lib/faketime/libfaketime.so.1"; }

# The door itself.
need cmake have cmake
need g++ have g++
need make have_any make ninja
need pkg-config have pkg-config
# Lays the door out so a session touches less of it: optional for the
# door (CMakeLists.txt links without it), so ./play does not ask for it.
$door || need lld have ld.lld
if command -v g++ >/dev/null 2>&1; then
  need g++ cxx20
  need libncurses-dev header ncursesw/curses.h
fi
# The tests, the second compiler and the format check.
if ! $door; then
  need clang have clang++
  need clang-format have clang-format
  need libfaketime faketime_lib
  need binkd have_any binkd /usr/sbin/binkd
  need tmux have tmux
  if command -v g++ >/dev/null 2>&1; then
    need libgtest-dev header gtest/gtest.h
    need libgtest-dev gtest_lib
    need libgmock-dev header gmock/gmock.h
    need libgmock-dev gmock_lib
  fi
fi
need libncurses-dev pkg-config --exists ncursesw
$door || need libvterm-dev pkg-config --exists vterm
need libsodium-dev pkg-config --exists libsodium
libfuzzer() {
  printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
    clang++ -fsanitize=fuzzer,address,undefined -x c++ -o /dev/null -
}
if $fuzz && command -v clang++ >/dev/null 2>&1; then
  need libclang-rt-dev libfuzzer
fi
if $bench; then
  need vde2 have vde_switch
  need vde2 have wirefilter
  need iproute2 have ip
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# Each package once, in a stable order.
mapfile -t packages < <(printf '%s\n' "${missing[@]}" | sort -u)

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "ensure-deps: installing ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${packages[@]}"
  exit 0
fi

echo "ensure-deps: missing Debian packages: ${packages[*]}" >&2
echo "ensure-deps: install them with:" >&2
echo "    sudo apt-get update && sudo apt-get install -y --no-install-recommends ${packages[*]}" >&2
exit 1
