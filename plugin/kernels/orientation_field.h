#pragma once

namespace quorvex {

// Marks in a mask of stride x height bytes (255) the line of block (column, row) of a block x block
// grid: through the block centre, `angle` degrees from the x axis (counter-clockwise on the screen),
// trunc(block * length) / 2 pixels to either side. Points outside the mask are not marked. Returns -1
// (nothing marked) when length is not in [0, 1], else 0.
int drawOrientationSegment(unsigned char* mask, int stride, int height, int block, int column, int row, double angle,
                           double length);

// Paints `color` over a width x height byte plane along the mean orientation of every block x block
// block of an orientation map (0 none, v = 1 + bin of `orientations` bins over 180 degrees), each line
// as long as the root of the block's mean coherence (a 0..255 map). The grid covers the plane and at
// least one more row and column of blocks; block pixels beyond the plane repeat its second-to-last
// row or column. All three planes are width x height without gaps; out shares no storage with the
// maps. Returns 0, or -1 for a block or a number of orientations below 1 (nothing painted).
int drawOrientationField(unsigned char* out, unsigned char const* orientation, unsigned char const* coherence,
                         int width, int height, int block, unsigned char color, int orientations);

}  // namespace quorvex
