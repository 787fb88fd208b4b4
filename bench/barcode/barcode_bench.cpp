// "Barcode Recognition" on 640 x 480 scenes through the plug-in as a host runs it: time per image in
// each search mode (the operator's default is all directions with preprocessing), and the read rate
// over a set of rendered scenes of every symbology, module width, angle, blur and noise.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "foundation/lib_manager.h"
#include "support/bench_host.h"
#include "foundation/overlay_painter.h"
#include "imagemodel/image.h"
#include "tools/barcode_render.h"

using namespace quorvex;
using namespace barcodes;

namespace {

using qvbench::library;

struct Scene {
    Plane plane;
    std::string code;
    double module;
};

Scene scene(std::string const& code, double module, double angle, int blurRadius, int noise, unsigned seed) {
    Plane p = blankPlane(640, 480);
    Symbol s;
    s.code = code;
    s.module = module;
    s.angle = angle;
    // Printed proportions: EAN bars about 0.7 of the symbol's length, ITF bars about a quarter.
    s.height = (isEan(code) ? 0.7 : 0.25) * symbolLength(s);
    s.cx = 320.3;
    s.cy = 240.4;
    drawSymbol(p, s);
    blur(p, blurRadius);
    addNoise(p, noise, seed);
    return {p, code, module};
}

Image<unsigned char> imageOf(Plane const& p) {
    Image<unsigned char> image(1, p.width, p.height, 0);
    std::copy(p.pixels.begin(), p.pixels.end(), image.channels[0]->data);
    return image;
}

class Recognition {
public:
    Recognition() {
        if (library() != nullptr) library()->createOperator(&op_, "Barcode Recognition");
    }
    ~Recognition() {
        if (op_ != nullptr) library()->releaseOperator(op_);
    }
    bool ok() const { return op_ != nullptr; }

    void mode(char const* text) {
        OperatorProperty* p = op_->parameter("search orintations");
        for (int i = 0; i < p->numSelectables(); ++i)
            if (auto* s = dynamic_cast<WStringObject*>(p->selectable(i)); s && static_cast<WString const&>(*s) == text)
                op_->setParameter("search orintations", s);
    }
    void resolution(double value) { op_->parameter("object resolution")->objectAs<RealValue>()->value = value; }

    // The decoded texts of one run.
    std::vector<std::string> read(Image<unsigned char>& image) {
        OverlayPainter painter;
        op_->setInput("input image", &image);
        op_->setOutput("barcode string", &painter);
        op_->execute();
        op_->setInput("input image", nullptr);
        op_->setOutput("barcode string", nullptr);
        std::vector<std::string> texts;
        auto const& prims = painter.painter()->primitives;
        for (std::size_t i = 0; i + 1 < prims.size(); i += 2)
            if (prims[i].kind == OverlayPrimitive::Rectangle) texts.push_back(prims[i + 1].text.toUtf8());
        return texts;
    }

private:
    ImagingOperator* op_ = nullptr;
};

char const* const kModes[] = {"search all directions", "search horizontal", "search vertical",
                              "search horizontal and vertical"};

void BM_ReadScene(benchmark::State& state) {
    Recognition op;
    if (!op.ok()) {
        state.SkipWithError("module or operator missing");
        return;
    }
    op.mode(kModes[state.range(0)]);
    Scene const s = scene("4006381333931", 3, 0, 1, 6, 1);
    Image<unsigned char> image = imageOf(s.plane);
    std::size_t found = 0;
    for (auto _ : state) {
        // Preprocessing writes the scanned plane back into the input: start from the scene each time.
        state.PauseTiming();
        std::copy(s.plane.pixels.begin(), s.plane.pixels.end(), image.channels[0]->data);
        state.ResumeTiming();
        found = op.read(image).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(kModes[state.range(0)]) + (found == 1 ? ", read" : ", NOT read"));
}
BENCHMARK(BM_ReadScene)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Fraction of scenes whose code is the only result, with the default object resolution and with one
// matched to the module width; the matched rate also by direction: along rows or columns (0, 90 and
// 180 degrees), diagonal (45 and -45) and tilted by 10 degrees, which no scan line follows.
void BM_ReadRate(benchmark::State& state) {
    Recognition op;
    if (!op.ok()) {
        state.SkipWithError("module or operator missing");
        return;
    }
    char const* const codes[] = {"96385074", "4006381333931", "012345678905", "10012345678902"};
    struct Tagged {
        Scene scene;
        int family;  // 0 axis, 1 diagonal, 2 tilted
    };
    std::vector<Tagged> scenes;
    unsigned seed = 1;
    for (char const* code : codes)
        for (double module : {2.0, 3.0, 4.0})
            for (double angle : {0.0, 90.0, 180.0, 45.0, -45.0, 10.0})
                for (int b : {0, 1})
                    for (int noise : {0, 8})
                        scenes.push_back({scene(code, module, angle, b, noise, seed++),
                                          angle == 10.0 ? 2 : (std::abs(angle) == 45.0 ? 1 : 0)});
    double byDefault = 0, matched = 0, familyMatched[3] = {0, 0, 0}, familySize[3] = {0, 0, 0};
    for (auto _ : state) {
        for (Tagged const& t : scenes) {
            Scene const& s = t.scene;
            Image<unsigned char> image = imageOf(s.plane);
            op.resolution(4.0);
            auto texts = op.read(image);
            byDefault += texts.size() == 1 && texts[0] == s.code;
            image = imageOf(s.plane);
            op.resolution(1.5 * s.module);
            texts = op.read(image);
            bool const ok = texts.size() == 1 && texts[0] == s.code;
            matched += ok;
            familyMatched[t.family] += ok;
            familySize[t.family] += 1;
        }
    }
    double const n = static_cast<double>(scenes.size() * state.iterations());
    state.counters["scenes"] = static_cast<double>(scenes.size());
    state.counters["rate_default_res"] = byDefault / n;
    state.counters["rate_matched_res"] = matched / n;
    state.counters["matched_axis"] = familyMatched[0] / familySize[0];
    state.counters["matched_diagonal"] = familyMatched[1] / familySize[1];
    state.counters["matched_tilted"] = familyMatched[2] / familySize[2];
}
BENCHMARK(BM_ReadRate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
