// Every operator of the catalogue, from its defaults, on small images; then with each port unbound
// in turn. A run may succeed or throw the framework's or the image model's error, never crash
// (the sanitizer build checks every access).

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/catalogue_run.h"

using namespace qvtest;

class CatalogueSmoke : public testing::TestWithParam<std::string> {};

TEST_P(CatalogueSmoke, RunsFromDefaultsAndRefusesEveryMissingPort) {
    std::string const name = GetParam();
    struct Size {
        int w, h;
    };
    std::mt19937 rng(7);
    for (Size s : {Size{40, 36}, Size{1, 1}, Size{3, 17}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        std::vector<unsigned char> grey(static_cast<std::size_t>(s.w * s.h));
        for (auto& g : grey) g = static_cast<unsigned char>(rng());
        auto op = create(name.c_str());
        ASSERT_NE(op, nullptr);
        Bound bound;
        bindAll(*op, bound, grey, s.w, s.h);
        int const first = runCode(*op);
        EXPECT_TRUE(first == 0 || first >= 100) << "defaults gave error " << first;
        EXPECT_EQ(runCode(*op), first) << "a second run differs";

        // Each port alone unbound: the run must refuse with the code of its list.
        struct List {
            int count;
            OperatorProperty* (ImagingOperator::*at)(int const&);
            void (ImagingOperator::*set)(WString const&, Object*);
            int code;
        };
        List const lists[] = {
            {op->numParameters(), &ImagingOperator::parameter, &ImagingOperator::setParameter,
             ImagingOperator::ParameterError},
            {op->numInputs(), &ImagingOperator::input, &ImagingOperator::setInput, ImagingOperator::InputError},
            {op->numOutputs(), &ImagingOperator::output, &ImagingOperator::setOutput, ImagingOperator::OutputError},
        };
        for (List const& list : lists) {
            for (int i = 0; i < list.count; ++i) {
                OperatorProperty* p = ((*op).*list.at)(i);
                WString const key = p->name();
                Object* kept = p->object();
                ((*op).*list.set)(key, nullptr);
                EXPECT_EQ(runCode(*op), list.code) << "port " << key.toUtf8() << " unbound";
                ((*op).*list.set)(key, kept);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueSmoke, testing::ValuesIn(catalogueNames()),
                         [](testing::TestParamInfo<std::string> const& info) {
                             std::string id;
                             for (char c : info.param) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return id;
                         });
