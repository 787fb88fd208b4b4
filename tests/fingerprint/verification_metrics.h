#pragma once

// Error rates of a verification experiment from its genuine and impostor scores.

#include <algorithm>
#include <vector>

namespace fptest {

struct ErrorRates {
    double eer = 1;     // equal error rate
    double fmr100 = 1;  // false non-match rate at a false match rate of at most 1%
};

// Share of impostor scores that reach the threshold.
inline double falseMatchRate(std::vector<double> const& impostor, double threshold) {
    if (impostor.empty()) return 0;
    return double(std::count_if(impostor.begin(), impostor.end(), [&](double s) { return s >= threshold; })) /
           double(impostor.size());
}

// Share of genuine scores below the threshold.
inline double falseNonMatchRate(std::vector<double> const& genuine, double threshold) {
    if (genuine.empty()) return 0;
    return double(std::count_if(genuine.begin(), genuine.end(), [&](double s) { return s < threshold; })) /
           double(genuine.size());
}

inline ErrorRates errorRates(std::vector<double> const& genuine, std::vector<double> const& impostor) {
    std::vector<double> thresholds = genuine;
    thresholds.insert(thresholds.end(), impostor.begin(), impostor.end());
    thresholds.push_back(2.0);  // above every score: nothing matches
    std::sort(thresholds.begin(), thresholds.end());
    ErrorRates r;
    double bestGap = 2;
    for (double t : thresholds) {
        double const fmr = falseMatchRate(impostor, t);
        double const fnmr = falseNonMatchRate(genuine, t);
        double const gap = std::max(fmr, fnmr) - std::min(fmr, fnmr);
        if (gap < bestGap || (gap == bestGap && (fmr + fnmr) / 2 < r.eer)) {
            bestGap = gap;
            r.eer = (fmr + fnmr) / 2;
        }
        if (fmr <= 0.01) r.fmr100 = std::min(r.fmr100, fnmr);
    }
    return r;
}

}  // namespace fptest
