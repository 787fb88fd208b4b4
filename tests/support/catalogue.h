/*
 * Keeps the expected operators in a constant array and finds one by scanning it for a display
 * name. The lookup hands out pointers into that array, which lasts for the whole program, so
 * callers may keep them and must not free them. Being inline, the array is one object shared by
 * every source file that includes the header. Including it also makes the `quorvex` names visible
 * inside `qvtest`, which the category constants rely on.
 */
#pragma once

// The catalogue as a host sees it: every entry's display name, category and the pixel type of the
// images it reads, in registration order. The catalogue test compares the module with this table
// in full; other tests look entries up here rather than restating them.

#include <string>

#include "foundation/operator.h"

namespace qvtest {

// Plain pointers to string literals keep the type usable in a constexpr table and leave nothing to
// own. The rows are filled by position, so reordering the fields means reordering every row.
struct CatalogueEntry {
    char const* name;
    int category;
    // Compare this as text, not by pointer. The spelling is the one `rawDifference` tests for in
    // `RawImage::pixelType`.
    char const* pixelType;
};

inline constexpr char const* kByte = "unsigned char";
inline constexpr char const* kInt = "int";

using namespace quorvex;

// Row order is part of the expectation, so a new operator belongs where it is registered, not
// beside its category: "Gabor" is a band-pass entry that follows the adaptive ones. Names must
// match the module character for character, unusual spellings included, since they are also the
// lookup key.
inline constexpr CatalogueEntry kCatalogue[] = {
    {"Dyadic Simple Operator", CategoryDyadic, kByte},
    {"Cylindric Hat Contrast", CategoryMorphology, kByte},
    {"White Cylindric Hat", CategoryMorphology, kByte},
    {"Black Cylindric Hat", CategoryMorphology, kByte},
    {"Morphological Alternating Operator", CategoryMorphology, kByte},
    {"Morphological Skeleton", CategoryMorphology, kByte},
    {"Morphological Toggle Contrast", CategoryMorphology, kByte},
    {"Morphological Enchancement", CategoryMorphology, kByte},
    {"Morphological Convex Hull", CategoryMorphology, kByte},
    {"Closing By A Half Plane", CategoryMorphology, kByte},
    {"Closing", CategoryMorphology, kByte},
    {"Opening", CategoryMorphology, kByte},
    {"Erosion", CategoryMorphology, kByte},
    {"Dilation", CategoryMorphology, kByte},
    {"Frequence Equalizer (Byte)", CategoryEqualizer, kByte},
    {"Frequence Equalizer (Integer)", CategoryEqualizer, kInt},
    {"Derivative of Gaussian", CategoryEqualizer, kByte},
    {"Difference Of Gaussian", CategoryBandPass, kByte},
    {"Laplacian of Gaussian", CategoryBandPass, kByte},
    {"Laplacian of Gaussian IC", CategoryBandPass, kByte},
    {"Adaptive Frequence Equalizer", CategoryAdaptive, kByte},
    {"Adaptive Frequence Equalizer II", CategoryAdaptive, kByte},
    {"Adaptive Scale-Space Gabor", CategoryAdaptive, kByte},
    {"Adaptive Scale-Space LoG IC", CategoryAdaptive, kByte},
    {"Scale-Adapted Anisotropic Diffusion", CategoryAdaptive, kByte},
    {"Fast Anisotropic Diffusion", CategoryAdaptive, kByte},
    {"DDSF-Operator", CategoryAdaptive, kByte},
    {"ADBF-Operator", CategoryAdaptive, kByte},
    {"Adaptive Gaussian II", CategoryAdaptive, kByte},
    {"Adaptive Gaussian", CategoryAdaptive, kByte},
    {"Adaptive Gaussian Fast", CategoryAdaptive, kByte},
    {"Gabor", CategoryBandPass, kByte},
    {"Gabor IC", CategoryBandPass, kByte},
    {"Gabor Separable", CategoryBandPass, kByte},
    {"Gabor Separable IC", CategoryBandPass, kByte},
    {"Gaussian Pyramid", CategorySmoothing, kByte},
    {"Gaussian", CategorySmoothing, kByte},
    {"Binomial (Byte)", CategorySmoothing, kByte},
    {"Binomial (Integer)", CategorySmoothing, kInt},
    {"Average", CategorySmoothing, kByte},
    {"Average Int (byte)", CategorySmoothing, kByte},
    {"Average Int (integer)", CategorySmoothing, kInt},
    {"Median", CategorySmoothing, kByte},
    {"Local Orientation II", CategoryEstimator, kByte},
    {"Orientation And Frequency Estimator", CategoryEstimator, kByte},
    {"Gabor-Based-IC Scale Space Estimator", CategoryEstimator, kByte},
    {"Gabor-Based Scale Space Estimator", CategoryEstimator, kByte},
    {"Scale Space Estimator", CategoryEstimator, kByte},
    {"Local Orientation", CategoryEstimator, kByte},
    {"Simple Pixel Transformer", CategoryPoint, kByte},
    {"Auto Contrast", CategoryPoint, kByte},
    {"Binary Skeletonizer", CategoryBinary, kByte},
    {"Labeling", CategoryBinary, kByte},
    {"Background Segmentation", CategoryBinary, kByte},
    {"Vector Field Generator", CategoryGenerator, kByte},
    {"Gaussian Filter Visualizer", CategoryGenerator, kByte},
    {"1D-Wave Generator", CategoryGenerator, kByte},
    {"2D-Wave Generator", CategoryGenerator, kByte},
    {"Ring Pattern Generator", CategoryGenerator, kByte},
    {"Scale x 2", CategoryScaling, kByte},
    {"Hough Transformation", CategoryHough, kByte},
    {"Barcode Recognition", CategoryRecognition, kByte},
    {"Fingerprint Encoder", CategoryRecognition, kByte},
    {"Fingerprint Matcher", CategoryRecognition, kByte},
};

// The table's entry of that display name; nullptr when there is none.
inline CatalogueEntry const* catalogueEntry(std::string const& name) {
    // Iterating by reference matters: the address returned must be that of the table's row, not of
    // a loop copy that dies on return. The comparison covers the whole name and its case, so
    // "Closing" passes over the earlier "Closing By A Half Plane", while "labeling" finds nothing.
    for (CatalogueEntry const& e : kCatalogue)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace qvtest
