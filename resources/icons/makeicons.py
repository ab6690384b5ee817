#!/usr/bin/env python3
"""Draws the application's icons as RGBA PNG files.

Only the standard library is used: every icon is a stack of filled shapes in
a 32-unit square, rasterised with supersampling for smooth edges and written
with zlib. Each tool icon comes at 32x32 and, for high-DPI screens, as
name@2x.png at 64x64; the application icon is drawn from vector primitives
that also give its SVG, at every size of the desktop icon theme. Run it in
this folder to regenerate them:

    python3 makeicons.py            # every icon
    python3 makeicons.py start      # the named tool icons
    python3 makeicons.py app        # the application icon (hicolor/...)
"""

import math
import os
import struct
import zlib

UNITS = 32  # the drawing canvas is UNITS x UNITS, whatever the pixel size


# ---------------------------------------------------------------- shapes
# A shape is a predicate inside(x, y) over the 32-unit canvas.

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        if radius <= 0:
            return True
        dx = max(x0 + radius - x, 0, x - (x1 - radius))
        dy = max(y0 + radius - y, 0, y - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y):
                xc = xa + (y - ya) * (xb - xa) / (yb - ya)
                if x < xc:
                    result = not result
        return result
    return inside


def segment(xa, ya, xb, yb, width):
    """A straight stroke with round caps."""
    half = width / 2.0
    dx, dy = xb - xa, yb - ya
    length2 = dx * dx + dy * dy or 1e-9

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
        px, py = xa + t * dx, ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def polyline(points, width):
    return union(*[segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)])


def arc(cx, cy, r, width, start_deg, end_deg):
    """A circular stroke from start to end angle (degrees, counter-clockwise, y up)."""
    half = width / 2.0
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    span = (a1 - a0) % (2 * math.pi)

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half:
            return False
        a = math.atan2(cy - y, x - cx)
        return (a - a0) % (2 * math.pi) <= span
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


def intersect(*shapes):
    return lambda x, y: all(s(x, y) for s in shapes)


def rotated(shape, cx, cy, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))

    def inside(x, y):
        dx, dy = x - cx, y - cy
        return shape(cx + dx * c + dy * s, cy - dx * s + dy * c)
    return inside


# ---------------------------------------------------------------- paint

def hexcolor(h, alpha=255):
    h = h.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


def vgradient(top, bottom, y0=0.0, y1=32.0):
    """A colour that changes from top to bottom between y0 and y1."""
    a, b = hexcolor(top), hexcolor(bottom)

    def color(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))
    return color


def render(layers, size=UNITS, ss=8):
    """layers: list of (colour or colour function, shape). Returns size x size
    RGBA rows, with ss x ss samples per pixel."""
    rows = []
    scale = UNITS / size
    offsets = [(i + 0.5) / ss for i in range(ss)]
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sum over samples
            for oy in offsets:
                for ox in offsets:
                    x, y = (px + ox) * scale, (py + oy) * scale
                    r = g = b = a = 0.0
                    for paint, shape in layers:
                        if not shape(x, y):
                            continue
                        c = paint(x, y) if callable(paint) else paint
                        ca = c[3] / 255.0
                        r = c[0] * ca + r * (1 - ca)
                        g = c[1] * ca + g * (1 - ca)
                        b = c[2] * ca + b * (1 - ca)
                        a = ca + a * (1 - ca)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = ss * ss
            alpha = acc[3] / n
            if alpha > 0:
                pix = [acc[i] / n / alpha for i in range(3)]
            else:
                pix = [0, 0, 0]
            row += bytes([int(round(min(255, v))) for v in pix] + [int(round(alpha * 255))])
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    size = len(rows)
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    raw = b''.join(b'\x00' + r for r in rows)
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


# ---------------------------------------------------------------- icons

OUTLINE = hexcolor('#1e2a36')


def outlined(fill, shape, grow):
    """A shape over a slightly larger dark copy of itself, for contrast on any background."""
    return [(OUTLINE, grow), (fill, shape)]


def icon_start():
    tri = [(9, 5), (27, 16), (9, 27)]
    outer = polygon([(7.2, 2.2), (29.6, 16), (7.2, 29.8)])
    return [(hexcolor('#1d5e20'), outer),
            (vgradient('#7fe07a', '#1f9a2a', 5, 27), polygon(tri))]


def icon_stop():
    return [(hexcolor('#6e1010'), rect(4, 4, 28, 28, 5)),
            (vgradient('#ff7a6b', '#c81e1e', 5, 27), rect(5.6, 5.6, 26.4, 26.4, 3.6))]


def icon_record():
    return [(hexcolor('#5a0c0c'), circle(16, 16, 12.5)),
            (hexcolor('#f4f4f4'), circle(16, 16, 11.0)),
            (hexcolor('#6e1010'), circle(16, 16, 8.2)),
            (vgradient('#ff7a6b', '#c81e1e', 8, 24), circle(16, 16, 7.0))]


def icon_refresh():
    # A counter-clockwise ring open at the top; the head sits on its upper
    # right end and points along the ring into the gap.
    cx, cy, r, end = 16.0, 16.5, 9.5, 45.0
    ex, ey = cx + r * math.cos(math.radians(end)), cy - r * math.sin(math.radians(end))
    d = (-math.sin(math.radians(end)), -math.cos(math.radians(end)))  # direction of travel
    n = (d[1] * -1, d[0])  # across the ring

    def head(length, back, half):
        tip = (ex + length * d[0], ey + length * d[1])
        bx, by = ex - back * d[0], ey - back * d[1]
        return polygon([tip, (bx + half * n[0], by + half * n[1]), (bx - half * n[0], by - half * n[1])])

    blue = vgradient('#5fb2ff', '#1556b8')
    return [(OUTLINE, union(arc(cx, cy, r, 7.4, 125, end), head(7.8, 3.2, 7.4))),
            (blue, union(arc(cx, cy, r, 5, 128, end), head(6, 2, 5.6)))]


def icon_configure():
    teeth = []
    for k in range(8):
        teeth.append(rotated(rect(13.6, 1.5, 18.4, 9, 1), 16, 16, k * 45))
    gear = union(circle(16, 16, 10.5), *teeth)
    gear_o = union(circle(16, 16, 12), *[rotated(rect(12.2, 0.2, 19.8, 9, 1.5), 16, 16, k * 45)
                                          for k in range(8)])
    hole = circle(16, 16, 4.2)
    return [(OUTLINE, minus(gear_o, circle(16, 16, 2.8))),
            (vgradient('#c9d3de', '#6d7d8f'), minus(gear, hole))]


def icon_exit():
    door_frame = minus(rect(4, 3, 19, 29, 1.5), rect(6.5, 5.5, 16.5, 29))
    door = polygon([(6.5, 5.5), (14.5, 8), (14.5, 29), (6.5, 29)])
    arrow = union(segment(13, 16, 25, 16, 4.2), polygon([(22, 9), (30.5, 16), (22, 23)]))
    arrow_o = union(segment(13, 16, 25, 16, 6.6), polygon([(20.6, 6.4), (32.4, 16), (20.6, 25.6)]))
    return [(OUTLINE, door_frame), (hexcolor('#8a5a2b'), door),
            (hexcolor('#5a3a1a'), circle(12.5, 17.5, 1.1)),
            (OUTLINE, arrow_o), (vgradient('#ff8a7a', '#d42a1a', 9, 23), arrow)]


def icon_ipaddr():
    body = rect(3, 3, 29, 29, 4)
    inner = rect(5, 5, 27, 27, 2.6)
    # Socket opening of an Ethernet jack: wide top, narrow latch step at the bottom.
    socket = polygon([(8, 8), (24, 8), (24, 20), (20, 20), (20, 24), (12, 24), (12, 20), (8, 20)])
    pins = union(*[rect(9.6 + i * 1.9, 8.6, 10.6 + i * 1.9, 13) for i in range(7)])
    return [(OUTLINE, body), (vgradient('#5aa0e6', '#1f5ea8'), inner),
            (hexcolor('#14202c'), socket), (hexcolor('#f2c230'), pins)]


def globe(cx, cy, r):
    disc = circle(cx, cy, r)
    lines = union(
        arc(cx, cy, r * 0.999, 1.2, 0, 359.9),
        segment(cx - r, cy, cx + r, cy, 1.2),
        segment(cx, cy - r, cx, cy + r, 1.2),
        intersect(disc, lambda x, y: abs(((x - cx) / (r * 0.5)) ** 2 + ((y - cy) / r) ** 2 - 1) < 0.12),
        intersect(disc, lambda x, y: abs(abs(y - cy) - r * 0.5) < 0.6),
    )
    return disc, lines


def icon_netbrowse():
    disc, lines = globe(13, 13, 10.5)
    lens = circle(20.5, 20.5, 6.2)
    ring = minus(circle(20.5, 20.5, 7.8), lens)
    handle = segment(25.5, 25.5, 30, 30, 4.2)
    return [(OUTLINE, circle(13, 13, 11.6)), (vgradient('#7cc8ff', '#2b78c9', 3, 23), disc),
            (hexcolor('#e8f4ff', 200), lines),
            (hexcolor('#ffffff', 150), lens), (OUTLINE, union(ring, handle)),
            (hexcolor('#5c6670'), segment(26.2, 26.2, 29.4, 29.4, 2.4))]


def flag_frame():
    return rect(1, 5, 31, 27, 1.5), rect(2, 6, 30, 26)


def icon_ru():
    frame, area = flag_frame()
    return [(hexcolor('#505a64'), frame),
            (hexcolor('#ffffff'), intersect(area, rect(0, 0, 32, 12.67))),
            (hexcolor('#1c3fae'), intersect(area, rect(0, 12.67, 32, 19.33))),
            (hexcolor('#d52b1e'), intersect(area, rect(0, 19.33, 32, 32)))]


def icon_en():
    frame, area = flag_frame()
    diag_w = segment(2, 6, 30, 26, 5.2)
    diag_w2 = segment(2, 26, 30, 6, 5.2)
    # Thin red diagonals offset as on the flag (counterchanged).
    red_d1 = intersect(segment(2, 6, 30, 26, 1.8))
    red_d2 = intersect(segment(2, 26, 30, 6, 1.8))
    cross_w = union(rect(0, 13, 32, 19), rect(13, 0, 19, 32))
    cross_r = union(rect(0, 14.3, 32, 17.7), rect(14.3, 0, 17.7, 32))
    return [(hexcolor('#505a64'), frame),
            (hexcolor('#1a3a8c'), area),
            (hexcolor('#ffffff'), intersect(area, union(diag_w, diag_w2))),
            (hexcolor('#d0202e'), intersect(area, union(red_d1, red_d2))),
            (hexcolor('#ffffff'), intersect(area, cross_w)),
            (hexcolor('#d0202e'), intersect(area, cross_r))]


def icon_usb():
    w = 2.6
    stem = segment(16, 8, 16, 25, w)
    head = polygon([(16, 1.5), (20.5, 8.5), (11.5, 8.5)])
    left = polyline([(16, 20), (9, 14.5), (9, 11)], w)
    right = polyline([(16, 17), (23, 12.5), (23, 10)], w)
    base = circle(16, 26.5, 3.6)
    ball = circle(9, 9.5, 2.9)
    square = rect(20.3, 5.8, 25.7, 11.2)
    symbol = union(stem, head, left, right, base, ball, square)
    return [(hexcolor('#ffffff', 230), lambda x, y: any(
                symbol(x + dx, y + dy) for dx, dy in ((1.2, 0), (-1.2, 0), (0, 1.2), (0, -1.2)))),
            (vgradient('#3a4654', '#10161c'), symbol)]


def icon_pci():
    board = rect(2, 5, 30, 22, 1)
    fingers = union(*[rect(5 + i * 2.5, 22, 6.6 + i * 2.5, 27.5) for i in range(4)],
                    *[rect(17.5 + i * 2.5, 22, 19.1 + i * 2.5, 27.5) for i in range(4)])
    chip = rect(9, 9, 19, 18, 0.8)
    chip_pins = union(*[rect(10 + i * 2.2, 7.6, 11 + i * 2.2, 19.4) for i in range(4)])
    bracket = rect(28, 2, 31, 24)
    return [(OUTLINE, rect(1, 4, 31, 23, 1.5)),
            (vgradient('#3fb34a', '#1b6e25', 5, 22), board),
            (hexcolor('#c9a227'), fingers),
            (hexcolor('#d8d8d8'), chip_pins),
            (hexcolor('#1c1c1c'), chip),
            (hexcolor('#9aa4ae'), bracket),
            (hexcolor('#f0f0f0'), rect(21, 9, 25.5, 12)),
            (hexcolor('#f0f0f0'), rect(21, 14, 25.5, 17))]


def icon_clear():
    body = rotated(rect(6, 11, 27, 21, 2.2), 16, 16, 35)
    body_o = rotated(rect(4.8, 9.8, 28.2, 22.2, 3), 16, 16, 35)
    tip = intersect(body, rotated(rect(0, 0, 13, 32), 16, 16, 35))
    band = intersect(body, rotated(rect(13, 0, 15, 32), 16, 16, 35))
    floor = segment(4, 29, 20, 29, 1.6)
    return [(OUTLINE, body_o), (vgradient('#ff9eb0', '#e0506e'), body),
            (hexcolor('#f4f4f4'), tip), (hexcolor('#5a7bc8'), band),
            (hexcolor('#7a8794'), floor)]


def page(x0, y0, x1, y1):
    fold = 5
    outer = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    inner = polygon([(x0 + 1.3, y0 + 1.3), (x1 - fold - 0.4, y0 + 1.3), (x1 - 1.3, y0 + fold + 0.4),
                     (x1 - 1.3, y1 - 1.3), (x0 + 1.3, y1 - 1.3)])
    corner = polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)])
    lines = union(*[rect(x0 + 3.5, y0 + 8 + i * 3.4, x1 - 3.5, y0 + 9.2 + i * 3.4)
                    for i in range(int((y1 - y0 - 11) / 3.4))])
    return outer, inner, corner, lines


def icon_copy():
    layers = []
    for x0, y0 in ((3, 2), (12, 11)):
        outer, inner, corner, lines = page(x0, y0, x0 + 17, y0 + 19)
        layers += [(OUTLINE, outer), (vgradient('#ffffff', '#dfe6ee'), inner),
                   (hexcolor('#9fb0c2'), corner), (hexcolor('#6f8aa6'), lines)]
    return layers


def icon_select_all():
    area = rect(4, 4, 28, 28)
    border = minus(area, rect(6, 6, 26, 26))
    # Dashes along the border: a checker pattern over the frame.
    dashed = intersect(border, lambda x, y: (int((x + y) / 4.0) % 2) == 0)
    lines = union(*[rect(9, 9.5 + i * 4.2, 23, 11.3 + i * 4.2) for i in range(4)])
    return [(hexcolor('#bcd8ff', 230), area), (hexcolor('#1f5ea8'), dashed),
            (hexcolor('#3b6ea8'), lines)]


def icon_add():
    plus = union(rect(13.6, 7.5, 18.4, 24.5, 1), rect(7.5, 13.6, 24.5, 18.4, 1))
    return [(hexcolor('#1d5e20'), circle(16, 16, 14.5)),
            (vgradient('#7fe07a', '#1f9a2a', 2, 30), circle(16, 16, 13)),
            (hexcolor('#ffffff'), plus)]


def icon_remove():
    bar = rect(7.5, 13.6, 24.5, 18.4, 1)
    return [(hexcolor('#6e1010'), circle(16, 16, 14.5)),
            (vgradient('#ff7a6b', '#c81e1e', 2, 30), circle(16, 16, 13)),
            (hexcolor('#ffffff'), bar)]


ICONS = {
    'start': icon_start, 'stop': icon_stop, 'record': icon_record, 'refresh': icon_refresh, 'configure': icon_configure,
    'exit': icon_exit, 'ipaddr': icon_ipaddr, 'netbrowse': icon_netbrowse, 'ru': icon_ru,
    'en': icon_en, 'usb': icon_usb, 'pci': icon_pci, 'clear': icon_clear, 'copy': icon_copy,
    'select_all': icon_select_all, 'add': icon_add, 'remove': icon_remove,
}

# ---------------------------------------------------------------- application icon
# Vector primitives: each gives its SVG element and the shape that rasterises it.

class Paint:
    def __init__(self, top, bottom=None, y0=0.0, y1=32.0, alpha=255):
        self.top, self.bottom, self.y0, self.y1, self.alpha = top, bottom, y0, y1, alpha

    def raster(self):
        if self.bottom is None:
            return hexcolor(self.top, self.alpha)
        return vgradient(self.top, self.bottom, self.y0, self.y1)

    def svg(self, defs):
        if self.bottom is None:
            opacity = '' if self.alpha == 255 else ' fill-opacity="%.3g"' % (self.alpha / 255)
            return 'fill="%s"%s' % (self.top, opacity)
        gid = 'g%d' % len(defs)
        defs.append('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%g" x2="0" y2="%g">'
                    '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                    % (gid, self.y0, self.y1, self.top, self.bottom))
        return 'fill="url(#%s)"' % gid


def v_rect(x0, y0, x1, y1, r=0.0):
    return (rect(x0, y0, x1, y1, r),
            '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %%s/>' % (x0, y0, x1 - x0, y1 - y0, r))


def v_stroke(points, width):
    pts = ' '.join('%.3f,%.3f' % p for p in points)
    return (polyline(points, width),
            '<polyline points="%s" fill="none" stroke-width="%g" stroke-linecap="round" '
            'stroke-linejoin="round" %%s/>' % (pts, width))


def app_icon():
    """A measurement screen: grid, a sine trace and spectrum lines."""
    sine = [(5 + i * 0.5, 13 - 5.5 * math.sin((i * 0.5) * 2 * math.pi / 11)) for i in range(45)]
    prims = [
        (Paint('#1e2a36'), v_rect(1.5, 1.5, 30.5, 30.5, 5.5)),
        (Paint('#2f4457', '#0e1720', 2.5, 29.5), v_rect(2.8, 2.8, 29.2, 29.2, 4.4)),
    ]
    for k in (9.5, 16, 22.5):
        prims.append((Paint('#ffffff', alpha=46), v_rect(k - 0.3, 4.5, k + 0.3, 27.5)))
        prims.append((Paint('#ffffff', alpha=46), v_rect(4.5, k - 0.3, 27.5, k + 0.3)))
    for i, h in enumerate((9, 4.5, 6.5, 3, 4, 2)):
        x = 7 + i * 3.6
        prims.append((Paint('#ffd34d', '#e08a12', 26.5 - h, 26.5), v_rect(x - 1.1, 26.5 - h, x + 1.1, 26.5, 0.5)))
    prims.append((Paint('#0a1a10', alpha=150), v_stroke(sine, 3.6)))
    prims.append((Paint('#8dff8a'), v_stroke(sine, 2.0)))
    return prims


def app_svg(prims):
    defs, body = [], []
    for paint, (_, element) in prims:
        attr = paint.svg(defs)
        if 'stroke-width' in element:
            attr = attr.replace('fill=', 'stroke=').replace('fill-opacity', 'stroke-opacity')
        body.append(element % attr)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">\n'
            '<defs>%s</defs>\n%s\n</svg>\n' % (''.join(defs), '\n'.join(body)))


APP_NAME = 'tavrixstudio'
APP_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def write_app_icon(root):
    prims = app_icon()
    layers = [(paint.raster(), shape) for paint, (shape, _) in prims]
    scalable = os.path.join(root, 'scalable', 'apps')
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, APP_NAME + '.svg'), 'w') as f:
        f.write(app_svg(prims))
    for size in APP_SIZES:
        folder = os.path.join(root, '%dx%d' % (size, size), 'apps')
        os.makedirs(folder, exist_ok=True)
        # Fewer samples per pixel where the pixels are small against the shapes.
        write_png(os.path.join(folder, APP_NAME + '.png'), render(layers, size, max(2, 256 // size // 2)))
        print(folder)


if __name__ == '__main__':
    import sys
    names = sys.argv[1:] or sorted(ICONS) + ['app']
    for name in names:
        if name == 'app':
            write_app_icon('hicolor')
            continue
        layers = ICONS[name]()
        write_png(name + '.png', render(layers))
        write_png(name + '@2x.png', render(layers, 2 * UNITS))
        print(name + '.png', name + '@2x.png')
