// "Scale x 2" and "Hough Transformation" as a host runs them, against their definitions written
// plainly here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/host.h"

using namespace qvtest;

namespace {

using Byte = Image<unsigned char>;
using Ints = Image<int>;

// Doubles both sides: each source pixel becomes a 2 x 2 block made of itself, its average with the
// right neighbour, its average with the lower one, and the average of all four.
std::vector<unsigned char> scaleReference(std::vector<unsigned char> const& in, int w, int h) {
    // Clamping the coordinates repeats the last column and row, so the x + 1 and y + 1 reads stay
    // inside the image at its edges.
    auto p = [&](int x, int y) { return int(in[static_cast<std::size_t>(std::min(y, h - 1)) * w + std::min(x, w - 1)]); };
    // The cast comes first so that the whole product is computed as size_t.
    std::vector<unsigned char> out(static_cast<std::size_t>(4) * w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The neighbours are widened to int, so the sums of two or four bytes do not overflow,
            // and the shifts then round down: (0 + 255) >> 1 is 127.
            int const P = p(x, y), R = p(x + 1, y), B = p(x, y + 1), D = p(x + 1, y + 1);
            out[static_cast<std::size_t>(2 * y) * 2 * w + 2 * x] = static_cast<unsigned char>(P);
            out[static_cast<std::size_t>(2 * y) * 2 * w + 2 * x + 1] = static_cast<unsigned char>((P + R) >> 1);
            out[static_cast<std::size_t>(2 * y + 1) * 2 * w + 2 * x] = static_cast<unsigned char>((P + B) >> 1);
            out[static_cast<std::size_t>(2 * y + 1) * 2 * w + 2 * x + 1] =
                static_cast<unsigned char>((P + R + B + D) >> 2);
        }
    return out;
}

// Expected result for one plane: acc holds the votes row by row, 180 angle columns wide and rows
// distances high, and view holds the same cells scaled to bytes.
struct Hough {
    int rows;
    std::vector<int> acc;
    std::vector<unsigned char> view;
};

Hough houghReference(std::vector<unsigned char> const& in, int w, int h, int threshold) {
    double const D = std::sqrt(double(h * h + w * w)), cx = w * 0.5, cy = h * 0.5;
    // The number of rows is the image diagonal rounded to the nearest integer: a 20 x 10 image has
    // D = 22.36 and so 22 rows.
    Hough r{static_cast<int>(D + 0.5), {}, {}};
    r.acc.assign(static_cast<std::size_t>(180) * r.rows, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The comparison is strict, so a pixel equal to the threshold casts no vote.
            if (in[static_cast<std::size_t>(y) * w + x] <= threshold) continue;
            for (int k = 0; k < 180; ++k) {
                // atan(1) is pi / 4 and the factor is 4 / 180, so theta is k degrees in radians.
                double const theta = std::atan(1.0) * k * 0.022222222222222223;
                // The cosine goes with the vertical offset, so column 0 collects horizontal lines.
                // Adding D / 2 shifts the signed distance to start near zero, and the 0.5 rounds
                // it before truncation.
                int const rho = static_cast<int>((y - cy) * std::cos(theta) + (x - cx) * std::sin(theta) + D / 2 + 0.5);
                // Rounding can carry an extreme distance past the last row, since D itself was
                // rounded to get the row count; such a vote is dropped.
                if (rho >= 0 && rho < r.rows) ++r.acc[static_cast<std::size_t>(rho) * 180 + k];
            }
        }
    int const m = *std::max_element(r.acc.begin(), r.acc.end());
    // A decimal logarithm built from the binary one. The way it is computed matters because its
    // last bits decide whether a peak truncates to 255 or 254.
    auto lg = [](double v) { return std::log2(v) * std::log10(2.0); };
    // Adding 1 maps a cell without votes to log 1 = 0. A plane with no votes at all is set to 0
    // directly, because the divisor lg(m + 1) would be zero.
    for (int a : r.acc)
        r.view.push_back(m == 0 ? 0 : static_cast<unsigned char>(static_cast<int>(lg(a + 1) * 255 / lg(m + 1))));
    return r;
}

// Wires an operator to one input and two outputs that live in this struct. The operator keeps the
// addresses of view and matrix, so a copied or moved HoughRun would still write to the old ones,
// and the input has to outlive the runs.
struct HoughRun {
    OperatorPtr op = create("Hough Transformation");
    Byte view;
    Ints matrix;

    explicit HoughRun(Byte& input) {
        op->setInput("input image", &input);
        op->setOutput("output image", &view);
        op->setOutput("hough matrix", &matrix);
    }
};

}  // namespace

TEST(ScaleByTwo, PortsAndWorkedValues) {
    auto op = create("Scale x 2");
    EXPECT_EQ(op->category(), CategoryScaling);
    EXPECT_EQ(op->numParameters(), 0);
    ASSERT_EQ(op->numInputs(), 1);
    EXPECT_EQ(op->input(0)->name().toUtf8(), "input image");
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image");
    ASSERT_EQ(op->numOutputs(), 1);
    EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");

    Byte one = plane<unsigned char>(1, 1, {100}, "dot"), out;
    op->setInput("input image", &one);
    op->setOutput("output image", &out);
    op->execute();
    EXPECT_EQ(out.width(), 2);
    EXPECT_EQ(out.height(), 2);
    // Clamping makes all neighbours of a single pixel the pixel itself, so the four averages are
    // all 100.
    EXPECT_EQ(pixels(out), std::vector<unsigned char>(4, 100));

    // The lower neighbour of the one row is the row itself, the right one of the last column itself.
    Byte pair = plane<unsigned char>(2, 1, {0, 255}, "thumb");
    op->setInput("input image", &pair);
    op->execute();
    EXPECT_EQ(out.width(), 4);
    EXPECT_EQ(out.height(), 2);
    // The upper row is 0, (0 + 255) >> 1 = 127, 255 and (255 + 255) >> 1 = 255. The lower row
    // repeats it, because the row below is the same row.
    EXPECT_EQ(pixels(out), (std::vector<unsigned char>{0, 127, 255, 255, 0, 127, 255, 255}));
    // The result is named after the operator, an @ and the name of the input.
    EXPECT_EQ(out.name().toUtf8(), "Scale x 2@thumb");
    EXPECT_EQ(pixels(pair), (std::vector<unsigned char>{0, 255}));
}

TEST(ScaleByTwo, EveryPlaneAgainstThePlainInterpolation) {
    // Images one pixel wide or high clamp at every pixel in that direction.
    for (auto [w, h] : {std::pair{7, 5}, {1, 9}, {9, 1}, {64, 33}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Byte in = noiseImage(3, w, h, static_cast<unsigned>(w * 100 + h));
        Byte const before(in);
        // Keeps the address of the pixel storage, so that a reallocation during the run is seen
        // even if the pixels come out the same.
        unsigned char const* storage = in.channels[0]->data;
        Byte out(3, 2 * w, 2 * h, 9);  // storage of the right size is reused
        auto op = create("Scale x 2");
        op->setInput("input image", &in);
        op->setOutput("output image", &out);
        op->execute();
        ASSERT_EQ(out.numChannels(), 3);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(out, p), scaleReference(pixels(in, p), w, h)) << "plane " << p;
        // The input was never padded: same storage, same pixels, no border record.
        EXPECT_EQ(in.channels[0]->data, storage);
        EXPECT_EQ(in.channels[0]->width, w);
        EXPECT_EQ(in.channels[0]->border.left + in.channels[0]->border.top, 0);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(pixels(in, p), pixels(before, p));
    }
}

TEST(ScaleByTwo, InPlaceEmptyAndRefused) {
    auto op = create("Scale x 2");
    Byte image = noiseImage(2, 5, 4, 3, "self");
    // Computed before the run, because input and output are the same image and the source pixels
    // are gone afterwards.
    std::vector<unsigned char> const expected = scaleReference(pixels(image, 1), 5, 4);
    op->setInput("input image", &image);
    op->setOutput("output image", &image);
    op->execute();
    EXPECT_EQ(image.width(), 10);
    EXPECT_EQ(pixels(image, 1), expected);
    EXPECT_EQ(image.name().toUtf8(), "Scale x 2@self");

    Byte empty, out = plane<unsigned char>(1, 1, {1});
    op->setInput("input image", &empty);
    op->setOutput("output image", &out);
    op->execute();
    // An empty input is no error: the output loses the plane it had.
    EXPECT_EQ(out.numChannels(), 0);

    // A plane too large to double: the image model's size error, before the output changes.
    out = plane<unsigned char>(1, 1, {1});
    Byte huge;
    huge.create(1);
    // The size fields are set directly, without allocating 50000 x 50000 pixels, so the operator
    // has to refuse the size before it reads a pixel.
    huge.channels[0]->width = 50000;
    huge.channels[0]->height = 50000;
    op->setInput("input image", &huge);
    EXPECT_EQ(runCode(*op), 100 + 1);
    EXPECT_EQ(pixels(out), std::vector<unsigned char>{1});
    // Takes back the claimed size before the image is destroyed, as the pixels it describes were
    // not allocated here.
    huge.channels[0]->width = huge.channels[0]->height = 0;

    op->setInput("input image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::InputError);
    op->setInput("input image", &empty);
    op->setOutput("output image", nullptr);
    EXPECT_EQ(thrownCode([&] { op->execute(); }), ImagingOperator::OutputError);
}

TEST(HoughTransformation, Ports) {
    auto op = create("Hough Transformation");
    EXPECT_EQ(op->category(), CategoryHough);
    ASSERT_EQ(op->numParameters(), 1);
    EXPECT_EQ(op->parameter(0)->name().toUtf8(), "threshold");
    EXPECT_EQ(op->parameter(0)->desc().toUtf8(),
              "The hough transformation is applied only to the pixels which exceed this threshold");
    EXPECT_EQ(op->parameter(0)->objectAs<IntValue>()->value, 128);
    ASSERT_EQ(op->numInputs(), 1);
    EXPECT_EQ(op->input(0)->desc().toUtf8(), "input image for this operator");
    ASSERT_EQ(op->numOutputs(), 2);
    EXPECT_EQ(op->output(0)->name().toUtf8(), "output image");
    EXPECT_EQ(op->output(0)->desc().toUtf8(), "visualization image");
    EXPECT_EQ(op->output(1)->name().toUtf8(), "hough matrix");
    EXPECT_EQ(op->output(1)->desc().toUtf8(), "hough matrix");
}

TEST(HoughTransformation, CentrePixelVotesOncePerColumn) {
    Byte in(1, 8, 6, 0);
    // The index is row 3, column 4, which is exactly h / 2 and w / 2, so the distance is 0 for
    // every angle.
    in.channels[0]->data[3 * 8 + 4] = 255;  // dx = dy = 0
    HoughRun run(in);
    run.view.setName("view");
    run.matrix.setName("matrix");
    run.op->execute();
    // The diagonal of 8 x 6 is 10, giving 10 rows, and a distance of 0 lands in row 5.
    int const rows = static_cast<int>(10.0 + 0.5), row = static_cast<int>(10.0 / 2 + 0.5);
    ASSERT_EQ(run.matrix.width(), 180);
    ASSERT_EQ(run.matrix.height(), rows);
    ASSERT_EQ(run.view.width(), 180);
    ASSERT_EQ(run.view.height(), rows);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 180; ++k) {
            ASSERT_EQ(run.matrix.channels[0]->get(k, r), r == row ? 1 : 0) << k << "," << r;
            // The highest count is 1, so a voted cell gives log 2 * 255 / log 2 = 255 and an empty
            // one 0.
            ASSERT_EQ(run.view.channels[0]->get(k, r), r == row ? 255 : 0) << k << "," << r;
        }
    EXPECT_EQ(run.view.name().toUtf8(), "view");
    EXPECT_EQ(run.matrix.name().toUtf8(), "matrix");
}

TEST(HoughTransformation, BlackImagesThresholdsAndLines) {
    Byte black(1, 20, 10, 0);
    HoughRun run(black);
    run.op->execute();
    // A 20 x 10 image gives 22 rows. With no votes the maximum is 0, and the view must be black
    // rather than the result of a division by zero.
    EXPECT_EQ(pixels(run.matrix), std::vector<int>(180u * 22u, 0));
    EXPECT_EQ(pixels(run.view), std::vector<unsigned char>(180u * 22u, 0));

    Byte white(1, 20, 10, 255);
    run.op->setInput("input image", &white);
    setInt(*run.op, "threshold", 255);  // nothing exceeds it
    run.op->execute();
    EXPECT_EQ(pixels(run.view), std::vector<unsigned char>(180u * 22u, 0));

    // A horizontal line: the column of 0 degrees holds w votes in one row.
    Byte line(1, 20, 10, 0);
    for (int x = 0; x < 20; ++x) line.channels[0]->data[7 * 20 + x] = 200;
    run.op->setInput("input image", &line);
    setInt(*run.op, "threshold", 128);
    run.op->execute();
    double const D = std::sqrt(500.0);
    // Row 7 lies 2 below the centre at 5, so 2 + 11.18 + 0.5 = 13.68 truncates to row 13.
    int const row = static_cast<int>(7 - 5 + D / 2 + 0.5);
    EXPECT_EQ(run.matrix.channels[0]->get(0, row), 20);
    EXPECT_EQ(pixels(run.matrix), houghReference(pixels(line), 20, 10, 128).acc);
}

TEST(HoughTransformation, PeaksScaleTo254WhereTheRatioFallsShort) {
    // 13 votes at most: log10(14) * 255 / log10(14) comes out just below 255.
    Byte line(1, 40, 40, 0);
    // Columns 10 to 22 are 13 pixels on the centre row, and at 0 degrees they all vote for the
    // same cell.
    for (int x = 10; x < 23; ++x) line.channels[0]->data[20 * 40 + x] = 255;
    HoughRun run(line);
    run.op->execute();
    std::vector<int> const acc = pixels(run.matrix);
    // The 254 expected below depends on this exact maximum, so the test stops if the count
    // differs.
    ASSERT_EQ(*std::max_element(acc.begin(), acc.end()), 13);
    std::vector<unsigned char> const view = pixels(run.view);
    EXPECT_EQ(*std::max_element(view.begin(), view.end()), 254);
    for (std::size_t i = 0; i < acc.size(); ++i)
        if (acc[i] == 13) {
            EXPECT_EQ(view[i], 254);
        }
}

TEST(HoughTransformation, RandomImagesAgainstThePlainTransform) {
    for (auto [w, h] : {std::pair{33, 20}, {1, 50}, {50, 1}, {16, 16}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Byte in = noiseImage(3, w, h, static_cast<unsigned>(w + 7 * h));
        HoughRun run(in);
        setInt(*run.op, "threshold", 100);
        run.op->execute();
        ASSERT_EQ(run.matrix.numChannels(), 3);
        ASSERT_EQ(run.view.numChannels(), 3);
        for (int p = 0; p < 3; ++p) {
            // Each plane is transformed separately and scaled by its own maximum.
            Hough const expected = houghReference(pixels(in, p), w, h, 100);
            ASSERT_EQ(run.matrix.height(), expected.rows);
            EXPECT_EQ(pixels(run.matrix, p), expected.acc) << "plane " << p;
            EXPECT_EQ(pixels(run.view, p), expected.view) << "plane " << p;
        }
    }
}

TEST(HoughTransformation, AliasedOutputAndMissingPorts) {
    Byte in = noiseImage(1, 12, 9, 5);
    // The expected result has to be taken first, since the run overwrites the input with the view.
    Hough const expected = houghReference(pixels(in), 12, 9, 128);
    HoughRun run(in);
    run.op->setOutput("output image", &in);  // the view replaces the input once every vote is cast
    run.op->execute();
    EXPECT_EQ(pixels(in), expected.view);
    // A correct matrix shows that the votes were read before the view was written over the input.
    EXPECT_EQ(pixels(run.matrix), expected.acc);

    // in now holds the view, so the error checks get a new input.
    Byte other = noiseImage(1, 4, 4, 6);
    run.op->setInput("input image", &other);
    run.op->setOutput("output image", &run.view);
    for (char const* key : {"output image", "hough matrix"}) {
        // The image is kept and put back after the check, so each pass fails for one missing
        // output only.
        Object* kept = run.op->output(WString(key))->object();
        run.op->setOutput(key, nullptr);
        EXPECT_EQ(thrownCode([&] { run.op->execute(); }), ImagingOperator::OutputError) << key;
        run.op->setOutput(key, kept);
    }
    run.op->setInput("input image", nullptr);
    EXPECT_EQ(thrownCode([&] { run.op->execute(); }), ImagingOperator::InputError);
    // The input is still missing here, yet the parameter error is the one raised, so parameters
    // are checked before inputs.
    run.op->setParameter("threshold", nullptr);
    EXPECT_EQ(thrownCode([&] { run.op->execute(); }), ImagingOperator::ParameterError);
}
