#pragma once

// Which vector path the kernels take. The build targets plain x86-64; wider bodies are compiled for
// their instruction set alone (target attributes) and chosen here at run time. QV_SIMD=portable,
// avx2 or avx512 lowers the choice (a request above what the CPU runs is ignored), so one machine
// can run and compare every path it supports.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quorvex {

enum class SimdLevel : int { Portable = 0, Avx2 = 1, Avx512 = 2 };

inline char const* simdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::Avx512: return "avx512";
        case SimdLevel::Avx2: return "avx2";
        default: return "portable";
    }
}

namespace detail {

inline SimdLevel detectSimdLevel() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return SimdLevel::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::Avx2;
#endif
    return SimdLevel::Portable;
}

inline SimdLevel limitByEnvironment(SimdLevel hardware) {
    char const* request = std::getenv("QV_SIMD");
    if (request == nullptr) return hardware;
    SimdLevel wanted = hardware;
    if (std::strcmp(request, "portable") == 0 || std::strcmp(request, "scalar") == 0) wanted = SimdLevel::Portable;
    else if (std::strcmp(request, "avx2") == 0) wanted = SimdLevel::Avx2;
    else if (std::strcmp(request, "avx512") == 0) wanted = SimdLevel::Avx512;
    return static_cast<int>(wanted) < static_cast<int>(hardware) ? wanted : hardware;
}

// -1: no override; tests pin a level with ScopedSimdLevel.
inline std::atomic<int> simdOverride{-1};

}  // namespace detail

// The widest path this CPU runs, whatever the environment asks.
inline SimdLevel hardwareSimdLevel() {
    static SimdLevel const level = detail::detectSimdLevel();
    return level;
}

// The path kernels take: the hardware's, lowered by QV_SIMD or a test's ScopedSimdLevel.
inline SimdLevel simdLevel() {
    int const pinned = detail::simdOverride.load(std::memory_order_relaxed);
    if (pinned >= 0) return static_cast<SimdLevel>(pinned);
    static SimdLevel const level = detail::limitByEnvironment(hardwareSimdLevel());
    return level;
}

inline bool simdAtLeast(SimdLevel level) { return static_cast<int>(simdLevel()) >= static_cast<int>(level); }

// The 8-bit dot products (VNNI) that some AVX-512 processors add: only where the AVX-512 path is taken.
inline bool simdByteDotProducts() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static bool const present = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vnni") != 0;
    }();
    return present && simdAtLeast(SimdLevel::Avx512);
#else
    return false;
#endif
}

// Every level this CPU can run, lowest first: what a kernel test compares against the portable path.
inline std::vector<SimdLevel> supportedSimdLevels() {
    std::vector<SimdLevel> levels;
    for (int l = 0; l <= static_cast<int>(hardwareSimdLevel()); ++l) levels.push_back(static_cast<SimdLevel>(l));
    return levels;
}

// One line for benchmark output: the path taken and the CPU features behind it.
inline std::string simdDescription() {
    std::string text = std::string("path ") + simdLevelName(simdLevel()) + " (cpu:";
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    struct Feature {
        char const* name;
        bool present;
    };
    Feature const features[] = {{"sse4.2", __builtin_cpu_supports("sse4.2") != 0},
                                {"avx2", __builtin_cpu_supports("avx2") != 0},
                                {"fma", __builtin_cpu_supports("fma") != 0},
                                {"avx512f", __builtin_cpu_supports("avx512f") != 0},
                                {"avx512bw", __builtin_cpu_supports("avx512bw") != 0},
                                {"avx512vnni", __builtin_cpu_supports("avx512vnni") != 0}};
    for (Feature const& f : features)
        if (f.present) text += std::string(" ") + f.name;
#endif
    return text + ")";
}

// Pins the path for a scope (tests); a level above the hardware's is lowered to it. Not for use
// while other threads run kernels.
class ScopedSimdLevel {
public:
    explicit ScopedSimdLevel(SimdLevel level)
        : saved_(detail::simdOverride.load()) {
        int const hw = static_cast<int>(hardwareSimdLevel());
        int const wanted = static_cast<int>(level);
        detail::simdOverride.store(wanted < hw ? wanted : hw);
    }
    ~ScopedSimdLevel() { detail::simdOverride.store(saved_); }
    ScopedSimdLevel(ScopedSimdLevel const&) = delete;
    ScopedSimdLevel& operator=(ScopedSimdLevel const&) = delete;

private:
    int saved_;
};

}  // namespace quorvex
