# Draws the control library's monochrome strips and the grid's cursors: the check-box strip
# (clear, ticked, indeterminate), the drop-down and dialog button faces, and the two resize
# cursors. A set pixel ('#') is drawn in the text colour, a clear one ('.') in the background.
import struct, sys
out = sys.argv[1] if len(sys.argv) > 1 else '.'

def mono_dib(rows):
    w, h = len(rows[0]), len(rows)
    stride = (w + 31) // 32 * 4
    hdr = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 1, 0, stride * h, 2835, 2835, 2, 0)
    pal = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    body = bytearray()
    for row in reversed(rows):
        bits = 0
        for x, c in enumerate(row):
            if c != '#': bits |= 1 << (stride * 8 - 1 - x)
        body += bits.to_bytes(stride, 'big')
    return hdr + pal + bytes(body)

TICK = ['.............', '.............', '.............', '.............', '.........#...', '........##...',
        '...#...###...', '...##.###....', '...#####.....', '....###......', '.....#.......', '.............',
        '.............']
CLEAR = ['.' * 13] * 13
# The third state: the tick in every other pixel, which reads as grey.
HALF = [''.join(c if c == '#' and (x + y) % 2 == 0 else '.' for x, c in enumerate(r)) for y, r in enumerate(TICK)]
strip = [CLEAR[y] + TICK[y] + HALF[y] for y in range(13)]
open(out + '/CheckBox.dib', 'wb').write(mono_dib(strip))

COMBO = ['.........', '.#######.', '..#####..', '...###...', '....#....']
open(out + '/ComboBtn.dib', 'wb').write(mono_dib(COMBO))
DIALOG = ['##..##..##', '##..##..##']
open(out + '/DialogBtn.dib', 'wb').write(mono_dib(DIALOG))

# A cursor resource: the hot spot, then a 32 x 32 monochrome image (XOR mask over AND mask).
def cursor(shape, hot):
    w = h = 32
    hdr = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 1, 0, 0, 0, 0, 2, 0)
    pal = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    xor = bytearray(); andm = bytearray()
    for y in range(h - 1, -1, -1):
        xb = ab = 0
        for x in range(w):
            c = shape(x, y)
            if c == 0: ab |= 1 << (31 - x)          # transparent
            elif c == 2: xb |= 1 << (31 - x)        # white
        xor += xb.to_bytes(4, 'big'); andm += ab.to_bytes(4, 'big')
    return struct.pack('<HH', *hot) + hdr + pal + bytes(xor) + bytes(andm)

def resize(vertical):
    def shape(x, y):
        if not vertical: x, y = y, x
        # a bar across the middle and two arrow heads along the axis
        if 14 <= y <= 16 and 6 <= x <= 25: return 1
        if abs(x - 16) <= 1 and 4 <= y <= 27: return 1
        for tip, d in ((3, 1), (28, -1)):
            k = (y - tip) * d
            if 0 <= k <= 4 and abs(x - 16) <= k: return 1
        return 0
    return shape
open(out + '/ResizeRow.cur', 'wb').write(cursor(resize(True), (16, 15)))
open(out + '/ResizeCol.cur', 'wb').write(cursor(resize(False), (15, 16)))
