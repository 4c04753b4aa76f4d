"""A small low-poly mesh builder and a glTF 2.0 binary (.glb) writer, standard library only.

A Mesh has parts, one per material slot, in order; each part becomes one primitive of the glTF
mesh, so the game matches them to a renderer's sharedMaterials. Faces are flat-shaded unless
asked otherwise: a face's corners share one normal, and its vertices are shared within it.
Units are metres; a vehicle faces +z with +x on its right and its wheels on y = 0.
"""
import json
import math
import struct


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / length, a[1] / length, a[2] / length) if length > 0 else (0.0, 1.0, 0.0)


class Part:
    def __init__(self):
        self.positions = []
        self.normals = []
        self.uvs = []
        self.indices = []

    def vertex(self, p, n, uv=(0.0, 0.0)):
        self.positions.append(tuple(float(c) for c in p))
        self.normals.append(n)
        self.uvs.append(uv)
        return len(self.positions) - 1


class Mesh:
    def __init__(self, name, slots):
        """`slots`: the part names in material order, e.g. ["paint", "glass", "trim"]."""
        self.name = name
        self.slots = list(slots)
        self.parts = [Part() for _ in slots]

    def part(self, slot):
        return self.parts[self.slots.index(slot)]

    # ---- faces ----
    def poly(self, slot, pts, normal=None):
        """A planar convex polygon, corners counter-clockwise seen from its front."""
        p = self.part(slot)
        # Newell's normal: robust for any planar polygon.
        n = [0.0, 0.0, 0.0]
        for i, a in enumerate(pts):
            b = pts[(i + 1) % len(pts)]
            n[0] += (a[1] - b[1]) * (a[2] + b[2])
            n[1] += (a[2] - b[2]) * (a[0] + b[0])
            n[2] += (a[0] - b[0]) * (a[1] + b[1])
        if normal is None:
            normal = norm(n)
        elif sum(x * y for x, y in zip(n, normal)) < 0:
            pts = pts[::-1]  # a given normal decides the front: the corners turn to match it
        first = len(p.positions)
        for q in pts:
            p.vertex(q, normal)
        for i in range(1, len(pts) - 1):
            p.indices += [first, first + i, first + i + 1]

    def box(self, slot, centre, size):
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        x0, x1, y0, y1, z0, z1 = cx - hx, cx + hx, cy - hy, cy + hy, cz - hz, cz + hz
        self.poly(slot, [(x1, y0, z1), (x1, y0, z0), (x1, y1, z0), (x1, y1, z1)])  # +x
        self.poly(slot, [(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)])  # -x
        self.poly(slot, [(x0, y1, z1), (x1, y1, z1), (x1, y1, z0), (x0, y1, z0)])  # +y
        self.poly(slot, [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)])  # -y
        self.poly(slot, [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)])  # +z
        self.poly(slot, [(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)])  # -z

    def box_span(self, slot, lo, hi):
        self.box(slot, mul(add(lo, hi), 0.5), sub(hi, lo))

    def prism_x(self, slot, profile, x0, x1, caps=True):
        """A convex profile of (z, y) points, counter-clockwise with z to the right and y up, extruded
        from x0 to x1 (faces outward)."""
        n = len(profile)
        if caps:
            self.poly(slot, [(x1, y, z) for z, y in reversed(profile)])
            self.poly(slot, [(x0, y, z) for z, y in profile])
        for i in range(n):
            z0, y0 = profile[i]
            z1, y1 = profile[(i + 1) % n]
            self.poly(slot, [(x0, y0, z0), (x1, y0, z0), (x1, y1, z1), (x0, y1, z1)])

    def cylinder(self, slot, centre, radius, length, axis="y", segments=10, smooth=False, caps=True,
                 radius_top=None):
        """A cylinder (or a cone when radius_top differs) round `axis` through `centre`."""
        rt = radius if radius_top is None else radius_top

        def at(along, a, b):
            if axis == "x":
                return (centre[0] + along, centre[1] + a, centre[2] + b)
            if axis == "z":
                return (centre[0] + a, centre[1] + b, centre[2] + along)
            return (centre[0] + b, centre[1] + along, centre[2] + a)

        h = length / 2
        ring = [(math.cos(2 * math.pi * i / segments), math.sin(2 * math.pi * i / segments)) for i in range(segments)]
        p = self.part(slot)
        slope = (radius - rt) / length
        for i in range(segments):
            c0, s0 = ring[i]
            c1, s1 = ring[(i + 1) % segments]
            quad = [at(-h, c0 * radius, s0 * radius), at(-h, c1 * radius, s1 * radius),
                    at(h, c1 * rt, s1 * rt), at(h, c0 * rt, s0 * rt)]
            if smooth:
                def rn(c, s):
                    return norm(sub(at(slope, c, s), at(0, 0, 0)))
                ns = [rn(c0, s0), rn(c1, s1), rn(c1, s1), rn(c0, s0)]
                first = len(p.positions)
                for q, nn in zip(quad, ns):
                    p.vertex(q, nn)
                p.indices += [first, first + 2, first + 1, first, first + 3, first + 2]
                self._fix_winding(p, first, at(0, 0, 0))
            else:
                self.poly(slot, quad)
                self._fix_last_face(p, 4, at(0, 0, 0))
        if caps:
            if rt > 0:
                self.poly(slot, [at(h, c * rt, s * rt) for c, s in ring])
                self._fix_last_face(p, segments, at(0, 0, 0))
            self.poly(slot, [at(-h, c * radius, s * radius) for c, s in ring])
            self._fix_last_face(p, segments, at(0, 0, 0))

    @staticmethod
    def _fix_last_face(p, count, inside):
        """Turns the last face of `count` corners outward from `inside` (normal and winding)."""
        first = len(p.positions) - count
        centre = mul(tuple(sum(c) for c in zip(*p.positions[first:])), 1.0 / count)
        n = p.normals[first]
        if sum(a * b for a, b in zip(n, sub(centre, inside))) < 0:
            flipped = (-n[0], -n[1], -n[2])
            for i in range(first, len(p.positions)):
                p.normals[i] = flipped
            tri = (count - 2) * 3
            ids = p.indices[-tri:]
            for t in range(0, tri, 3):
                ids[t + 1], ids[t + 2] = ids[t + 2], ids[t + 1]
            p.indices[-tri:] = ids

    @staticmethod
    def _fix_winding(p, first, inside):
        a, b, c = (p.positions[p.indices[-6 + k]] for k in range(3))
        face = cross(sub(b, a), sub(c, a))
        centre = mul(add(add(a, b), c), 1.0 / 3)
        if sum(x * y for x, y in zip(face, sub(centre, inside))) < 0:
            ids = p.indices[-6:]
            ids[1], ids[2] = ids[2], ids[1]
            ids[4], ids[5] = ids[5], ids[4]
            p.indices[-6:] = ids

    def faceted_ball(self, slot, centre, radii, rings=4, segments=7, lean=0.0):
        """A low-poly ellipsoid (a tree crown, a head), flat-shaded."""
        def at(r, s):
            phi = math.pi * r / rings
            th = 2 * math.pi * (s + 0.5 * (r % 2) * lean) / segments
            return (centre[0] + radii[0] * math.sin(phi) * math.cos(th), centre[1] - radii[1] * math.cos(phi),
                    centre[2] + radii[2] * math.sin(phi) * math.sin(th))
        p = self.part(slot)
        for r in range(rings):
            for s in range(segments):
                a, b, c, d = at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)
                if r == 0:
                    self.poly(slot, [a, c, d])
                    self._fix_last_face(p, 3, centre)
                elif r == rings - 1:
                    self.poly(slot, [a, b, d])
                    self._fix_last_face(p, 3, centre)
                else:
                    self.poly(slot, [a, b, c, d])
                    self._fix_last_face(p, 4, centre)

    def scale(self, sx, sy, sz):
        """Scales the mesh (its normals follow the faces)."""
        for part in self.parts:
            part.positions = [(x * sx, y * sy, z * sz) for x, y, z in part.positions]
            part.normals = [norm((x / sx, y / sy, z / sz)) for x, y, z in part.normals]

    def merge(self, other, offset=(0, 0, 0), slots=None):
        """Adds another mesh's parts into this one's of the same (or `slots`-mapped) name."""
        for slot, part in zip(other.slots, other.parts):
            target = self.part((slots or {}).get(slot, slot))
            base = len(target.positions)
            target.positions += [add(p, offset) for p in part.positions]
            target.normals += part.normals
            target.uvs += part.uvs
            target.indices += [base + i for i in part.indices]

    def bounds(self):
        pts = [q for part in self.parts for q in part.positions]
        return (tuple(min(c) for c in zip(*pts)), tuple(max(c) for c in zip(*pts)))


def write_glb(path, meshes, colours):
    """Writes `meshes` into one .glb: one node and one mesh each, a primitive per part.
    `colours` maps slot names to preview colours (the game takes its materials from the scene)."""
    binary = bytearray()
    views, accessors, gl_meshes, nodes, materials = [], [], [], [], []
    material_of = {}

    def blob(data, target):
        while len(binary) % 4:
            binary.append(0)
        views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": len(data), "target": target})
        binary.extend(data)
        return len(views) - 1

    for mesh in meshes:
        primitives = []
        for slot, part in zip(mesh.slots, mesh.parts):
            if not part.indices:
                raise ValueError(f"{mesh.name}: part '{slot}' is empty")
            if slot not in material_of:
                rgb = colours.get(slot, (0.8, 0.8, 0.8))
                material_of[slot] = len(materials)
                materials.append({"name": slot, "pbrMetallicRoughness": {
                    "baseColorFactor": [rgb[0], rgb[1], rgb[2], 1.0], "metallicFactor": 0.0, "roughnessFactor": 0.9}})
            pos = b"".join(struct.pack("<3f", *q) for q in part.positions)
            nrm = b"".join(struct.pack("<3f", *q) for q in part.normals)
            uvs = b"".join(struct.pack("<2f", *q) for q in part.uvs)
            idx = b"".join(struct.pack("<I", i) for i in part.indices)
            lo = [min(c) for c in zip(*part.positions)]
            hi = [max(c) for c in zip(*part.positions)]
            count = len(part.positions)
            attributes = {}
            for name, data, kind, extra in (("POSITION", pos, "VEC3", {"min": lo, "max": hi}),
                                            ("NORMAL", nrm, "VEC3", {}), ("TEXCOORD_0", uvs, "VEC2", {})):
                accessors.append(dict({"bufferView": blob(data, 34962), "componentType": 5126, "count": count,
                                       "type": kind}, **extra))
                attributes[name] = len(accessors) - 1
            accessors.append({"bufferView": blob(idx, 34963), "componentType": 5125, "count": len(part.indices),
                              "type": "SCALAR"})
            primitives.append({"attributes": attributes, "indices": len(accessors) - 1, "mode": 4,
                               "material": material_of[slot]})
        gl_meshes.append({"name": mesh.name, "primitives": primitives})
        nodes.append({"name": mesh.name, "mesh": len(gl_meshes) - 1})
    while len(binary) % 4:
        binary.append(0)
    doc = {"asset": {"version": "2.0", "generator": "Stopline tools/models"},
           "scene": 0, "scenes": [{"nodes": list(range(len(nodes)))}], "nodes": nodes, "meshes": gl_meshes,
           "materials": materials, "accessors": accessors, "bufferViews": views,
           "buffers": [{"byteLength": len(binary)}]}
    text = json.dumps(doc, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    out = struct.pack("<III", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(binary))
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(binary), 0x004E4942) + bytes(binary)
    with open(path, "wb") as f:
        f.write(out)
