#pragma once

#include <vector>

#include "imagemodel/geometry.h"
#include "operators/recognition/barcode_data1d.h"

// A straight piece between two points; both must have distinct x values.
class LineSegment2D {
public:
    LineSegment2D(quorvex::Point2D<double> const& first, quorvex::Point2D<double> const& second);

    // Crossing of the two lines through the pieces; false for parallel lines. With bounded set, the
    // crossing must lie strictly inside this piece's x and y extent (the other's is not tested).
    bool intersect(LineSegment2D const& other, quorvex::Point2D<double>& out, bool bounded) const;

    quorvex::Point2D<double> first;
    quorvex::Point2D<double> second;
};

// Finds in a scan-line profile the runs of dark bars that may form one symbol, and the edges of the
// bars within a run. Dark bars are minima of the profile, light spaces maxima.
class BCRProfileEvaluator {
public:
    // profile is not owned; maxGap is the largest distance between neighbouring bars of one symbol.
    BCRProfileEvaluator(quorvex::Data1D<unsigned char> const* profile, int maxGap);
    virtual ~BCRProfileEvaluator() = default;

    // Runs of exactly minBars bars, each within maxGap of the next and followed by a wider gap or the
    // line's end; for each, its first and last sample on the line (x, y) is appended to spans.
    std::vector<quorvex::Data1D<unsigned char>> findSegments(int minBars, std::vector<quorvex::Point2D<int>>& spans);

    // Increasing positions where the segment crosses the mean level of its extrema: the index of the
    // sample before each crossing.
    quorvex::Data1D<int> findEdges(quorvex::Data1D<unsigned char> const& segment);

protected:
    quorvex::Data1D<unsigned char> const* profile;
    int maxGap;
};
