#pragma once

#include <type_traits>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average_int.h"
#include "operators/linear/binomial.h"

namespace quorvex {

// "Frequence Equalizer (Byte)" / "(Integer)": unsharp masking with two exchangeable smoothing stages.
// The input is smoothed by the pre-smoothing operator (s), that result by the low-pass operator (l),
// and the output is 2 s - l clamped to the pixel type, "iterations" times over.
template <typename T>
class OperatorFrequenceEqualizer : public ImagingOperatorDefault {
public:
    explicit OperatorFrequenceEqualizer(ImagingLibrary* library);
    ~OperatorFrequenceEqualizer() override = default;

    WString displayName() override {
        if constexpr (std::is_same_v<T, unsigned char>)
            return "Frequence Equalizer (Byte)";
        else if constexpr (std::is_same_v<T, int>)
            return "Frequence Equalizer (Integer)";
        else
            return "Frequence Equalizer";
    }
    int category() override { return CategoryEqualizer; }
    void execute() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
    OperatorAverageInt<T> preAverage_;
    OperatorBinomial<T, int> preBinomial_;
    OperatorAverageInt<T> lowAverage_;
    OperatorBinomial<T, int> lowBinomial_;
    std::vector<Object*> preChoices_;
    std::vector<Object*> lowChoices_;
};

extern template class OperatorFrequenceEqualizer<unsigned char>;
extern template class OperatorFrequenceEqualizer<int>;

}  // namespace quorvex
