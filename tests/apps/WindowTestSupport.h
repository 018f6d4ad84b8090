#pragma once
// A real window on a private X server (Xvfb), driven the way a player drives it: real pointer and key
// events sent to the server with xdotool, read back by SDL. The program's log lines and its F12
// screenshots show what it made of them. The same harness as the runner's window test, for other
// programs.
#include <algorithm>
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace windowtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process started with posix_spawn, its output in a file; ended by its id when dropped.
class Child {
public:
    // Open descriptors without close-on-exec (such as a pipe's) are inherited.
    Child(const std::vector<std::string>& argv, const fs::path& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ <= 0 || exited_) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit code once it has ended by itself within `limit`; -1 while it still runs (or died of a
    // signal).
    int WaitExit(std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (!exited_ && Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return exited_ ? code_ : -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// An X server of this test process's own; Xvfb picks a free display number and reports it.
class XServer {
public:
    static XServer& Get() {
        static XServer server;
        return server;
    }
    bool ok() const { return !display_.empty(); }

private:
    XServer() {
        if (!Have("Xvfb")) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        log_ = fs::temp_directory_path() / ("gw-xvfb-" + std::to_string(::getpid()) + ".log");
        child_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd",
                                                                  std::to_string(fds[1]), "-screen", "0",
                                                                  "1600x2400x24", "-nolisten", "tcp"},
                                         log_);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    ~XServer() {
        child_.reset();
        fs::remove(log_);
    }
    std::unique_ptr<Child> child_;
    fs::path log_;
    std::string display_;
};

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        stbi_image_free(data);
        return true;
    }
    // From the top-left, as the picture is stored; channels 0..1.
    struct Rgb {
        float r, g, b;
    };
    Rgb At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f};
    }
    // Pixels in the box that pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& test) const {
        x0 = std::clamp(x0, 0, w);
        x1 = std::clamp(x1, 0, w);
        y0 = std::clamp(y0, 0, h);
        y1 = std::clamp(y1, 0, h);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(At(x, y));
        return n;
    }
};

// A program's window: started with its arguments, found by its title, clicked, keyed and
// photographed with F12 (the program logs "screenshot: wrote <file>").
class WindowApp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        if (!XServer::Get().ok()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        dir_ = fs::temp_directory_path() / ("gw-window-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        app_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void Start(const std::string& program, const std::string& title, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{program, "--data-dir", (dir_ / "data").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        app_ = std::make_unique<Child>(argv, dir_ / "log.txt");
        ASSERT_TRUE(app_->started());
        ASSERT_TRUE(Xdo("search --sync --onlyvisible --name '^" + title + "$' > '" +
                        (dir_ / "window").string() + "'"));
        std::ifstream(dir_ / "window") >> window_;
        ASSERT_FALSE(window_.empty()) << "no window";
    }
    static bool Xdo(const std::string& args) {
        return std::system(("timeout 20 xdotool " + args).c_str()) == 0;
    }
    // Pointer to a point of the window (pixels from its top-left).
    void MoveTo(int x, int y) {
        ASSERT_TRUE(Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)));
    }
    // A click at a point of the window; returns the number of log lines before it.
    size_t Click(int x, int y) {
        const size_t from = Lines().size();
        MoveTo(x, y);
        EXPECT_TRUE(Xdo("click 1"));
        return from;
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::ifstream in(dir_ / "log.txt");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // Waits for a log line after the first `from` lines that holds `fragment`; returns it, or "".
    std::string WaitFor(const std::string& fragment, size_t from,
                        std::chrono::milliseconds limit = 20s) const {
        const auto until = Clock::now() + limit;
        do {
            const auto lines = Lines();
            for (size_t i = from; i < lines.size(); ++i)
                if (lines[i].find(fragment) != std::string::npos) return lines[i];
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < until);
        return "";
    }
    std::string Log() const {
        std::string s;
        for (const auto& l : Lines()) s += l + "\n";
        return s;
    }
    // F12: the program writes the frame it has just drawn.
    Picture Screenshot() {
        const size_t from = Lines().size();
        EXPECT_TRUE(Xdo("key F12"));
        const std::string line = WaitFor("screenshot: wrote ", from);
        Picture p;
        EXPECT_FALSE(line.empty()) << Log();
        if (!line.empty()) {
            EXPECT_TRUE(p.Load(line.substr(line.find("wrote ") + 6)));
        }
        return p;
    }
    // Screenshots until `ready` holds for one (after a second at least, at most `limit`), so what
    // takes game time to happen is seen however slowly the frames come; returns the last one.
    template <class Ready>
    Picture ScreenshotWhen(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto until = std::chrono::steady_clock::now() + limit;
        Picture p = Screenshot();
        while (!ready(p) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            p = Screenshot();
        }
        return p;
    }

    fs::path dir_;
    std::unique_ptr<Child> app_;
    std::string window_;
};

} // namespace windowtest
