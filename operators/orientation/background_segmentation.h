#pragma once

#include <type_traits>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"
#include "operators/linear/average.h"

namespace quorvex {

// "Background Segmentation": textured (object) regions bright, flat background dark. The output is
// min(S * S, 255) with S = closing(opening(post(|low(t) - t|))) and t the toggle contrast of the
// input, or of its 3 x 3 median when "use median" is not 0; toggle, opening and closing share the
// square window "morphological mask". The two smoothing stages are selectable sub-operators, by
// default the members (7 x 7 and 21 x 21 averages); any imaging operator with an "input image" and an
// "output image" may take their place. Composites that own an instance drive it through its ports.
template <typename T>
class OperatorBackgroundSegmentation : public ImagingOperatorDefault {
    static_assert(std::is_same_v<T, unsigned char>, "the segmentation squares with byte saturation");

public:
    explicit OperatorBackgroundSegmentation(ImagingLibrary* library);
    ~OperatorBackgroundSegmentation() override = default;

    WString displayName() override { return "Background Segmentation"; }
    int category() override { return CategoryBinary; }
    void execute() override;
    // Binds the mask member (11) and the two smoothing members, and gives those their windows (7 and
    // 21) and one iteration; "use median" keeps its value. Nothing it meets gets out as an exception.
    void setDefaultValues() override;

private:
    GenericAllocator<Image<T>> imageAllocator_;
    std::vector<Object*> lowPassChoices_;
    std::vector<Object*> postSmoothingChoices_;
    IntValue mask_;
    OperatorAverage<unsigned char> lowPass_;
    OperatorAverage<unsigned char> postSmoothing_;
};

extern template class OperatorBackgroundSegmentation<unsigned char>;

}  // namespace quorvex
