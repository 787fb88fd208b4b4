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

// Console output as usual; the median time of every repeated benchmark is kept, by function name
// and arguments ("BM_Ours/0/2048", or "BM_Name" without arguments).
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        for (Run const& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians_[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The median time in the benchmark's unit; 0 when it did not run.
    double median(std::string const& name) const {
        auto it = medians_.find(name);
        return it == medians_.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> medians_;
};

// Initialises the library with repetitions of all benchmarks run interleaved, so that ours and a
// peer's see the same machine load. False when the command line holds unknown arguments.
inline bool initializeInterleaved(int argc, char** argv) {
    static std::vector<char*> args;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace qvbench
