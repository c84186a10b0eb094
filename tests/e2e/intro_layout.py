"""Where the intro puts its ring of dots and its key prompt, as the programs must draw them."""

import math

# 73 dots 5 degrees apart, 200 pixels round the centre of the screen, in these colours in turn.
DOT_COLOURS = [10, 13, 9, 12, 15, 11, 14]
DOT_COUNT = 73
PROMPT_ROW, PROMPT_COLUMN = 27, 28


def dot(k):
    """The pixel of dot k and its colour."""
    theta = math.radians(5 * k)
    return (round(200 * math.cos(theta) + 320), round(200 * math.sin(theta) + 240)), DOT_COLOURS[k % 7]


def cell_box(row, column):
    """The pixels of a text cell (8 x 16, rows and columns from 1) as x and y ranges."""
    return range(8 * (column - 1), 8 * column), range(16 * (row - 1), 16 * row)
