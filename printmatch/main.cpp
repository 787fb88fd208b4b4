// Console comparison of two fingerprint BMP files.

#include "dermalyn/fingerprint.h"
#include "printmatch/bmp_reader.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kQuitKey = 'q';
constexpr float kDefaultThreshold = 0.32f;

// One line of standard input without its line end; false at end of input with nothing read.
bool readLine(std::string& line) {
    std::fflush(stdout);
    line.clear();
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') line += char(c);
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The terminal's modes while a key is read without echo, so that a signal that ends the program
// there can give the terminal back as it was (a shell does not restore it).
termios savedModes{};
volatile std::sig_atomic_t modesChanged = 0;

void restoreModes() {
    if (modesChanged) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    modesChanged = 0;
}

// Restores the terminal, then dies of the signal as it would have without this handler.
extern "C" void restoreAndDie(int signal) {
    restoreModes();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ctrl-C, Ctrl-\, kill and a closed terminal; a signal the caller ignores stays ignored.
void restoreModesOnSignals() {
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction old{};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction act{};
        act.sa_handler = restoreAndDie;
        sigemptyset(&act.sa_mask);
        sigaction(s, &act, nullptr);
    }
}

// One key: unechoed on a terminal, else the first character of the next line.
// End of input counts as the quit key.
int readKey() {
    std::fflush(stdout);
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedModes) == 0) {
        termios raw = savedModes;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        modesChanged = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        int const c = std::getchar();
        restoreModes();
        return c == EOF ? kQuitKey : c;
    }
    std::string line;
    if (!readLine(line)) return kQuitKey;
    return line.empty() ? '\n' : (unsigned char)line[0];
}

// The status of a failed run: the length of its message, as far as a status can hold it, and
// never 0, which would read as success.
int failureStatus(int messageLength) { return messageLength < 1 ? 1 : messageLength > 255 ? 255 : messageLength; }

// Reads a file name (the whole line, spaces included; empty lines are passed over) and opens it;
// ends the program as the dialogue requires when it cannot.
std::FILE* openImage(char const* prompt, std::string& name, std::FILE* alreadyOpen) {
    std::printf("%s", prompt);
    do {
        if (!readLine(name)) {
            if (alreadyOpen) std::fclose(alreadyOpen);
            std::exit(kQuitKey);
        }
    } while (name.empty());
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) {
        if (alreadyOpen) std::fclose(alreadyOpen);
        int const length = std::printf("the file %s could not be opened!", name.c_str());
        std::fflush(stdout);
        std::exit(failureStatus(length));
    }
    return f;
}

// The threshold line: empty or missing keeps the default; a value that is not a number or lies
// outside [0, 1] keeps it too, and standard error says so (standard output carries the dialogue).
float readThreshold() {
    std::string line;
    if (!readLine(line)) return kDefaultThreshold;
    std::size_t const first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return kDefaultThreshold;
    std::string const text = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    char* end = nullptr;
    errno = 0;
    double const value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || std::isnan(value)) {
        std::fprintf(stderr, "printmatch: the threshold \"%s\" is not a number; %.2f is used\n", text.c_str(),
                     double(kDefaultThreshold));
        return kDefaultThreshold;
    }
    // A magnitude too large for a double comes back infinite, one too small as a value next to 0 with
    // the number's sign (ERANGE both times): each is judged as the number that was written.
    bool const belowZero = value < 0 || (std::signbit(value) && errno == ERANGE);
    if (belowZero || value > 1) {
        std::fprintf(stderr, "printmatch: the threshold %s is out of range [0.0-1.0]; %.2f is used\n", text.c_str(),
                     double(kDefaultThreshold));
        return kDefaultThreshold;
    }
    return static_cast<float>(std::fabs(value));  // "-0" is 0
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
    std::string firstName;
    std::string secondName;

    restoreModesOnSignals();
    std::printf("press any key to start...\n");
    readKey();
    for (;;) {
        std::FILE* first = openImage("first fingeprint image (in BMP-format): \n", firstName, nullptr);
        std::FILE* second = openImage("second fingeprint image (in BMP-format): \n", secondName, first);

        std::printf("Enter the matching threshold (default value = 0.32) [0.0-1.0]: ");
        float const threshold = readThreshold();

        try {
            Image a, b;
            // Prints larger than the fingerprint library takes are refused before their pixels are read.
            int const limit = Fingerprint::kMaxImageSide;
            a.result = readBitmap(first, &a.pixels, &a.width, &a.height, limit);
            b.result = readBitmap(second, &b.pixels, &b.width, &b.height, limit);
            bool readable = true;
            for (auto const& [image, name] : {std::pair<Image const&, std::string const&>{a, firstName}, {b, secondName}})
                if (image.result == BitmapLargerThanAllowed) {
                    std::printf("the file %s could not be read: the image is larger than %d x %d pixels\n",
                                name.c_str(), limit, limit);
                    readable = false;
                } else if (!image.ok()) {
                    std::printf("the file %s could not be read: %s\n", name.c_str(), bitmapResultText(image.result));
                    readable = false;
                }
            if (readable) {
                image_window const window = {0, 0, 0, 0};
                Fingerprint one;
                Fingerprint two;
                // A print without usable features matches nothing; standard error says which one it was.
                for (auto const& [print, image, name] :
                     {std::tuple<Fingerprint&, Image const&, std::string const&>{one, a, firstName}, {two, b, secondName}})
                    if (!print.calculateFeatures(image.pixels, image.width, image.height, window))
                        std::fprintf(stderr, "printmatch: no fingerprint features found in %s\n", name.c_str());
                one.setMatchingThreshold(threshold);
                bool const match = one == two;
                double const value = one.matchingThreshold();
                if (match)
                    std::printf("The fingerprints are identical. The matching threshold is %.3f\n", value);
                else
                    std::printf("The fingerprints are not identical. The matching threshold is %.3f\n", value);
            }
        } catch (std::bad_alloc const&) {
            std::printf("the files %s and %s could not be compared: not enough memory\n", firstName.c_str(),
                        secondName.c_str());
        }
        std::fclose(first);
        std::fclose(second);
        std::printf("press <q> to exit or any key to continue...\n");
        if (readKey() == kQuitKey) return kQuitKey;
    }
}
