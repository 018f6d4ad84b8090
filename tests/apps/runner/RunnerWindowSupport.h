#pragma once
// The runner in a real window on a private X server (Xvfb), driven the way a player drives it: real
// pointer and key events sent to the server with xdotool, read back by SDL. The runner's log lines
// (--log-touches, --log-scenes) and its F12 screenshots show what the game made of them.
#include "tests/apps/WindowTestSupport.h"

#include <set>
#include <sstream>

namespace runnerwindow {

// The private X server, the child process and the picture come from the shared window harness.
using namespace windowtest;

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
    // Taps on the scene until one is no longer taken by the UI (the loading screen's cover); false if
    // none gets through within the time.
    bool TapUntilPastTheUi() {
        const auto until = Clock::now() + 30s;
        while (Clock::now() < until) {
            const size_t from = Lines().size();
            MoveTo(150, 450);
            if (!Xdo("click 1")) return false;
            if (WaitFor("touch: begin", from, 2s).find("isUI=false") != std::string::npos) return true;
        }
        return false;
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
            lastShot_ = line.substr(line.find("wrote ") + 6);
            EXPECT_TRUE(p.Load(lastShot_));
        }
        return p;
    }
    // Screenshots until one passes `test` or `limit` runs out; the last one taken.
    Picture ScreenshotWhen(const std::function<bool(const Picture&)>& test,
                           std::chrono::milliseconds limit = 40s) {
        const auto until = Clock::now() + limit;
        Picture p;
        do {
            p = Screenshot();
            if (p.w > 0 && test(p)) return p;
            std::this_thread::sleep_for(250ms);
        } while (Clock::now() < until);
        return p;
    }
    // Keeps the last screenshot as `name` in `folder`.
    void KeepShot(const fs::path& folder, const std::string& name) const {
        if (lastShot_.empty()) return;
        fs::create_directories(folder);
        fs::copy_file(lastShot_, folder / name, fs::copy_options::overwrite_existing);
    }
    // Resizes the window, as a player turning to another phone would, and waits for frames of the
    // new size.
    void Resize(int w, int h) {
        ASSERT_TRUE(Xdo("windowsize " + window_ + " " + std::to_string(w) + " " + std::to_string(h)));
        const Picture p = ScreenshotWhen([&](const Picture& q) { return q.w == w && q.h == h; }, 10s);
        ASSERT_EQ(p.w, w);
        ASSERT_EQ(p.h, h);
    }
    // A click at a point of the window (pixels from its top-left).
    void Click(int x, int y) {
        MoveTo(x, y);
        ASSERT_TRUE(Xdo("click 1"));
    }

    fs::path dir_;
    std::unique_ptr<Child> runner_;
    std::string window_;
    std::string lastShot_;
};

} // namespace runnerwindow
