/*
 * Exercises the bookkeeping of ImagingOperatorDefault: installing ports, looking them up by index
 * or key, attaching objects, and building the text put before output names. TestOperator opens up
 * the install helpers so that each test can assemble the ports it needs. Tracked counts living
 * objects, which shows who deletes what: the operator owns what its allocators make, while an
 * attached object stays with the caller.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "foundation/imaging_operator_default.h"

using namespace quorvex;

namespace {

// A minimal operator whose constructor installs whatever the test asks for.
class TestOperator : public ImagingOperatorDefault {
public:
    explicit TestOperator(WString name = "Median") : ImagingOperatorDefault(nullptr, nullptr, "ImagingOperatorDefault"), name_(name) {}
    // This name begins the output prefix, as in "Median[11,11,1]@".
    WString displayName() override { return name_; }
    int category() override { return CategorySmoothing; }
    void execute() override {}

    using ImagingOperatorDefault::installInt;
    using ImagingOperatorDefault::installReal;

private:
    WString name_;
};

// Counts destructions so that ownership rules can be observed.
struct Tracked : Object {
    // One count serves all tests, so a test that reads it sets it to 0 first.
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

struct TrackedAllocator : ObjectAllocator {
    Object* create() override { return new Tracked; }
};

// The object must be an IntValue; for another type the cast gives null, which is not checked here.
int intValue(Object* o) { return dynamic_cast<IntValue*>(o)->value; }

}  // namespace

TEST(ImagingOperatorDefault, OperatorWithoutPorts) {
    TestOperator op;
    // A failed lookup by key gives null, whereas a failed lookup by index throws.
    EXPECT_EQ(op.parameter(WString("anything")), nullptr);
    EXPECT_EQ(op.input(WString("anything")), nullptr);
    EXPECT_THROW(op.parameter(0), ImagingOperator::ExceptionEnum);
    // EXPECT_THROW compares only the type, so the enum value needs a catch of its own.
    try {
        op.output(0);
        FAIL();
    } catch (ImagingOperator::ExceptionEnum e) {
        EXPECT_EQ(e, ImagingOperator::IndexError);
    }
    // A negative index throws a different type from an index past the end.
    EXPECT_THROW(op.input(-1), std::out_of_range);
    EXPECT_TRUE(op.checkParameters() && op.checkInputs() && op.checkOutputs());
    EXPECT_TRUE(op.selfcheck());
    EXPECT_TRUE(op.createOutputPrefix(nullptr) == "Median@");
}

TEST(ImagingOperatorDefault, DuplicateKeysShareTheLastObjectAndBothAreOwned) {
    Tracked::alive = 0;
    // Declared outside the block so that the allocator outlives the operator that refers to it.
    TrackedAllocator alloc;
    {
        TestOperator op;
        op.installParameter(&alloc, "k", "first", TypeInt, true);
        op.installParameter(&alloc, "k", "second", TypeInt, true);
        EXPECT_EQ(Tracked::alive, 2);
        ASSERT_EQ(op.numParameters(), 2);
        // Both ports now hold the second object, but the first is still alive and owned by the
        // operator.
        EXPECT_EQ(op.parameter(0)->object(), op.parameter(1)->object());
        EXPECT_TRUE(op.parameter(WString("k"))->desc() == "first");
        // Removes only the first port with the key; the second one stays.
        op.deinstallProperty("k");
        ASSERT_EQ(op.numParameters(), 1);
        EXPECT_TRUE(op.parameter(0)->desc() == "second");
        EXPECT_EQ(Tracked::alive, 2);  // objects live until the operator dies
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(ImagingOperatorDefault, SettersReachEveryPortOfAKeyAndIgnoreUnknownKeys) {
    TestOperator op;
    op.installInput(nullptr, "input image", "a", TypeImage, false);
    op.installInput(nullptr, "input image", "b", TypeImage, false);
    op.installOutput(nullptr, "output image", "c", TypeImage, false);
    // The ports were given no allocator, so they start without an object and fail the check.
    EXPECT_FALSE(op.checkInputs());
    EXPECT_FALSE(op.selfcheck());
    // This object lives on the stack, so the operator must never delete it.
    Object image;
    op.setInput("input image", &image);
    EXPECT_EQ(op.input(0)->object(), &image);
    EXPECT_EQ(op.input(1)->object(), &image);
    op.setInput("no such port", nullptr);
    op.setOutput("input image", nullptr);  // wrong list: nothing happens
    EXPECT_EQ(op.input(0)->object(), &image);
    EXPECT_TRUE(op.checkInputs());
    EXPECT_FALSE(op.checkOutputs());
    op.setOutput("output image", &image);
    EXPECT_TRUE(op.selfcheck());
    op.setInput("input image", nullptr);
    EXPECT_FALSE(op.checkInputs());
    EXPECT_EQ(op.input(0)->pclass(), ClassInput);
    EXPECT_EQ(op.output(0)->pclass(), ClassOutput);
    EXPECT_EQ(op.input(0)->oper(), &op);
}

TEST(ImagingOperatorDefault, CallerObjectsAreNeverDeleted) {
    Tracked::alive = 0;
    auto* mine = new Tracked;
    {
        TestOperator op;
        op.installInput(nullptr, "input image", "in", TypeImage, false);
        op.setInput("input image", mine);
        op.deinstallAllProperties();
        EXPECT_EQ(op.numInputs(), 0);
    }
    // Neither removing the ports nor destroying the operator may touch the attached object, so the
    // test deletes it itself.
    EXPECT_EQ(Tracked::alive, 1);
    delete mine;
}

TEST(ImagingOperatorDefault, OutputPrefixFormatsNumericParameters) {
    TestOperator median;
    median.installInt("box width", "w", 11);
    median.installInt("box height", "h", 11);
    median.installInt("iterations", "i", 1);
    // Values follow the order of installation.
    EXPECT_TRUE(median.createOutputPrefix(nullptr) == "Median[11,11,1]@");
    median.installInput(nullptr, "input image", "in", TypeImage, false);
    // When a port is passed, its key is added in parentheses.
    EXPECT_TRUE(median.createOutputPrefix(median.input(0)) == "Median(input image)[11,11,1]@");
    Object thumb(nullptr, "thumb");
    median.setOutputName(&thumb, median.createOutputPrefix(nullptr), WString("thumb"));
    EXPECT_TRUE(thumb.name() == "Median[11,11,1]@thumb");

    TestOperator real("Gaussian");
    real.installReal("sigma", "s", 0.5);
    // Real values are printed with two decimals.
    EXPECT_TRUE(real.createOutputPrefix(nullptr) == "Gaussian[0.50]@");

    // A selectable list first, then two integers; a detached value is skipped.
    TestOperator mixed("Pixel");
    WStringObject choice("a");
    mixed.installSelectableParameter({&choice}, "functor", "f", TypeUnaryFunctorList);
    // A selected string adds neither text nor a comma, so the list still begins with 3.
    mixed.setParameter("functor", &choice);
    mixed.installInt("a", "a", 3);
    mixed.installInt("b", "b", 5);
    EXPECT_TRUE(mixed.createOutputPrefix(nullptr) == "Pixel[3,5]@");
    mixed.setParameter("a", nullptr);
    EXPECT_TRUE(mixed.createOutputPrefix(nullptr) == "Pixel[5]@");
    EXPECT_FALSE(mixed.checkParameters());
}

TEST(ImagingOperatorDefault, OutputPrefixConvertsEveryIntegerKindToInt) {
    TestOperator op("T");
    NumericValue<char, Range<char>> c(static_cast<char>(-3));
    // Above the range of int, so it wraps: 3000000000 - 4294967296 = -1294967296.
    NumericValue<unsigned int, Range<unsigned int>> big(3000000000u);
    NumericValue<float, Range<float>> f(2.345f);
    NumericValue<long long, Range<long long>> other(7);  // not a listed kind: counted, no text
    // Supplies the objects the ports start with; the calls to setParameter below replace them all.
    IntValue::Allocator unused(0);
    op.installParameter(&unused, "c", "", TypeInt, false);
    op.installParameter(&unused, "u", "", TypeInt, false);
    op.installParameter(&unused, "f", "", TypeReal, false);
    op.installParameter(&unused, "o", "", TypeInt, false);
    op.setParameter("c", &c);
    op.setParameter("u", &big);
    op.setParameter("f", &f);
    op.setParameter("o", &other);
    // The comma before the closing bracket belongs to the fourth value, which takes a place but
    // prints nothing.
    EXPECT_EQ(op.createOutputPrefix(nullptr).toUtf8(), "T[-3,-1294967296,2.35,]@");
}

TEST(ImagingOperatorDefault, SharedAllocatorKeepsTheDefaultWrittenLast) {
    TestOperator op;
    op.installInt("a", "a", 3);
    op.installInt("b", "b", 7);
    EXPECT_EQ(intValue(op.parameter(0)->object()), 3);
    EXPECT_EQ(intValue(op.parameter(1)->object()), 7);
    // Both ports share one allocator, whose default is now 7. The object in port a was made before
    // the second install and keeps its 3.
    Object* made = op.parameter(0)->allocator()->create();
    EXPECT_EQ(intValue(made), 7);
    // An object made by calling the allocator directly belongs to the caller.
    delete made;
    EXPECT_EQ(op.parameter(0)->type(), TypeInt);
    EXPECT_EQ(op.parameterAs<IntValue>("b")->value, 7);
    // Asking for the wrong value type gives null instead of a conversion.
    EXPECT_EQ(op.parameterAs<RealValue>("b"), nullptr);
}

// The watch counts milliseconds from start to stop: a run that sleeps a known time records at least
// that, and not the clock's reading itself (bounded far above any sleep here, however loaded the machine).
TEST(ImagingOperator, StopWatchRecordsTheTimeBetweenStartAndStop) {
    TestOperator op;
    // The watch reads zero until it has been used.
    EXPECT_EQ(op.getWatch(), 0u);
    op.startWatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    op.stopWatch();
    EXPECT_GE(op.getWatch(), 40u);
    EXPECT_LT(op.getWatch(), 60000u);
    EXPECT_EQ(op.library(), nullptr);
}
