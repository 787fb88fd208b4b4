/*
 * Declares the byte-image hat as a box operator. The ports and window parameters that execute
 * reads come from ImagingBoxOperator; this class adds the name, the category and the run, and the
 * template is instantiated in one source file.
 */
#pragma once

#include <type_traits>

#include "operators/linear/imaging_box_operator.h"

namespace quorvex {

// "White Cylindric Hat": |x - opening|, the bright details narrower than the window.
template <typename T>
class OperatorWhiteCylindricHat : public ImagingBoxOperator<T> {
    static_assert(std::is_same_v<T, unsigned char>, "the hat works on byte images");

public:
    explicit OperatorWhiteCylindricHat(ImagingLibrary* library)
        : ImagingBoxOperator<T>(library, nullptr, "ImagingBoxOperator") {}
    ~OperatorWhiteCylindricHat() override = default;

    WString displayName() override { return "White Cylindric Hat"; }
    int category() override { return CategoryMorphology; }
    void execute() override;
};

extern template class OperatorWhiteCylindricHat<unsigned char>;

}  // namespace quorvex
