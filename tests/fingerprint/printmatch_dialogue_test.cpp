#include "tools/fpgen_render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string const kStart = "press any key to start...\n";
std::string const kFirst = "first fingeprint image (in BMP-format): \n";
std::string const kSecond = "second fingeprint image (in BMP-format): \n";
std::string const kThreshold = "Enter the matching threshold (default value = 0.32) [0.0-1.0]: ";
std::string const kNext = "press <q> to exit or any key to continue...\n";

std::string verdict(bool match, char const* threshold) {
    return std::string("The fingerprints are ") + (match ? "identical" : "not identical") +
           ". The matching threshold is " + threshold + "\n";
}

struct Outcome {
    std::string out;
    int status;
};

class PrintmatchDialogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("printmatch_dialogue_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fpgen::Finger f;
        f.size = 256;
        f.iterations = 8;
        fpgen::Impression im;
        im.width = im.height = 256;
        for (unsigned seed : {1u, 2u}) {
            f.seed = seed;
            std::vector<unsigned char> const px = fpgen::impress(fpgen::growRidges(f), f.size, im);
            ASSERT_TRUE(fpgen::writeBmp8(print(seed).c_str(), px.data(), im.width, im.height));
        }
        std::ofstream(dir_ / "text.bmp") << "this is not an image\n";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string print(unsigned seed) { return (dir_ / ("finger" + std::to_string(seed) + ".bmp")).string(); }
    static std::string file(char const* name) { return (dir_ / name).string(); }

    static Outcome run(std::string const& input) {
        fs::path const in = dir_ / "stdin.txt", out = dir_ / "stdout.txt";
        std::ofstream(in, std::ios::binary) << input;
        std::string const cmd = std::string("'") + PRINTMATCH_EXE + "' < '" + in.string() + "' > '" + out.string() + "'";
        int const raw = std::system(cmd.c_str());
        std::ifstream o(out, std::ios::binary);
        std::stringstream ss;
        ss << o.rdbuf();
        return {ss.str(), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
    }

    static inline fs::path dir_;
};

TEST_F(PrintmatchDialogue, ComparesAndQuitsWithStatus113) {
    std::string const a = print(1), b = print(2);
    Outcome r = run("\n" + a + "\n" + a + "\n0.5\nx\n" + a + "\n" + b + "\n0.35\nq\n");
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.500") + kNext + kFirst + kSecond +
                         kThreshold + verdict(false, "0.350") + kNext);
    EXPECT_EQ(r.status, 113);
}

TEST_F(PrintmatchDialogue, ThresholdOutsideTheRangeBecomesTheDefault) {
    std::string const a = print(1);
    for (char const* entered : {"1.5", "-0.1", "nan", "abc", "0.32"}) {
        Outcome r = run("\n" + a + "\n" + a + "\n" + entered + "\nq\n");
        EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.320") + kNext) << entered;
        EXPECT_EQ(r.status, 113) << entered;
    }
}

TEST_F(PrintmatchDialogue, EndOfInputEndsLikeQ) {
    std::string const a = print(1);
    for (std::string const& input : {std::string(), std::string("\n"), "\n" + a + "\n", "\n" + a + "\n" + a + "\n0.4\n"}) {
        Outcome r = run(input);
        EXPECT_EQ(r.status, 113) << input;
    }
    Outcome r = run("\n" + a + "\n" + a + "\n0.4\n");
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.400") + kNext);
}

TEST_F(PrintmatchDialogue, MissingFileEndsWithTheMessageLengthAsStatus) {
    std::string const a = print(1), missing = file("missing.bmp");
    std::string const message = "the file " + missing + " could not be opened!";
    Outcome first = run("\n" + missing + "\n");
    EXPECT_EQ(first.out, kStart + kFirst + message);
    EXPECT_EQ(first.status, int(message.size()) & 0xff);
    Outcome second = run("\n" + a + "\n" + missing + "\n");
    EXPECT_EQ(second.out, kStart + kFirst + kSecond + message);
    EXPECT_EQ(second.status, int(message.size()) & 0xff);
}

TEST_F(PrintmatchDialogue, UnreadableFileIsNamedAndNothingCompared) {
    std::string const a = print(1), text = file("text.bmp");
    Outcome r = run("\n" + a + "\n" + text + "\n0.3\nq\n");
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + "the file " + text +
                         " could not be read: it is not a BMP file\n" + kNext);
    EXPECT_EQ(r.status, 113);
}

}  // namespace
