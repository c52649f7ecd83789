#!/usr/bin/env bash
# Makes the README's pictures of plate layouts: the font images of a few runs, as PNG.
# Usage: docs/plate/make.sh [TRACEMILL]   (default build/tracemill)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "${1:-$here/../../build/tracemill}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { (cd "$work" && env -u DISPLAY HOME="$work" XDG_CONFIG_HOME="$work/.config" "$exe" "$@"); }

printf '[job]\nText=TRACEMILL\\nWORKS No. 7\n' >"$work/plate.job"
run --job plate.job --font 'DejaVu Sans' --size 56 --lines --align center --work 500x150 \
    --font-bmp plate.bmp
run --text 'TRACEMILL * ENGRAVING * SINCE 2026 *' --font 'DejaVu Sans' --size 26 \
    --arc-radius 110 --work 450x290 --font-bmp ring.bmp
run --text 'INSIDE * UNDER THE BOTTOM *' --font 'DejaVu Sans' --size 26 --arc-radius 110 \
    --arc-side inside --arc-angle 250 --work 360x240 --font-bmp arc-inside.bmp
run --text 'Stamp 印' --font IPAGothic --size 72 --mirror --work 340x110 --font-bmp mirror.bmp
run --text 'Turned 30°' --font 'DejaVu Sans' --size 48 --rotate 30 --work 340x200 --font-bmp rotate.bmp

# BMP to PNG with nothing but the standard library.
python3 - "$work" "$here" <<'PY'
import struct, sys, zlib
src, dst = sys.argv[1], sys.argv[2]
for name in ("plate", "ring", "arc-inside", "mirror", "rotate"):
    d = open(f"{src}/{name}.bmp", "rb").read()
    off = struct.unpack_from("<I", d, 10)[0]
    w, h = struct.unpack_from("<ii", d, 18)
    bpp = struct.unpack_from("<H", d, 28)[0]
    assert bpp in (24, 32), bpp
    stride = ((w * bpp + 31) // 32) * 4
    rows = []
    for y in range(abs(h)):
        sy = abs(h) - 1 - y if h > 0 else y
        row = d[off + sy * stride:off + sy * stride + stride]
        px = bytearray([0])
        for x in range(w):
            b, g, r = row[x * bpp // 8:x * bpp // 8 + 3]
            px += bytes((r, g, b))
        rows.append(bytes(px))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, abs(h), 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    open(f"{dst}/{name}.png", "wb").write(png)
PY
echo "wrote $here/plate.png ring.png arc-inside.png mirror.png rotate.png"
