#!/usr/bin/env python3
"""Writes the application's artwork as SVG sources and renders the PNG files the screens load.

The pictures are drawn from basic shapes so that they can be changed here and rendered again:
    python3 scripts/artwork/make_artwork.py   (needs rsvg-convert from librsvg2-bin)
"""
import math
import pathlib
import random
import subprocess

ROOT = pathlib.Path(__file__).resolve().parents[2]
ASSETS = ROOT / "app" / "ui" / "assets"
SOURCE = ASSETS / "source"

# Mascot colours: body, gills and outline, belly, cheeks.
PALETTES = {
    "pink": ("#F7A8C4", "#E5608E", "#FCD9E6", "#F27BA3"),
    "lilac": ("#CDB9F4", "#8E6CD8", "#ECE3FC", "#B48CEB"),
    "gold": ("#F9D77E", "#E39B2D", "#FCEDC4", "#F2A65A"),
    "mint": ("#A4E6CC", "#34A97F", "#DDF7EC", "#F29BB0"),
    "sky": ("#A3D7F8", "#2F8ACB", "#DCF0FD", "#F29BB0"),
    "peach": ("#FFC7A8", "#EA7446", "#FFE6D8", "#F08A80"),
    "pearl": ("#F6F1EA", "#E47FA2", "#FFFFFF", "#F4A3BC"),
}

# The 14 mascots: colour, prop and whether the picture faces left.
MASCOTS = [
    ("pink", "book", False), ("sky", "card", False), ("gold", "star", False),
    ("mint", "wave", False), ("lilac", "bulb", True), ("peach", "pencil", False),
    ("pearl", "cap", False), ("sky", "heart", False), ("pink", "bubbles", True),
    ("mint", "book", True), ("gold", "card", False), ("lilac", "star", False),
    ("peach", "wave", True), ("pearl", "bulb", False),
]

DARK = "#17445B"


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}" {extra}/>'


def gill(x, y, angle, length, colour):
    # One feathery gill: a rounded stalk with three small fronds.
    parts = [f'<g transform="translate({x} {y}) rotate({angle})">',
             f'<rect x="0" y="-9" width="{length}" height="18" rx="9" fill="{colour}"/>']
    for i in range(3):
        fx = length * (0.35 + 0.25 * i)
        parts.append(ellipse(fx, -13, 11, 6, colour, 'transform="rotate(-25 %s -13)"' % fx))
        parts.append(ellipse(fx, 13, 11, 6, colour, 'transform="rotate(25 %s 13)"' % fx))
    parts.append("</g>")
    return "".join(parts)


def prop(kind, palette):
    body, gills, belly, cheek = palette
    if kind == "book":
        return ('<g transform="translate(250 300) rotate(-6)">'
                '<path d="M0 0 L110 -14 L110 76 L0 90 Z" fill="#087CB8"/>'
                '<path d="M110 -14 L220 0 L220 90 L110 76 Z" fill="#0B95DB"/>'
                '<path d="M10 8 L104 -4 L104 66 L10 78 Z" fill="#FFFFFF"/>'
                '<path d="M116 -4 L210 8 L210 78 L116 66 Z" fill="#FFFFFF"/>'
                '<path d="M24 22 L92 14 M24 40 L92 32 M24 58 L78 52" stroke="#9FC9E3" stroke-width="6" stroke-linecap="round"/>'
                '<path d="M128 14 L196 22 M128 32 L196 40 M128 50 L182 56" stroke="#9FC9E3" stroke-width="6" stroke-linecap="round"/>'
                '</g>')
    if kind == "card":
        return ('<g transform="translate(470 120) rotate(12)">'
                '<rect x="0" y="0" width="120" height="160" rx="18" fill="#71CBFF"/>'
                '<rect x="14" y="14" width="120" height="160" rx="18" fill="#FFFFFF" stroke="#087CB8" stroke-width="6"/>'
                '<circle cx="74" cy="70" r="22" fill="none" stroke="#087CB8" stroke-width="10"/>'
                '<rect x="44" y="70" width="30" height="30" fill="#FFFFFF"/>'
                '<rect x="64" y="92" width="10" height="22" rx="5" fill="#087CB8"/>'
                '<circle cx="69" cy="134" r="7" fill="#087CB8"/>'
                '</g>')
    if kind == "star":
        pts = []
        for i in range(10):
            r = 62 if i % 2 == 0 else 27
            a = math.radians(-90 + 36 * i)
            pts.append(f"{540 + r * math.cos(a):.1f},{150 + r * math.sin(a):.1f}")
        return (f'<polygon points="{" ".join(pts)}" fill="#FFD34D" stroke="#E8A317" stroke-width="6" stroke-linejoin="round"/>'
                + ellipse(600, 70, 10, 10, "#FFE08A") + ellipse(478, 232, 8, 8, "#FFE08A"))
    if kind == "wave":
        return (f'<path d="M470 340 Q500 290 528 236" stroke="{gills}" stroke-width="50" fill="none" stroke-linecap="round"/>'
                f'<path d="M470 340 Q500 290 528 236" stroke="{body}" stroke-width="40" fill="none" stroke-linecap="round"/>'
                + ellipse(532, 222, 30, 28, body, f'stroke="{gills}" stroke-width="5"')
                + '<path d="M580 190 q18 -22 40 -6 M586 232 q24 -12 42 8" stroke="#087CB8" stroke-width="8" fill="none" stroke-linecap="round"/>')
    if kind == "bulb":
        return ('<g transform="translate(540 140)">'
                '<circle cx="0" cy="0" r="56" fill="#FFE27A" stroke="#E8A317" stroke-width="6"/>'
                '<rect x="-26" y="50" width="52" height="40" rx="10" fill="#8CA4B3"/>'
                '<path d="M-24 66 H24 M-24 80 H24" stroke="#6C8696" stroke-width="6"/>'
                '<path d="M-18 6 q18 -30 36 0" stroke="#E8A317" stroke-width="7" fill="none" stroke-linecap="round"/>'
                '<path d="M-90 -30 l-26 -12 M90 -30 l26 -12 M0 -84 v-28 M-68 -70 l-18 -20 M68 -70 l18 -20" stroke="#FFC93C" stroke-width="9" stroke-linecap="round"/>'
                '</g>')
    if kind == "pencil":
        return ('<g transform="translate(440 330) rotate(-40)">'
                '<rect x="0" y="-20" width="190" height="40" rx="6" fill="#FFB13B"/>'
                '<rect x="0" y="-20" width="190" height="13" rx="6" fill="#FFCB70"/>'
                '<rect x="-34" y="-20" width="40" height="40" rx="8" fill="#F28CA8"/>'
                '<rect x="-4" y="-20" width="16" height="40" fill="#B8C4CC"/>'
                '<path d="M190 -20 L240 0 L190 20 Z" fill="#F6DDB6"/>'
                '<path d="M222 -7 L240 0 L222 7 Z" fill="#334A57"/>'
                '</g>')
    if kind == "cap":
        return ('<g transform="translate(300 70)">'
                '<path d="M-120 20 L0 -30 L120 20 L0 70 Z" fill="#1F3E63"/>'
                '<path d="M-70 42 L-70 88 Q0 118 70 88 L70 42 L0 70 Z" fill="#2C5282"/>'
                '<path d="M96 30 L96 96" stroke="#FFC93C" stroke-width="7" stroke-linecap="round"/>'
                + ellipse(96, 104, 12, 14, "#FFC93C") + '</g>')
    if kind == "heart":
        return ('<path d="M540 230 C470 180 470 110 515 100 C535 96 540 112 540 122 C540 112 545 96 565 100 C610 110 610 180 540 230 Z" '
                'fill="#FF6F91" stroke="#E0406A" stroke-width="6" stroke-linejoin="round"/>'
                + ellipse(520, 128, 9, 14, "#FFFFFF", 'opacity="0.6" transform="rotate(-25 520 128)"'))
    if kind == "bubbles":
        return "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#FFFFFF" fill-opacity="0.55" stroke="#71CBFF" stroke-width="5"/>'
                       for x, y, r in [(520, 190, 30), (575, 120, 22), (610, 60, 15), (480, 110, 12)])
    raise ValueError(kind)


def mascot(colour, kind, face_left):
    body, gills, belly, cheek = PALETTES[colour]
    art = [ellipse(340, 458, 230, 22, "#0B3A55", 'opacity="0.12"'),
           # tail
           f'<path d="M440 360 C540 350 610 300 640 230 C650 300 600 400 450 420 Z" fill="{body}" stroke="{gills}" stroke-width="5"/>',
           f'<path d="M470 370 C560 355 615 305 635 250" stroke="{belly}" stroke-width="10" fill="none" stroke-linecap="round"/>',
           # legs behind the body
           ellipse(230, 428, 30, 22, gills), ellipse(450, 428, 30, 22, gills),
           # body
           ellipse(340, 370, 170, 80, body, f'stroke="{gills}" stroke-width="5"'),
           ellipse(330, 392, 110, 44, belly),
           ellipse(270, 436, 30, 20, body, f'stroke="{gills}" stroke-width="4"'),
           ellipse(410, 436, 30, 20, body, f'stroke="{gills}" stroke-width="4"')]
    # gills on both sides of the head
    for (x, y, a) in [(190, 170, 200), (180, 215, 180), (190, 262, 160)]:
        art.append(gill(x, y, a, 96, gills))
    for (x, y, a) in [(410, 170, -20), (420, 215, 0), (410, 262, 20)]:
        art.append(gill(x, y, a, 96, gills))
    art += [ellipse(300, 225, 140, 112, body, f'stroke="{gills}" stroke-width="5"'),
            ellipse(300, 262, 92, 48, belly, 'opacity="0.7"'),
            # eyes with highlights
            ellipse(245, 208, 17, 19, "#1E2A33"), ellipse(355, 208, 17, 19, "#1E2A33"),
            ellipse(251, 200, 6, 6, "#FFFFFF"), ellipse(361, 200, 6, 6, "#FFFFFF"),
            ellipse(215, 250, 20, 12, cheek, 'opacity="0.75"'), ellipse(385, 250, 20, 12, cheek, 'opacity="0.75"'),
            f'<path d="M268 252 Q300 282 332 252" stroke="{DARK}" stroke-width="7" fill="none" stroke-linecap="round"/>']
    art.append(prop(kind, PALETTES[colour]))
    inner = "".join(art)
    if face_left:
        inner = f'<g transform="translate(680 0) scale(-1 1)">{inner}</g>'
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="680" height="490" viewBox="0 0 680 490">{inner}</svg>'


def brain():
    # A still brain with a few bright links between its lobes.
    lobes = [(250, 230, 150), (380, 170, 150), (520, 230, 150), (300, 370, 140), (470, 370, 140), (385, 300, 150)]
    shapes = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#F6A9C4"/>' for x, y, r in lobes)
    folds = ('<path d="M380 60 C350 150 420 220 380 330 C350 420 400 480 385 560" stroke="#D9678F" stroke-width="12" fill="none" stroke-linecap="round"/>'
             '<path d="M150 240 C210 210 250 270 300 240 M170 360 C230 330 260 400 320 370 M240 130 C280 160 320 120 340 160" stroke="#E584A7" stroke-width="10" fill="none" stroke-linecap="round"/>'
             '<path d="M610 240 C550 210 510 270 460 240 M590 360 C530 330 500 400 440 370 M520 130 C480 160 440 120 420 160" stroke="#E584A7" stroke-width="10" fill="none" stroke-linecap="round"/>')
    nodes = [(230, 200), (380, 120), (530, 200), (560, 340), (450, 450), (300, 440), (200, 330)]
    links = "".join(f'<line x1="{a[0]}" y1="{a[1]}" x2="{b[0]}" y2="{b[1]}" stroke="#087CB8" stroke-width="6" stroke-opacity="0.45"/>'
                    for a, b in zip(nodes, nodes[1:] + nodes[:1]))
    links += "".join(f'<line x1="385" y1="300" x2="{x}" y2="{y}" stroke="#087CB8" stroke-width="5" stroke-opacity="0.35"/>' for x, y in nodes)
    dots = "".join(f'<circle cx="{x}" cy="{y}" r="16" fill="#FFD34D" stroke="#087CB8" stroke-width="5"/>' for x, y in nodes)
    dots += '<circle cx="385" cy="300" r="22" fill="#FFFFFF" stroke="#087CB8" stroke-width="6"/>'
    stem = '<path d="M360 480 C365 540 380 580 395 612 L430 606 C418 570 412 530 414 480 Z" fill="#E584A7"/>'
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="761.41" height="623.67" viewBox="0 0 761.41 623.67">'
            f'{stem}<g>{shapes}</g>{folds}{links}{dots}</svg>')


def launch_logo():
    body, gills, belly, cheek = PALETTES["pink"]
    face = "".join([gill(112, 150, 200, 54, gills), gill(112, 180, 165, 54, gills),
                    gill(176, 150, -20, 54, gills), gill(176, 180, 15, 54, gills),
                    ellipse(144, 168, 64, 50, body, f'stroke="{gills}" stroke-width="4"'),
                    ellipse(122, 160, 8, 9, "#1E2A33"), ellipse(166, 160, 8, 9, "#1E2A33"),
                    ellipse(125, 156, 3, 3, "#FFFFFF"), ellipse(169, 156, 3, 3, "#FFFFFF"),
                    f'<path d="M130 182 Q144 194 158 182" stroke="{DARK}" stroke-width="4" fill="none" stroke-linecap="round"/>'])
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="288" height="288" viewBox="0 0 288 288">'
            '<circle cx="144" cy="144" r="136" fill="#FFFFFF"/>'
            '<rect x="70" y="150" width="150" height="96" rx="16" fill="#71CBFF" transform="rotate(-8 144 200)"/>'
            '<rect x="70" y="150" width="150" height="96" rx="16" fill="#087CB8" transform="rotate(4 144 200)"/>'
            '<path d="M100 196 H188 M100 218 H160" stroke="#FFFFFF" stroke-width="9" stroke-linecap="round" transform="rotate(4 144 200)"/>'
            f'<g transform="translate(0 -40)">{face}</g></svg>')


def logo_clean():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="34" height="38" viewBox="0 0 34 38">'
            '<rect x="2" y="3" width="24" height="31" rx="5" fill="#71CBFF" transform="rotate(-10 14 18)"/>'
            '<rect x="8" y="5" width="24" height="31" rx="5" fill="#FFFFFF" stroke="#087CB8" stroke-width="2.5"/>'
            '<circle cx="20" cy="17" r="6" fill="#F7A8C4"/>'
            '<path d="M13 13 l-3 -2 M13 17 h-4 M27 13 l3 -2 M27 17 h4" stroke="#E5608E" stroke-width="2" stroke-linecap="round"/>'
            '<path d="M13 28 H27" stroke="#087CB8" stroke-width="2.5" stroke-linecap="round"/>'
            '</svg>')


def header_neurons():
    # The home hero's band: a network of neurons on the brand's blue, quiet on the left where the
    # white text and the start button stand, denser towards the top right. Drawn from a fixed seed,
    # so a new render gives the same picture.
    rng = random.Random(20240917)
    w, h = 1200, 500
    defs = ('<defs>'
            '<linearGradient id="sky" x1="1" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#2AA6E6"/><stop offset="0.45" stop-color="#087CB8"/>'
            f'<stop offset="1" stop-color="{DARK}"/></linearGradient>'
            '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="#71CBFF" stop-opacity="0.55"/>'
            '<stop offset="1" stop-color="#71CBFF" stop-opacity="0"/></radialGradient>'
            '<radialGradient id="soma" cx="0.38" cy="0.35" r="0.7">'
            '<stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#71CBFF"/></radialGradient>'
            '</defs>')
    art = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>']
    for cx, cy, r in [(930, 120, 330), (1120, 420, 220), (520, 60, 200)]:
        art.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#glow)"/>')
    # Nodes: more and brighter to the right; a few warm accents from the mascots' colours.
    nodes = []
    for _ in range(54):
        x = w * (1 - (1 - rng.random()) ** 1.6)
        y = h * rng.random()
        nodes.append((x, y, 0.25 + 0.75 * x / w))
    accents = ["#FFD34D", "#F7A8C4", "#A4E6CC"]
    links = set()
    for i, (x, y, strength) in enumerate(nodes):
        near = sorted(range(len(nodes)), key=lambda j: (nodes[j][0] - x) ** 2 + (nodes[j][1] - y) ** 2)[1:3]
        for j in near:
            if (min(i, j), max(i, j)) in links:
                continue
            links.add((min(i, j), max(i, j)))
            bx, by, other = nodes[j]
            mx = (x + bx) / 2 + (rng.random() - 0.5) * 60
            my = (y + by) / 2 + (rng.random() - 0.5) * 60
            opacity = 0.12 + 0.33 * min(strength, other)
            art.append(f'<path d="M{x:.1f} {y:.1f} Q{mx:.1f} {my:.1f} {bx:.1f} {by:.1f}" stroke="#B9E6FF" '
                       f'stroke-width="2.4" stroke-opacity="{opacity:.2f}" fill="none" stroke-linecap="round"/>')
    for x, y, strength in nodes:
        # Short dendrites around each body.
        for _ in range(3):
            a = rng.random() * 2 * math.pi
            length = 14 + 18 * rng.random()
            bend = a + (rng.random() - 0.5) * 1.2
            qx, qy = x + 0.6 * length * math.cos(bend), y + 0.6 * length * math.sin(bend)
            ex, ey = x + length * math.cos(a), y + length * math.sin(a)
            art.append(f'<path d="M{x:.1f} {y:.1f} Q{qx:.1f} {qy:.1f} {ex:.1f} {ey:.1f}" stroke="#DDF2FF" '
                       f'stroke-width="1.8" stroke-opacity="{0.2 + 0.4 * strength:.2f}" fill="none" stroke-linecap="round"/>')
        r = 4 + 9 * rng.random() * strength
        fill = accents[rng.randrange(len(accents))] if rng.random() < 0.14 else "url(#soma)"
        art.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r + 6:.1f}" fill="#FFFFFF" fill-opacity="{0.08 * strength:.2f}"/>')
        art.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r:.1f}" fill="{fill}" fill-opacity="{0.35 + 0.6 * strength:.2f}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            + defs + "".join(art) + '</svg>')


def nav_icons():
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
    return {
        "home": head + '<path d="M4 15 L16 4 L28 15" fill="none" stroke="#E8734A" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>'
                '<path d="M8 14 V27 H24 V14 L16 7 Z" fill="#FFD8A8"/><rect x="13" y="18" width="6" height="9" rx="1.5" fill="#087CB8"/></svg>',
        "learning": head + '<path d="M3 8 Q9 5 16 9 V27 Q9 23 3 26 Z" fill="#71CBFF"/><path d="M29 8 Q23 5 16 9 V27 Q23 23 29 26 Z" fill="#087CB8"/>'
                    '<path d="M6 12 Q10 11 13 13 M6 16 Q10 15 13 17 M19 13 Q22 11 26 12 M19 17 Q22 15 26 16" stroke="#FFFFFF" stroke-width="1.5" fill="none" stroke-linecap="round"/></svg>',
        "library": head + '<rect x="4" y="6" width="6" height="21" rx="1.5" fill="#F27BA3"/><rect x="11" y="4" width="6" height="23" rx="1.5" fill="#087CB8"/>'
                   '<rect x="18" y="8" width="6" height="19" rx="1.5" fill="#FFC93C" transform="rotate(-12 21 17)"/><rect x="3" y="27" width="26" height="2.5" rx="1.2" fill="#17445B"/></svg>',
        "progress": head + '<rect x="5" y="18" width="5" height="9" rx="1.5" fill="#71CBFF"/><rect x="13.5" y="12" width="5" height="15" rx="1.5" fill="#0B95DB"/>'
                    '<rect x="22" y="6" width="5" height="21" rx="1.5" fill="#087CB8"/><path d="M4 14 L13 8 L19 10 L28 3" stroke="#34A97F" stroke-width="2.5" fill="none" stroke-linecap="round" stroke-linejoin="round"/></svg>',
        "ai": head + '<path d="M13 4 Q14 12 22 13 Q14 14 13 22 Q12 14 4 13 Q12 12 13 4 Z" fill="#8E6CD8"/>'
              '<path d="M24 17 Q24.6 22 29 22.5 Q24.6 23 24 28 Q23.4 23 19 22.5 Q23.4 22 24 17 Z" fill="#FFC93C"/>'
              '<circle cx="25" cy="7" r="2.5" fill="#71CBFF"/></svg>',
    }


def rasterise(svg_path, png_path, width, height):
    png_path.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", str(png_path), str(svg_path)], check=True)


# Pictures this large are also rendered at a half and a quarter of their size, into "half/" and
# "quarter/" beside them: the screens decode the smallest one that still covers what they show,
# since decoding a large PNG only to shrink it costs the first frame tens of milliseconds.
SMALLER_FROM = 256
SMALLER = (("half", 2), ("quarter", 4))


def render(svg_path, png_path, width, height):
    rasterise(svg_path, png_path, width, height)
    if min(width, height) < SMALLER_FROM:
        return
    for folder, divisor in SMALLER:
        rasterise(svg_path, png_path.parent / folder / png_path.name, width // divisor, height // divisor)


def write(name, text):
    path = SOURCE / name
    path.write_text(text + "\n", encoding="utf-8")
    return path


def main():
    SOURCE.mkdir(parents=True, exist_ok=True)
    # Rendered at twice the largest size the screens show them at.
    for number, (colour, kind, face_left) in enumerate(MASCOTS, start=1):
        src = write(f"axol_{number}.svg", mascot(colour, kind, face_left))
        render(src, ASSETS / "images" / f"Axol {number}.png", 1360, 980)
    render(write("launch_logo.svg", launch_logo()), ASSETS / "images" / "launch_logo.png", 576, 576)
    render(write("logo_clean.svg", logo_clean()), ASSETS / "images" / "logo_clean.png", 136, 152)
    # The hero band: 1056 px wide beside the sidebar of a 1280 px window, 450 tall, cut to cover.
    render(write("header_neurons.svg", header_neurons()), ASSETS / "images" / "header_neurons.png", 2112, 880)
    # The sidebar's leaf is kept as its SVG source only.
    render(SOURCE / "sidebar_sunlit_leaf.svg", ASSETS / "images" / "sidebar_sunlit_leaf.png", 590, 740)
    for name, text in nav_icons().items():
        render(write(f"nav_{name}.svg", text), ASSETS / "navigation" / f"{name}.png", 96, 96)
    # The brain stays a vector picture: it is painted at the size of its box.
    (ASSETS / "images" / "brain.svg").write_text(brain() + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
