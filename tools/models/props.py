"""The town's buildings and street furniture, its people, the cargo loads and the markers."""
import math

from gltf import Mesh

STOREY = 3.2


# ---------------------------------------------------------------- buildings
def building(name, w, h, d, style="flat", door="-z", window_w=1.4, spacing=3.0, shopfront=False):
    """A block w × h × d standing on y = 0, centred on x and z: walls, windows in rows per storey
    on every side, a door (and a glazed shop front) on the `door` side, and a roof: flat with a
    parapet, or pitched along x ("pitched")."""
    m = Mesh(name, ["wall", "window", "trim", "roof"])
    hw, hd = w / 2, d / 2
    wall_top = h if style == "flat" else h - 0.0
    m.box("wall", (0, wall_top / 2, 0), (w, wall_top, d))
    g = 0.03
    storeys = max(1, int(wall_top / STOREY))
    faces = {"+z": ((0, 0, 1), w), "-z": ((0, 0, -1), w), "+x": ((1, 0, 0), d), "-x": ((-1, 0, 0), d)}
    for key, (n, length) in faces.items():
        count = max(1, int((length - 1.0) / spacing))
        step = length / count

        def at(u, y, out=g):
            # u along the face, from its left end seen from outside.
            if key == "+z":
                return (-length / 2 + u, y, hd + out)
            if key == "-z":
                return (length / 2 - u, y, -hd - out)
            if key == "+x":
                return (hw + out, y, length / 2 - u)
            return (-hw - out, y, -length / 2 + u)

        def quad(slot, u0, u1, y0, y1, out=g):
            m.poly(slot, [at(u0, y0, out), at(u1, y0, out), at(u1, y1, out), at(u0, y1, out)], normal=n)

        first = 0
        if key == door:
            # The ground floor: a door in the middle, a shop front either side when asked.
            mid = length / 2
            quad("trim", mid - 0.9, mid + 0.9, 0, 2.4)
            quad("window", mid - 0.75, mid + 0.75, 0.1, 2.25, out=g * 1.5)
            m.box("trim", tuple(a + b for a, b in zip(at(mid, 2.75, 0.5), (0, 0, 0))), (1.0 if key in "+z-z" else 1.0, 0.12, 1.0))
            if shopfront:
                quad("window", 0.6, mid - 1.4, 0.5, 2.8)
                quad("window", mid + 1.4, length - 0.6, 0.5, 2.8)
                quad("trim", 0.3, length - 0.3, 2.95, 3.15, out=g * 2)
            first = 1
        for s in range(first, storeys):
            y0 = s * STOREY + 0.95
            y1 = y0 + 1.55
            if y1 > wall_top - 0.4:
                break
            for i in range(count):
                c = (i + 0.5) * step
                quad("window", c - window_w / 2, c + window_w / 2, y0, y1)
                quad("trim", c - window_w / 2 - 0.08, c + window_w / 2 + 0.08, y0 - 0.14, y0 - 0.02, out=g * 2)
    if style == "flat":
        # A parapet round a flat roof, a plant room on top.
        m.box_span("roof", (-hw + 0.3, h - 0.02, -hd + 0.3), (hw - 0.3, h + 0.02, hd - 0.3))
        for lo, hi in (((-hw, h, -hd), (hw, h + 0.6, -hd + 0.3)), ((-hw, h, hd - 0.3), (hw, h + 0.6, hd)),
                       ((-hw, h, -hd), (-hw + 0.3, h + 0.6, hd)), ((hw - 0.3, h, -hd), (hw, h + 0.6, hd))):
            m.box_span("trim", lo, hi)
        if w > 10 and d > 10:
            m.box("roof", (w * 0.15, h + 1.0, -d * 0.1), (min(6, w * 0.3), 2.0, min(5, d * 0.3)))
    else:
        # A pitched roof along x, overhanging the walls.
        ridge = min(w, d) * 0.35
        o = 0.4
        prof = [(-hd - o, h - 0.1), (hd + o, h - 0.1), (0, h + ridge)]
        m.prism_x("roof", prof, -hw - o, hw + o)
        m.box("trim", (hw * 0.5, h + ridge * 0.6, 0), (0.7, ridge * 0.9, 0.7))  # chimney
    return m


def shed(name, w, h, d, door="-z"):
    """A depot or warehouse: steel walls, a curved-looking roof of three slopes, big doors."""
    m = Mesh(name, ["wall", "window", "trim", "roof"])
    hw, hd = w / 2, d / 2
    m.box("wall", (0, h / 2, 0), (w, h, d))
    rise = d * 0.12
    prof = [(-hd - 0.3, h), (hd + 0.3, h), (hd * 0.5, h + rise), (-hd * 0.5, h + rise)]
    m.prism_x("roof", prof, -hw - 0.3, hw + 0.3)
    n = (0, 0, -1) if door == "-z" else (0, 0, 1)
    zf = -hd - 0.03 if door == "-z" else hd + 0.03
    bays = max(1, int(w / 12))
    step = w / bays
    for i in range(bays):
        x = -hw + (i + 0.5) * step
        pts = [(x + 4.5, 0, zf), (x - 4.5, 0, zf), (x - 4.5, min(6, h - 1.5), zf), (x + 4.5, min(6, h - 1.5), zf)]
        m.poly("trim", pts if door == "-z" else pts[::-1], normal=n)
        for k in range(6):
            y = 0.5 + k * min(6, h - 1.5) / 6
            m.box("roof", (x, y, zf + n[2] * 0.02), (9.0, 0.08, 0.02))
        pts = [(x + 4, h - 1.2, zf), (x - 4, h - 1.2, zf), (x - 4, h - 0.5, zf), (x + 4, h - 0.5, zf)]
        m.poly("window", pts if door == "-z" else pts[::-1], normal=n)
    # Ribs along the long walls.
    for i in range(int(w / 4) + 1):
        x = -hw + i * w / int(w / 4)
        for z in (-hd - 0.05, hd + 0.05):
            m.box("trim", (x, h / 2, z), (0.15, h, 0.1))
    return m


# ---------------------------------------------------------------- street furniture
def crane():
    """A harbour crane on the quay, its boom reaching out over the water at -z: four legs, a
    cab and machinery house on a portal, a lattice-looking boom; steel frame, painted parts."""
    m = Mesh("HarbourCrane", ["steel", "paint"])
    for x in (-3.5, 3.5):
        for z in (-2.5, 2.5):
            m.box("paint", (x, 6, z), (0.7, 12, 0.7))
    for z in (-2.5, 2.5):
        m.box("paint", (0, 11.6, z), (7.7, 0.8, 0.7))
    m.box("steel", (0, 13, 0), (8, 2.2, 6))              # the machinery house
    m.box("paint", (0, 12.6, -3.6), (2.2, 1.8, 1.6))     # the cab
    m.box("steel", (0, 14.6, -12), (1.4, 1.0, 30))       # the boom
    m.box("steel", (0, 15.4, 6), (1.2, 0.8, 6))          # the back arm
    m.box("paint", (0, 14.6, 8.4), (3, 2.4, 2))          # the counterweight
    m.box("steel", (0, 18, 1.5), (0.5, 6, 0.5))          # the mast
    m.box("steel", (0, 9, -24), (0.1, 11, 0.1))          # the hoist rope
    m.box("paint", (0, 3.6, -24), (2.4, 0.5, 1.2))       # the spreader
    return m


def boat(name="FishingBoat"):
    """A fishing boat moored with its bow at +z: a hull, a wheelhouse, a mast."""
    m = Mesh(name, ["hull", "cabin", "trim"])
    m.box("hull", (0, 0.5, -1), (3.2, 1.8, 8))
    m.prism_x("hull", [(3, -0.4), (5.2, 1.4), (3, 1.4)], -1.6, 1.6)  # the bow
    m.box("trim", (0, 1.45, -1), (3.3, 0.15, 8.1))
    m.box("cabin", (0, 2.6, -2.8), (2.4, 2.2, 2.6))
    m.box("trim", (0, 3.2, -1.48), (2.2, 0.8, 0.05))
    m.box("trim", (0, 5, 0.8), (0.15, 6, 0.15))
    return m


def street_lamp():
    """A street lamp, few faces: the town has dozens of them (its arm reaches +z)."""
    m = Mesh("StreetLamp", ["steel", "lamp"])
    m.box("steel", (0, 0.25, 0), (0.3, 0.5, 0.3))
    m.box("steel", (0, 3.3, 0), (0.12, 6.0, 0.12))
    m.box("steel", (0, 6.25, 0.65), (0.1, 0.1, 1.3))
    m.box("steel", (0, 6.22, 1.35), (0.32, 0.14, 0.6))
    m.poly("lamp", [(-0.13, 6.145, 1.1), (0.13, 6.145, 1.1), (0.13, 6.145, 1.6), (-0.13, 6.145, 1.6)], normal=(0, -1, 0))
    return m


def traffic_light():
    """A signal on a pole at a junction corner, facing -z (towards the traffic coming up +z):
    few faces, since every junction has four."""
    m = Mesh("TrafficLight", ["steel", "housing", "red", "amber", "green"])
    m.box("steel", (0, 1.6, 0), (0.12, 3.2, 0.12))
    m.box("housing", (0, 3.1, -0.12), (0.38, 1.0, 0.24))
    for slot, y in (("red", 3.42), ("amber", 3.1), ("green", 2.78)):
        z = -0.245
        m.poly(slot, [(-0.11, y - 0.11, z), (0.11, y - 0.11, z), (0.11, y + 0.11, z), (-0.11, y + 0.11, z)], normal=(0, 0, -1))
    return m


def bench():
    m = Mesh("Bench", ["wood", "steel"])
    for i in range(3):
        m.box("wood", (0, 0.45, -0.12 + i * 0.14), (1.8, 0.05, 0.11))
    for i in range(2):
        m.box("wood", (0, 0.62 + i * 0.15, -0.3), (1.8, 0.11, 0.04))
    for x in (-0.75, 0.75):
        m.box("steel", (x, 0.22, 0.05), (0.06, 0.44, 0.06))
        m.box("steel", (x, 0.4, -0.3), (0.06, 0.8, 0.06))
        m.box("steel", (x, 0.43, -0.05), (0.06, 0.04, 0.5))
    return m


def bin_():
    m = Mesh("Bin", ["bin", "steel"])
    m.cylinder("bin", (0, 0.45, 0), 0.28, 0.8, segments=8)
    m.cylinder("steel", (0, 0.88, 0), 0.3, 0.08, segments=8)
    m.cylinder("steel", (0, 0.03, 0), 0.22, 0.06, segments=8)
    return m


def road_sign():
    m = Mesh("RoadSign", ["steel", "sign", "white"])
    m.box("steel", (0, 1.2, 0), (0.08, 2.4, 0.08))
    m.box("sign", (0, 2.45, -0.06), (0.7, 0.7, 0.04))
    m.poly("white", [(-0.25, 2.39, -0.081), (0.25, 2.39, -0.081), (0.25, 2.51, -0.081), (-0.25, 2.51, -0.081)], normal=(0, 0, -1))
    return m


def tree(name, conifer=False):
    m = Mesh(name, ["wood", "leaves"])
    if conifer:
        m.cylinder("wood", (0, 1.0, 0), 0.18, 2.0, segments=6)
        for i, (r, y) in enumerate(((2.0, 2.6), (1.6, 4.0), (1.1, 5.3))):
            m.cylinder("leaves", (0, y, 0), r, 2.0, segments=7, radius_top=0.05)
    else:
        m.cylinder("wood", (0, 1.5, 0), 0.2, 3.0, segments=6, radius_top=0.14)
        m.faceted_ball("leaves", (0, 4.2, 0), (1.9, 1.8, 1.9), rings=4, segments=7, lean=1)
        m.faceted_ball("leaves", (0.9, 3.4, 0.5), (1.1, 1.0, 1.1), rings=3, segments=6, lean=1)
    return m


def shelter():
    """A bus shelter facing +z: frame and roof, a glass back and sides, a bench, the stop's flag."""
    m = Mesh("BusShelter", ["frame", "glass", "steel", "wood", "sign"])
    m.box("frame", (0, 2.62, -0.05), (4.4, 0.14, 1.9))
    m.box("frame", (0, 2.5, 0.88), (4.4, 0.22, 0.06))
    for x in (-2.1, 2.1):
        for z in (-0.8, 0.7):
            m.box("steel", (x, 1.3, z), (0.1, 2.6, 0.1))
    m.box("glass", (0, 1.4, -0.8), (4.1, 2.1, 0.04))
    for x in (-2.1, 2.1):
        m.box("glass", (x, 1.4, -0.05), (0.04, 2.1, 1.4))
    m.box("steel", (0, 0.25, -0.5), (0.08, 0.5, 0.3))
    for i in range(3):
        m.box("wood", (0, 0.52, -0.62 + i * 0.13), (3.0, 0.05, 0.1))
    m.cylinder("steel", (2.6, 1.5, 0.6), 0.05, 3.0, segments=6)
    m.box("sign", (2.6, 2.85, 0.6), (0.06, 0.6, 0.6))
    m.box("frame", (-1.2, 1.4, -0.75), (1.2, 1.6, 0.03))  # the timetable and map board
    return m


def crossing_marks():
    """A junction's markings, 12 m roads: a zebra crossing and a stop line on each arm."""
    m = Mesh("JunctionMarks", ["white"])
    y = 0.03
    for rot in range(4):
        def place(x, z):
            c, s = math.cos(rot * math.pi / 2), math.sin(rot * math.pi / 2)
            return (x * c + z * s, y, -x * s + z * c)
        for i in range(6):
            x = -5.0 + i * 2.0 + 0.5
            pts = [place(x - 0.35, 7.0), place(x + 0.35, 7.0), place(x + 0.35, 10.0), place(x - 0.35, 10.0)][::-1]
            m.poly("white", pts, normal=(0, 1, 0))
        pts = [place(-5.8, 10.6), place(-0.2, 10.6), place(-0.2, 11.0), place(-5.8, 11.0)][::-1]
        m.poly("white", pts, normal=(0, 1, 0))
    return m


def fountain():
    m = Mesh("Fountain", ["stone", "water"])
    m.cylinder("stone", (0, 0.3, 0), 4.5, 0.6, segments=12)
    m.cylinder("water", (0, 0.62, 0), 4.0, 0.04, segments=12)
    m.cylinder("stone", (0, 1.2, 0), 0.5, 2.4, segments=8)
    m.cylinder("stone", (0, 2.4, 0), 1.3, 0.25, segments=10)
    return m


# ---------------------------------------------------------------- people
def people():
    """A person 1.75 m tall in pieces that a walk swings: the torso (one part: the clothes, so a
    crowd varies by one material), the hips, the head, an arm (from the shoulder down) and a leg
    (from the hip down). Each piece's pivot is its mesh's origin."""
    torso = Mesh("PersonTorso", ["clothes"])
    torso.prism_x("clothes", [(-0.11, 0.0), (0.11, 0.0), (0.13, 0.5), (0.1, 0.56), (-0.1, 0.56), (-0.13, 0.5)], -0.2, 0.2)
    hips = Mesh("PersonHips", ["legs"])
    hips.box("legs", (0, -0.05, 0), (0.36, 0.14, 0.22))
    head = Mesh("PersonHead", ["skin", "hair"])
    head.box("skin", (0, 0.04, 0), (0.09, 0.08, 0.09))  # the neck
    head.faceted_ball("skin", (0, 0.18, 0), (0.11, 0.13, 0.12), rings=4, segments=7)
    head.faceted_ball("hair", (0, 0.25, -0.02), (0.12, 0.09, 0.13), rings=3, segments=7)
    arm = Mesh("PersonArm", ["skin"])
    arm.box("skin", (0, -0.22, 0), (0.09, 0.46, 0.1))
    arm.box("skin", (0, -0.5, 0.01), (0.08, 0.12, 0.1))
    leg = Mesh("PersonLeg", ["legs", "shoes"])
    leg.box("legs", (0, -0.39, 0), (0.15, 0.78, 0.16))
    leg.box("shoes", (0, -0.83, 0.04), (0.14, 0.1, 0.27))
    return [torso, hips, head, arm, leg]


# ---------------------------------------------------------------- loads
def forklift():
    """A forklift facing +z: body, counterweight, overhead guard and seat; the mast and the forks
    are meshes of their own (the forks rise along the mast)."""
    body = Mesh("ForkliftBody", ["yellow", "trim", "steel"])
    body.box_span("yellow", (-0.6, 0.3, -1.0), (0.6, 1.0, 0.9))
    body.prism_x("yellow", [(-1.25, 0.3), (-0.9, 0.3), (-0.9, 1.25), (-1.2, 1.2)], -0.6, 0.6)  # counterweight
    body.box_span("trim", (-0.4, 1.0, -0.7), (0.4, 1.15, -0.2))  # seat
    body.box_span("trim", (-0.4, 1.15, -0.75), (0.4, 1.6, -0.65))
    for x in (-0.55, 0.55):
        for z in (-0.95, 0.7):
            body.box("steel", (x, 1.6, z), (0.07, 1.2, 0.07))
    body.box_span("steel", (-0.6, 2.2, -1.0), (0.6, 2.26, 0.75))
    for x in (-0.62, 0.62):
        for z in (-0.7, 0.55):
            body.cylinder("trim", (x, 0.3, z), 0.3, 0.24, axis="x", segments=10)
    mast = Mesh("ForkliftMast", ["steel"])
    for x in (-0.45, 0.45):
        mast.box("steel", (x, 1.55, 0), (0.1, 3.1, 0.14))
    mast.box("steel", (0, 3.05, 0), (1.0, 0.1, 0.14))
    mast.box("steel", (0, 0.2, 0), (1.0, 0.1, 0.14))
    forks = Mesh("ForkliftForks", ["steel"])
    forks.box("steel", (0, 0.35, 0), (1.0, 0.7, 0.06))
    for x in (-0.3, 0.3):
        forks.box("steel", (x, 0.025, 0.6), (0.12, 0.05, 1.2))
    return [body, mast, forks]


def crate():
    """A crate of planks, 1 × 1 × 1 centred, with its framing proud of the boards."""
    m = Mesh("Crate", ["wood", "trim"])
    m.box("wood", (0, 0, 0), (1, 1, 1))
    e = 0.51
    for a in (-1, 1):
        for b in (-1, 1):
            m.box("trim", (a * 0.45, 0, b * 0.45), (0.12, 1.02, 0.12))
            m.box("trim", (a * 0.45, b * 0.45, 0), (0.12, 0.12, 1.02))
            m.box("trim", (0, a * 0.45, b * 0.45), (1.02, 0.12, 0.12))
    for a in (-1, 1):
        m.poly("trim", [(a * e, -0.4, -0.4), (a * e, -0.4, -0.3), (a * e, 0.4, 0.4), (a * e, 0.4, 0.3)][:: -a or 1],
               normal=(a, 0, 0))
    return m


def cone():
    """A traffic cone 0.5 m wide and 0.9 m tall, in the units of the parking cone's scale
    (0.5, 0.45, 0.5) about its middle, so the obstacle's collider and tint stay its own."""
    m = Mesh("TrafficCone", ["orange", "white", "base"])
    b = -0.45
    m.box("base", (0, b + 0.025, 0), (0.5, 0.05, 0.5))
    m.cylinder("orange", (0, b + 0.2, 0), 0.2, 0.3, segments=10, radius_top=0.16)
    m.cylinder("white", (0, b + 0.43, 0), 0.16, 0.16, segments=10, radius_top=0.125, caps=False)
    m.cylinder("orange", (0, b + 0.68, 0), 0.125, 0.34, segments=10, radius_top=0.03)
    m.scale(1 / 0.5, 1 / 0.45, 1 / 0.5)
    return m


# ---------------------------------------------------------------- markers
def _flat_quad(m, slot, x0, z0, x1, z1, y):
    m.poly(slot, [(x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0)], normal=(0, 1, 0))


def _outline(m, w, l, line_x, line_z, y):
    hw, hl = w / 2, l / 2
    _flat_quad(m, "glow", -hw, -hl, hw, -hl + line_z, y)
    _flat_quad(m, "glow", -hw, hl - line_z, hw, hl, y)
    _flat_quad(m, "glow", -hw, -hl + line_z, -hw + line_x, hl - line_z, y)
    _flat_quad(m, "glow", hw - line_x, -hl + line_z, hw, hl - line_z, y)


def _chevron(m, cz, half_w, depth, thick, y):
    """A chevron pointing +z, its tip at cz."""
    for side in (-1, 1):
        a = (0, y, cz)
        b = (side * half_w, y, cz - depth)
        c = (side * half_w, y, cz - depth - thick)
        d = (0, y, cz - thick)
        m.poly("glow", [a, b, c, d], normal=(0, 1, 0))


def _ring(m, r_in, r_out, y, segments=28):
    for i in range(segments):
        a0, a1 = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        m.poly("glow", [(math.cos(a0) * r_in, y, math.sin(a0) * r_in), (math.cos(a1) * r_in, y, math.sin(a1) * r_in),
                        (math.cos(a1) * r_out, y, math.sin(a1) * r_out), (math.cos(a0) * r_out, y, math.sin(a0) * r_out)],
               normal=(0, 1, 0))


def _beacon(m, low, high, half):
    """A diamond hanging over a mark between heights low and high, seen from afar and from every
    side; its upper faces catch the sky, so it reads bright from the chase camera."""
    mid = low + (high - low) * 0.62
    ring = [(-half, mid, -half), (half, mid, -half), (half, mid, half), (-half, mid, half)]
    centre = (0, mid, 0)
    for i in range(4):
        a, b = ring[i], ring[(i + 1) % 4]
        m.poly("glow", [a, b, (0, high, 0)])
        m._fix_last_face(m.part("glow"), 3, centre)
        m.poly("glow", [a, b, (0, low, 0)])
        m._fix_last_face(m.part("glow"), 3, centre)


def pad(name, w, l, line, y, beacon=None):
    """A painted box on the ground with chevrons pointing the way in (+z): where a vehicle stops,
    and a beacon (low, high, half width) over it that shows from afar. In metres, or in the
    units of a marker scaled to its size (the line then given per axis)."""
    m = Mesh(name, ["glow"])
    lx, lz = line if isinstance(line, tuple) else (line, line)
    _outline(m, w, l, lx, lz, y)
    step = l * 0.16
    for k in range(3):
        _chevron(m, l * 0.3 - k * step, w * 0.28, l * 0.12, lz * 1.3, y)
    if beacon:
        _beacon(m, *beacon)
    return m


def ring(name, radius, width, y):
    """Two glowing rings on the ground: a finish or a goal."""
    m = Mesh(name, ["glow"])
    _ring(m, radius - width, radius, y)
    _ring(m, radius * 0.62 - width * 0.8, radius * 0.62, y)
    return m


def markers():
    """The marks that show the player where to go, all flat on the ground and full-bright:
    stop and task pads sized like their volumes (metres, on the marker's ground), and pads and
    rings in the units of markers scaled to their volume (their middle half-way up)."""
    return [
        pad("StopPad", 4.0, 6.0, 0.2, 0.05, beacon=(4.4, 5.8, 0.5)),  # a bus stop's volume: 4 × 6 m
        pad("TaskPad", 3.5, 5.0, 0.18, 0.05, beacon=(2.8, 3.9, 0.42)),  # a cargo task point's: 3.5 × 5 m
        pad("ObjectivePad", 1.0, 1.0, (0.05, 0.05), -0.5 + 0.03, beacon=(0.35, 1.1, 0.14)),
        ring("FinishRing", 0.5, 0.06, -0.5 + 0.03),
        ring("FinishRingBig", 3.0, 0.3, -1.5 + 0.05),  # a 6 m goal whose middle is 1.5 m up
        pad("BayMark", 1.0, 1.0, (0.04, 0.02), 0.5),  # a bay's area (a flat box laid out to its size)
    ]


def files():
    town = [
        # The town centre: a hotel, the library, offices, flats, the bank, a row of shops.
        building("Hotel", 22, 20, 22, door="-z"),
        building("Library", 22, 14, 16, door="-z", window_w=2.0, spacing=4.0),
        building("Offices", 26, 26, 24, door="-z", window_w=2.4, spacing=2.7),
        building("Flats", 14, 16, 32, door="-x"),
        building("Bank", 14, 12, 30, door="+x", window_w=1.8, spacing=3.5),
        building("Shops", 14, 9, 34, door="-x", shopfront=True),
        # The bus depot's office, the prison's cell block, the supermarket, the houses.
        building("DepotOffice", 14, 7, 20, door="+x"),
        building("CellBlock", 44, 12, 20, door="-z", window_w=0.6, spacing=2.0),
        building("Supermarket", 64, 10, 18, door="+z", shopfront=True, window_w=2.0, spacing=6.0),
        building("House", 10, 6, 12, style="pitched", door="-x", spacing=3.2),
        shed("Depot", 70, 10, 12, door="-z"),
        # The districts the bus routes run through: the old town's terraces and church, the
        # garden suburb's villas, uptown's towers, the harbour's cranes, boats and fish market.
        building("Terrace", 30, 9, 10, style="pitched", door="-z", spacing=3.0),
        building("Church", 12, 11, 22, style="pitched", door="-x", window_w=1.2, spacing=4.5),
        building("Villa", 10, 5, 9, style="pitched", door="-z", spacing=3.4),
        building("Tower", 18, 45, 18, door="-z", window_w=2.6, spacing=2.9),
        building("SlimTower", 12, 33, 12, door="-z", window_w=2.0, spacing=2.6),
        shed("FishMarket", 26, 6, 10, door="+z"),
        crane(), boat(),
        shed("Warehouse", 36, 12, 24, door="+z"),
        street_lamp(), traffic_light(), bench(), bin_(), road_sign(),
        tree("TreeRound"), tree("TreeConifer", conifer=True), shelter(), crossing_marks(), fountain(),
    ]
    loads = forklift() + [crate(), cone()]
    return {"town.glb": town, "people.glb": people(), "loads.glb": loads, "markers.glb": markers()}
