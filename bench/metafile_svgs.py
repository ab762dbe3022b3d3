#!/usr/bin/env python3
"""Prepares the SVG pictures the metafile corpus is made from.

  metafile_svgs.py OUT COUNT

Picks COUNT SVGs spread over what Debian packages installed under /usr/share (in a fixed
order), enlarges each so its longer side is 600 px (so the reference renders are not
icon-sized), adds a few drawings of our own with text, and writes each twice, as
NAME-e.svg (to become EMF) and NAME-w.svg (to become WMF), alternately under OUT/ink
(for Inkscape) and OUT/lo (for LibreOffice Draw).
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

out, count = sys.argv[1], int(sys.argv[2])
for sub in ("ink", "lo"):
    os.makedirs(os.path.join(out, sub), exist_ok=True)

found = []
for root, _, files in os.walk("/usr/share"):
    for name in files:
        path = os.path.join(root, name)
        if not name.endswith(".svg") or re.search("symbolic|cursor", path, re.I):
            continue
        try:
            size = os.path.getsize(path)
        except OSError:
            continue
        if 2000 < size < 150000:
            found.append(path)
found.sort()
step = max(1, len(found) // count)
chosen = found[::step][:count]


def number(text):
    match = re.match(r"\s*([0-9.]+)", text or "")
    return float(match.group(1)) if match else None


def enlarged(path):
    ET.register_namespace("", "http://www.w3.org/2000/svg")
    try:
        tree = ET.parse(path)
    except ET.ParseError:
        return None
    svg = tree.getroot()
    width, height = number(svg.get("width")), number(svg.get("height"))
    box = svg.get("viewBox")
    if box:
        parts = [float(v) for v in re.split(r"[\s,]+", box.strip())]
        if len(parts) == 4:
            width, height = parts[2], parts[3]
    if not width or not height:
        return None
    if not box:
        svg.set("viewBox", f"0 0 {width} {height}")
    scale = 600 / max(width, height)
    svg.set("width", f"{width * scale:.1f}px")
    svg.set("height", f"{height * scale:.1f}px")
    return ET.tostring(svg, encoding="unicode")


OWN = {
    "own-chart": """<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400">
<rect width="600" height="400" fill="#fff"/>
<g fill="#4a7bd0">""" + "".join(f'<rect x="{60 + i * 60}" y="{350 - 30 * (i + 1)}" width="40" height="{30 * (i + 1)}"/>' for i in range(8)) + """</g>
<path d="M50 20V350H580" fill="none" stroke="#000" stroke-width="2"/>
<text x="300" y="390" font-family="Arial" font-size="20" text-anchor="middle">Quarter</text>
<text x="20" y="200" font-family="Arial" font-size="20" transform="rotate(-90 20 200)" text-anchor="middle">Sales</text>
<text x="70" y="40" font-family="Times New Roman" font-size="28" font-weight="bold">Results 2026</text></svg>""",
    "own-text": """<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400">
<text x="20" y="60" font-family="Arial" font-size="40">Arial 40 text</text>
<text x="20" y="130" font-family="Times New Roman" font-size="40" font-style="italic">Times italic</text>
<text x="20" y="200" font-family="Courier New" font-size="36" fill="#c00">Courier red</text>
<text x="580" y="270" font-family="Arial" font-size="30" text-anchor="end">right aligned</text>
<text x="300" y="390" font-family="Arial" font-size="30" transform="rotate(-30 300 390)">rotated</text></svg>""",
    "own-shapes": """<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400">
<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient></defs>
<rect x="20" y="20" width="260" height="160" fill="url(#g)"/>
<ellipse cx="440" cy="100" rx="120" ry="70" fill="#0a0" stroke="#000" stroke-width="8" stroke-dasharray="20 10"/>
<path d="M40 360 C 100 200, 200 200, 260 360 Z" fill="#fc0" stroke="#630" stroke-width="6"/>
<polygon points="340,360 420,220 500,360 460,360 420,290 380,360" fill="#08c" fill-rule="evenodd"/>
<rect x="520" y="220" width="60" height="140" fill="#000" opacity="0.4"/></svg>""",
}

pictures = []
for path in chosen:
    text = enlarged(path)
    if text:
        pictures.append((re.sub(r"[^A-Za-z0-9_-]", "_", os.path.basename(path)[:-4]), text))
pictures += list(OWN.items())
for index, (name, text) in enumerate(pictures):
    side = "ink" if index % 2 else "lo"
    for kind in ("e", "w"):
        with open(os.path.join(out, side, f"{side}-{index:03d}-{name}-{kind}.svg"), "w") as f:
            f.write(text)
    if name.startswith("own-"):  # our own drawings go through both generators
        other = "lo" if side == "ink" else "ink"
        for kind in ("e", "w"):
            with open(os.path.join(out, other, f"{other}-{index:03d}-{name}-{kind}.svg"), "w") as f:
                f.write(text)
print(len(pictures))
