// The README's conversion line makes, from a grey image, a BMP that printmatch reads: it is run as
// written on PNGs and a 16-bit TIFF the suite makes, and the BMP must give back every pixel.

#include "printmatch/bmp_reader.h"
#include "tools/fpgen_render.h"
#include "tools/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    bool tiff16 = false;  // written as a 16-bit TIFF, else as an 8-bit PNG
};

void put(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// An uncompressed 16-bit grey TIFF in one strip, as scanners write them.
bool writeGreyTiff16(char const* path, Grey const& g) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    std::uint32_t const pixelsAt = 8 + 2 + 9 * 12 + 4;
    Entry const entries[] = {{256, 4, std::uint32_t(g.width)}, {257, 4, std::uint32_t(g.height)},
                             {258, 3, 16},                     {259, 3, 1},  // no compression
                             {262, 3, 1},                      // black is zero
                             {273, 4, pixelsAt},               {277, 3, 1},
                             {278, 4, std::uint32_t(g.height)}, {279, 4, std::uint32_t(g.pixels.size() * 2)}};
    std::vector<unsigned char> out{'I', 'I'};
    put(out, 42, 2);
    put(out, 8, 4);
    put(out, 9, 2);
    for (Entry const& e : entries) {
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, 1, 4);
        put(out, e.value, e.type == 3 ? 2 : 4);
        if (e.type == 3) put(out, 0, 2);
    }
    put(out, 0, 4);
    // Each level times 257, lowered by up to 127: thousands of levels, as a scanner gives, whose high
    // byte and whose rounding to 8 bits are both the level itself.
    for (std::size_t i = 0; i < g.pixels.size(); ++i) {
        int const level = g.pixels[i];
        put(out, std::uint32_t(level * 257 - int(i * 37 % 128) % (level + 1)), 2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<char const*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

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
    Grey deep = cases[0];
    deep.what = "16-bit TIFF";
    deep.tiff16 = true;
    cases.push_back(deep);

    fs::path const dir = fs::temp_directory_path() / ("bmp_conversion_" + std::to_string(::getpid()));
    for (Grey const& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::string command = line;
        if (c.tiff16) {
            ASSERT_TRUE(writeGreyTiff16((dir / "print.tif").c_str(), c)) << c.what;
            command.replace(command.find("print.png"), 9, "print.tif");
        } else {
            ASSERT_TRUE(pngout::writeGreyPng((dir / "print.png").c_str(), c.pixels.data(), c.width, c.height))
                << c.what;
        }
        command = "cd '" + dir.string() + "' && " + command + " 2>/dev/null";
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
