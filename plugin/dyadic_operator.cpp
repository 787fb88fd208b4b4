/*
 * Combines two equally sized images plane by plane with the functor chosen in a selectable
 * parameter. The constructor creates one object per operation, keeps it in functors_ and offers a
 * raw pointer to it as a choice; execute() fetches the selected one as a BinaryTransformFunctor
 * and hands it whole planes. The checks on ports, sizes and plane counts come before the first
 * write, and writeResult is told whether the output is also one of the inputs.
 */
#include "plugin/dyadic_operator.h"

#include "plugin/operator_support.h"

namespace quorvex {

template <typename T>
OperatorDyadicSimple<T>::OperatorDyadicSimple(ImagingLibrary* library)
    : ImagingOperatorDefault(library, nullptr, "ImagingOperatorDefault") {
    functors_.emplace_back(new DiffFunctor<T>);
    functors_.emplace_back(new AddFunctor<T>);
    functors_.emplace_back(new MaxFunctor<T>);
    functors_.emplace_back(new MinFunctor<T>);
    functors_.emplace_back(new MeanFunctor<T>);
    functors_.emplace_back(new MultiplyFunctor<T>);
    functors_.emplace_back(new DivideFunctor<T>);
    functors_.emplace_back(new BitNandFunctor<T>);
    functors_.emplace_back(new BitAndFunctor<T>);
    functors_.emplace_back(new BitXorFunctor<T>);
    functors_.emplace_back(new BitOrFunctor<T>);
    // Non-owning pointers in the order of functors_, which keeps the objects alive.
    std::vector<Object*> choices;
    for (auto const& f : functors_) choices.push_back(f.get());
    installSelectableParameter(choices, "dyadic functor", "an arithmetic operator", TypeBinaryFunctorList);
    installInput(&imageAllocator_, "first input image", "first input image", TypeImage, false);
    installInput(&imageAllocator_, "second input image", "second input image", TypeImage, false);
    installOutput(&imageAllocator_, "output image", "output image", TypeImage, false);
}

template <typename T>
void OperatorDyadicSimple<T>::execute() {
    startWatch();
    auto* functor = parameterAs<BinaryTransformFunctor<T>>("dyadic functor");
    auto* first = inputAs<Image<T>>("first input image");
    auto* second = inputAs<Image<T>>("second input image");
    auto* out = outputAs<Image<T>>("output image");
    if (functor == nullptr) throw ParameterError;
    if (first == nullptr || second == nullptr) throw InputError;
    if (out == nullptr) throw OutputError;
    // Both planes are walked with one pixel count, so a smaller second image would be read past
    // its end.
    if (second->width() != first->width() || second->height() != first->height()) throw ParameterError;

    int const planes = first->numChannels(), width = first->width(), height = first->height();
    // Extra planes of the second image are ignored: 1 plane against 3 uses plane 0 only, while 3
    // against 1 throws.
    if (second->numChannels() < planes) throw 0;  // the plane-index error, before the output changes
    WString const firstName = first->name();
    writeResult(*out, out == first || out == second, planes, width, height, [&](Image<T>& result) {
        // One buffer per operand, so whatever planePixels stores for the first plane is not
        // overwritten by the call for the second.
        std::vector<T> zerosFirst, zerosSecond;
        for (int p = 0; p < planes; ++p)
            functor->applyPlane(planePixels(first->channels[p], width, height, zerosFirst),
                                planePixels(second->channels[p], width, height, zerosSecond),
                                result.channels[p]->data, static_cast<std::size_t>(result.channels[p]->size));
    });
    // With the Add functor the prefix is "Add@".
    setOutputName(out, functor->displayName() + WString("@"), firstName);
    stopWatch();
}

template class OperatorDyadicSimple<unsigned char>;

}  // namespace quorvex
