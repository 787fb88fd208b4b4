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
        for (Run const& r : runs) {
            if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of that benchmark in its own unit; 0 when it did not run.
    double time(std::string const& name) const { return find(times_, name); }
    // The median time of a repeated benchmark, by function name and arguments ("BM_Ours/0/512", or
    // "BM_Name" without arguments); 0 when it did not run.
    double median(std::string const& name) const { return find(medians_, name); }

private:
    static double find(std::map<std::string, double> const& m, std::string const& name) {
        auto it = m.find(name);
        return it == m.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

// Initialises the library with repetitions of all benchmarks run interleaved, so that ours and a
// peer's see the same machine load. False when the command line holds unknown arguments.
inline bool initializeInterleaved(int argc, char** argv) {
    static std::vector<char*> args;  // the library may keep pointers into the command line
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace qvbench
