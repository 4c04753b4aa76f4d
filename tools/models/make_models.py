#!/usr/bin/env python3
"""Makes the game's models: glTF 2.0 binary files in assets/models/ (see docs/art.md).

    python3 tools/models/make_models.py        # writes every file

Each mesh's parts are listed in material order; the templates that use a mesh give its
renderer the same number of materials, in that order. The game reads only the written files.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf import Mesh, write_glb  # noqa: E402
import props  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "models")

# Preview colours of the parts (the game uses the scene's materials).
COLOURS = {
    "paint": (0.1, 0.34, 0.78), "glass": (0.16, 0.22, 0.3), "trim": (0.06, 0.06, 0.07),
    "accent": (0.93, 0.93, 0.92), "head": (1, 0.93, 0.62), "tail": (0.45, 0.05, 0.04),
    "indicator": (0.5, 0.3, 0.05), "chrome": (0.7, 0.72, 0.76), "tyre": (0.07, 0.07, 0.08),
    "rim": (0.72, 0.74, 0.78), "lit": (1, 0.2, 0.1), "wall": (0.9, 0.85, 0.72), "window": (0.25, 0.35, 0.45),
    "door": (0.3, 0.22, 0.16), "roof": (0.45, 0.22, 0.18), "steel": (0.35, 0.38, 0.42), "wood": (0.36, 0.25, 0.16),
    "leaves": (0.2, 0.45, 0.18), "skin": (0.85, 0.68, 0.55), "clothes": (0.2, 0.35, 0.75), "legs": (0.15, 0.17, 0.22),
    "yellow": (0.98, 0.8, 0.15), "white": (0.95, 0.95, 0.9), "orange": (0.98, 0.45, 0.08), "red": (0.9, 0.1, 0.08),
    "green": (0.2, 0.9, 0.3), "amber": (1, 0.7, 0.1), "stone": (0.72, 0.72, 0.7), "sign": (0.1, 0.3, 0.75),
    "blue": (0.2, 0.45, 1), "lamp": (1, 0.93, 0.62), "housing": (0.1, 0.1, 0.1), "frame": (0.1, 0.42, 0.62),
    "bin": (0.15, 0.35, 0.2), "water": (0.16, 0.38, 0.58), "hair": (0.2, 0.13, 0.08), "shoes": (0.1, 0.08, 0.07),
    "base": (0.1, 0.1, 0.1), "glow": (1, 0.78, 0.1),
}


# ---------------------------------------------------------------- wheels
def wheel(name, radius, width):
    """A tyre with a faceted tread and sidewalls (first material) and a rim with a hub (second); axle along x."""
    m = Mesh(name, ["tyre", "rim"])
    m.cylinder("tyre", (0, 0, 0), radius, width, axis="x", segments=16, smooth=True, caps=False)
    inner = radius * 0.62
    for side in (1, -1):
        x = side * width / 2
        # The sidewall: a ring from the rim out to the tread.
        for i in range(16):
            a0, a1 = 2 * math.pi * i / 16, 2 * math.pi * (i + 1) / 16
            pts = [(x, math.cos(a0) * inner, math.sin(a0) * inner), (x, math.cos(a1) * inner, math.sin(a1) * inner),
                   (x, math.cos(a1) * radius, math.sin(a1) * radius), (x, math.cos(a0) * radius, math.sin(a0) * radius)]
            m.poly("tyre", pts if side > 0 else pts[::-1], normal=(side, 0, 0))
        # The rim, set a little in, with a hub cap and five spokes' worth of facets.
        rim = [(x - side * 0.02, math.cos(2 * math.pi * i / 10) * inner, math.sin(2 * math.pi * i / 10) * inner)
               for i in range(10)]
        m.poly("rim", rim if side > 0 else rim[::-1], normal=(side, 0, 0))
        m.cylinder("rim", (x - side * 0.01, 0, 0), inner * 0.32, 0.04, axis="x", segments=8)
    return m


# ---------------------------------------------------------------- lamps
class Lamps:
    """The lamps of a vehicle: the off lamps go into its body mesh, the lit ones into meshes of
    their own that the vehicle's lights switch on (1 cm proud of the off ones)."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.lit = {k: Mesh(f"{prefix}{k}", ["lit"]) for k in ("Brake", "Reverse", "IndicatorLeft", "IndicatorRight")}

    def rear_lamp(self, body, kind, centre, size, z_back):
        """A lamp on the rear face at z = z_back: `kind` brake (tail), reverse, or indicator L/R."""
        slot = {"Brake": "tail", "Reverse": "chrome", "IndicatorLeft": "indicator", "IndicatorRight": "indicator"}[kind]
        if slot not in body.slots:
            slot = "accent"
        body.box(slot, (centre[0], centre[1], z_back - 0.02), (size[0], size[1], 0.04))
        self.lit[kind].box("lit", (centre[0], centre[1], z_back - 0.035), (size[0] + 0.01, size[1] + 0.01, 0.03))

    def front_indicator(self, body, kind, centre, size, z_front):
        body.box("indicator", (centre[0], centre[1], z_front + 0.02), (size[0], size[1], 0.04))
        self.lit[kind].box("lit", (centre[0], centre[1], z_front + 0.035), (size[0] + 0.01, size[1] + 0.01, 0.03))

    def side_repeater(self, body, kind, x, y, z):
        s = 1 if x > 0 else -1
        body.box("indicator", (x + s * 0.01, y, z), (0.03, 0.06, 0.14))
        self.lit[kind].box("lit", (x + s * 0.025, y, z), (0.02, 0.07, 0.15))

    def meshes(self):
        return list(self.lit.values())


def rear_lamp_set(lamps, body, half_w, y, z_back, scale=1.0):
    """Tail, reverse and indicator lamps in a cluster at each rear corner."""
    w, h = 0.22 * scale, 0.16 * scale
    for side, ind in ((1, "IndicatorRight"), (-1, "IndicatorLeft")):
        x = side * (half_w - 0.06 - w / 2)
        lamps.rear_lamp(body, "Brake", (x, y, 0), (w, h), z_back)
        lamps.rear_lamp(body, ind, (x, y + h * 0.9, 0), (w, h * 0.6), z_back)
        lamps.rear_lamp(body, "Reverse", (x - side * (w * 0.9), y, 0), (w * 0.7, h * 0.7), z_back)


# ---------------------------------------------------------------- cars
def car(prefix, L, W, r, zf, zr, belt, roof, cab_back, cab_front, screen_in, rear_in, hood=None,
        lower_order=("trim", "paint"), upper_order=("paint", "glass"), tall_rear=False):
    """A car as two meshes: the lower body (panels, bumpers, lamps) and the cabin (pillars, roof,
    glass). `lower_order` puts trim or paint first, as the paint picker expects."""
    lower = Mesh(f"{prefix}Lower", list(lower_order) + ["head", "tail", "indicator", "chrome"])
    upper = Mesh(f"{prefix}Cabin", list(upper_order))
    lamps = Lamps(prefix)
    hw = W / 2
    clear = r * 0.75            # the sill's height above the road
    arch_top = 2 * r + 0.06
    a = r + 0.1                 # half the arch's length
    hood = belt if hood is None else hood
    zb, zF = -L / 2, L / 2
    # Sills and panels below the arches' tops, cut by the wheel arches.
    for z0, z1 in ((zb + 0.12, zr - a), (zr + a, zf - a), (zf + a, zF - 0.12)):
        lower.box_span("paint", (-hw, clear, z0), (hw, arch_top, z1))
    # Arch liners: the dark inside of each arch.
    for zc in (zf, zr):
        lower.box_span("trim", (-hw + 0.12, arch_top - 0.08, zc - a), (hw - 0.12, arch_top, zc + a))
    # Above the arches: the body to the belt line, the bonnet sloping down to the nose.
    profile = [(zb + 0.05, arch_top), (zF - 0.05, arch_top), (zF, arch_top + 0.12), (zF - 0.1, hood),
               (cab_front + 0.1, belt), (cab_back, belt), (zb, belt - 0.02), (zb, arch_top + 0.05)]
    lower.prism_x("paint", profile, -hw, hw)
    # Bumpers, with a grille at the front.
    lower.box_span("trim", (-hw - 0.02, clear, zF - 0.18), (hw + 0.02, clear + 0.22, zF + 0.06))
    lower.box_span("trim", (-hw - 0.02, clear, zb - 0.06), (hw + 0.02, clear + 0.22, zb + 0.18))
    lower.box("head", (0, clear + 0.11, zb - 0.07), (0.5, 0.11, 0.02))  # the number plate
    lower.box_span("chrome", (-hw * 0.45, clear + 0.28, zF - 0.02), (hw * 0.45, arch_top + 0.05, zF + 0.02))
    # Head lamps, rear lamps, indicators.
    for side, ind in ((1, "IndicatorRight"), (-1, "IndicatorLeft")):
        lower.box("head", (side * (hw - 0.25), arch_top + 0.05, zF - 0.02), (0.34, 0.14, 0.06))
        lamps.front_indicator(lower, ind, (side * (hw - 0.05), arch_top + 0.05, 0), (0.08, 0.1), zF - 0.05)
        lamps.side_repeater(lower, ind, side * hw, arch_top + 0.1, zf + a + 0.2)
    rear_lamp_set(lamps, lower, hw, (arch_top + belt) / 2, zb - 0.005)
    # The cabin: pillars and roof in paint, glass set into its faces.
    ci = 0.1  # the cabin's inset from the body's sides
    roof_back = cab_back + rear_in
    roof_front = cab_front - screen_in
    if tall_rear:
        roof_back = cab_back
    cab = [(cab_back, belt), (cab_front, belt), (roof_front, roof), (roof_back, roof)]
    upper.prism_x("paint", cab, -hw + ci, hw - ci)
    g = 0.012
    # Side windows: the cabin's side, inset, split by a pillar.
    for side in (1, -1):
        x = side * (hw - ci + g)
        yb, yt = belt + 0.06, roof - 0.06
        def zat(y, z_bot, z_top):
            return z_bot + (z_top - z_bot) * (y - belt) / (roof - belt)
        zbb, zbt = cab_back + 0.08, roof_back + 0.06
        zfb, zft = cab_front - 0.1, roof_front - 0.06
        mid_b = (zbb + zfb) / 2
        mid_t = (zbt + zft) / 2
        for (b0, t0, b1, t1) in ((zbb, zbt, mid_b - 0.05, mid_t - 0.05), (mid_b + 0.05, mid_t + 0.05, zfb, zft)):
            pts = [(x, yb, zat(yb, b0, t0)), (x, yb, zat(yb, b1, t1)), (x, yt, zat(yt, b1, t1)), (x, yt, zat(yt, b0, t0))]
            upper.poly("glass", pts if side > 0 else pts[::-1], normal=(side, 0, 0))
    # Windscreen and rear window on the sloping faces.
    def slope_glass(z_low, z_high, front):
        d = (z_high - z_low, roof - belt)
        length = math.hypot(*d)
        n = (0, d[0] / length * (1 if front else -1), (d[1] / length) * (1 if front else -1))
        n = (0, abs(n[1]), n[2]) if front else (0, abs(n[1]), n[2])
        def p(t, x):
            return (x, belt + (roof - belt) * t + n[1] * g, z_low + (z_high - z_low) * t + n[2] * g)
        xs = hw - ci - 0.1
        pts = [p(0.08, -xs), p(0.08, xs), p(0.92, xs * 0.96), p(0.92, -xs * 0.96)]
        upper.poly("glass", pts if front else pts[::-1])
    slope_glass(cab_front, roof_front, True)
    slope_glass(cab_back, roof_back, False)
    # Mirrors on short arms at the windscreen's foot.
    for side in (1, -1):
        lower.box("trim", (side * (hw + 0.1), belt + 0.08, cab_front - 0.12), (0.2, 0.12, 0.08))
    return lower, upper, lamps


def sign(name, w, h, d):
    m = Mesh(name, ["head"])
    m.prism_x("head", [(-d / 2, 0), (d / 2, 0), (d / 2 - 0.04, h), (-d / 2 + 0.04, h)], -w / 2, w / 2)
    return m


def beacons(name, y):
    m = Mesh(name, ["trim", "blue", "red"])
    m.box("trim", (0, y, 0), (1.2, 0.06, 0.3))
    m.box("blue", (-0.32, y + 0.09, 0), (0.5, 0.12, 0.24))
    m.box("red", (0.32, y + 0.09, 0), (0.5, 0.12, 0.24))
    return m


# ---------------------------------------------------------------- buses
def bus(prefix, L, W, H, r, zf, zr, extra_axles=(), window_bottom=1.35, window_top=2.55, hood=0.0,
        decks=1, door_z=None, door_w=1.1, accent_y=None):
    """A bus: the shell (panels, glass, trim, accent stripe, lamps) and its door, which slides
    out and back along the side. `hood` > 0 gives a school bus its engine up front."""
    shell = Mesh(f"{prefix}Shell", ["paint", "glass", "trim", "accent", "head", "tail", "indicator"])
    lamps = Lamps(prefix)
    hw = W / 2
    clear = 0.42
    arch_top = 2 * r + 0.08
    a = r + 0.14
    zb = -L / 2
    zF = L / 2 - hood
    axles = sorted([zr, *extra_axles, zf])
    cuts = [(z - a, z + a) for z in axles]
    # Merge arches that touch (a tandem axle shares one long arch).
    merged = []
    for c in cuts:
        if merged and c[0] <= merged[-1][1] + 0.2:
            merged[-1] = (merged[-1][0], c[1])
        else:
            merged.append(c)
    # Behind the rear axle the skirt rises (the bus's departure angle), so the rear tyres show
    # under the back from the chase camera.
    rear_clear = r * 1.3
    z = zb + 0.1
    for k, (c0, c1) in enumerate(merged):
        shell.box_span("paint", (-hw, rear_clear if k == 0 else clear, z), (hw, arch_top, c0))
        shell.box_span("trim", (-hw + 0.15, arch_top - 0.1, c0), (hw - 0.15, arch_top, c1))
        z = c1
    shell.box_span("paint", (-hw, clear, z), (hw, arch_top, zF - 0.1))
    # The body above the arches: a box with its front and back roof edges bevelled.
    top = H - 0.02
    bev = 0.18
    profile = [(zb, arch_top), (zF, arch_top), (zF, top - bev), (zF - bev, top), (zb + bev, top), (zb, top - bev)]
    shell.prism_x("paint", profile, -hw, hw)
    g = 0.015
    # Window bands along both sides (one per deck), split into panes by pillars.
    deck_h = (window_top - window_bottom)
    for deck in range(decks):
        y0 = window_bottom + deck * (deck_h + 0.55)
        y1 = y0 + deck_h
        z0, z1 = zb + 0.5, zF - 0.35
        panes = max(3, int((z1 - z0) / 1.5))
        step = (z1 - z0) / panes
        for side in (1, -1):
            x = side * (hw + g)
            for i in range(panes):
                pz0, pz1 = z0 + i * step + 0.06, z0 + (i + 1) * step - 0.06
                if door_z is not None and deck == 0 and side > 0 and pz1 > door_z - door_w / 2 - 0.1 and pz0 < door_z + door_w / 2 + 0.1:
                    continue
                pts = [(x, y0, pz0), (x, y0, pz1), (x, y1, pz1), (x, y1, pz0)]
                shell.poly("glass", pts if side > 0 else pts[::-1], normal=(side, 0, 0))
    # Windscreen (tall, to the bumper's top on a city bus), rear window, destination board.
    ws_bottom = 1.05 if hood == 0 else window_bottom
    shell.poly("glass", [(-hw + 0.12, ws_bottom, zF + g), (hw - 0.12, ws_bottom, zF + g),
                         (hw - 0.12, window_top + (decks - 1) * (deck_h + 0.55), zF + g),
                         (-hw + 0.12, window_top + (decks - 1) * (deck_h + 0.55), zF + g)], normal=(0, 0, 1))
    dest_y = window_top + (decks - 1) * (deck_h + 0.55) + 0.12
    shell.box("head", (0, dest_y + 0.14, zF + 0.01), (W * 0.62, 0.26, 0.03))
    shell.poly("glass", [(hw - 0.25, window_bottom + 0.3, zb - g), (-hw + 0.25, window_bottom + 0.3, zb - g),
                         (-hw + 0.25, window_top, zb - g), (hw - 0.25, window_top, zb - g)], normal=(0, 0, -1))
    # The accent stripe along the sides and round the back.
    ay = accent_y if accent_y is not None else arch_top + 0.2
    shell.box_span("accent", (-hw - 0.01, ay, zb - 0.01), (hw + 0.01, ay + 0.16, zF - 0.05))
    # The back: the engine's grille between the lamps, a number plate on the bumper.
    for k in range(3):
        shell.box("trim", (0, rear_clear + 0.4 + k * 0.1, zb - 0.01), (W * 0.4, 0.05, 0.03))
    shell.box("head", (0, rear_clear + 0.15, zb - 0.11), (0.52, 0.13, 0.02))
    # On the roof: the air-conditioning pod and two hatches.
    if decks == 1:
        shell.box_span("paint", (-hw * 0.62, top, zb + L * 0.12), (hw * 0.62, top + 0.26, zb + L * 0.42))
        shell.box_span("trim", (-hw * 0.5, top + 0.26, zb + L * 0.15), (hw * 0.5, top + 0.29, zb + L * 0.39))
    for zc in (zb + L * 0.6, zb + L * 0.8):
        shell.box("trim", (0, top + 0.02, zc), (0.7, 0.05, 0.7))
    # Bumpers.
    shell.box_span("trim", (-hw - 0.02, clear - 0.06, zF - 0.12), (hw + 0.02, clear + 0.34, zF + 0.1))
    shell.box_span("trim", (-hw - 0.02, rear_clear - 0.06, zb - 0.1), (hw + 0.02, rear_clear + 0.3, zb + 0.12))
    # The school bus's engine hood.
    if hood > 0:
        hp = [(zF - 0.1, clear), (zF + hood - 0.05, clear), (zF + hood, 1.05), (zF + hood - 0.15, 1.5), (zF - 0.1, 1.6)]
        shell.prism_x("paint", hp, -hw + 0.2, hw - 0.2)
        shell.box_span("trim", (-hw + 0.25, clear - 0.02, zF + hood - 0.1), (hw - 0.25, clear + 0.35, zF + hood + 0.08))
        shell.box_span("chrome" if "chrome" in shell.slots else "accent", (-0.6, 0.75, zF + hood - 0.01), (0.6, 1.3, zF + hood + 0.015))
        nose = zF + hood
        head_y = 1.15
    else:
        nose = zF
        head_y = clear + 0.55
    for side, ind in ((1, "IndicatorRight"), (-1, "IndicatorLeft")):
        hx = side * (hw - 0.35) if hood == 0 else side * (hw - 0.45)
        shell.box("head", (hx, head_y, nose + 0.02), (0.42, 0.2, 0.05))
        lamps.front_indicator(shell, ind, (hx - side * 0.34, head_y, 0), (0.14, 0.14), nose)
        lamps.side_repeater(shell, ind, side * hw, arch_top + 0.45, zf + a + 0.3)
    rear_lamp_set(lamps, shell, hw, rear_clear + 0.62, zb - 0.005, scale=1.4)
    # Mirrors on arms at the front corners.
    for side in (1, -1):
        shell.box("trim", (side * (hw + 0.25), window_top - 0.1, zF - 0.2), (0.5, 0.05, 0.05))
        shell.box("trim", (side * (hw + 0.48), window_top - 0.45, zF - 0.15), (0.08, 0.45, 0.2))
    meshes = [shell] + lamps.meshes()
    if door_z is not None:
        door = Mesh(f"{prefix}Door", ["trim", "glass"])
        dy0, dy1 = clear + 0.05, window_top + 0.05
        door.box_span("trim", (hw - 0.01, dy0, door_z - door_w / 2), (hw + 0.04, dy1, door_z + door_w / 2))
        for s in (-1, 1):
            zc = door_z + s * door_w / 4
            door.poly("glass", [(hw + 0.045, dy0 + 0.15, zc - door_w / 4 + 0.06), (hw + 0.045, dy0 + 0.15, zc + door_w / 4 - 0.06),
                                (hw + 0.045, dy1 - 0.1, zc + door_w / 4 - 0.06), (hw + 0.045, dy1 - 0.1, zc - door_w / 4 + 0.06)],
                      normal=(1, 0, 0))
        # The door opening behind it: dark, seen when the door slides away.
        shell.poly("trim", [(hw + 0.005, dy0, door_z - door_w / 2), (hw + 0.005, dy0, door_z + door_w / 2),
                            (hw + 0.005, dy1, door_z + door_w / 2), (hw + 0.005, dy1, door_z - door_w / 2)], normal=(1, 0, 0))
        meshes.append(door)
    return meshes


def upper_deck(prefix, L, W, y0, y1, zb, zF):
    """The double decker's top deck as its own mesh (paint, glass), for the paint picker."""
    m = Mesh(f"{prefix}UpperDeck", ["paint", "glass"])
    hw = W / 2
    bev = 0.25
    m.box_span("paint", (-hw, y0, zb), (hw, y1 - bev, zF))
    m.prism_x("paint", [(zb, y1 - bev), (zF, y1 - bev), (zF - bev, y1), (zb + bev, y1)], -hw, hw)
    m.box_span("paint", (-hw + bev, y1 - bev, zb), (hw - bev, y1, zF))
    g = 0.015
    wy0, wy1 = y0 + 0.45, y1 - 0.45
    panes = 6
    step = (zF - zb - 0.8) / panes
    for side in (1, -1):
        x = side * (hw + g)
        for i in range(panes):
            z0 = zb + 0.4 + i * step + 0.06
            z1 = z0 + step - 0.12
            pts = [(x, wy0, z0), (x, wy0, z1), (x, wy1, z1), (x, wy1, z0)]
            m.poly("glass", pts if side > 0 else pts[::-1], normal=(side, 0, 0))
    m.poly("glass", [(-hw + 0.15, wy0, zF + g), (hw - 0.15, wy0, zF + g), (hw - 0.15, wy1, zF + g), (-hw + 0.15, wy1, zF + g)],
           normal=(0, 0, 1))
    return m


def prison_van():
    """The prison van: a cab up front and a barred box behind, as one painted body."""
    prefix = "PrisonVan"
    lower, upper, lamps = car(prefix, L=5.6, W=2.05, r=0.38, zf=1.9, zr=-1.9, belt=1.3, roof=2.35, cab_back=1.0,
                              cab_front=2.1, screen_in=0.45, rear_in=0.0, hood=1.05, lower_order=("paint", "trim"),
                              tall_rear=True)
    box = Mesh(f"{prefix}Box", ["paint", "trim"])
    box.box_span("paint", (-1.02, 1.25, -2.75), (1.02, 2.4, 1.0))
    for i in range(6):
        z = -2.3 + i * 0.55
        for side in (1, -1):
            box.box("trim", (side * 1.03, 1.85, z), (0.03, 0.5, 0.06))
    for side in (1, -1):
        box.box_span("trim", (side * 1.02 - 0.02, 1.58, -2.5), (side * 1.02 + 0.02, 1.62, -0.9))
        box.box_span("trim", (side * 1.02 - 0.02, 2.08, -2.5), (side * 1.02 + 0.02, 2.12, -0.9))
    box.box_span("trim", (-0.03, 0.5, -2.81), (0.03, 2.3, -2.75))
    return [lower, upper, box, beacons(f"{prefix}Beacons", 2.43)] + lamps.meshes()


def vehicles():
    meshes = [wheel("BusWheel", 0.5, 0.34), wheel("CarWheel", 0.33, 0.22), wheel("VanWheel", 0.38, 0.24)]
    # Buses: city bus, school bus, three-axle coach, double decker.
    meshes += bus("Bus0", L=11, W=2.5, H=2.95, r=0.5, zf=3.6, zr=-3.3, door_z=4.85, door_w=1.0)
    meshes += bus("Bus1", L=9.6, W=2.4, H=2.75, r=0.5, zf=3.8, zr=-2.8, hood=1.5, window_bottom=1.45,
                  window_top=2.35, door_z=2.6, door_w=1.0)
    meshes += bus("Bus2", L=12.5, W=2.55, H=3.55, r=0.5, zf=4.3, zr=-3.8, extra_axles=(-2.6,), window_bottom=1.75,
                  window_top=3.05, accent_y=1.45, door_z=5.35, door_w=0.9)
    meshes += bus("Bus3", L=10.5, W=2.5, H=2.45, r=0.5, zf=3.4, zr=-3.1, window_bottom=1.3, window_top=2.1,
                  door_z=4.62, door_w=1.0)
    meshes.append(upper_deck("Bus3", 10.5, 2.5, 2.45, 4.4, -5.25, 5.25))
    # Taxis: the cab (trim first), the hatchback (paint first), the limousine, the van.
    for prefix, kw in (
            ("Taxi0", dict(L=4.6, W=1.8, r=0.33, zf=1.4, zr=-1.4, belt=0.98, roof=1.45, cab_back=-1.55, cab_front=0.75,
                           screen_in=0.55, rear_in=0.4)),
            ("Taxi1", dict(L=3.9, W=1.75, r=0.33, zf=1.2, zr=-1.25, belt=0.98, roof=1.5, cab_back=-1.85, cab_front=0.6,
                           screen_in=0.6, rear_in=0.15, lower_order=("paint", "trim"))),
            ("Taxi2", dict(L=5.8, W=1.9, r=0.33, zf=1.95, zr=-1.95, belt=0.92, roof=1.32, cab_back=-1.9, cab_front=1.1,
                           screen_in=0.5, rear_in=0.45, lower_order=("chrome2", "paint"))),
            ("Taxi3", dict(L=4.9, W=1.96, r=0.36, zf=1.6, zr=-1.6, belt=1.12, roof=1.98, cab_back=-2.4, cab_front=1.3,
                           screen_in=0.55, rear_in=0.0, hood=1.05, tall_rear=True)),
            ("Police", dict(L=4.6, W=1.8, r=0.33, zf=1.4, zr=-1.4, belt=0.98, roof=1.45, cab_back=-1.55, cab_front=0.75,
                            screen_in=0.55, rear_in=0.4, lower_order=("paint", "trim")))):
        lower_order = kw.pop("lower_order", ("trim", "paint"))
        if lower_order[0] == "chrome2":
            lower_order = ("trim", "paint")
        lower, upper, lamps = car(prefix, lower_order=lower_order, **kw)
        meshes += [lower, upper] + lamps.meshes()
    meshes.append(sign("TaxiSign", 0.6, 0.16, 0.26))
    meshes.append(beacons("PoliceBeacons", 1.47))
    meshes += prison_van()
    # The traffic's car: a plain saloon.
    lower, upper, lamps = car("Traffic", L=4.2, W=1.8, r=0.33, zf=1.3, zr=-1.3, belt=0.98, roof=1.42, cab_back=-1.4,
                              cab_front=0.7, screen_in=0.5, rear_in=0.35, lower_order=("paint", "trim"))
    meshes += split_paint("Traffic", [lower, upper])
    meshes += parked()
    return meshes


def parked():
    """The parking levels' parked bus and car: whole vehicles (wheels too) in one mesh each, in
    the units of their obstacles' scale about their middles (a box of 2.5 × 3.2 × 11 m and one
    of 1.8 × 1.5 × 4.4 m), paint first so a touch tints them."""
    bus_shell = bus("ParkedBusShell", L=11, W=2.5, H=2.95, r=0.5, zf=3.6, zr=-3.3)[0]
    bus_m = Mesh("ParkedBus", bus_shell.slots + ["tyre", "rim"])
    bus_m.merge(bus_shell, (0, -1.6, 0))
    w = wheel("w", 0.5, 0.34)
    for x in (-1.08, 1.08):
        for z in (3.6, -3.3):
            bus_m.merge(w, (x, 0.5 - 1.6, z))
    bus_m.scale(1 / 2.5, 1 / 3.2, 1 / 11)
    lower, upper, _ = car("ParkedCarBody", L=4.4, W=1.8, r=0.33, zf=1.35, zr=-1.35, belt=0.98, roof=1.45,
                          cab_back=-1.5, cab_front=0.7, screen_in=0.55, rear_in=0.4, lower_order=("paint", "trim"))
    car_m = Mesh("ParkedCar", lower.slots + ["glass", "tyre", "rim"])
    car_m.merge(lower, (0, -0.75, 0))
    car_m.merge(upper, (0, -0.75, 0))
    w = wheel("w", 0.33, 0.22)
    for x in (-0.79, 0.79):
        for z in (1.35, -1.35):
            car_m.merge(w, (x, 0.33 - 0.75, z))
    car_m.scale(1 / 1.8, 1 / 1.5, 1 / 4.4)
    return [bus_m, car_m]


def split_paint(prefix, meshes):
    """The paint of `meshes` as one single-part mesh (a scene gives it one colour) and the rest
    as another, for a car whose copies each choose only their paint."""
    paint = Mesh(f"{prefix}Body", ["paint"])
    # Few parts, since the town has many of these: chrome goes with the trim, indicators with
    # the tail lamps.
    fold = {"chrome": "trim", "indicator": "tail"}
    slots = []
    for m in meshes:
        for slot in m.slots:
            if slot != "paint" and fold.get(slot, slot) not in slots:
                slots.append(fold.get(slot, slot))
    rest = Mesh(f"{prefix}Details", slots)
    for m in meshes:
        for slot, part in zip(m.slots, m.parts):
            target = paint.part("paint") if slot == "paint" else rest.part(fold.get(slot, slot))
            base = len(target.positions)
            target.positions += part.positions
            target.normals += part.normals
            target.uvs += part.uvs
            target.indices += [base + i for i in part.indices]
    return [paint, rest]


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {"vehicles.glb": vehicles()}
    files.update(props.files())
    for name, meshes in files.items():
        write_glb(os.path.join(OUT, name), meshes, COLOURS)
        print(f"{name}: {len(meshes)} meshes")


if __name__ == "__main__":
    main()
