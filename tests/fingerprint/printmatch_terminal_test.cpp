// printmatch on a terminal, as a person meets it: the program runs on a pseudo-terminal, reads its
// keys without echo, and gives the terminal back in canonical mode with echo however it ends.

#include "fingerprint/small_print.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr tcflag_t kModes = ICANON | ECHO;

// printmatch on the slave side of a fresh pseudo-terminal. The test keeps the slave open, so the
// terminal's modes can be read after the program has gone.
class Session {
public:
    Session() {
        termios modes{};
        cfmakeraw(&modes);
        modes.c_iflag |= ICRNL;
        modes.c_oflag |= OPOST | ONLCR;
        modes.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
        modes.c_cflag |= CS8 | CREAD;
        modes.c_cc[VINTR] = 3;
        modes.c_cc[VEOF] = 4;
        modes.c_cc[VMIN] = 1;
        if (openpty(&master_, &slave_, nullptr, &modes, nullptr) != 0) return;
        // Through the shell for the launcher (a cross build's emulator), which exec then replaces.
        std::string const command = std::string("exec ") + QV_TEST_LAUNCHER + "'" + PRINTMATCH_EXE + "'";
        pid_ = fork();
        if (pid_ == 0) {
            close(master_);
            int const own = dup(slave_);
            if (own < 0 || login_tty(own) != 0) _exit(126);
            close(slave_);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Session() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }
    tcflag_t modes() const {
        termios t{};
        return tcgetattr(slave_, &t) == 0 ? t.c_lflag & kModes : tcflag_t(~0u);
    }
    void type(std::string const& keys) const { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // Reads the program's output until it holds `text` and the terminal is in `modes`.
    bool awaitPrompt(std::string const& text, tcflag_t modes) {
        auto const deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            drain();
            if (output_.find(text) != std::string::npos && this->modes() == modes) return true;
        }
        return false;
    }

    // The wait status of the program.
    int end() {
        int status = -1;
        auto const deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            drain();
        }
        return -1;
    }

    std::string const& output() const { return output_; }

private:
    // What the program wrote, waiting at most 20 ms for it.
    void drain() {
        pollfd p{master_, POLLIN, 0};
        char buffer[512];
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) return;
        ssize_t const n = read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, std::size_t(n));
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
};

std::string const kStart = "press any key to start...";
std::string const kNext = "press <q> to exit or any key to continue...";

// A print of a synthetic finger, for a whole pass of the dialogue.
class PrintmatchTerminal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("printmatch_terminal_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ASSERT_TRUE(qvtest::writeSmallPrint(print(), 1));
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::string print() { return (dir_ / "finger.bmp").string(); }

    static inline fs::path dir_;
};

TEST_F(PrintmatchTerminal, SignalDuringAKeyWaitGivesTheTerminalBack) {
    struct Case {
        char const* what;
        int signal;
        char const* keys;  // typed on the terminal; none: sent with kill
    };
    for (Case c : {Case{"Ctrl-C", SIGINT, "\x03"}, Case{"kill", SIGTERM, nullptr}, Case{"hang-up", SIGHUP, nullptr}}) {
        Session s;
        ASSERT_TRUE(s.started());
        ASSERT_EQ(s.modes(), kModes);
        // The key wait turns canonical mode and echo off.
        ASSERT_TRUE(s.awaitPrompt(kStart, 0)) << c.what << ": " << s.output();
        if (c.keys) s.type(c.keys);
        else s.signal(c.signal);
        int const status = s.end();
        // The program still dies of the signal, as its caller expects, with the terminal as it found it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": status " << status;
        EXPECT_EQ(s.modes(), kModes) << c.what;
    }
}

TEST_F(PrintmatchTerminal, QuitKeyAndEndOfInputGiveTheTerminalBack) {
    struct Case {
        char const* what;
        bool compare;  // a whole pass first, then q at the key wait; else Ctrl-D at the first name
    };
    for (Case c : {Case{"q after a comparison", true}, Case{"end of input at a file name", false}}) {
        Session s;
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.awaitPrompt(kStart, 0)) << c.what << ": " << s.output();
        s.type("x");
        // Names and the threshold are typed as lines, in canonical mode with echo.
        ASSERT_TRUE(s.awaitPrompt("first fingeprint image", kModes)) << c.what << ": " << s.output();
        if (c.compare) {
            s.type(print() + "\n" + print() + "\n\n");
            ASSERT_TRUE(s.awaitPrompt(kNext, 0)) << s.output();
            EXPECT_NE(s.output().find("The fingerprints are identical."), std::string::npos) << s.output();
            s.type("q");
        } else {
            s.type("\x04");
        }
        int const status = s.end();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 113) << c.what << ": status " << status;
        EXPECT_EQ(s.modes(), kModes) << c.what;
    }
}

}  // namespace
