"""Draws the benchmark plot: time, pages and CPU against the file's size (log
axis), and below them every target marked met or not met."""
import math
import textwrap

from PIL import Image, ImageDraw, ImageFont

WIDTH, PANEL_TOP, PANEL_HEIGHT = 1500, 50, 270
COLOURS = [(31, 119, 180), (255, 127, 14), (44, 160, 44), (214, 39, 40), (148, 103, 189),
           (140, 86, 75)]
MET, NOT_MET, REPORTED = (30, 130, 30), (200, 30, 30), (90, 90, 90)


def _log_ticks(low, high):
    first, last = math.floor(math.log10(low)), math.ceil(math.log10(high))
    return [10.0 ** e for e in range(first, last + 1)]


def _label(value):
    if value >= 1 and value == int(value):
        return f"{value:,.0f}"
    return f"{value:g}"


def _panel(draw, font, box, title, series, y_label, y_log, limits=()):
    left, top, right, bottom = box
    xs = [x for _, points in series for x, _ in points]
    ys = [y for _, points in series for _, y in points if y > 0 or not y_log]
    ys += [value for value, _ in limits]
    x_ticks = _log_ticks(min(xs), max(xs))
    if y_log:
        y_ticks = _log_ticks(min(ys), max(ys))
        y_low, y_high = math.log10(y_ticks[0]), math.log10(y_ticks[-1])
        y_of = lambda v: math.log10(v)
    else:
        step = next(s for s in (0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, 10, 20, 25, 50, 100)
                    if s * 6 >= max(ys))
        y_ticks = [step * i for i in range(7)]
        y_low, y_high = 0, y_ticks[-1]
        y_of = lambda v: v
    x_low, x_high = math.log10(x_ticks[0]), math.log10(x_ticks[-1])

    def at(x, y):
        px = left + (math.log10(x) - x_low) / (x_high - x_low) * (right - left)
        py = bottom - (y_of(y) - y_low) / (y_high - y_low) * (bottom - top)
        return px, py

    draw.text((left, top - 28), title, fill="black", font=font)
    draw.rectangle(box, outline="black")
    for t in x_ticks:
        px, _ = at(t, y_ticks[0])
        draw.line([(px, top), (px, bottom)], fill=(225, 225, 225))
        text = _label(t)
        draw.text((px - 3 * len(text), bottom + 6), text, fill="black", font=font)
    for t in y_ticks:
        _, py = at(x_ticks[0], t)
        draw.line([(left, py), (right, py)], fill=(225, 225, 225))
        text = _label(t)
        draw.text((left - 8 - 7 * len(text), py - 7), text, fill="black", font=font)
    draw.text(((left + right) / 2 - 40, bottom + 22), "file size, MiB", fill="black", font=font)
    draw.text((left - 60, top - 14), y_label, fill="black", font=font)
    for value, text in limits:
        _, py = at(x_ticks[0], value)
        for px in range(left, right, 12):
            draw.line([(px, py), (px + 6, py)], fill=(120, 120, 120))
        draw.text((right - 8 - 7 * len(text), py - 14), text, fill=(90, 90, 90), font=font)
    for i, (name, points) in enumerate(series):
        colour = COLOURS[i % len(COLOURS)]
        pixels = [at(x, y) for x, y in points if y > 0 or not y_log]
        if len(pixels) > 1:
            draw.line(pixels, fill=colour, width=2)
        for px, py in pixels:
            draw.ellipse([px - 3, py - 3, px + 3, py + 3], fill=colour)
        legend = bottom + 48 + 15 * i
        draw.line([(left, legend), (left + 20, legend)], fill=colour, width=2)
        draw.text((left + 26, legend - 7), name, fill="black", font=font)


def draw_plot(path, time_series, page_series, cpu_series, marked_targets):
    """Each series is (name, [(file MiB, value), ...]); each target (text, met)."""
    legend_height = 48 + 15 * max(len(time_series), len(page_series), len(cpu_series))
    targets_top = PANEL_TOP + PANEL_HEIGHT + legend_height + 20
    lines = [(line, met) for text, met in marked_targets
             for line in textwrap.wrap(text, 220, subsequent_indent="    ")]
    height = targets_top + 30 + 15 * len(lines) + 10
    image = Image.new("RGB", (WIDTH, height), "white")
    draw = ImageDraw.Draw(image)
    font = ImageFont.load_default()
    bottom = PANEL_TOP + PANEL_HEIGHT
    _panel(draw, font, (80, PANEL_TOP, 460, bottom), "Whole process, exec to exit (log scale)",
           time_series, "ms", True)
    _panel(draw, font, (580, PANEL_TOP, 960, bottom), "Pages (4096 bytes) of one registration",
           page_series, "pages", False, [(16, "target: read"), (12, "target: written")])
    _panel(draw, font, (1080, PANEL_TOP, 1460, bottom), "Engine CPU of one registration",
           cpu_series, "ms", False, [(1, "target: 1 ms")])
    draw.text((80, targets_top), "Targets", fill="black", font=font)
    for i, (text, met) in enumerate(lines):
        colour = REPORTED if met is None else MET if met else NOT_MET
        draw.text((80, targets_top + 22 + 15 * i), text, fill=colour, font=font)
    image.save(path)
