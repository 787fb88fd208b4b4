#pragma once

// An operator a host writes itself, offered to composites in place of their own choices: it maps
// "input image" to "output image" pixel by pixel, optionally with another size or plane count.

#include <algorithm>
#include <functional>

#include "support/host.h"

namespace bandtest {

using namespace quorvex;

template <typename T>
class StandIn : public ImagingOperatorDefault {
public:
    explicit StandIn(std::function<T(T)> map, int extraColumns = 0, int extraPlanes = 0)
        : ImagingOperatorDefault(nullptr, nullptr, "StandIn"),
          map_(std::move(map)),
          extraColumns_(extraColumns),
          extraPlanes_(extraPlanes) {
        installInput(&images_, "input image", "input image", TypeImage, false);
        installOutput(&images_, "output image", "output image", TypeImage, false);
    }

    WString displayName() override { return "Stand-in"; }
    int category() override { return CategorySmoothing; }
    void execute() override {
        ++runs;
        auto* in = inputAs<Image<T>>("input image");
        auto* out = outputAs<Image<T>>("output image");
        if (!in) throw InputError;
        if (!out) throw OutputError;
        int const planes = in->numChannels(), w = in->width(), h = in->height();
        int const resultWidth = w + extraColumns_, resultPlanes = planes + extraPlanes_;
        Image<T> result(resultPlanes, resultWidth, h, T(0));
        for (int p = 0; p < std::min(planes, resultPlanes); ++p)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < std::min(w, resultWidth); ++x)
                    result.channels[p]->data[y * resultWidth + x] = map_(in->channels[p]->get(x, y));
        *out = result;
    }

    int runs = 0;

private:
    GenericAllocator<Image<T>> images_;
    std::function<T(T)> map_;
    int extraColumns_, extraPlanes_;
};

// True when neither image port of op holds an object.
inline bool unbound(ImagingOperator& op) {
    return op.input(WString("input image"))->object() == nullptr && op.output(WString("output image"))->object() == nullptr;
}

}  // namespace bandtest
