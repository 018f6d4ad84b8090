#!/usr/bin/env python3
"""Writes the people templates and their palette texture.

    tools/people/make_people.py [ASSETS_DIR]

Outputs (under ASSETS_DIR, default assets/ of this repository):
  sprites/people_palette.png   one row per character variant, one 8x8 cell per colour slot
  templates/people/person.json a standing person with all fourteen characters, the rig the
                               person animations drive, ragdoll bones and joints
  templates/people/walker.json, runner.json  a person on a short path

Each character is a list of parts (primitives on bones) coloured from palette slots; each of its
materials picks one palette row through the texture offset. Edit the tables below and run again.
"""
import json
import os
import struct
import sys
import zlib

COLUMNS = 8   # colour slots
ROWS = 64     # palette rows (variants of all characters)
CELL = 8      # pixels per cell side
VARIANTS = 4  # rows per character
TOP_MASS = 2      # each upper-body bone
BOTTOM_MASS = 2.5  # each lower-body bone

SKIN, HAIR, TOP, ACCENT, BOTTOM, SHOES, HAT, DETAIL = range(COLUMNS)

HIP = "BN_Hip"
SPINE1 = HIP + "/BN_Spine01"
CHEST = SPINE1 + "/BN_Spine02"
HEAD = CHEST + "/BN_Head"


def arm(side, bone):
    sh = CHEST + "/BN_%s_Shoulder" % side
    chain = {"shoulder": sh, "upper": sh + "/BN_%s_UpperArm" % side}
    chain["fore"] = chain["upper"] + "/BN_%s_ForeArm" % side
    chain["hand"] = chain["fore"] + "/BN_%s_Hand" % side
    return chain[bone]


def leg(side, bone):
    chain = {"thigh": HIP + "/BN_%s_Thigh" % side}
    chain["calf"] = chain["thigh"] + "/BN_%s_Calf" % side
    chain["foot"] = chain["calf"] + "/BN_%s_Foot" % side
    return chain[bone]


def part(bone, shape, pos, size, cell, rot=None):
    p = {"bone": bone, "shape": shape, "pos": pos, "size": size, "cell": cell}
    if rot:
        p["rot"] = rot
    return p


def hexrgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def body(sleeves=True, long_legs=True, hair="short", neck=True):
    """The parts every character shares: head, torso, arms, legs, feet."""
    parts = [
        part(HEAD, "Sphere", [0, 0.13, 0.0], [0.26, 0.29, 0.26], SKIN),
        part(HEAD, "Box", [0, 0.1, 0.13], [0.05, 0.06, 0.05], SKIN),             # nose
        part(HEAD, "Box", [-0.06, 0.16, 0.12], [0.045, 0.05, 0.02], DETAIL),      # eyes
        part(HEAD, "Box", [0.06, 0.16, 0.12], [0.045, 0.05, 0.02], DETAIL),
        part(CHEST, "Box", [0, 0.12, 0], [0.44, 0.5, 0.26], TOP),                 # chest
        part(SPINE1, "Box", [0, 0.02, 0], [0.4, 0.18, 0.24], TOP),                # waist
        part(HIP, "Box", [0, 0, 0], [0.4, 0.2, 0.25], BOTTOM),                    # pelvis
    ]
    if neck:
        parts.append(part(CHEST, "Cylinder", [0, 0.39, 0], [0.11, 0.08, 0.11], SKIN))
    if hair == "short":
        parts.append(part(HEAD, "Box", [0, 0.25, -0.015], [0.27, 0.08, 0.27], HAIR))
        parts.append(part(HEAD, "Box", [0, 0.17, -0.1], [0.27, 0.16, 0.08], HAIR))
    elif hair == "long":
        parts.append(part(HEAD, "Box", [0, 0.25, -0.01], [0.28, 0.09, 0.28], HAIR))
        parts.append(part(HEAD, "Box", [0, 0.04, -0.1], [0.3, 0.42, 0.1], HAIR))
    for side, x in (("L", -1), ("R", 1)):
        parts += [
            part(arm(side, "upper"), "Capsule", [0, -0.15, 0], [0.13, 0.38, 0.13], TOP if sleeves else SKIN),
            part(arm(side, "fore"), "Capsule", [0, -0.14, 0], [0.11, 0.33, 0.11], TOP if sleeves else SKIN),
            part(arm(side, "hand"), "Sphere", [0, -0.03, 0], [0.11, 0.13, 0.11], SKIN),
            part(leg(side, "thigh"), "Capsule", [0, -0.21, 0], [0.17, 0.48, 0.17], BOTTOM),
            part(leg(side, "calf"), "Capsule", [0, -0.2, 0], [0.15, 0.45, 0.15], BOTTOM if long_legs else SKIN),
            part(leg(side, "foot"), "Box", [0, -0.01, 0.05], [0.13, 0.09, 0.26], SHOES),
        ]
    return parts


def brim_hat(brim, crown, cell):
    return [part(HEAD, "Cylinder", [0, 0.27, 0], [brim, 0.025, brim], cell),
            part(HEAD, "Cylinder", [0, 0.33, 0], [crown, 0.12, crown], cell)]


def cap(cell, visor_cell=None, backwards=False):
    z = -0.16 if backwards else 0.16
    return [part(HEAD, "Sphere", [0, 0.24, 0], [0.29, 0.17, 0.29], cell),
            part(HEAD, "Box", [0, 0.245, z], [0.22, 0.025, 0.12], cell if visor_cell is None else visor_cell)]


# name: (extra parts, body options, variants as colour slot lists)
# Slots: skin, hair, top, accent, bottom, shoes, hat, detail (eyes, small details).
def characters():
    c = {}
    c["BusinessMan"] = (
        [part(CHEST, "Box", [0, 0.2, 0.135], [0.07, 0.3, 0.02], ACCENT),           # tie
         part(CHEST, "Box", [0, 0.33, 0.13], [0.2, 0.06, 0.02], DETAIL),          # collar
         part(arm("R", "hand"), "Box", [0.0, -0.12, 0.04], [0.08, 0.22, 0.3], HAT)],  # briefcase
        {},
        [["#F1C7A5", "#3B2A20", "#2F3A56", "#E23D3D", "#2F3A56", "#1E1E1E", "#6B3E1E", "#FFFFFF"],
         ["#D9A27A", "#1E1E1E", "#5A5F66", "#2E86DE", "#5A5F66", "#2B2B2B", "#1E1E1E", "#FFFFFF"],
         ["#A86E4B", "#111111", "#6B4A2E", "#F5C518", "#6B4A2E", "#3A2A1E", "#6B3E1E", "#FFFFFF"],
         ["#F1C7A5", "#C9A46A", "#1F2A44", "#8E44AD", "#1F2A44", "#1E1E1E", "#1E1E1E", "#FFFFFF"]])
    c["FireFighter"] = (
        brim_hat(0.36, 0.27, HAT) +
        [part(CHEST, "Box", [0, 0.02, 0.005], [0.46, 0.05, 0.28], ACCENT),       # reflective stripes
         part(CHEST, "Box", [0, 0.22, 0.005], [0.46, 0.05, 0.28], ACCENT),
         part(leg("L", "calf"), "Cylinder", [0, -0.05, 0], [0.17, 0.05, 0.17], ACCENT),
         part(leg("R", "calf"), "Cylinder", [0, -0.05, 0], [0.17, 0.05, 0.17], ACCENT)],
        {"hair": "none"},
        [["#F1C7A5", "#3B2A20", "#D8A13B", "#F4F48A", "#D8A13B", "#1E1E1E", "#E52B2B", "#1A1A1A"],
         ["#D9A27A", "#1E1E1E", "#2B2B2B", "#F5E642", "#2B2B2B", "#1E1E1E", "#F5C518", "#1A1A1A"],
         ["#A86E4B", "#111111", "#C0392B", "#F2F2F2", "#C0392B", "#1E1E1E", "#F2F2F2", "#1A1A1A"],
         ["#7A4A30", "#111111", "#D8A13B", "#F4F48A", "#3A3A3A", "#1E1E1E", "#E52B2B", "#1A1A1A"]])
    c["Hobo"] = (
        [part(HEAD, "Sphere", [0, 0.24, -0.01], [0.28, 0.2, 0.28], HAT),          # beanie
         part(HEAD, "Box", [0, 0.03, 0.08], [0.22, 0.12, 0.14], HAIR),            # beard
         part(SPINE1, "Box", [0, -0.15, 0.0], [0.46, 0.32, 0.3], TOP),            # long coat
         part(arm("L", "hand"), "Cylinder", [0, -0.08, 0.05], [0.09, 0.22, 0.09], ACCENT)],  # bottle
        {"hair": "short"},
        [["#D9A27A", "#8A8A8A", "#6B5A3A", "#3E7D3A", "#4A4A3A", "#3A2A1E", "#A23B3B", "#1A1A1A"],
         ["#F1C7A5", "#B5A58A", "#5A6B4A", "#3E7D3A", "#5A4A3A", "#2B2B2B", "#3E5FA3", "#1A1A1A"],
         ["#A86E4B", "#3A3A3A", "#7A6A5A", "#8A5A2B", "#3A3A3A", "#2B2B2B", "#E08A1E", "#1A1A1A"],
         ["#7A4A30", "#9A9A9A", "#4A4A5A", "#3E7D3A", "#5A5A4A", "#3A2A1E", "#6B8E23", "#1A1A1A"]])
    c["Pimp"] = (
        brim_hat(0.46, 0.26, HAT) +
        [part(HEAD, "Box", [0, 0.16, 0.13], [0.22, 0.05, 0.02], DETAIL),           # sunglasses
         part(CHEST, "Cylinder", [0, 0.3, 0.05], [0.24, 0.02, 0.22], ACCENT),     # gold chain
         part(SPINE1, "Box", [0, -0.18, 0.0], [0.48, 0.36, 0.3], TOP),            # long coat
         part(CHEST, "Box", [-0.24, 0.32, 0], [0.12, 0.1, 0.3], ACCENT),          # fur collar
         part(CHEST, "Box", [0.24, 0.32, 0], [0.12, 0.1, 0.3], ACCENT)],
        {},
        [["#A86E4B", "#111111", "#8E2DC2", "#F5C518", "#8E2DC2", "#F2F2F2", "#8E2DC2", "#111111"],
         ["#7A4A30", "#111111", "#E84393", "#F2F2F2", "#2B2B2B", "#E84393", "#E84393", "#111111"],
         ["#D9A27A", "#1E1E1E", "#F2F2F2", "#F5C518", "#F2F2F2", "#F5C518", "#F2F2F2", "#111111"],
         ["#A86E4B", "#111111", "#D63031", "#F5C518", "#1E1E1E", "#1E1E1E", "#1E1E1E", "#111111"]])
    c["Policeman"] = (
        cap(HAT, DETAIL) +
        [part(CHEST, "Box", [-0.11, 0.27, 0.135], [0.07, 0.08, 0.02], ACCENT),   # badge
         part(HIP, "Box", [0, 0.1, 0], [0.42, 0.05, 0.27], DETAIL)],              # belt
        {},
        [["#F1C7A5", "#3B2A20", "#3E6FD8", "#F5C518", "#1F2A44", "#1E1E1E", "#1F2A44", "#111111"],
         ["#A86E4B", "#111111", "#7FB3F5", "#F5C518", "#1F2A44", "#1E1E1E", "#1F2A44", "#111111"],
         ["#D9A27A", "#1E1E1E", "#1F2A44", "#DCDCDC", "#1F2A44", "#1E1E1E", "#1F2A44", "#111111"],
         ["#7A4A30", "#111111", "#3E6FD8", "#F5C518", "#2B2B2B", "#1E1E1E", "#2B2B2B", "#111111"]])
    c["Prostitute"] = (
        [part(HIP, "Cone", [0, -0.02, 0], [0.5, 0.34, 0.36], BOTTOM),            # short skirt
         part(leg("L", "foot"), "Box", [0, 0.03, -0.07], [0.05, 0.1, 0.05], SHOES),  # heels
         part(leg("R", "foot"), "Box", [0, 0.03, -0.07], [0.05, 0.1, 0.05], SHOES),
         part(arm("L", "fore"), "Box", [0, -0.05, 0.07], [0.16, 0.12, 0.06], HAT)],  # handbag
        {"sleeves": False, "long_legs": False, "hair": "long"},
        [["#F1C7A5", "#F5D76E", "#E84393", "#F5C518", "#E84393", "#E84393", "#F5C518", "#1A1A1A"],
         ["#D9A27A", "#8E2DC2", "#D63031", "#F2F2F2", "#1E1E1E", "#D63031", "#1E1E1E", "#1A1A1A"],
         ["#A86E4B", "#1E1E1E", "#00CEC9", "#FD79A8", "#00CEC9", "#F2F2F2", "#FD79A8", "#1A1A1A"],
         ["#F1C7A5", "#E17055", "#6C5CE7", "#F5C518", "#6C5CE7", "#1E1E1E", "#F2F2F2", "#1A1A1A"]])
    c["Punk"] = (
        [part(HEAD, "Box", [0, 0.31, -0.02], [0.05, 0.16, 0.26], HAIR),           # mohawk
         part(CHEST, "Box", [-0.16, 0.3, 0.135], [0.04, 0.04, 0.02], ACCENT),     # studs
         part(CHEST, "Box", [-0.08, 0.3, 0.135], [0.04, 0.04, 0.02], ACCENT),
         part(CHEST, "Box", [0.08, 0.3, 0.135], [0.04, 0.04, 0.02], ACCENT),
         part(CHEST, "Box", [0.16, 0.3, 0.135], [0.04, 0.04, 0.02], ACCENT)],
        {"hair": "none"},
        [["#F1C7A5", "#39E639", "#1E1E1E", "#DCDCDC", "#3E5FA3", "#2B2B2B", "#1E1E1E", "#111111"],
         ["#D9A27A", "#FF2D95", "#2B2B2B", "#DCDCDC", "#1E1E1E", "#8B0000", "#1E1E1E", "#111111"],
         ["#F1C7A5", "#00B7FF", "#8B0000", "#F5C518", "#2B2B2B", "#1E1E1E", "#1E1E1E", "#111111"],
         ["#A86E4B", "#FF7F00", "#1E1E1E", "#FF2D95", "#5A5F66", "#2B2B2B", "#1E1E1E", "#111111"]])
    c["RiotCop"] = (
        [part(HEAD, "Sphere", [0, 0.17, -0.01], [0.32, 0.32, 0.32], HAT),         # helmet
         part(HEAD, "Box", [0, 0.14, 0.14], [0.26, 0.14, 0.04], ACCENT),          # visor
         part(CHEST, "Box", [0, 0.14, 0.01], [0.5, 0.44, 0.32], TOP),             # armour
         part(arm("L", "upper"), "Sphere", [0, -0.02, 0], [0.2, 0.16, 0.2], HAT),  # shoulder pads
         part(arm("R", "upper"), "Sphere", [0, -0.02, 0], [0.2, 0.16, 0.2], HAT),
         part(arm("L", "fore"), "Box", [-0.05, -0.12, 0.04], [0.04, 0.5, 0.34], DETAIL)],  # shield
        {"hair": "none"},
        [["#F1C7A5", "#111111", "#2B2F3A", "#6FA8DC", "#2B2F3A", "#111111", "#1E2230", "#4A4F5A"],
         ["#A86E4B", "#111111", "#1E1E1E", "#9FC5E8", "#1E1E1E", "#111111", "#2B2B2B", "#4A4F5A"],
         ["#D9A27A", "#111111", "#3A4A3A", "#6FA8DC", "#3A4A3A", "#111111", "#2F3B2F", "#4A4F5A"],
         ["#7A4A30", "#111111", "#1F2A44", "#9FC5E8", "#1F2A44", "#111111", "#1F2A44", "#4A4F5A"]])
    c["Roadworker"] = (
        [part(HEAD, "Sphere", [0, 0.24, 0], [0.3, 0.2, 0.32], HAT),               # hard hat
         part(HEAD, "Cylinder", [0, 0.2, 0], [0.36, 0.02, 0.36], HAT),
         part(CHEST, "Box", [0, 0.1, 0.005], [0.46, 0.46, 0.28], ACCENT),         # hi-vis vest
         part(CHEST, "Box", [0, 0.04, 0.01], [0.47, 0.04, 0.29], DETAIL),         # silver band
         part(CHEST, "Box", [0, 0.2, 0.01], [0.47, 0.04, 0.29], DETAIL)],
        {"hair": "none"},
        [["#F1C7A5", "#3B2A20", "#3E5FA3", "#FF7F00", "#3E5FA3", "#6B3E1E", "#F5C518", "#DCDCDC"],
         ["#A86E4B", "#111111", "#F2F2F2", "#C6F000", "#2B2B2B", "#6B3E1E", "#FF7F00", "#DCDCDC"],
         ["#D9A27A", "#1E1E1E", "#5A5F66", "#FF7F00", "#5A5F66", "#3A2A1E", "#F2F2F2", "#DCDCDC"],
         ["#7A4A30", "#111111", "#3E5FA3", "#C6F000", "#3E5FA3", "#3A2A1E", "#F5C518", "#DCDCDC"]])
    c["Robber"] = (
        [part(HEAD, "Sphere", [0, 0.16, -0.005], [0.275, 0.3, 0.275], HAT),       # balaclava
         part(HEAD, "Box", [0, 0.16, 0.125], [0.2, 0.06, 0.02], SKIN),            # eye slit
         part(HEAD, "Box", [-0.06, 0.16, 0.13], [0.04, 0.04, 0.02], DETAIL),
         part(HEAD, "Box", [0.06, 0.16, 0.13], [0.04, 0.04, 0.02], DETAIL),
         part(CHEST, "Box", [0, 0.0, 0.005], [0.45, 0.06, 0.27], ACCENT),         # stripes
         part(CHEST, "Box", [0, 0.13, 0.005], [0.45, 0.06, 0.27], ACCENT),
         part(CHEST, "Box", [0, 0.26, 0.005], [0.45, 0.06, 0.27], ACCENT),
         part(arm("R", "hand"), "Sphere", [0, -0.18, 0], [0.3, 0.34, 0.26], HAIR)],  # loot sack
        {"hair": "none"},
        [["#F1C7A5", "#C8B48A", "#F2F2F2", "#1E1E1E", "#1E1E1E", "#1E1E1E", "#1E1E1E", "#111111"],
         ["#D9A27A", "#B5A58A", "#1E1E1E", "#F2F2F2", "#2F3A56", "#1E1E1E", "#2B2B2B", "#111111"],
         ["#A86E4B", "#C8B48A", "#F2F2F2", "#D63031", "#1E1E1E", "#2B2B2B", "#1E1E1E", "#111111"],
         ["#F1C7A5", "#A8956A", "#F2F2F2", "#2F3A56", "#2F3A56", "#1E1E1E", "#2F3A56", "#111111"]])
    c["Sheriff"] = (
        brim_hat(0.5, 0.25, HAT) +
        [part(HEAD, "Box", [0, 0.27, -0.22], [0.4, 0.04, 0.08], HAT),            # curled brim back
         part(CHEST, "Cylinder", [-0.11, 0.27, 0.135], [0.08, 0.02, 0.08], ACCENT, [90, 0, 0]),  # star
         part(HIP, "Box", [0, 0.1, 0], [0.42, 0.05, 0.27], DETAIL),
         part(HIP, "Box", [0, 0.1, 0.14], [0.1, 0.07, 0.02], ACCENT)],            # buckle
        {},
        [["#F1C7A5", "#6B4A2E", "#C9A46A", "#F5C518", "#3E5FA3", "#6B3E1E", "#8B5A2B", "#111111"],
         ["#D9A27A", "#1E1E1E", "#8B5A2B", "#F5C518", "#2F3A56", "#3A2A1E", "#F2E3C6", "#111111"],
         ["#A86E4B", "#111111", "#E8D5A8", "#DCDCDC", "#5A4A3A", "#6B3E1E", "#6B4A2E", "#111111"],
         ["#F1C7A5", "#C9A46A", "#B03A2E", "#F5C518", "#3E5FA3", "#6B3E1E", "#1E1E1E", "#111111"]])
    c["StreetMan"] = (
        cap(HAT, None, backwards=True) +
        [part(CHEST, "Box", [0, 0.3, -0.15], [0.3, 0.16, 0.08], TOP),             # hood
         part(CHEST, "Box", [0, 0.05, 0.135], [0.24, 0.12, 0.02], ACCENT)],       # pocket
        {},
        [["#D9A27A", "#1E1E1E", "#F5C518", "#E08A1E", "#3E5FA3", "#F2F2F2", "#D63031", "#111111"],
         ["#7A4A30", "#111111", "#D63031", "#B03A2E", "#2B2B2B", "#F2F2F2", "#1E1E1E", "#111111"],
         ["#F1C7A5", "#6B4A2E", "#27AE60", "#1E8449", "#5A5F66", "#1E1E1E", "#3E5FA3", "#111111"],
         ["#A86E4B", "#111111", "#8E44AD", "#6C3483", "#3E5FA3", "#F2F2F2", "#F5C518", "#111111"]])
    c["Trucker"] = (
        cap(HAT, DETAIL) +
        [part(HEAD, "Box", [0, 0.27, 0.1], [0.2, 0.1, 0.06], ACCENT),            # cap front panel
         part(HEAD, "Box", [0, 0.03, 0.08], [0.22, 0.1, 0.13], HAIR),             # beard
         part(CHEST, "Box", [0, 0.05, 0.005], [0.45, 0.05, 0.27], ACCENT),        # plaid bands
         part(CHEST, "Box", [0, 0.2, 0.005], [0.45, 0.05, 0.27], ACCENT),
         part(CHEST, "Box", [0, 0.12, 0.005], [0.06, 0.5, 0.27], ACCENT),
         part(SPINE1, "Box", [0, 0.06, 0.1], [0.42, 0.2, 0.16], TOP)],            # belly
        {},
        [["#F1C7A5", "#6B4A2E", "#D63031", "#1E1E1E", "#3E5FA3", "#6B3E1E", "#3E5FA3", "#F2F2F2"],
         ["#D9A27A", "#1E1E1E", "#2E86DE", "#1E1E1E", "#2F3A56", "#3A2A1E", "#D63031", "#F2F2F2"],
         ["#F1C7A5", "#C9A46A", "#27AE60", "#F5C518", "#3E5FA3", "#6B3E1E", "#27AE60", "#F2F2F2"],
         ["#A86E4B", "#111111", "#E08A1E", "#6B3E1E", "#5A5F66", "#3A2A1E", "#F2F2F2", "#F2F2F2"]])
    c["Woman"] = (
        [part(HIP, "Cone", [0, -0.12, 0], [0.56, 0.56, 0.42], BOTTOM),           # skirt
         part(CHEST, "Box", [0, 0.32, 0.13], [0.24, 0.04, 0.02], ACCENT),        # necklace
         part(arm("L", "upper"), "Box", [0, -0.05, 0.12], [0.05, 0.3, 0.02], ACCENT),  # bag strap
         part(SPINE1, "Box", [-0.24, -0.12, 0.04], [0.1, 0.16, 0.2], HAT)],      # bag
        {"sleeves": False, "long_legs": False, "hair": "long"},
        [["#F1C7A5", "#6B4A2E", "#FD79A8", "#F2F2F2", "#6C5CE7", "#D63031", "#F5C518", "#1A1A1A"],
         ["#D9A27A", "#1E1E1E", "#00B894", "#F5C518", "#F2F2F2", "#1E1E1E", "#E17055", "#1A1A1A"],
         ["#A86E4B", "#111111", "#FDCB6E", "#D63031", "#0984E3", "#F2F2F2", "#6C5CE7", "#1A1A1A"],
         ["#F1C7A5", "#F5D76E", "#74B9FF", "#F2F2F2", "#E84393", "#F2F2F2", "#00B894", "#1A1A1A"]])
    return c


ORDER = ["BusinessMan", "FireFighter", "Hobo", "Pimp", "Policeman", "Prostitute", "Punk", "RiotCop",
         "Roadworker", "Robber", "Sheriff", "StreetMan", "Trucker", "Woman"]


def palette_png(rows):
    """rows: list of COLUMNS colours per palette row, row 0 first. Row 0 is the image's bottom: the
    texture loader flips images, so texture v = 0 is the bottom row."""
    width, height = COLUMNS * CELL, ROWS * CELL
    pixels = [[(255, 0, 255)] * width for _ in range(height)]
    for r, colours in enumerate(rows):
        for c, h in enumerate(colours):
            rgb = hexrgb(h)
            for y in range(CELL):
                line = pixels[height - 1 - (r * CELL + y)]
                for x in range(CELL):
                    line[c * CELL + x] = rgb
    raw = b"".join(b"\x00" + bytes(v for px in line for v in px) for line in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def material(row):
    return {"shader": "Lit", "texture": "sprites/people_palette.png", "offset": [0, row / ROWS],
            "shininess": 12}


def rig():
    """The bones the person animations drive, with the ragdoll's bodies, colliders and joints.

    The fling gives every upper bone the same impulse and every lower bone another: with one mass per
    group the bones of a group leave at one speed, and only the spine has to hold the two together."""
    def body(name, pos, mass, collider, joint=None, children=None):
        comps = [{"type": "Rigidbody", "mass": mass, "isKinematic": True, "angularDrag": 0.5, "drag": 0.1},
                 collider]
        if joint:
            comps.append(joint)
        o = {"name": name, "pos": pos, "components": comps}
        if children:
            o["children"] = children
        return o

    def cone(connected, axis, swing1, swing2, twist, anchor=(0, 0, 0)):
        return {"type": "ConeTwistJoint", "connectedBody": connected, "anchor": list(anchor), "axis": axis,
                "swingSpan1": swing1, "swingSpan2": swing2, "twistSpan": twist}

    def hinge(connected, lower, upper):
        return {"type": "HingeJoint", "connectedBody": connected, "axis": [1, 0, 0], "lowerAngle": lower,
                "upperAngle": upper}

    def capsule(center, radius, height):
        return {"type": "CapsuleCollider", "center": center, "radius": radius, "height": height}

    def arm_chain(side, x):
        upper = arm(side, "upper")
        fore = body("BN_%s_ForeArm" % side, [0, -0.3, 0], TOP_MASS, capsule([0, -0.16, 0], 0.06, 0.42),
                    hinge(upper, -140, 5),
                    [{"name": "BN_%s_Hand" % side, "pos": [0, -0.29, 0],
                      "children": [{"name": "ND_%s_HandEnd" % side, "pos": [0, -0.06, 0]}]}])
        up = body("BN_%s_UpperArm" % side, [0, 0, 0], TOP_MASS, capsule([0, -0.15, 0], 0.07, 0.38),
                  cone(CHEST, [0, -1, 0], 80, 80, 40), [fore])
        return {"name": "BN_%s_Shoulder" % side, "pos": [x, 0.3, 0], "children": [up]}

    def leg_chain(side, x):
        thigh = leg(side, "thigh")
        calf = body("BN_%s_Calf" % side, [0, -0.43, 0], BOTTOM_MASS, capsule([0, -0.2, 0], 0.075, 0.46),
                    hinge(thigh, -5, 140),
                    [{"name": "BN_%s_Foot" % side, "pos": [0, -0.42, 0]}])
        return body("BN_%s_Thigh" % side, [x, -0.05, 0], BOTTOM_MASS, capsule([0, -0.21, 0], 0.085, 0.48),
                    cone(HIP, [0, -1, 0], 70, 45, 20), [calf])

    head = body("BN_Head", [0, 0.4, 0], TOP_MASS, {"type": "SphereCollider", "center": [0, 0.13, 0], "radius": 0.14},
                cone(CHEST, [0, 1, 0], 40, 40, 40))
    chest = body("BN_Spine02", [0, 0.25, 0], TOP_MASS,
                 {"type": "BoxCollider", "center": [0, 0.12, 0], "size": [0.42, 0.5, 0.26]},
                 cone(HIP, [0, 1, 0], 35, 35, 25, (0, -0.2, 0)),
                 [head, arm_chain("L", -0.27), arm_chain("R", 0.27)])
    hip = body("BN_Hip", [0, 0.95, 0], BOTTOM_MASS, {"type": "BoxCollider", "size": [0.38, 0.22, 0.24]}, None,
               [{"name": "BN_Spine01", "pos": [0, 0.1, 0], "children": [chest]},
                leg_chain("L", -0.12), leg_chain("R", 0.12)])
    return hip


def person(chars):
    top = [CHEST, HEAD, arm("L", "upper"), arm("L", "fore"), arm("R", "upper"), arm("R", "fore")]
    bottom = [HIP, leg("L", "thigh"), leg("L", "calf"), leg("R", "thigh"), leg("R", "calf")]
    view = {"type": "SubjectPeople_view"}
    children = [rig()]
    for i, name in enumerate(ORDER):
        extra, options, variants = chars[name]
        view["CH_" + name] = "CH_" + name
        view["MT_" + name] = [material(i * VARIANTS + v) for v in range(len(variants))]
        children.append({
            "name": "CH_" + name,
            "active": name == "Woman",
            "components": [
                {"type": "SkinnedMeshRenderer", "materials": [material(i * VARIANTS)]},
                {"type": "SubjectPeople_model", "paletteColumns": COLUMNS, "paletteRows": ROWS, "segments": 8,
                 "parts": body_parts(options) + extra},
            ],
        })
    # The soft round shadow, last, so the subject's first renderer stays the character's.
    children.append({"name": "Shadow", "template": "level/shadow", "scale": [0.9, 1, 0.9]})
    return {
        "// ": "A person. The look is picked when created: one of fourteen characters (the woman four times "
               "as likely) in one of its palette rows. Standing people pick an idle every two seconds; eaten, "
               "the bones become a ragdoll flung away from the blob. Generated by tools/people/make_people.py.",
        "name": "Person",
        "tag": "Subject",
        "layer": 6,
        "components": [
            view,
            {"type": "SubjectPeople"},
            {"type": "SubjectPeople_anim", "whatDo": "stand"},
            {"type": "SubjectPeople_RagBoll", "rigidbodyS_top": top, "rigidbodyS_bottom": bottom},
            {"type": "Animator", "controller": "anim/person.controller.json"},
            {"type": "Rigidbody", "isKinematic": True},
            {"type": "CapsuleCollider", "isTrigger": True, "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
        ],
        "children": children,
    }


def body_parts(options):
    return body(**options)


def on_path(what, speed, length):
    return {
        "// ": "A person %s back and forth along a short path (set the path's points in the scene)." % (
            "walking" if what == "walk" else "running"),
        "name": "PeoplePath",
        "components": [{"type": "SplinePath", "points": [[0, 0, 0], [0, 0, length]]}],
        "children": [{
            "template": "people/person",
            "set": {"SubjectPeople_anim.whatDo": what},
            "components": [{"type": "SplineFollower", "speed": speed, "loop": "pingPong"}],
        }],
    }


def dumps(value, indent=0):
    """JSON with anything that fits on a line kept on one line, so a part reads as one line."""
    compact = json.dumps(value, separators=(", ", ": "))
    if len(compact) + indent <= 110 or not isinstance(value, (dict, list)):
        return compact
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = ["%s%s: %s" % (pad, json.dumps(k), dumps(v, indent + 2)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write_json(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(doc) + "\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    chars = characters()
    rows = []
    for name in ORDER:
        variants = chars[name][2]
        assert 1 <= len(variants) <= VARIANTS, name
        for v in range(VARIANTS):
            rows.append(variants[min(v, len(variants) - 1)])
    assert len(rows) <= ROWS
    os.makedirs(os.path.join(root, "sprites"), exist_ok=True)
    with open(os.path.join(root, "sprites", "people_palette.png"), "wb") as f:
        f.write(palette_png(rows))
    write_json(os.path.join(root, "templates", "people", "person.json"), person(chars))
    write_json(os.path.join(root, "templates", "people", "walker.json"), on_path("walk", 1.2, 8))
    write_json(os.path.join(root, "templates", "people", "runner.json"), on_path("run", 3.5, 12))


if __name__ == "__main__":
    main()
