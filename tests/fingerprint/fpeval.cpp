// Verification figures of the matcher on a folder of NNN_I.bmp prints:
//   fpeval [--scores] <folder> [dump-folder]
// Genuine pairs: every pair of impressions of one finger; impostor pairs: every pair of
// impressions of different fingers. With a dump folder, writes each ridge image with its
// minutiae as PGM. With --scores, prints every pair's score in full precision as well, to
// diff two builds of the matcher.

#include "dermalyn/fingerprint.h"
#include "printmatch/bmp_reader.h"
#include "fingerprint/verification_metrics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds a unique_ptr, so a Print can be moved but not copied. Two prints with equal finger values
// form a genuine pair.
struct Print {
    std::string name;
    int finger = 0;
    std::unique_ptr<Fingerprint> features;
};

// Draws on its own canvas of w by h pixels, one byte each, and writes it as a binary PGM. If the
// output can't be opened it returns without a message, and the run goes on.
void dump(std::string const& path, Fingerprint& fp, int w, int h) {
    std::vector<unsigned char> img(std::size_t(w) * std::size_t(h), 255);
    fp.reconImage(img.data(), w, h);
    // Flattens the ridge image to two light levels, 160 for zero and 255 for anything else, which
    // leaves 0 free for the minutiae marks.
    for (auto& v : img) v = v ? 255 : 160;
    for (int i = 0; i < fp.numMinutiae(); ++i) {
        int x, y, a;
        fp.minutia(i, x, y, a);
        double const r = a * M_PI / 180;
        for (int t = 0; t < 12; ++t) {
            // The angle is in degrees and image rows grow downward, so the sine is subtracted: at
            // 90 degrees the stroke runs from y up to y - 11.
            int const px = x + int(std::lround(t * std::cos(r))), py = y - int(std::lround(t * std::sin(r)));
            if (px >= 0 && py >= 0 && px < w && py < h) img[std::size_t(py * w + px)] = 0;
        }
        // A 5 by 5 block marks the position itself. Each pixel is clipped separately, so a minutia
        // at the border is still partly drawn.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h) img[std::size_t((y + dy) * w + x + dx)] = 0;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P5\n%d %d\n255\n", w, h);
    std::fwrite(img.data(), 1, img.size(), f);
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    bool const allScores = argc > 1 && std::string(argv[1]) == "--scores";
    // Drops the flag so that the folder is argv[1] and the dump folder argv[2] in both forms of
    // the call. The flag is recognised only as the first argument.
    if (allScores) --argc, ++argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: fpeval [--scores] <folder of NNN_I.bmp> [dump folder]\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (auto const& e : std::filesystem::directory_iterator(argv[1]))
        if (e.path().extension() == ".bmp") files.push_back(e.path());
    // Directory iteration has no specified order. Sorting fixes the order of the pairs, without
    // which the score lists of two builds could not be compared line by line.
    std::sort(files.begin(), files.end());

    std::vector<Print> prints;
    double extractMs = 0;
    for (auto const& p : files) {
        std::FILE* f = std::fopen(p.c_str(), "rb");
        if (!f) continue;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        int const rc = readBitmap(f, &pixels, &w, &h);
        std::fclose(f);
        if (rc != BitmapOk) {
            std::fprintf(stderr, "%s: %s\n", p.c_str(), bitmapResultText(rc));
            continue;
        }
        Print pr;
        pr.name = p.stem().string();
        // atoi stops at the first non-digit, so "012_3" gives finger 12. Names without leading
        // digits all give 0 and count as one finger.
        pr.finger = std::atoi(pr.name.c_str());
        auto const t0 = std::chrono::steady_clock::now();
        pr.features = std::make_unique<Fingerprint>(pixels, w, h, image_window{0, 0, 0, 0});
        // The interval covers only the construction of the features, not reading the bitmap or
        // writing the dump.
        extractMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%s: %d minutiae\n", pr.name.c_str(), pr.features->numMinutiae());
        if (argc > 2) dump(std::string(argv[2]) + "/" + pr.name + ".pgm", *pr.features, w, h);
        // The pixels are released here while the features live on in prints, so the comparisons
        // below must not need the buffer.
        delete[] pixels;
        prints.push_back(std::move(pr));
    }
    if (prints.empty()) return 1;

    std::vector<double> genuine, impostor, firstImpostor;
    std::vector<std::pair<double, std::string>> weakest;
    double compareMs = 0;
    int comparisons = 0;
    // Starting j at i + 1 takes each unordered pair once and never a print with itself: 40 prints
    // give 780 comparisons.
    for (std::size_t i = 0; i < prints.size(); ++i)
        for (std::size_t j = i + 1; j < prints.size(); ++j) {
            auto const t0 = std::chrono::steady_clock::now();
            double const s = prints[i].features->similarity(*prints[j].features);
            compareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++comparisons;
            // %a prints the double in hexadecimal without rounding, so even a difference in the
            // last bit shows.
            if (allScores) std::printf("score %s %s %a\n", prints[i].name.c_str(), prints[j].name.c_str(), s);
            if (prints[i].finger == prints[j].finger) {
                genuine.push_back(s);
                weakest.push_back({s, prints[i].name + "-" + prints[j].name});
            } else {
                impostor.push_back(s);
                if (prints[i].name.ends_with("_1") && prints[j].name.ends_with("_1")) firstImpostor.push_back(s);
            }
        }
    // Both sets must be non-empty before range dereferences the results of min_element and
    // max_element. Passing this check also means comparisons is at least 1 for the division below.
    if (genuine.empty() || impostor.empty()) {
        std::fprintf(stderr, "need two impressions of one finger and prints of two fingers: %zu genuine, %zu impostor pairs\n",
                     genuine.size(), impostor.size());
        return 1;
    }
    auto range = [](std::vector<double> const& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    fptest::ErrorRates const r = fptest::errorRates(genuine, impostor);
    auto const g = range(genuine), im = range(impostor);
    std::printf("genuine %zu [%.3f, %.3f]  impostor %zu [%.3f, %.3f]\n", genuine.size(), g.first, g.second,
                impostor.size(), im.first, im.second);
    std::printf("EER %.2f%%  FMR100 %.2f%%\n", 100 * r.eer, 100 * r.fmr100);
    for (double t : {0.20, 0.24, 0.28, 0.30, 0.32, 0.35, 0.40, 0.50})
        std::printf("threshold %.2f: FMR %.2f%% (first impressions %.1f%%)  FNMR %.2f%%\n", t,
                    100 * fptest::falseMatchRate(impostor, t), 100 * fptest::falseMatchRate(firstImpostor, t),
                    100 * fptest::falseNonMatchRate(genuine, t));
    std::printf("extraction %.1f ms/print, comparison %.3f ms/pair\n", extractMs / double(prints.size()),
                compareMs / comparisons);
    // Sorted impostor tail and genuine head, for calibration.
    std::sort(impostor.begin(), impostor.end());
    std::sort(genuine.begin(), genuine.end());
    std::printf("top impostors:");
    // The size test keeps the unsigned subtraction from wrapping when there are fewer than 8
    // scores; with 640 the loop starts at 632.
    for (std::size_t i = impostor.size() > 8 ? impostor.size() - 8 : 0; i < impostor.size(); ++i) std::printf(" %.3f", impostor[i]);
    std::printf("\nlowest genuine:");
    for (std::size_t i = 0; i < std::min<std::size_t>(16, genuine.size()); ++i) std::printf(" %.3f", genuine[i]);
    std::printf("\n");
    // Pairs order by score first and by name on equal scores, so the list is the same from run to
    // run.
    std::sort(weakest.begin(), weakest.end());
    std::printf("weakest genuine pairs:");
    for (std::size_t i = 0; i < std::min<std::size_t>(12, weakest.size()); ++i)
        std::printf(" %s %.3f", weakest[i].second.c_str(), weakest[i].first);
    std::printf("\n");
    return 0;
}
