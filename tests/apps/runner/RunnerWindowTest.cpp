// The runner in a real window on a private X server (Xvfb), driven the way a player drives it: real
// pointer and key events sent to the server with xdotool, read back by SDL. The runner's
// --log-touches lines and its F12 screenshots show what the game made of them.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool Have(const char* program) {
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
                                                                  "1280x1024x24", "-nolisten", "tcp"},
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
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(At(x, y));
        return n;
    }
};

// Pixel tests for the demo's colours.
bool Orange(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.4f && c.g < 0.7f && c.b < 0.25f; }
bool Blue(Picture::Rgb c) { return c.b > 0.75f && c.r < 0.35f && c.g > 0.45f && c.g < 0.75f; }
bool Green(Picture::Rgb c) { return c.g > 0.7f && c.r < 0.45f && c.b < 0.5f; }
bool White(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }

class RunnerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        if (!XServer::Get().ok()) GTEST_SKIP() << "Xvfb is not installed or did not start";
        dir_ = fs::temp_directory_path() / ("gw-runner-window-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        runner_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts the runner from the boot scene, as a player does, and waits for its window.
    void Start(std::vector<std::string> extra = {}, bool waitForWindow = true) {
        std::vector<std::string> argv{RUNNER, "--data-dir", (dir_ / "data").string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        runner_ = std::make_unique<Child>(argv, dir_ / "log.txt");
        ASSERT_TRUE(runner_->started());
        if (!waitForWindow) return;
        ASSERT_TRUE(
            Xdo("search --sync --onlyvisible --name '^runner$' > '" + (dir_ / "window").string() + "'"));
        std::ifstream(dir_ / "window") >> window_;
        ASSERT_FALSE(window_.empty()) << "no runner window";
    }
    static bool Xdo(const std::string& args) {
        return std::system(("timeout 20 xdotool " + args).c_str()) == 0;
    }
    // Pointer to a point of the window (pixels from its top-left).
    void MoveTo(int x, int y) {
        ASSERT_TRUE(Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y)));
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

    // A press at (x0, y) moved to x1 in steps and released; each phase waits until the game saw it,
    // so the gesture spans frames however slowly they come. Returns the touch-begin line.
    std::string Drag(int x0, int x1, int y) {
        size_t from = Lines().size();
        MoveTo(x0, y);
        EXPECT_TRUE(Xdo("mousedown 1"));
        const std::string begin = WaitFor("touch: begin", from);
        EXPECT_FALSE(begin.empty()) << Log();
        from = Lines().size();
        const int steps = x1 == x0 ? 0 : 6;
        for (int i = 1; i <= steps; ++i) {
            MoveTo(x0 + (x1 - x0) * i / steps, y);
            std::this_thread::sleep_for(30ms);
        }
        if (steps) {
            EXPECT_FALSE(WaitFor("touch: horizontal drag begins", from).empty()) << Log();
        }
        from = Lines().size();
        EXPECT_TRUE(Xdo("mouseup 1"));
        EXPECT_FALSE(WaitFor("touch: end", from).empty()) << Log();
        return begin;
    }

    // F12: the runner writes the frame it has just drawn.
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

    fs::path dir_;
    std::unique_ptr<Child> runner_;
    std::string window_;
};

TEST_F(RunnerWindow, ClicksAndDragsReachTheDemosButtonAndSliderOnceTheLoadingCoverIsGone) {
    Start({"--log-touches"});
    // Taps on the empty scene until one is no longer taken by the loading screen's cover.
    const auto until = Clock::now() + 30s;
    bool clear = false;
    while (!clear && Clock::now() < until) {
        const size_t from = Lines().size();
        MoveTo(150, 450);
        ASSERT_TRUE(Xdo("click 1"));
        clear = WaitFor("touch: begin", from, 2s).find("isUI=false") != std::string::npos;
    }
    ASSERT_TRUE(clear) << "every touch still lands on the UI (the loading screen's cover)\n" << Log();

    const Picture before = Screenshot();
    ASSERT_EQ(before.w, 540);
    ASSERT_EQ(before.h, 960);
    EXPECT_GT(before.Count(140, 800, 400, 860, Orange), 5000) << "the orange button";
    EXPECT_GT(before.Count(90, 190, 110, 210, Green), 300) << "the slider's fill starts at 65%";
    EXPECT_EQ(before.Count(440, 190, 460, 210, Green), 0) << "and ends before the right end";

    EXPECT_NE(Drag(270, 270, 830).find("isUI=true"), std::string::npos)
        << "a click on the button is on the UI";
    EXPECT_NE(Drag(300, 465, 200).find("isUI=true"), std::string::npos)
        << "a drag on the slider is on the UI";
    const std::string empty = Drag(100, 400, 450);
    EXPECT_NE(empty.find("isUI=false"), std::string::npos)
        << "a drag over the scene is not on the UI: " << empty;

    const Picture after = Screenshot();
    ASSERT_EQ(after.w, 540);
    EXPECT_LT(after.Count(140, 800, 400, 860, Orange), 100) << "the button took the click and changed colour";
    EXPECT_GT(after.Count(140, 800, 400, 860, Blue), 5000);
    EXPECT_GT(after.Count(180, 815, 360, 845, White), 300) << "its label counts the click";
    EXPECT_GT(after.Count(440, 190, 460, 210, Green), 300)
        << "the slider's fill followed the drag to the right";
}

// The game's test level in a real window: a tap starts the run, and a second later the blob, a
// glossy green jelly, runs in the middle of the screen with its trail behind it.
bool Jelly(Picture::Rgb c) { return c.g > 0.55f && c.r < 0.35f && c.b > 0.25f && c.b < 0.75f && c.g > c.b + 0.15f; }

TEST_F(RunnerWindow, TheTestLevelShowsTheBlobMidRun) {
    Start({"--scene", "test_level", "--log-touches"});
    const size_t from = Lines().size();
    MoveTo(270, 600);
    ASSERT_TRUE(Xdo("click 1"));
    ASSERT_FALSE(WaitFor("touch: begin", from).empty()) << Log();
    std::this_thread::sleep_for(1500ms);
    const Picture shot = Screenshot();
    ASSERT_EQ(shot.w, 540);
    const int blob = shot.Count(200, 360, 340, 600, Jelly);
    EXPECT_GT(blob, 1200) << "the blob in the middle";
    EXPECT_LT(blob, 20000) << "and not the whole screen";
    EXPECT_LT(shot.Count(0, 0, 120, 960, Jelly) + shot.Count(420, 0, 540, 960, Jelly), 200) << "only there";
}

// Escape, and the back key (a phone's back button), end the game at once with exit code 0.
TEST_F(RunnerWindow, EscapeAndTheBackKeyQuit) {
    for (const char* key : {"Escape", "XF86Back"}) {
        SCOPED_TRACE(key);
        Start();
        ASSERT_EQ(runner_->WaitExit(200ms), -1) << "the runner runs until asked to stop\n" << Log();
        MoveTo(270, 480);
        ASSERT_TRUE(Xdo(std::string("key ") + key));
        EXPECT_EQ(runner_->WaitExit(10s), 0) << Log();
        runner_.reset();
    }
}

TEST_F(RunnerWindow, TheFirstFrameShowsTheTitleAndTheProgressBar) {
    const fs::path shot = dir_ / "first.png";
    Start({"--screenshot", shot.string(), "--screenshot-frame", "1"}, false);
    ASSERT_EQ(runner_->WaitExit(30s), 0) << Log();
    Picture p;
    ASSERT_TRUE(p.Load(shot)) << Log();
    ASSERT_EQ(p.w, 540);
    ASSERT_EQ(p.h, 960);
    // The cover is opaque at once: the title's white letters across the middle of the screen.
    EXPECT_GT(p.Count(100, 330, 440, 420, White), 3000) << "the title";
    // The empty progress bar's track under it, lighter than the cover.
    const auto track = p.At(270, 555), cover = p.At(270, 800);
    EXPECT_GT(track.b, cover.b + 0.1f) << "the progress bar";
    EXPECT_LT(cover.r + cover.g + cover.b, 0.5f) << "on the dark cover";
}

} // namespace
