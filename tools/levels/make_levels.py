#!/usr/bin/env python3
"""Writes the game's levels, assets/scenes/level_NN.json, from the tables below.

Each level is a palette, a track (sections of road with their half-widths, so the edges narrow and
widen), and a list of beats along z: props to eat, people, cars, gates, enemies, road blocks,
ramps. Edit the tables and run this again rather than editing the generated files:

    python3 tools/levels/make_levels.py
"""
import json
import os
import random

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCENES = os.path.join(ROOT, "assets", "scenes")

# name: (sky and fog colour, sun colour, ambient light)
SKIES = {
    "meadow": ("#BFE3F7", "#FFF6E5", [0.45, 0.47, 0.55, 1]),
    "candy": ("#FFD9EC", "#FFF0F5", [0.5, 0.45, 0.52, 1]),
    "sand": ("#FCE9C4", "#FFF3D6", [0.5, 0.47, 0.44, 1]),
    "mint": ("#C7F2EC", "#F2FFFB", [0.42, 0.5, 0.5, 1]),
    "autumn": ("#FFE1C2", "#FFE9CC", [0.52, 0.45, 0.42, 1]),
    "lavender": ("#DCD3FF", "#F6F0FF", [0.46, 0.44, 0.56, 1]),
}

# What a kind of thing is in a level: its template and, for the random scatter, how far apart.
KINDS = {
    "tomato": "level/tomato", "cola": "level/cola", "paste": "level/paste", "bottle": "level/bottle",
    "ball": "level/ball", "cone": "level/cone", "crate": "level/crate", "hydrant": "level/hydrant",
    "bin": "level/bin", "tyres": "level/tire_pile", "person": "people/person", "car": "level/car",
    "house": "level/house", "lamp": "level/lamp", "light": "level/traffic_light",
}
# Soft shadow radius under each kind (people and cars carry their own, the others get one placed).
SHADOW = {"tomato": 0.14, "cola": 0.1, "paste": 0.3, "bottle": 0.14, "ball": 0.28, "cone": 0.3,
          "crate": 0.55, "hydrant": 0.3, "bin": 0.5, "tyres": 0.8, "person": 0.45, "car": 1.6,
          "house": 3.4}


class Level:
    def __init__(self, number, title, palette, design, track, length):
        self.n = number
        self.title = title
        self.palette = palette
        self.design = design  # "banner" or "praise"
        self.track = track    # [(z, half-width)], first at z 0
        self.length = length  # the finish's z
        self.things = []
        self.counts = {}
        self.rng = random.Random(1000 + number)

    def name(self, kind):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        return "%s%d" % (kind.capitalize(), self.counts[kind])

    def half(self, z):
        h = self.track[0][1]
        for tz, th in self.track:
            if z >= tz:
                h = th
        return h

    # ---- beats ----
    def put(self, kind, x, z, rot=0, **extra):
        o = {"name": self.name(kind), "template": KINDS[kind], "pos": [round(x, 2), 0, round(z, 2)]}
        if rot:
            o["rot"] = [0, rot, 0]
        o.update(extra)
        self.things.append(o)
        return o

    def row(self, kind, z, xs, dz=0.0):
        for i, x in enumerate(xs):
            self.put(kind, x, z + i * dz)

    def line(self, kind, x, z0, z1, step):
        z = z0
        while z <= z1 + 1e-6:
            self.put(kind, x, z)
            z += step

    def scatter(self, kind, z0, z1, count, span=None):
        span = span if span is not None else self.half((z0 + z1) / 2) - 0.6
        for _ in range(count):
            self.put(kind, self.rng.uniform(-span, span), self.rng.uniform(z0, z1), rot=self.rng.choice([0, 30, 60, 90]))

    def walker(self, x, z, across, run=False):
        o = {"name": self.name("runner" if run else "walker"), "template": "people/runner" if run else "people/walker",
             "pos": [x, 0, z], "set": {"SplinePath.points": [[-across, 0, 0], [across, 0, 0]]}}
        self.things.append(o)

    def traffic(self, z0, z1, x, speed=4):
        name = self.name("traffic")
        self.things.append({"name": name, "pos": [0, 0, 0],
                            "components": [{"type": "SplinePath", "closed": True,
                                            "points": [[x, 0, z0], [x, 0, z1], [-x, 0, z1], [-x, 0, z0]]}],
                            "children": [{"name": "Car", "template": "level/car",
                                          "components": [{"type": "SplineFollower", "path": "Game/" + name, "speed": speed},
                                                         {"type": "MoverCar"}]}]})

    def gates(self, z, *pairs, width=4.0):
        # pairs: (sign, value, x)
        for sign, value, x in pairs:
            o = {"name": self.name("gate"), "template": "level/gate_" + sign, "pos": [x, 0, z],
                 "set": {"ZoneBasic.value": value}}
            if width != 4.0:
                o["scale"] = [width / 4.0, 1, 1]
            self.things.append(o)

    def enemy(self, x, z):
        self.things.append({"name": self.name("enemy"), "template": "level/enemy", "pos": [x, 0, z]})

    def barrier(self, x, z, size, width=1.0):
        o = {"name": self.name("barrier"), "template": "level/barrier", "pos": [x, 0, z],
             "set": {"ObjSubject_Std.scaleSize": size}}
        if width != 1.0:
            o["scale"] = [width, 1, 1]
        self.things.append(o)

    def ramp(self, z):
        h = self.half(z)
        self.things.append({"name": self.name("ramp"), "template": "level/ramp", "pos": [0, 0, z],
                            "scale": [round(2 * h / 7, 3), 1, 1]})

    def houses(self, z0, z1, x, step=9, rot=True):
        z = z0
        while z <= z1:
            for side in (-1, 1):
                self.put("house", side * x, z + (step / 2 if side > 0 else 0), rot=-90 * side if rot else 0)
            z += step

    def lamps(self, z0, z1, step=14):
        z = z0
        side = -1
        while z <= z1:
            h = self.half(z)
            self.put("lamp", side * (h + 0.9), z, rot=90 * -side)
            side = -side
            z += step

    # ---- the scene ----
    def scene(self):
        sky, sun, ambient = SKIES[self.palette]
        pal = "level/pal/" + self.palette
        game = [
            {"name": "Flow", "components": [{"type": "GameManager", "StateBegin": "Game/StartScreen"},
                                            {"type": "MoveUIManager", "StateMoveUI": "Game/MoveHint"},
                                            {"type": "TapUIManager", "StateTapUI": "Game/TapHint"}]},
            {"name": "LevelServices", "template": "level/services"},
            {"template": "player/blob", "pos": [0, 0, 0], "set": {"PL_Camera.followCamera": "Main Camera"}},
        ] + self.things + [
            {"name": "Finish", "template": "level/finish", "pos": [0, 0, self.length],
             "scale": [round(self.half(self.length) * 2 / 7.4, 3), 1, 1]},
            {"template": "ui/fireworks", "pos": [0, 0, self.length]},
            {"template": "ui/hud"}, {"template": "ui/start_screen"}, {"template": "ui/move_hint"},
            {"template": "ui/tap_hint"},
        ]
        if self.design == "banner":
            game += [{"template": "ui/win_banner"}, {"template": "ui/lost_banner"},
                     {"template": "ui/praise", "set": {"UI_stateSmile.enabled": False}}]
        else:
            game += [{"template": "ui/win_banner", "set": {"UI_stateWin_C.enabled": False}},
                     {"template": "ui/lost_banner", "set": {"UI_stateLost_C.enabled": False}},
                     {"template": "ui/praise"}]
        return {
            "// ": "Level %d, %s: %s. Written by tools/levels/make_levels.py." % (self.n, self.title, self.describe()),
            "objects": [
                {"name": "Systems", "components": [
                    {"type": "SceneStateManager", "InitialStates": ["Game"]}, {"type": "TouchManager"},
                    {"type": "DataMainManager"}, {"type": "VibroManager"}, {"type": "TimeScaleManager"},
                    {"type": "EventSystem"}, {"type": "TouchLog"}]},
                {"name": "Sun", "rot": [50, 25, 0], "components": [{"type": "Light", "color": sun, "intensity": 1.1}]},
                {"template": "pools/effects"},
                {"template": "pools/texts"},
                {"name": "Main Camera", "tag": "MainCamera", "pos": [0, 2.2, -3.6], "rot": [20, 0, 0],
                 "components": [{"type": "Camera", "fieldOfView": 55, "farClipPlane": 1500, "backgroundColor": sky},
                                {"type": "FollowCamera", "target": "Game/Player", "followOffset": [0, 2.2, -3.6],
                                 "damping": 0.12}]},
                {"name": "Lighting", "components": [
                    {"type": "SceneLighting", "fog": True, "fogColor": sky, "fogStartDistance": 30,
                     "fogEndDistance": 55, "ambientLight": ambient}]},
                {"name": "Game", "context": True, "components": [{"type": "SceneState", "updateParentState": True}],
                 "children": game},
                {"name": "Track", "children": self.track_objects(pal)},
            ]}

    def describe(self):
        kinds = sorted({t["name"].rstrip("0123456789").lower() for t in self.things})
        return "%s screens, %d long, %s" % (self.design, self.length, ", ".join(kinds))

    def track_objects(self, pal):
        out = []
        end = self.length + 400  # the road runs on past the finish into the fog
        sections = self.track + [(end, None)]
        for i, (z, h) in enumerate(self.track):
            out.append({"name": "EdgeLeft%d" % i, "template": "level/edge_left", "pos": [-(h - 0.35), 0, z]})
            out.append({"name": "EdgeRight%d" % i, "template": "level/edge_right", "pos": [h - 0.35, 0, z]})
        def box(name, mat, pos, size, prim="Box"):
            return {"name": name, "pos": [round(p, 3) for p in pos],
                    "components": [{"type": "MeshFilter", "mesh": {"primitive": prim, "size": [round(s, 3) for s in size]}},
                                   {"type": "MeshRenderer", "materials": [{"asset": mat}]}]}
        mid = (end - 20) / 2
        # On the ground layer, which the subjects' and the blob's triggers never meet (assets/physics.json).
        out.append({"name": "Ground", "layer": 12, "pos": [0, -0.5, mid], "components": [{"type": "BoxCollider", "size": [120, 1, end + 20]}]})
        # Far wider than any view: a big blob's camera sees the ground fade into the fog, not end.
        out.append(box("Grass", pal + "_grass", [0, -0.06, mid], [4000, 1, 4000], "Plane"))
        for i in range(len(self.track)):
            z0, h = sections[i]
            z1 = sections[i + 1][0]
            zc, L = (z0 + z1) / 2, z1 - z0
            if i == 0:
                zc, L = (z0 - 20 + z1) / 2, z1 - z0 + 20
            out.append(box("Road%d" % i, pal + "_road", [0, 0.0, zc], [2 * h, 1, L], "Plane"))
            for side, nm in ((-1, "L"), (1, "R")):
                out.append(box("Curb%s%d" % (nm, i), pal + "_curb", [side * (h + 0.1), 0.06, zc], [0.2, 0.12, L]))
                out.append(box("Walk%s%d" % (nm, i), pal + "_sidewalk", [side * (h + 1.2), 0.04, zc], [2.0, 0.08, L]))
            z = z0 + 3
            while z < min(z1, self.length + 60) - 1:
                out.append(box("Dash%d_%d" % (i, int(z)), "level/lane", [0, 0.015, z], [0.15, 1, 2.5], "Plane"))
                z += 6
        return out


def write(level):
    path = os.path.join(SCENES, "level_%02d.json" % level.n)
    doc = level.scene()
    # One line per placed thing: the file reads as a list of instances.
    def dump(o, indent):
        pad = " " * indent
        if isinstance(o, dict) and ("children" in o or "objects" in o):
            keys = list(o.keys())
            lines = []
            for k in keys:
                if k in ("children", "objects"):
                    inner = (",\n").join(pad + "    " + dump(c, indent + 4).lstrip() for c in o[k])
                    lines.append('%s  "%s": [\n%s\n%s  ]' % (pad, k, inner, pad))
                else:
                    lines.append("%s  %s: %s" % (pad, json.dumps(k), json.dumps(o[k])))
            return pad + "{\n" + ",\n".join(lines) + "\n" + pad + "}"
        return pad + json.dumps(o)
    with open(path, "w") as f:
        f.write(dump(doc, 0) + "\n")


LEVELS = []


def level(*args):
    lv = Level(*args)
    LEVELS.append(lv)
    return lv


# ---------------------------------------------------------------------------------------------
# The levels. Sizes to remember: the blob starts at 0.5 and eats what is between a fifth and a half
# of its size; each thing eaten adds 0.1. Tomato 0.2, cola 0.25, pasta 0.4, bottle 0.45, ball 0.5,
# cone 0.75, crate and hydrant 0.875, bin and tyres 1.125, people 1.875, cars 3.75, houses 7.5.
# Bigger than half the blob is a hit that costs a shield (three, then the fourth knocks it over).

# 1: a straight street; small things down the middle, one choice of gates, people at the end.
L = level(1, "Sunny Street", "meadow", "banner", [(0, 3.5)], 130)
L.line("tomato", 0, 4, 12, 1.6)
L.row("cola", 15, [-1.2, 1.2])
L.line("cola", 0, 15, 22, 1.4)
L.gates(27, ("plus", 5, -1.9), ("minus", 3, 1.9))
L.scatter("paste", 31, 40, 4, 1.6)
L.line("bottle", -1, 34, 44, 2.5)
L.line("ball", 1, 36, 46, 2.5)
L.gates(52, ("multiply", 2, -1.9), ("plus", 3, 1.9))
L.row("cone", 58, [-1.5, 0, 1.5])
L.row("hydrant", 62, [-2.4, 2.4])
L.row("crate", 66, [-1, 1])
L.enemy(2.6, 72)
L.line("person", 0, 80, 110, 6)
L.row("person", 95, [-2, 2])
L.lamps(8, 125, 18)
L.houses(10, 130, 11, step=13)

# 2: the street narrows past a road block, then widens for the crowd.
L = level(2, "Pink Lane", "candy", "praise", [(0, 3.5), (40, 2.5), (70, 4.5)], 160)
L.scatter("tomato", 4, 16, 8, 2.5)
L.line("cola", 0, 18, 26, 1.6)
L.gates(30, ("plus", 6, -1.9), ("minus", 4, 1.9))
L.line("paste", 0, 36, 42, 2)
L.barrier(0, 46, 1.2, 2.2)
L.line("bottle", 0, 50, 62, 3)
L.enemy(-1.5, 58)
L.gates(74, ("multiply", 2, -2.3), ("minus", 5, 2.3))
L.scatter("cone", 80, 92, 4, 3)
L.row("bin", 98, [-3, 3])
L.walker(0, 106, 3)
L.line("person", -2, 112, 140, 7)
L.line("person", 2, 115, 143, 7)
L.enemy(0, 126)
L.lamps(6, 155, 16)
L.houses(10, 160, 12, step=13)

# 3: a ramp, moving traffic, and cars to eat at the end after a good multiply.
L = level(3, "Sandy Road", "sand", "banner", [(0, 3.5), (60, 4.5)], 190)
L.line("tomato", -1, 4, 12, 1.6)
L.line("cola", 1, 5, 13, 1.6)
L.gates(18, ("plus", 5, -1.9), ("plus", 2, 1.9))
L.scatter("bottle", 24, 36, 5, 2.4)
L.scatter("ball", 26, 38, 4, 2.4)
L.ramp(42)
L.line("paste", 0, 48, 56, 2.5)
L.gates(70, ("multiply", 2, -2.3), ("minus", 6, 2.3))
L.row("hydrant", 78, [-2, 2])
L.row("crate", 84, [-1.2, 1.2])
L.enemy(0, 90)
L.line("person", -2.5, 98, 120, 5.5)
L.line("person", 2.5, 100, 122, 5.5)
L.walker(0, 112, 3.5, run=True)
L.gates(130, ("multiply", 2, -2.3), ("plus", 5, 2.3))
L.row("car", 146, [-2, 2])
L.put("car", 0, 160, rot=180)
L.traffic(100, 140, 3.2, speed=3)
L.lamps(6, 185, 16)
L.houses(10, 190, 12.5, step=13)


# 4: a road block in the narrow part, a crowd, and the first moving traffic to dodge or eat.
L = level(4, "Mint Avenue", "mint", "praise", [(0, 3.5), (50, 2.5), (80, 4.5)], 210)
L.scatter("tomato", 4, 14, 8, 2.4)
L.line("cola", 0, 16, 26, 1.5)
L.gates(30, ("plus", 6, -1.9), ("minus", 3, 1.9))
L.scatter("paste", 34, 46, 5, 2.6)
L.line("ball", 0, 54, 64, 2.5)
L.barrier(0, 70, 1.5, 2.2)
L.enemy(-1.6, 62)
L.gates(86, ("multiply", 2, -2.3), ("minus", 6, 2.3))
L.scatter("cone", 92, 104, 4, 3.5)
L.row("hydrant", 108, [-3, 0, 3])
L.row("tyres", 116, [-2.5, 2.5])
L.walker(0, 124, 3.8)
L.line("person", -2.8, 130, 160, 6)
L.line("person", 2.8, 133, 163, 6)
L.enemy(0, 146)
L.gates(170, ("multiply", 2, -2.3), ("plus", 8, 2.3))
L.traffic(176, 204, 3.0, speed=3)
L.row("car", 192, [-2.6, 2.6])
L.lamps(6, 205, 15)
L.houses(10, 210, 12.5, step=13)

# 5: two ramps, a x3 for the brave line between enemies, and parked cars to eat.
L = level(5, "Maple Drive", "autumn", "banner", [(0, 3.5), (90, 5)], 240)
L.line("tomato", -1.2, 4, 14, 1.5)
L.line("cola", 1.2, 5, 15, 1.5)
L.gates(20, ("plus", 4, -1.9), ("minus", 4, 1.9))
L.ramp(26)
L.scatter("bottle", 52, 64, 6, 2.6)
L.scatter("paste", 54, 66, 4, 2.6)
L.enemy(-2.2, 72)
L.enemy(2.2, 72)
L.gates(80, ("multiply", 3, 0))
L.row("cone", 96, [-3.5, -1.5, 1.5, 3.5])
L.row("crate", 104, [-2.5, 0, 2.5])
L.row("bin", 112, [-3.8, 3.8])
L.barrier(0, 118, 2.0, 2.5)
L.line("person", 0, 126, 156, 5)
L.walker(0, 140, 4.2, run=True)
L.ramp(160)
L.gates(192, ("multiply", 2, -2.5), ("minus", 10, 2.5))
L.row("car", 204, [-3, 3])
L.row("car", 218, [-1.5, 1.5])
L.lamps(6, 235, 15)
L.houses(10, 240, 13.5, step=13)

# 6: narrow, wide, narrow: enemies in pairs guard the gates; people walk across the road.
L = level(6, "Lilac Row", "lavender", "praise", [(0, 3.0), (40, 4.5), (110, 3.0), (150, 5.5)], 270)
L.line("tomato", 0, 4, 16, 1.5)
L.row("cola", 19, [-1, 1])
L.row("cola", 22, [-1, 1])
L.gates(28, ("plus", 5, -1.6), ("minus", 5, 1.6), width=3.2)
L.scatter("paste", 44, 56, 5, 3.6)
L.scatter("ball", 48, 60, 5, 3.6)
L.enemy(-1.2, 66)
L.enemy(1.2, 66)
L.gates(74, ("minus", 6, 0), ("multiply", 2, -3.2), ("plus", 4, 3.2), width=2.4)
L.scatter("cone", 82, 100, 6, 3.8)
L.row("hydrant", 104, [-3.5, 3.5])
L.barrier(0, 112, 2.0, 2.6)
L.row("bin", 120, [-1.4, 1.4])
L.row("tyres", 130, [0])
L.enemy(-1.8, 138)
L.enemy(1.8, 144)
L.gates(150, ("multiply", 2, -2.8), ("plus", 6, 2.8))
L.walker(0, 158, 5)
L.walker(0, 168, 5, run=True)
L.line("person", -3, 160, 196, 6)
L.line("person", 3, 163, 199, 6)
L.gates(206, ("multiply", 2, -2.8), ("minus", 8, 2.8))
L.traffic(212, 240, 3.6, speed=4)
L.row("car", 230, [-3.5, 0, 3.5])
L.put("car", -2, 250, rot=180)
L.put("car", 2, 256, rot=180)
L.lamps(6, 265, 14)
L.houses(10, 270, 14.5, step=13)

# 7: a long meadow road that ends in a wide square of houses for a blob that grew well.
L = level(7, "Green Square", "meadow", "banner", [(0, 3.5), (100, 5), (220, 9)], 300)
L.scatter("tomato", 4, 16, 10, 2.8)
L.line("cola", 0, 18, 30, 1.5)
L.gates(34, ("plus", 6, -1.9), ("minus", 6, 1.9))
L.scatter("bottle", 40, 54, 6, 2.8)
L.scatter("ball", 42, 56, 4, 2.8)
L.enemy(0, 60)
L.ramp(64)
L.gates(96, ("multiply", 2, -1.9), ("plus", 3, 1.9))
L.scatter("cone", 104, 116, 6, 4.2)
L.scatter("crate", 110, 122, 4, 4.2)
L.enemy(-2.5, 126)
L.enemy(2.5, 126)
L.barrier(0, 134, 2.5, 3.0)
L.row("bin", 140, [-3, 0, 3])
L.line("person", -3, 150, 186, 6)
L.line("person", 3, 153, 189, 6)
L.walker(0, 170, 4.5, run=True)
L.gates(196, ("multiply", 2, -2.5), ("minus", 12, 2.5))
L.traffic(202, 218, 3.5, speed=4)
L.row("car", 226, [-6, -2, 2, 6])
L.row("car", 240, [-4, 0, 4])
L.gates(250, ("multiply", 2, -4.5), ("plus", 10, 4.5), width=5)
L.row("house", 268, [-6, 6])
L.put("house", 0, 284)
L.lamps(6, 215, 14)
L.houses(10, 210, 14.5, step=13)

# 8: candy lanes: minus gates where the road is narrow, enemies in a slalom, a crowd of runners.
L = level(8, "Sugar Lanes", "candy", "praise", [(0, 3.5), (60, 2.5), (110, 5), (240, 9)], 320)
L.line("tomato", -1, 4, 16, 1.4)
L.line("tomato", 1, 5, 17, 1.4)
L.gates(22, ("plus", 5, -1.9), ("minus", 2, 1.9))
L.line("cola", 0, 26, 36, 1.4)
L.scatter("paste", 40, 54, 6, 2.8)
L.gates(62, ("minus", 3, 0), width=3.0)
L.line("bottle", 0, 68, 80, 2.4)
L.enemy(-1.9, 84)
L.enemy(1.9, 94)
L.enemy(-1.9, 104)
L.gates(116, ("multiply", 2, -2.5), ("minus", 6, 2.5))
L.scatter("cone", 122, 134, 6, 4.2)
L.scatter("hydrant", 128, 140, 4, 4.2)
L.barrier(-2.5, 146, 3.0, 2.6)
L.barrier(2.5, 146, 3.0, 2.6)
L.row("tyres", 152, [-3, 0, 3])
L.gates(156, ("plus", 8, -2.5), ("minus", 4, 2.5))
L.line("person", 0, 164, 190, 5)
L.walker(0, 172, 4.5, run=True)
L.walker(0, 184, 4.5, run=True)
L.enemy(-3.8, 196)
L.gates(206, ("multiply", 2, 0))
L.row("car", 220, [-3, 3])
L.traffic(226, 238, 3.5, speed=5)
L.row("car", 250, [-6, 0, 6])
L.gates(262, ("multiply", 2, -4.5), ("minus", 15, 4.5), width=5)
L.row("house", 282, [-5.5, 5.5])
L.row("house", 300, [0])
L.lamps(6, 235, 14)
L.houses(10, 236, 15, step=13)

# 9: desert boulevard: three ramps, traffic both ways, road blocks that need the x3.
L = level(9, "Dune Boulevard", "sand", "banner", [(0, 3.5), (70, 5), (250, 9)], 340)
L.scatter("tomato", 4, 16, 10, 2.8)
L.scatter("cola", 10, 24, 8, 2.8)
L.gates(28, ("plus", 3, -1.9), ("minus", 4, 1.9))
L.ramp(32)
L.scatter("paste", 58, 68, 5, 2.8)
L.scatter("bottle", 74, 86, 6, 4.2)
L.enemy(-3, 90)
L.enemy(0, 96)
L.enemy(3, 90)
L.gates(104, ("multiply", 3, -2.5), ("plus", 5, 2.5))
L.ramp(110)
L.scatter("crate", 136, 148, 5, 4.2)
L.row("bin", 154, [-3.5, 0, 3.5])
L.barrier(-2.4, 160, 3.5, 2.6)
L.barrier(2.4, 160, 3.5, 2.6)
L.line("person", -3, 168, 196, 5.5)
L.line("person", 3, 170, 198, 5.5)
L.walker(0, 184, 4.5)
L.gates(206, ("multiply", 2, -2.5), ("minus", 10, 2.5))
L.traffic(212, 244, 3.8, speed=5)
L.ramp(218)
L.row("car", 256, [-6, -2, 2, 6])
L.enemy(0, 266)
L.gates(274, ("multiply", 2, -4.5), ("plus", 6, 4.5), width=5)
L.row("house", 294, [-6, 6])
L.row("house", 314, [0])
L.lamps(6, 245, 14)
L.houses(10, 246, 15, step=13)

# 10: mint harbour: long narrow stretch with a slalom of enemies; only the right line keeps its shields.
L = level(10, "Harbour Road", "mint", "praise", [(0, 3.5), (80, 2.5), (150, 5), (260, 9)], 360)
L.line("tomato", 0, 4, 20, 1.4)
L.scatter("cola", 20, 34, 8, 2.8)
L.gates(38, ("plus", 6, -1.9), ("minus", 6, 1.9))
L.scatter("paste", 44, 56, 6, 2.8)
L.scatter("ball", 60, 74, 5, 2.8)
L.enemy(-1.9, 86)
L.enemy(1.9, 96)
L.enemy(-1.9, 106)
L.enemy(1.9, 116)
L.gates(126, ("minus", 4, 0), width=3.0)
L.line("bottle", 0, 130, 144, 2)
L.gates(156, ("multiply", 2, -2.5), ("minus", 8, 2.5))
L.scatter("cone", 162, 176, 6, 4.2)
L.scatter("hydrant", 168, 180, 5, 4.2)
L.enemy(-3.6, 186)
L.enemy(3.6, 192)
L.row("tyres", 200, [-3, 0, 3])
L.line("person", -3, 208, 238, 5)
L.line("person", 3, 211, 241, 5)
L.walker(0, 222, 4.5, run=True)
L.gates(248, ("multiply", 2, -2.5), ("minus", 12, 2.5))
L.traffic(254, 258, 3.8, speed=4)
L.row("car", 270, [-6, -2, 2, 6])
L.barrier(0, 282, 8, 4)
L.gates(290, ("multiply", 2, -4.5), ("minus", 20, 4.5), width=5)
L.row("house", 310, [-6, 6])
L.row("house", 330, [-3, 3])
L.lamps(6, 255, 14)
L.houses(10, 256, 15, step=13)

# 11: autumn hills: four ramps, a road of runners, houses in the wide square behind road blocks.
L = level(11, "Hill Street", "autumn", "banner", [(0, 3.5), (60, 4.5), (170, 3.5), (220, 6), (290, 10)], 390)
L.scatter("tomato", 4, 18, 10, 2.8)
L.scatter("cola", 12, 26, 8, 2.8)
L.gates(30, ("plus", 4, -1.9), ("minus", 5, 1.9))
L.ramp(34)
L.scatter("paste", 62, 72, 5, 3.6)
L.scatter("bottle", 70, 82, 6, 3.6)
L.enemy(-2.4, 86)
L.enemy(0, 92)
L.enemy(2.4, 86)
L.gates(100, ("multiply", 2, -2.3), ("minus", 5, 2.3))
L.ramp(104)
L.scatter("cone", 132, 146, 6, 3.6)
L.scatter("crate", 140, 152, 4, 3.6)
L.barrier(0, 160, 2.5, 3)
L.row("bin", 174, [-1.5, 1.5])
L.enemy(-2, 182)
L.enemy(2, 188)
L.ramp(196)
L.gates(222, ("plus", 8, -3), ("minus", 6, 3))
L.line("person", -4, 228, 262, 6)
L.line("person", 4, 229, 265, 6)
L.walker(0, 236, 5, run=True)
L.walker(0, 250, 5)
L.gates(272, ("multiply", 2, -3), ("minus", 10, 3))
L.traffic(276, 286, 4.5, speed=5)
L.row("car", 300, [-7, -2.5, 2.5, 7])
L.barrier(-4, 312, 9, 4)
L.barrier(4, 312, 9, 4)
L.gates(320, ("multiply", 2, -5), ("plus", 8, 5), width=5)
L.row("house", 340, [-6.5, 6.5])
L.row("house", 360, [-3, 3])
L.lamps(6, 285, 14)
L.houses(10, 286, 16, step=13)

# 12: the long lavender run: every trick at once and a town at the end for the biggest blob.
L = level(12, "Twilight Town", "lavender", "praise", [(0, 3.5), (70, 3.0), (120, 5), (200, 3.5), (250, 6), (320, 11)], 430)
L.line("tomato", -1, 4, 18, 1.4)
L.line("tomato", 1, 5, 19, 1.4)
L.scatter("cola", 20, 34, 8, 2.8)
L.gates(38, ("plus", 5, -1.9), ("minus", 5, 1.9))
L.scatter("paste", 44, 56, 6, 2.8)
L.scatter("bottle", 56, 66, 5, 2.8)
L.enemy(-2.3, 78)
L.enemy(2.3, 90)
L.enemy(-2.3, 102)
L.gates(108, ("minus", 3, 0), width=3.0)
L.gates(126, ("multiply", 2, -2.5), ("minus", 8, 2.5))
L.ramp(130)
L.scatter("cone", 156, 168, 6, 4.2)
L.scatter("hydrant", 160, 172, 5, 4.2)
L.enemy(-4.0, 176)
L.enemy(4.0, 176)
L.enemy(2.6, 194)
L.row("bin", 204, [-1.6, 1.6])
L.barrier(0, 214, 2.5, 3)
L.row("tyres", 222, [-1.5, 1.5])
L.ramp(224)
L.gates(252, ("plus", 8, -3), ("minus", 6, 3))
L.line("person", -4, 258, 290, 6)
L.line("person", 4, 257, 293, 6)
L.walker(0, 266, 5.2, run=True)
L.walker(0, 280, 5.2, run=True)
L.gates(304, ("multiply", 2, -3), ("plus", 10, 3))
L.traffic(306, 316, 4.8, speed=6)
L.row("car", 332, [-8, -3, 3, 8])
L.row("car", 346, [-5, 0, 5])
L.barrier(-4.5, 356, 10, 4)
L.barrier(4.5, 356, 10, 4)
L.gates(364, ("multiply", 2, -5.5), ("plus", 20, 5.5), width=5.5)
L.row("house", 384, [-7, 0, 7])
L.row("house", 404, [-4, 4])
L.lamps(6, 315, 14)
L.houses(10, 316, 17, step=13)


if __name__ == "__main__":
    for lv in LEVELS:
        write(lv)
    print("wrote %d levels" % len(LEVELS))
