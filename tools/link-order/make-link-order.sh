#!/usr/bin/env bash
# Writes link-order.txt: the functions a label print calls, in the order of their first call, so
# that release builds place them side by side (a printing process then touches a few pages of
# code instead of most of its modules). Run again after larger changes to the print path; names
# that are gone are skipped by the linker, new functions follow the listed ones.
#
#   tools/link-order/make-link-order.sh     (needs clang, python3 and the build's packages)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="$root/build/link-order"
work=$(mktemp -d /tmp/qv_link_order_XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$build"
clang -O2 -fPIC -c "$here/FirstCalls.c" -o "$build/FirstCalls.o"
flags=-finstrument-functions-after-inlining
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_LINK_ORDER=OFF "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$build/FirstCalls.o" "-DCMAKE_SHARED_LINKER_FLAGS=$build/FirstCalls.o" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$build/FirstCalls.o" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# The labels: the sample labels, a sparse one and a photo one (a grey BMP dithered and halftoned),
# printed at both resolutions.
cp "$root"/modules/grx/samples/* "$here/sparse.json" "$work/"
python3 - "$work" <<'PY'
import math, struct, sys
w, h = 300, 450
row = (w + 3) & ~3
pixels = bytearray()
for y in range(h):
    for x in range(w):
        pixels.append(int(128 + 100 * math.cos(math.hypot(x - w / 2, y - h / 2) / 9)) & 0xFF)
    pixels += bytes(row - w)
head = struct.pack('<2sIHHI', b'BM', 14 + 40 + 1024 + len(pixels), 0, 0, 14 + 40 + 1024)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
palette = b''.join(bytes((i, i, i, 0)) for i in range(256))
open(sys.argv[1] + '/photo.bmp', 'wb').write(head + info + palette + pixels)
for render in ('dither', 'halftone'):
    open(f'{sys.argv[1]}/photo-{render}.json', 'w').write(
        '{ "document": "Photo label", "width_mm": 101.6, "height_mm": 152.4, "copies": 1, "items": [ '
        '{ "kind": "image", "file": "photo.bmp", "x_mm": 0, "y_mm": 0, "width_mm": 101.6, '
        f'"height_mm": 152.4, "render": "{render}" }} ] }}')
PY
q=("$build/bin/qvprint" --root "$work/root" --driver-dir "$build/driver-files")
"${q[@]}" install >/dev/null
for dpi in 203 300; do
  "${q[@]}" add-printer "Order$dpi" --port "file:$work/port$dpi.prn" --model "QVLM11XX_ZPL_TL$dpi.LMD" >/dev/null
done
mkdir -p "$work/calls"
for label in sparse photo-dither photo-halftone sample-label variable-label; do
  for dpi in 203 300; do
    QV_ORDER_OUT="$work/calls" "${q[@]}" label "Order$dpi" "$work/$label.json" >/dev/null
  done
done

# Offsets to names with the modules' symbol tables; every name of a function once, first call first.
python3 - "$build" "$work/calls" "$here/link-order.txt" <<'PY'
import collections, glob, os, subprocess, sys
build, calls, out = sys.argv[1:]
modules = {os.path.basename(p): p for p in glob.glob(build + '/bin/qvprint') + glob.glob(build + '/lib/*.so')
           + glob.glob(build + '/driver-files/*.DLL')}
names = {}
for name, path in modules.items():
    table = collections.defaultdict(list)
    for line in subprocess.run(['nm', '--defined-only', path], capture_output=True, text=True).stdout.splitlines():
        f = line.split()
        if len(f) == 3 and f[1] in 'tTwW':
            table[int(f[0], 16)].append(f[2])
    names[name] = table
# The C runtime's start-up code and the static initialisers run in every process but are not
# instrumented: they go first.
order = ['_start', 'frame_dummy', 'register_tm_clones', 'deregister_tm_clones', '__do_global_dtors_aux']
seen = set(order)
for table in names.values():
    for symbol in sorted(s for ss in table.values() for s in ss):
        if symbol.startswith(('_GLOBAL__sub_I_', '__cxx_global_var_init')) and symbol not in seen:
            seen.add(symbol)
            order.append(symbol)
for path in sorted(glob.glob(calls + '/*.txt'), key=os.path.getmtime):
    module = os.path.basename(path).split('-', 1)[1][:-4]
    for line in open(path):
        for symbol in names.get(module, {}).get(int(line, 16), []):
            if symbol not in seen:
                seen.add(symbol)
                order.append(symbol)
open(out, 'w').write('\n'.join(order) + '\n')
print(f'{out}: {len(order)} functions')
PY
