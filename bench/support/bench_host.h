#pragma once

// What the benchmarks share: the plug-in bound by path as a host binds it, and a console reporter
// that also keeps each benchmark's time so that a program can print ratios after the table.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/lib_manager.h"

namespace qvbench {

inline quorvex::ImagingLibrary* library() {
    static quorvex::ImagingLibrary* lib = quorvex::LibManager::loadLibrary(QV_IMAGING_MODULE);
    return lib;
}

class TimeCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        for (Run const& r : runs)
            if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of that benchmark in its own unit; 0 when it did not run.
    double time(std::string const& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace qvbench
