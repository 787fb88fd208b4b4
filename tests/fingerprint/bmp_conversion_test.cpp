// The README's conversion line makes, from a grey PNG, a BMP that printmatch reads: it is run as
// written on PNGs the suite makes, and the BMP must give back every pixel.

#include "printmatch/bmp_reader.h"
#include "tools/fpgen_render.h"
#include "tools/png_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The README line that converts print.png into print.bmp.
std::string conversionLine() {
    std::ifstream readme(QV_SOURCE_DIR "/README.md");
    std::string line;
    while (std::getline(readme, line))
        if (line.find("print.png") != std::string::npos && line.find("print.bmp") != std::string::npos &&
            line.rfind("    ", 0) == 0)
            return line.substr(line.find_first_not_of(' '));
    return "";
}

bool haveNetpbm() { return std::system("command -v anytopnm >/dev/null && command -v ppmtobmp >/dev/null") == 0; }

struct Grey {
    char const* what;
    int width, height;
    std::vector<unsigned char> pixels;
};

TEST(BmpConversion, ReadmeLineMakesABmpThatReadsBackEveryPixel) {
    std::string const line = conversionLine();
    ASSERT_FALSE(line.empty()) << "no line converting print.png into print.bmp in README.md";
    if (!haveNetpbm()) GTEST_SKIP() << "Netpbm is not installed (apt-get install netpbm): \"" << line << "\" not checked";

    std::vector<Grey> cases;
    fpgen::Finger f;
    f.size = 200;
    f.iterations = 8;
    fpgen::Impression im;
    im.width = 203;  // rows padded in the BMP
    im.height = 150;
    cases.push_back({"synthetic print", im.width, im.height, fpgen::impress(fpgen::growRidges(f), f.size, im)});
    // Two grey levels: a writer left to itself stores this in 1 bit per pixel, which printmatch refuses.
    Grey two{"two grey levels", 37, 21, std::vector<unsigned char>(37 * 21, 40)};
    for (std::size_t i = 0; i < two.pixels.size(); i += 3) two.pixels[i] = 200;
    cases.push_back(two);

    fs::path const dir = fs::temp_directory_path() / ("bmp_conversion_" + std::to_string(::getpid()));
    for (Grey const& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(pngout::writeGreyPng((dir / "print.png").c_str(), c.pixels.data(), c.width, c.height)) << c.what;
        std::string const command = "cd '" + dir.string() + "' && " + line + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.what << ": " << line;
        std::FILE* bmp = std::fopen((dir / "print.bmp").c_str(), "rb");
        ASSERT_NE(bmp, nullptr) << c.what;
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        int const result = readBitmap(bmp, &px, &w, &h);
        std::fclose(bmp);
        ASSERT_EQ(result, BitmapOk) << c.what << ": " << bitmapResultText(result);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        if (w == c.width && h == c.height) {
            EXPECT_EQ(std::vector<unsigned char>(px, px + std::size_t(w) * std::size_t(h)), c.pixels) << c.what;
        }
        delete[] px;
    }
    fs::remove_all(dir);
}

}  // namespace
