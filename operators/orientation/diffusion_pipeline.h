#pragma once

#include <cstdint>
#include <vector>

#include "foundation/imaging_operator_default.h"
#include "imagemodel/image.h"

namespace quorvex {

// What "Scale-Adapted Anisotropic Diffusion" and "Fast Anisotropic Diffusion" share: the ports, the
// six stage lists and the run. The input is pre-filtered, auto-contrasted and turned into a background
// mask; then passes of orientation estimation, orientation-steered smoothing and equalization repeat
// while the foreground's mean coherence rises by more than "minimal speed" percent of 255 per pass,
// at most 48 of them, and not on once the rise has grown for 10 passes in a row (noise, not ridges).
// A pass whose mean falls is discarded. Every stage is any imaging operator with the stage's ports,
// driven through them only; a run leaves none of them bound.
class DiffusionPipeline : public ImagingOperatorDefault {
public:
    ~DiffusionPipeline() override = default;

    int category() override { return CategoryAdaptive; }
    void execute() override;

    // The passes the last run made, a discarded one included (0 before the first run); for
    // benchmarks and diagnostics, which have no port for it.
    std::uint64_t lastPassCount() const { return lastPasses_; }

protected:
    // The planes a pass resets in the background and freezes where the coherence is high: every plane,
    // or only the first (the others keep what the equalizer wrote).
    enum class SettledPlanes { All, First };

    // The members a pipeline selects by default, one per stage.
    struct Stages {
        ImagingOperatorDefault* preFilter = nullptr;
        ImagingOperatorDefault* orientation = nullptr;
        ImagingOperatorDefault* smoothing = nullptr;
        ImagingOperatorDefault* equalizer = nullptr;
        ImagingOperatorDefault* background = nullptr;
        ImagingOperatorDefault* binarization = nullptr;
    };

    DiffusionPipeline(ImagingLibrary* library, SettledPlanes settled);

    // Installs the ports, offering the lists as they stand: the derived constructor fills the lists
    // with its members first.
    void installPorts();

    // The defaults both pipelines give: the pre-filter's scale estimator searches deviations 1.8 to
    // 3.5, the members are selected, and the binarization works with 11 x 11 rings. Values are
    // written only where their objects' ranges admit them.
    void selectStages(Stages const& stages);

    GenericAllocator<Image<unsigned char>> imageAllocator_;
    std::vector<Object*> orientationChoices_;
    std::vector<Object*> smoothingChoices_;
    std::vector<Object*> backgroundChoices_;
    std::vector<Object*> equalizerChoices_;
    std::vector<Object*> preFilterChoices_;
    std::vector<Object*> binarizationChoices_;

private:
    SettledPlanes settled_;
    std::uint64_t lastPasses_ = 0;
};

// Writes into the value object of a parameter of `op`, where that object is a number of the value's
// kind and its range admits the value.
void setMemberValue(Operator& op, WString const& key, int value);
void setMemberValue(Operator& op, WString const& key, double value);

}  // namespace quorvex
