#!/bin/sh
# Unpacks LinuxCNC's stand-alone G-code interpreter, rs274, from Debian's packages into DIR
# without installing anything, and writes DIR/check: `DIR/check PROGRAM` runs the program
# through the interpreter as LinuxCNC would read it and exits 0 only when every line is taken.
# The tests of the NC programs call this; so can anyone who wants to check a program by hand.
#   tools/fetch-rs274.sh DIR
set -eu
dir=${1:?usage: tools/fetch-rs274.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -x "$dir/root/usr/bin/rs274" ]; then
  # The interpreter's own package and the libraries it needs that a build machine may lack.
  packages="linuxcnc-uspace"
  for p in libboost-python1.74.0 libpython3.11 libedit2 libtirpc3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || packages="$packages $p"
  done
  mkdir -p "$dir/debs"
  cd "$dir/debs"
  if ! apt-get download $packages >/dev/null 2>&1; then
    # No package lists yet on a fresh machine.
    apt-get update -qq >/dev/null
    apt-get download $packages >/dev/null
  fi
  rm -rf "$dir/root"
  for deb in ./*.deb; do dpkg -x "$deb" "$dir/root"; done
  rm -f ./*.deb
fi

# Each run has a folder of its own for its tool table, parameter file and the tool table's
# shared memory file (which this version keeps under HOME): runs side by side must not share them.
cat > "$dir/check" <<CHECK
#!/bin/sh
# Reads \$1 as LinuxCNC does; the canonical machine commands go to \$2 (default /dev/null).
run=\$(mktemp -d "$dir/run.XXXXXX")
trap 'rm -rf "\$run"' EXIT
: > "\$run/tool.tbl"
: > "\$run/parameters.var"
export LD_LIBRARY_PATH="$dir/root/usr/lib:$dir/root/usr/lib/x86_64-linux-gnu"
export PYTHONPATH="$dir/root/usr/lib/python3/dist-packages"
export TMPDIR="\$run"
export HOME="\$run"
"$dir/root/usr/bin/rs274" -t "\$run/tool.tbl" -v "\$run/parameters.var" -g "\$1" "\${2:-/dev/null}" </dev/null
CHECK
chmod +x "$dir/check"
