// The int instances that no host can create: other operators build them as members and drive them
// through their ports, exactly as a host does.

#include <gtest/gtest.h>

#include "linear/reference.h"
#include "operators/linear/average.h"
#include "operators/linear/gauss.h"
#include "operators/linear/gauss_differential.h"
#include "operators/linear/log.h"
#include "plugin/operator_support.h"
#include "support/host.h"

using namespace qvtest;

namespace {

template <typename T>
lintest::Plane<T> filtered(ImagingOperator& op, lintest::Plane<T> const& in, char const* name, std::string* outName) {
    Image<T> image = plane<T>(in.width, in.height, in.px, name), out;
    PortBindings bind(op);
    bind.input("input image", &image);
    bind.output("output image", &out);
    op.execute();
    *outName = out.name().toUtf8();
    return {out.width(), out.height(), pixels(out)};
}

// The kernel comes from the plain reference (sigma1 set here, sigma2 2 and angle 45 by default).
template <typename Op>
void expectGaussFamily(lintest::Profile profile, int iterations) {
    Op op(nullptr);
    setInt(op, "iterations", iterations);
    setReal(op, "sigma1", 1.5);
    auto const in = lintest::randomPlane<int>(16, 11, 7, -5000, 5000);
    std::string name;
    EXPECT_EQ(filtered(op, in, "ints", &name).px,
              lintest::gaussFilter(in, lintest::gaussKernel(profile, 1.5, 2, 45), iterations).px);
    EXPECT_EQ(name, op.displayName().toUtf8() + "[1.50,2.00,45," + std::to_string(iterations) + "]@ints");
}

}  // namespace

TEST(IntegerInstances, GaussianFamilyRunsTheSameFrame) {
    expectGaussFamily<OperatorGauss<int>>(lintest::Profile::Gaussian, 2);
    expectGaussFamily<OperatorGaussDifferential<int>>(lintest::Profile::Derivative, 1);
    expectGaussFamily<OperatorLoG<int>>(lintest::Profile::Laplacian, 1);
}

TEST(IntegerInstances, AverageTruncatesTowardZero) {
    OperatorAverage<int> average(nullptr);
    setInt(average, "box width", 4);
    auto const in = lintest::randomPlane<int>(8, 8, 4, -255, 255);
    std::string name;
    EXPECT_EQ(filtered(average, in, "w", &name).px, lintest::boxMean(in, 5, 11, 1).px);
    EXPECT_EQ(name, "Average[5,11,1]@w");
}
