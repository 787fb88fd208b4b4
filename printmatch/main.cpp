// Console comparison of two fingerprint BMP files.

#include "dermalyn/fingerprint.h"
#include "printmatch/bmp_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kQuitKey = 'q';

// Set after a scanf: the rest of its line was typed before any later key.
bool lineOpen = false;

void skipOpenLine() {
    if (!lineOpen) return;
    lineOpen = false;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}

// One key: unechoed on a terminal, else the first character of the next line.
// End of input counts as the quit key.
int readKey() {
    std::fflush(stdout);
    skipOpenLine();
    if (isatty(STDIN_FILENO)) {
        termios saved{};
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            int const c = std::getchar();
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            return c == EOF ? kQuitKey : c;
        }
    }
    int const first = std::getchar();
    if (first == EOF) return kQuitKey;
    int c = first;
    while (c != '\n' && c != EOF) c = std::getchar();
    return first;
}

// Reads a file name and opens it; exits as the dialogue requires when it cannot.
std::FILE* openImage(char const* prompt, char* name, std::FILE* alreadyOpen) {
    std::printf("%s", prompt);
    std::fflush(stdout);
    if (std::scanf("%1023s", name) != 1) {
        if (alreadyOpen) std::fclose(alreadyOpen);
        std::exit(kQuitKey);
    }
    lineOpen = true;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        if (alreadyOpen) std::fclose(alreadyOpen);
        std::exit(std::printf("the file %s could not be opened!", name));
    }
    return f;
}

struct Image {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int result = 0;

    ~Image() { delete[] pixels; }
    bool ok() const { return result == BitmapOk && pixels; }
};

}  // namespace

int main() {
    static char firstName[1024];
    static char secondName[1024];

    std::printf("press any key to start...\n");
    readKey();
    for (;;) {
        std::FILE* first = openImage("first fingeprint image (in BMP-format): \n", firstName, nullptr);
        std::FILE* second = openImage("second fingeprint image (in BMP-format): \n", secondName, first);

        float threshold = 0.32f;
        std::printf("Enter the matching threshold (default value = 0.32) [0.0-1.0]: ");
        std::fflush(stdout);
        float entered = 0;
        if (std::scanf("%f", &entered) == 1 && !std::isnan(entered) && entered >= 0 && entered <= 1) threshold = entered;
        lineOpen = true;

        {
            Image a, b;
            a.result = readBitmap(first, &a.pixels, &a.width, &a.height);
            b.result = readBitmap(second, &b.pixels, &b.width, &b.height);
            bool readable = true;
            for (auto const& [image, name] : {std::pair<Image const&, char const*>{a, firstName}, {b, secondName}})
                if (!image.ok()) {
                    std::printf("the file %s could not be read: %s\n", name, bitmapResultText(image.result));
                    readable = false;
                }
            if (readable) {
                image_window const window = {0, 0, 0, 0};
                Fingerprint one;
                Fingerprint two;
                one.calculateFeatures(a.pixels, a.width, a.height, window);
                two.calculateFeatures(b.pixels, b.width, b.height, window);
                one.setMatchingThreshold(threshold);
                bool const match = one == two;
                double const value = one.matchingThreshold();
                if (match)
                    std::printf("The fingerprints are identical. The matching threshold is %.3f\n", value);
                else
                    std::printf("The fingerprints are not identical. The matching threshold is %.3f\n", value);
            }
        }
        std::fclose(first);
        std::fclose(second);
        std::printf("press <q> to exit or any key to continue...\n");
        if (readKey() == kQuitKey) return kQuitKey;
    }
}
