#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Reads a picture of the X screen (xwd format) and finds the editor's parts
on it by their colours, for navigate.sh.

  screen.py area SHOT            the main window's client area: "X Y" of its top-left
  screen.py marker SHOT X0 Y0 X1 Y1
                                 the marker's top-left corner within the box
  screen.py ink SHOT X0 Y0 X1 Y1 how many dark (text) pixels the box holds
  screen.py points SHOT X0 Y0 X1 Y1
                                 how many pixels of the points' dark blue the box holds
  screen.py top SHOT X Y         going down from X, Y: where the view begins
                                 (the white canvas or the blue viewport)
"""
import struct
import sys

FRAME_GREY = (224, 224, 224)  # the tool box frames
MARKER_BLUE = (0, 0, 255)

# Where the first tool box frame lies in the client area, in pixels.
TOOLBOX1_AT = (672, 32)


class Shot:
    def __init__(self, path):
        data = open(path, "rb").read()
        h = struct.unpack(">25I", data[:100])
        header_size, bytes_per_line = h[0], h[12]
        self.width, self.height = h[4], h[5]
        byte_order = h[7]
        masks = h[14:17]
        ncolors = h[19]
        # Pixels of three or four bytes; rows may be padded beyond them.
        size = h[11] // 8
        if size not in (3, 4):
            sys.exit("screen.py: pixels of %d bytes are not read" % size)
        start = header_size + 12 * ncolors
        order = "little" if byte_order == 0 else "big"
        self.rows = []
        for y in range(self.height):
            line = data[start + y * bytes_per_line : start + y * bytes_per_line + size * self.width]
            self.rows.append(
                [int.from_bytes(line[i : i + size], order) for i in range(0, len(line), size)]
            )
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        self.masks, self.shifts = masks, shifts

    def value(self, rgb):
        return sum((c << s) & m for c, s, m in zip(rgb, self.shifts, self.masks))

    def mask(self):
        return self.masks[0] | self.masks[1] | self.masks[2]


def run_right(row, x, v, m, length):
    return x + length <= len(row) and all((row[x + i] & m) == v for i in range(length))


def area(shot):
    v, m = shot.value(FRAME_GREY), shot.mask()
    for y in range(shot.height - 200):
        row = shot.rows[y]
        for x in range(shot.width - 100):
            if (row[x] & m) != v or (x > 0 and (row[x - 1] & m) == v):
                continue
            if run_right(row, x, v, m, 100) and all(
                (shot.rows[y + i][x] & m) == v for i in range(200)
            ):
                return x - TOOLBOX1_AT[0], y - TOOLBOX1_AT[1]
    return None


def marker(shot, x0, y0, x1, y1):
    v, m = shot.value(MARKER_BLUE), shot.mask()

    def blue(x, y):
        return (shot.rows[y][x] & m) == v

    for y in range(max(y0, 1), min(y1, shot.height - 5)):
        for x in range(max(x0, 1), min(x1, shot.width - 5)):
            if (
                blue(x, y)
                and not blue(x - 1, y)
                and not blue(x, y - 1)
                and all(blue(x + i, y) and blue(x, y + i) for i in range(1, 5))
            ):
                return x, y
    return None


def ink(shot, x0, y0, x1, y1):
    m = shot.mask()
    dark = 0
    for y in range(max(y0, 0), min(y1, shot.height)):
        for x in range(max(x0, 0), min(x1, shot.width)):
            p = shot.rows[y][x] & m
            if all(((p & mk) >> sh) < 100 for mk, sh in zip(shot.masks, shot.shifts)):
                dark += 1
    return (dark,)


def points(shot, x0, y0, x1, y1):
    v, m = shot.value((0, 0, 128)), shot.mask()
    return (sum((shot.rows[y][x] & m) == v for y in range(y0, y1) for x in range(x0, x1)),)


def top(shot, x, y0):
    m = shot.mask()
    view = {shot.value((255, 255, 255)), shot.value((128, 128, 255))}
    for y in range(y0, shot.height):
        if (shot.rows[y][x] & m) in view:
            return (y,)
    return None


def main():
    shot = Shot(sys.argv[2])
    if sys.argv[1] == "area":
        found = area(shot)
    elif sys.argv[1] == "points":
        found = points(shot, *map(int, sys.argv[3:7]))
    elif sys.argv[1] == "top":
        found = top(shot, *map(int, sys.argv[3:5]))
    elif sys.argv[1] == "ink":
        found = ink(shot, *map(int, sys.argv[3:7]))
    else:
        found = marker(shot, *map(int, sys.argv[3:7]))
    if not found:
        sys.exit("screen.py: %s not found" % sys.argv[1])
    print(*found)


main()
