#!/usr/bin/env bash
# One way to build and run Tracemill on Debian 12 (as root, or with sudo available):
#   ./setup.sh run        install what is missing, build, start the program
#   ./setup.sh test       install what is missing, build, run every test
#   ./setup.sh sanitize   the same tests once more, built by clang under AddressSanitizer,
#                         LeakSanitizer and UBSan
#   ./setup.sh package    a Release build of the program only, packed as
#                         build/tracemill_VERSION_amd64.deb and checked by lintian
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
packages=(build-essential cmake ninja-build pkg-config ccache clang-14 libclang-rt-14-dev clang-format-14
          qt6-base-dev qt6-translations-l10n qt6-l10n-tools libgl-dev
          libfreetype-dev libfontconfig-dev fontconfig libharfbuzz-dev libdxflib-dev
          libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libpolyclipping-dev hershey-fonts-data desktop-file-utils appstream xvfb xauth
          fonts-ipafont-gothic fonts-dejavu-core fonts-dejavu-extra fonts-cantarell fonts-wqy-microhei)

# The package's own check, only where a package is made.
[ "$mode" = package ] && packages+=(lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  # ccache keeps a second build of the same sources (CI's sanitizer pass, a fresh clone) cheap.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

case "$mode" in
  run)
    build build
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): the window cannot open here."
      echo "Run this on a desktop, under xvfb-run, or use the command line: build/tracemill --help"
      exit 1
    fi
    exec build/tracemill
    ;;
  test)
    build build
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
  sanitize)
    # clang, whose UBSan also catches pointer arithmetic that leaves its buffer. The sanitizer
    # options (leak checks on, the libraries' own leaks suppressed) are built into every binary:
    # tools/sanitizers/.
    # -O1 and line tables only: a third of -O0's test time and half its build time, and the
    # reports still name file and line (measured: 5 min against 11.6 min on 2 cores). Debug keeps
    # the assertions on.
    build build-sanitize -DTRACEMILL_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
      "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"
    ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
    ;;
  package)
    # Its own tree: a Release build without the tests, benchmarks and warnings as errors.
    build build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTRACEMILL_TESTS=OFF
    (cd build-package && cpack -G DEB >/dev/null)
    mkdir -p build
    deb=$(cd build-package && ls tracemill_*_amd64.deb)
    cp "build-package/$deb" "build/$deb"
    # Errors fail the command; warnings and notes are shown.
    lintian --fail-on error "build/$deb"
    echo "build/$deb"
    ;;
  *)
    echo "usage: $0 run|test|sanitize|package" >&2
    exit 2
    ;;
esac
