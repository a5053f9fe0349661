# Draws the pictures of the resource module: the orientation strip, the about picture, the
# halftone preview's grey sample, the printer-object lists' strips, the tailor-code list's check
# column and the custom-code tree's pictures.
import math, struct, sys
out = sys.argv[1]

def info_header(w, h, bits, colors):
    stride = (w * bits + 31) // 32 * 4
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, stride * h, 2835, 2835, colors, 0), stride

def packed(w, h, bits, palette, rows):  # rows: top first, list of lists of palette idx or (r,g,b)
    hdr, stride = info_header(w, h, bits, len(palette))
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    body = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for v in rows[y]:
            if bits == 8: row.append(v)
            else: row += bytes((v[2], v[1], v[0]))
        row += b'\0' * (stride - len(row))
        body += row
    return hdr + pal + bytes(body)

def with_file_header(data, colors):
    off = 14 + 40 + 4 * colors
    return struct.pack('<2sIHHI', b'BM', 14 + len(data), 0, 0, off) + data

# --- orientation strip: 4 images of 32 x 32 and one column of the transparent colour ---
MAG, WHITE, BLACK, GREY = 0, 1, 2, 3
pal = [(255, 0, 255), (255, 255, 255), (0, 0, 0), (128, 128, 128)]
def portrait():
    t = [[MAG] * 32 for _ in range(32)]
    x0, y0, x1, y1 = 6, 2, 25, 29
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            t[y][x] = BLACK if x in (x0, x1) or y in (y0, y1) else WHITE
    # a shadow on the right and bottom
    for y in range(y0 + 1, y1 + 2): t[y][x1 + 1] = GREY
    for x in range(x0 + 1, x1 + 2): t[y1 + 1][x] = GREY
    # an "F": the stem on the left, the bars at the top: its way up shows the page's way up
    for y in range(6, 20):
        for x in range(10, 13): t[y][x] = BLACK
    for x in range(10, 22):
        for y in range(6, 9): t[y][x] = BLACK
    for x in range(10, 19):
        for y in range(12, 14): t[y][x] = BLACK
    # text lines under it
    for y in (22, 25):
        for x in range(10, 22): t[y][x] = GREY
    return t
def rot90(t):  # counter-clockwise
    n = len(t)
    return [[t[x][n - 1 - y] for x in range(n)] for y in range(n)]
def rot180(t): return [row[::-1] for row in t[::-1]]
p = portrait(); l = rot90(p)
tiles = [p, l, rot180(p), rot180(l)]
rows = [sum((tiles[i][y] for i in range(4)), []) + [MAG] for y in range(32)]
open(out + '/Orientation.dib', 'wb').write(packed(129, 32, 8, pal, rows))

# --- about picture: a label printer with a label coming out, 24 bits ---
W, H = 240, 72
img = [[(255, 255, 255)] * W for _ in range(H)]
def box(x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)): img[y][x] = c
box(20, 14, 120, 66, (70, 80, 95))        # the printer's body
box(24, 18, 116, 30, (110, 120, 135))     # its lid
box(30, 52, 110, 56, (20, 20, 20))        # the exit slot
box(100, 36, 108, 42, (40, 200, 80))      # the ready lamp
box(60, 54, 220, 66, (250, 250, 240))     # the label coming out
bars = [2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 1, 2, 3, 1, 2, 1, 1, 3, 1, 2]
x = 128
for i, b in enumerate(bars):
    if i % 2 == 0: box(x, 56, x + b, 64, (0, 0, 0))
    x += b + 1
box(60, 54, 220, 55, (180, 180, 170))
img = [row for row in img]
open(out + '/About.dib', 'wb').write(packed(W, H, 24, [], img))

# --- the halftone sample: 8-bit greys, 240 x 128 ---
W, H = 240, 128
g = [[0] * W for _ in range(H)]
for y in range(H):
    for x in range(W):
        v = x * 255 // (W - 1)                      # a ramp from black to white
        if y < 16: v = (x // 30) * 255 // 7          # eight steps along the top
        dx, dy = x - 70, y - 72
        if dx * dx + dy * dy < 40 * 40:              # a lit ball
            lx, ly = x - 56, y - 58
            v = max(0, 255 - int(math.hypot(lx, ly) * 4.2))
        if 130 <= x < 220 and 40 <= y < 110:         # a box with a vertical ramp and a dark triangle
            v = 40 + (y - 40) * 200 // 70
            if (x - 130) > (y - 40) * 90 // 70: v = 255 - v
        if 150 <= x < 200 and 60 <= y < 90 and (x // 2 + y // 2) % 2 == 0: v = 0  # a fine checker
        g[y][x] = v
open(out + '/HalftoneSample.dib', 'wb').write(with_file_header(packed(W, H, 8, [(i, i, i) for i in range(256)], g), 256))

# --- the printer-object lists' strips: images of 12 x 12 and one column of the transparent
# colour (magenta) at the right end ---
MAG, WHITE, BLACK, GREY, DGREY, BLUE, RED, GREEN, YELLOW = range(9)
spal = [(255, 0, 255), (255, 255, 255), (0, 0, 0), (192, 192, 192), (96, 96, 96), (0, 64, 224), (224, 0, 0),
        (0, 160, 64), (255, 220, 0)]
def blank(): return [[MAG] * 12 for _ in range(12)]
def rect(t, x0, y0, x1, y1, c):  # inclusive corners
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1): t[y][x] = c
def frame(t, x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1): t[y0][x] = t[y1][x] = c
    for y in range(y0, y1 + 1): t[y][x0] = t[y][x1] = c
def strip(tiles):
    return [sum((tile[y] for tile in tiles), []) + [MAG] for y in range(12)]
def printer():
    t = blank()
    rect(t, 1, 4, 10, 9, GREY); frame(t, 1, 4, 10, 9, BLACK)   # body
    rect(t, 3, 1, 8, 3, WHITE); frame(t, 3, 1, 8, 4, BLACK)    # paper in
    rect(t, 3, 8, 8, 11, WHITE); frame(t, 3, 9, 8, 11, BLACK)  # label out
    t[6][8] = GREEN
    return t
def plus():
    t = blank(); rect(t, 5, 1, 6, 10, BLUE); rect(t, 1, 5, 10, 6, BLUE); return t
def cross():
    t = blank()
    for i in range(1, 11):
        t[i][i] = t[i][11 - i] = RED
        t[i][min(11, i + 1)] = t[i][max(0, 10 - i)] = RED
    return t
def slot_empty():  # an empty slot: a grey outline
    t = blank(); frame(t, 2, 1, 9, 10, DGREY); return t
def check():
    t = blank()
    for x, y in ((1, 6), (2, 7), (3, 8), (4, 9), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4), (10, 3)):
        t[y][x] = t[y - 1][x] = GREEN
    return t
DIGITS = {0: ["0110", "1001", "1001", "1001", "1001", "1001", "0110"],
          1: ["0010", "0110", "0010", "0010", "0010", "0010", "0111"],
          2: ["0110", "1001", "0001", "0010", "0100", "1000", "1111"]}
def digit(d):
    t = blank(); rect(t, 2, 1, 9, 10, WHITE); frame(t, 2, 1, 9, 10, BLACK)
    for y, row in enumerate(DIGITS[d]):
        for x, c in enumerate(row):
            if c == "1": t[2 + y][4 + x] = BLACK
    return t
def exclamation():
    t = blank(); rect(t, 5, 1, 6, 7, RED); rect(t, 5, 9, 6, 10, RED); return t
def medium(kind, marked):
    # A strip of media seen from above, outlined in black so that it stands out on a white list.
    t = blank()
    rect(t, 2, 0, 9, 11, WHITE)
    if kind == 2:  # labels: white labels with gaps on a grey liner
        rect(t, 2, 0, 9, 11, DGREY)
        for y0 in (1, 6): rect(t, 4, y0, 7, y0 + 3, WHITE)
    elif kind == 3:  # tickets with gaps: a perforation between tickets, notches on both sides
        for y in (3, 8):
            for x in range(3, 9, 2): t[y][x] = DGREY
    elif kind == 4:  # tickets with marks: black marks on the left, a perforation between tickets
        for y in (2, 7): rect(t, 3, y, 4, y + 1, BLACK)
        for x in range(5, 9, 2): t[5][x] = DGREY
    else:  # continuous: lines of print
        for y in (3, 6, 9): rect(t, 4, y, 7, y, BLACK)
    frame(t, 2, 0, 9, 11, BLACK)
    if kind == 3:
        for y in (3, 8): t[y][2] = t[y][9] = MAG
    if marked: rect(t, 8, 8, 11, 11, RED)
    return t
open(out + '/ObjectStates.dib', 'wb').write(packed(37, 12, 8, spal, strip([printer(), plus(), cross()])))
open(out + '/CartridgeSlots.dib', 'wb').write(packed(97, 12, 8, spal, strip(
    [slot_empty(), check(), slot_empty(), digit(0), digit(1), slot_empty(), digit(1), digit(2)])))
open(out + '/FontMapStates.dib', 'wb').write(packed(25, 12, 8, spal, strip([blank(), exclamation()])))
open(out + '/MediaTypes.dib', 'wb').write(packed(97, 12, 8, spal, strip(
    [medium(k, False) for k in (1, 2, 3, 4)] + [medium(k, True) for k in (1, 2, 3, 4)])))

# --- the tailor-code list's check column: an empty box and a checked box, 14 x 14, and one
# column of the transparent colour ---
def tile(n): return [[MAG] * n for _ in range(n)]
def strip_of(tiles, n):
    return [sum((t[y] for t in tiles), []) + [MAG] for y in range(n)]
def check_box(checked):
    t = tile(14)
    rect(t, 1, 1, 12, 12, WHITE); frame(t, 1, 1, 12, 12, DGREY)
    if checked:
        for x, y in ((3, 7), (4, 8), (5, 9), (6, 8), (7, 7), (8, 6), (9, 5), (10, 4)):
            t[y][x] = t[y - 1][x] = BLACK
    return t
open(out + '/TailorCodeChecks.dib', 'wb').write(packed(29, 14, 8, spal, strip_of([check_box(False), check_box(True)], 14)))

# --- the custom-code tree's pictures, 16 x 16: the root (a printer), the five slots (a folder
# with the slot's number), the first code, the option (a check box) and the second code (a page
# with "1" or "2"), and one column of the transparent colour ---
SMALL_DIGITS = {1: ["010", "110", "010", "010", "111"], 2: ["110", "001", "010", "100", "111"],
                3: ["110", "001", "010", "001", "110"], 4: ["101", "101", "111", "001", "001"],
                5: ["111", "100", "110", "001", "110"]}
def put_digit(t, d, x0, y0, c):
    for y, row in enumerate(SMALL_DIGITS[d]):
        for x, v in enumerate(row):
            if v == "1": t[y0 + y][x0 + x] = c
def tree_root():
    t = tile(16)
    rect(t, 4, 1, 11, 4, WHITE); frame(t, 4, 1, 11, 5, BLACK)      # paper in
    rect(t, 1, 5, 14, 11, GREY); frame(t, 1, 5, 14, 11, BLACK)     # body
    rect(t, 4, 10, 11, 15, WHITE); frame(t, 4, 11, 11, 15, BLACK)  # label out
    t[7][12] = GREEN
    return t
def tree_slot(n):
    t = tile(16)
    rect(t, 1, 3, 6, 4, YELLOW); frame(t, 1, 3, 6, 4, DGREY)        # tab
    rect(t, 1, 5, 14, 13, YELLOW); frame(t, 1, 5, 14, 13, DGREY)    # folder
    put_digit(t, n, 7, 7, BLACK)
    return t
def tree_code(n):
    t = tile(16)
    rect(t, 3, 1, 12, 14, WHITE); frame(t, 3, 1, 12, 14, DGREY)
    for y in (3, 5): rect(t, 5, y, 10, y, BLUE)
    put_digit(t, n, 6, 8, BLACK)
    return t
def tree_option():
    t = tile(16)
    rect(t, 2, 2, 13, 13, WHITE); frame(t, 2, 2, 13, 13, DGREY)
    for x, y in ((4, 8), (5, 9), (6, 10), (7, 9), (8, 8), (9, 7), (10, 6), (11, 5)):
        t[y][x] = t[y - 1][x] = GREEN
    return t
open(out + '/CustomCodeTree.dib', 'wb').write(packed(145, 16, 8, spal, strip_of(
    [tree_root()] + [tree_slot(n) for n in range(1, 6)] + [tree_code(1), tree_option(), tree_code(2)], 16)))
