/*
 * Runs the printmatch program as a child process through the shell and compares its whole dialogue
 * with the expected text. The suite setup writes two synthetic prints, a text file, a noise image
 * and an oversized image into a temporary directory. A test joins its typed answers into one
 * string, one per line, hands it to run, and gets back standard output, exit status and standard
 * error. Expected output is put together from the prompt constants in the order the program asks,
 * so a missing or misplaced prompt fails the comparison.
 */
#include "fingerprint/small_print.h"
#include "tools/fpgen_render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string const kStart = "press any key to start...\n";
// The prompts are compared byte for byte, spelling included, so they can change only together with
// the program's own text.
std::string const kFirst = "first fingeprint image (in BMP-format): \n";
std::string const kSecond = "second fingeprint image (in BMP-format): \n";
std::string const kThreshold = "Enter the matching threshold (default value = 0.32) [0.0-1.0]: ";
std::string const kNext = "press <q> to exit or any key to continue...\n";

std::string verdict(bool match, char const* threshold) {
    return std::string("The fingerprints are ") + (match ? "identical" : "not identical") +
           ". The matching threshold is " + threshold + "\n";
}

// run fills this by position, so the member order must stay in step with its return statement.
struct Outcome {
    std::string out;
    int status;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contents(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PrintmatchDialogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("printmatch_dialogue_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        for (unsigned seed : {1u, 2u}) ASSERT_TRUE(qvtest::writeSmallPrint(print(seed), seed));
        std::ofstream(dir_ / "text.bmp") << "this is not an image\n";
        std::vector<unsigned char> noise(300 * 340);
        // The fixed seed makes the same noise in each run, so the noise test cannot vary.
        std::mt19937 rng(3);
        for (auto& v : noise) v = static_cast<unsigned char>(rng());
        ASSERT_TRUE(fpgen::writeBmp8(file("noise.bmp").c_str(), noise.data(), 300, 340));
        // A header declaring 20000 x 20000 over a sparse file of that size: nothing but the header
        // takes room on disk, and nothing of the pixels may be read or allocated.
        std::vector<unsigned char> tiny(4 * 4);
        ASSERT_TRUE(fpgen::writeBmp8(file("huge.bmp").c_str(), tiny.data(), 4, 4));
        // Opening for reading as well as writing keeps the existing bytes; output mode alone would
        // truncate the file and lose its header.
        std::fstream huge(file("huge.bmp"), std::ios::in | std::ios::out | std::ios::binary);
        // A BMP header holds width at byte 18 and height at byte 22, both little-endian: 0x4e20 is
        // 20000.
        for (int at : {18, 22}) {
            huge.seekp(at);
            unsigned char const side[4] = {0x20, 0x4e, 0, 0};  // 20000
            huge.write(reinterpret_cast<char const*>(side), 4);
        }
        // Closing first puts the buffered header bytes on disk before the file is resized by name.
        huge.close();
        // An 8-bit BMP has 14 + 40 header bytes and 256 x 4 palette bytes before its pixels, 1078
        // in all; rows of 20000 bytes need no padding.
        fs::resize_file(file("huge.bmp"), 1078ull + 20000ull * 20000ull);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string print(unsigned seed) { return (dir_ / ("finger" + std::to_string(seed) + ".bmp")).string(); }
    static std::string file(char const* name) { return (dir_ / name).string(); }

    // The prefix runs in the same shell ahead of the program. Paths stand in single quotes, so
    // spaces are fine but a quote in a path would end it early. Every call overwrites the same
    // three files, so calls must follow one another.
    static Outcome run(std::string const& input, std::string const& shellPrefix = "") {
        fs::path const in = dir_ / "stdin.txt", out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        std::ofstream(in, std::ios::binary) << input;
        std::string const cmd = shellPrefix + QV_TEST_LAUNCHER "'" PRINTMATCH_EXE + "' < '" + in.string() + "' > '" + out.string() +
                                "' 2> '" + err.string() + "'";
        // system returns a wait status, not an exit code; -1 stands for a shell that did not exit
        // normally.
        int const raw = std::system(cmd.c_str());
        return {contents(out), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(err)};
    }

    static inline fs::path dir_;
};

TEST_F(PrintmatchDialogue, ComparesAndQuitsWithStatus113) {
    std::string const a = print(1), b = print(2);
    // The x line leads to a second pass, which begins at the first file prompt without the start
    // prompt.
    Outcome r = run("\n" + a + "\n" + a + "\n0.5\nx\n" + a + "\n" + b + "\n0.35\nq\n");
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.500") + kNext + kFirst + kSecond +
                         kThreshold + verdict(false, "0.350") + kNext);
    EXPECT_EQ(r.status, 113);
}

TEST_F(PrintmatchDialogue, ThresholdThatIsEmptyUnreadableOrOutsideTheRangeIsTheDefault) {
    std::string const a = print(1);
    // What standard error says: nothing, or why the default is used.
    char const* const kQuiet = "";
    char const* const kNotNumber = "is not a number; 0.32 is used";
    char const* const kOutOfRange = "is out of range [0.0-1.0]; 0.32 is used";
    struct Case {
        char const* entered;
        char const* said;
    };
    // Numbers beyond a float's or a double's range are still numbers, judged by their value.
    for (Case c : {Case{"1.5", kOutOfRange}, Case{"-0.1", kOutOfRange}, Case{"1e40", kOutOfRange},
                   Case{"1e400", kOutOfRange}, Case{"-1e-50", kOutOfRange}, Case{"-1e-400", kOutOfRange},
                   Case{"inf", kOutOfRange}, Case{"nan", kNotNumber}, Case{"abc", kNotNumber}, Case{"0.3x", kNotNumber},
                   Case{"", kQuiet}, Case{"   ", kQuiet}, Case{"0.32", kQuiet}, Case{" 0.32 ", kQuiet}}) {
        Outcome r = run("\n" + a + "\n" + a + "\n" + c.entered + "\nq\n");
        // The dialogue on standard output is the same whatever was typed; only standard error tells.
        EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.320") + kNext) << c.entered;
        EXPECT_EQ(r.status, 113) << c.entered;
        // The empty case needs an exact comparison, since a search for an empty string succeeds in
        // any text.
        if (*c.said == '\0') EXPECT_EQ(r.err, "") << c.entered;
        else EXPECT_NE(r.err.find(c.said), std::string::npos) << c.entered << ": " << r.err;
    }
    // Below the smallest float but within the range: a threshold of 0, and nothing to say.
    for (char const* tiny : {"1e-50", "1e-400", "-0"}) {
        Outcome r = run("\n" + a + "\n" + a + "\n" + tiny + "\nq\n");
        EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.000") + kNext) << tiny;
        EXPECT_EQ(r.err, "") << tiny;
    }
}

TEST_F(PrintmatchDialogue, FileNameIsTheWholeLine) {
    // Spaces are part of the name, and a name longer than any fixed buffer is not cut.
    fs::path const spaced = dir_ / "a print with spaces.bmp";
    fs::copy_file(print(1), spaced, fs::copy_options::overwrite_existing);
    // File systems commonly limit one name to 255 bytes, so the length comes from depth: each pass
    // adds a separator and 200 characters until the path reaches 1100.
    fs::path deep = dir_;
    while (deep.string().size() < 1100) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    fs::path const longName = deep / "print.bmp";
    fs::copy_file(print(1), longName, fs::copy_options::overwrite_existing);
    std::string input = "\n";
    input += spaced.string();
    input += "\n";
    input += longName.string();
    // The carriage return must be dropped from the name, or the file would not be found.
    input += "\r\n0.5\nq\n";
    Outcome r = run(input);
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(true, "0.500") + kNext);
    EXPECT_EQ(r.status, 113);
}

TEST_F(PrintmatchDialogue, EndOfInputEndsLikeQ) {
    std::string const a = print(1);
    // Input stops at the start prompt, at the first name, at the second name, and at the pause
    // after a comparison.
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
    // An exit status keeps eight bits, so this equality holds up to 255 characters. The fixed
    // words take 30, which leaves 225 for the path.
    EXPECT_EQ(first.status, int(message.size()));
    Outcome second = run("\n" + a + "\n" + missing + "\n");
    EXPECT_EQ(second.out, kStart + kFirst + kSecond + message);
    EXPECT_EQ(second.status, int(message.size()));
}

TEST_F(PrintmatchDialogue, MissingFileNeverEndsWithStatusZero) {
    // A message of 256 characters once gave status 0, the status of success.
    std::string const prefix = "the file ", suffix = " could not be opened!";
    std::string missing = file("m");
    // Pads the path to 226 characters, as 9 + 226 + 21 = 256, whose low eight bits are 0. The
    // arithmetic is unsigned, so the unpadded path must not be longer than that.
    missing += std::string(256 - prefix.size() - suffix.size() - missing.size(), 'x');
    Outcome r = run("\n" + missing + "\n");
    EXPECT_EQ(r.out, kStart + kFirst + prefix + missing + suffix);
    EXPECT_EQ(r.status, 255);
}

TEST_F(PrintmatchDialogue, UnreadableFileIsNamedAndNothingCompared) {
    std::string const a = print(1), text = file("text.bmp");
    Outcome r = run("\n" + a + "\n" + text + "\n0.3\nq\n");
    // Unlike a missing file, one that opens but cannot be decoded is reported after the threshold,
    // in place of the verdict, and the dialogue goes on.
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + "the file " + text +
                         " could not be read: it is not a BMP file\n" + kNext);
    EXPECT_EQ(r.status, 113);
}

TEST_F(PrintmatchDialogue, PrintLargerThanTheLibraryTakesIsRefusedBeforeItsPixelsAreRead) {
    std::string const a = print(1), huge = file("huge.bmp");
    // Under an address-space limit far below the declared 400 MB a read of the pixels would fail
    // (not under the address sanitizer, whose shadow memory needs more than any such limit).
#if defined(__SANITIZE_ADDRESS__)
    std::string const limit;
#else
    // ulimit counts in units of 1024 bytes, so this is about 307 MB. It binds only the shell that
    // run starts and its children, not the test process.
    std::string const limit = "ulimit -v 300000; ";
#endif
    Outcome r = run("\n" + a + "\n" + huge + "\n0.3\nq\n", limit);
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + "the file " + huge +
                         " could not be read: the image is larger than 4096 x 4096 pixels\n" + kNext);
    EXPECT_EQ(r.status, 113);
}

TEST_F(PrintmatchDialogue, NoiseHasNoFeaturesAndMatchesNothing) {
    std::string const noise = file("noise.bmp");
    // Both names are the same file, so a match by equal bytes would show up here even at this low
    // threshold.
    Outcome r = run("\n" + noise + "\n" + noise + "\n0.1\nq\n");
    EXPECT_EQ(r.out, kStart + kFirst + kSecond + kThreshold + verdict(false, "0.100") + kNext);
    EXPECT_NE(r.err.find("no fingerprint features found in " + noise), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 113);
}

}  // namespace
