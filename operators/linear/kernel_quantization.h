#pragma once

namespace quorvex {

// Integer kernels for the Gaussian family: a real kernel (row-major, width columns by height rows) is
// scaled so that its largest magnitude becomes 126, rounded half away from zero and rewritten in place.
// Every returned array is allocated with new[] and belongs to the caller.

// Rounds, crops the all-zero outer rows and columns, makes both sizes odd (a zero row below and a zero
// column to the right when needed). divisor = sum of the weight magnitudes. A kernel without a non-zero
// finite element gives the 1 x 1 kernel {0} with divisor 0.
void quantizeKernelCropped(double* kernel, int width, int height, int* outWidth, int* outHeight, int* divisor,
                           int** outKernel);

// Scales by the largest element value (signed), rounds and narrows every weight to a signed byte (its low
// eight bits), without cropping. A kernel without a positive element gives all weights 0.
void quantizeKernel(double* kernel, int width, int height, int* outWidth, int* outHeight, int* sum, int* sumAbs,
                    int** outKernel);

// The cropped kernel as its non-zero weights and their element offsets from the centre pixel in a plane
// whose rows are rowStride elements apart, listed column by column.
void sparseKernel(double* kernel, int width, int height, int rowStride, int* count, int* divisor, int** weights,
                  int** offsets);

}  // namespace quorvex
