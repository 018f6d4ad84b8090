// The screens around the run in a real window: the start screen with its hints, the HUD during a
// run, the result screens of both designs, each at two phone shapes (the window is resized as a
// player turning to another phone would see it), and a click on a continue button that loads the
// next level behind the loading screen. Every screenshot is checked for its content where the
// layout puts it, and kept in the build folder (screens/) to be looked at.
#include "RunnerWindowSupport.h"

namespace {

using namespace runnerwindow;

// Colours of the screens (see assets/templates/ui); loose enough for blending and antialiasing.
bool Gold(Picture::Rgb c) { return c.r > 0.85f && c.g > 0.62f && c.g < 0.86f && c.b < 0.3f; }
bool Navy(Picture::Rgb c) {
    return c.r < 0.35f && c.g < 0.4f && c.b > 0.18f && c.b < 0.62f && c.b > c.r + 0.05f;
}
bool White(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.9f && c.b > 0.9f; }
bool Blue(Picture::Rgb c) { return c.b > 0.85f && c.g > 0.4f && c.g < 0.7f && c.r < 0.4f; }
bool Green(Picture::Rgb c) { return c.g > 0.65f && c.r < 0.4f && c.b < 0.5f; }
bool Red(Picture::Rgb c) { return c.r > 0.85f && c.g < 0.45f && c.b > 0.28f && c.b < 0.58f; }
bool Orange(Picture::Rgb c) { return c.r > 0.9f && c.g > 0.5f && c.g < 0.72f && c.b < 0.25f; }
bool Dark(Picture::Rgb c) { return c.r + c.g + c.b < 0.45f; }

// The screens' canvases follow the screen's width: 1080 units across, so units * s = pixels.
struct Layout {
    int w, h;
    float s() const { return static_cast<float>(w) / 1080.0f; }
    float heightUnits() const { return static_cast<float>(h) / s(); }
    int X(float fromCentre) const {
        return static_cast<int>(static_cast<float>(w) * 0.5f + fromCentre * s());
    }
    int FromTop(float units) const { return static_cast<int>(units * s()); }
    int FromBottom(float units) const { return static_cast<int>(static_cast<float>(h) - units * s()); }
    // A point at `fraction` of the height from the bottom, `units` above it.
    int AtFraction(float fraction, float units) const { return FromBottom(fraction * heightUnits() + units); }
};

// A box in pixels and the share of it whose pixels pass a test.
struct Box {
    int x0, y0, x1, y1;
    float Share(const Picture& p, bool (*test)(Picture::Rgb)) const {
        const int area = std::max(1, (x1 - x0) * (y1 - y0));
        return static_cast<float>(p.Count(x0, y0, x1, y1, test)) / static_cast<float>(area);
    }
};
// Centred horizontally, halfWidth units either side, between two heights in pixels.
Box Across(const Layout& l, float halfWidth, int top, int bottom) {
    return {l.X(-halfWidth), std::min(top, bottom), l.X(halfWidth), std::max(top, bottom)};
}

Layout Of(const Picture& p) { return {p.w, p.h}; }

// Where each screen draws what (units of the templates).
Box TitleText(const Layout& l) { return Across(l, 400, l.FromTop(380), l.FromTop(520)); }
Box StartCard(const Layout& l) { return Across(l, 430, l.FromTop(370), l.FromTop(600)); }
Box TapCaption(const Layout& l) {
    return Across(l, 280, l.AtFraction(0.48f, -255 + 44), l.AtFraction(0.48f, -255 - 44));
}
Box MoveHand(const Layout& l) { return Across(l, 420, l.FromBottom(235), l.FromBottom(40)); }
Box MoveCaption(const Layout& l) { return Across(l, 280, l.FromBottom(340 + 40), l.FromBottom(340 - 40)); }
Box LevelPill(const Layout& l) { return Across(l, 180, l.FromTop(66), l.FromTop(162)); }
Box Bar(const Layout& l) {
    return {static_cast<int>(l.w * 0.07f), l.FromTop(214), static_cast<int>(l.w * 0.93f), l.FromTop(323)};
}
Box StageOneFill(const Layout& l) {
    return {static_cast<int>(l.w * (0.06f + 0.88f * 0.04f)), l.FromTop(204 + 64 - 16),
            static_cast<int>(l.w * (0.06f + 0.88f * 0.455f)), l.FromTop(204 + 64 + 16)};
}
Box Ribbon(const Layout& l) {
    return Across(l, 400, l.AtFraction(0.5f, 260 + 100), l.AtFraction(0.5f, 260 - 100));
}
Box BannerTitle(const Layout& l) {
    return Across(l, 440, l.AtFraction(0.5f, 10 + 65), l.AtFraction(0.5f, 10 - 65));
}
Box BannerButton(const Layout& l) { return Across(l, 300, l.FromBottom(330 + 80), l.FromBottom(330 - 80)); }
Box Stars(const Layout& l) { return Across(l, 380, l.FromTop(350 + 20), l.FromTop(350 + 250)); }
Box PraiseCard(const Layout& l) {
    return Across(l, 440, l.FromTop(350 + 700 - 30), l.FromTop(350 + 680 - 250));
}
Box PraiseLine(const Layout& l) { return Across(l, 420, l.FromTop(350 + 272), l.FromTop(350 + 412)); }
Box PraiseButton(const Layout& l) { return Across(l, 300, l.FromBottom(250 + 80), l.FromBottom(250 - 80)); }

class ScreensWindow : public RunnerWindow {
protected:
    void Open(const std::string& scene, const std::string& size) {
        Start({"--scene", scene, "--window", size, "--log-scenes"});
        ASSERT_FALSE(WaitFor("scene: '" + scene + "' is running", 0).empty()) << Log();
    }
    void Keep(const std::string& name) { KeepShot(SCREENSHOT_DIR, name); }

    // The start screen: title, the tap hint's caption, the swiping hand and the HUD above them.
    void ExpectStartScreen(const std::string& name) {
        const Picture p =
            ScreenshotWhen([](const Picture& q) { return TitleText(Of(q)).Share(q, Gold) > 0.05f; }, 15s);
        Keep(name);
        const Layout l = Of(p);
        SCOPED_TRACE(name);
        EXPECT_GT(TitleText(l).Share(p, Gold), 0.05f) << "the game's title";
        EXPECT_GT(StartCard(l).Share(p, Navy), 0.4f) << "on its card";
        EXPECT_GT(TapCaption(l).Share(p, Navy), 0.4f) << "the tap hint's caption";
        EXPECT_GT(TapCaption(l).Share(p, White), 0.03f) << "and its words";
        EXPECT_GT(MoveHand(l).Share(p, White), 0.02f) << "the swiping hand";
        EXPECT_GT(MoveCaption(l).Share(p, Navy), 0.4f) << "under its caption";
        EXPECT_GT(LevelPill(l).Share(p, Navy), 0.4f) << "the level label";
        EXPECT_GT(Bar(l).Share(p, Navy), 0.3f) << "the progress bar";
    }
    // The first tap starts the run: the start screen and both hints go, the HUD stays and fills.
    void TapAndExpectHud(const std::string& name) {
        Picture p = Screenshot();
        Click(p.w / 2, p.h / 2);
        p = ScreenshotWhen([](const Picture& q) { return StageOneFill(Of(q)).Share(q, Gold) > 0.05f; });
        Keep(name);
        const Layout l = Of(p);
        SCOPED_TRACE(name);
        EXPECT_GT(StageOneFill(l).Share(p, Gold), 0.05f) << "the blob grew and stage 1 filled a little";
        EXPECT_LT(StartCard(l).Share(p, Navy), 0.05f) << "the start screen is gone";
        EXPECT_LT(TapCaption(l).Share(p, Navy), 0.05f) << "the tap hint is gone";
        EXPECT_LT(MoveCaption(l).Share(p, Navy), 0.05f) << "the move hint is gone";
        EXPECT_GT(LevelPill(l).Share(p, Navy), 0.4f) << "the level label stays";
    }
    // A banner screen: the ribbon, its title and the button (once the ribbon has landed).
    void ExpectBanner(const std::string& name, bool (*ribbon)(Picture::Rgb), bool (*title)(Picture::Rgb),
                      bool (*button)(Picture::Rgb)) {
        const Picture p = ScreenshotWhen([&](const Picture& q) {
            return BannerButton(Of(q)).Share(q, button) > 0.5f && Ribbon(Of(q)).Share(q, ribbon) > 0.5f;
        });
        Keep(name);
        const Layout l = Of(p);
        SCOPED_TRACE(name);
        EXPECT_GT(Ribbon(l).Share(p, ribbon), 0.5f) << "the ribbon";
        EXPECT_GT(BannerTitle(l).Share(p, title), 0.05f) << "its title";
        EXPECT_GT(BannerButton(l).Share(p, button), 0.5f) << "the button";
    }
    void ExpectPraise(const std::string& name, bool stars) {
        const Picture p = ScreenshotWhen([&](const Picture& q) {
            return PraiseButton(Of(q)).Share(q, Green) > 0.5f && PraiseCard(Of(q)).Share(q, Navy) > 0.3f;
        });
        Keep(name);
        const Layout l = Of(p);
        SCOPED_TRACE(name);
        EXPECT_GT(PraiseCard(l).Share(p, Navy), 0.3f) << "the card";
        EXPECT_GT(PraiseLine(l).Share(p, Gold), 0.04f) << "the praise line";
        if (stars) {
            EXPECT_GT(Stars(l).Share(p, Gold), 0.1f) << "the stars";
        } else {
            EXPECT_LT(Stars(l).Share(p, Gold), 0.01f) << "no stars on a loss";
        }
        EXPECT_GT(PraiseButton(l).Share(p, Green), 0.5f) << "the button";
    }
};

TEST_F(ScreensWindow, BannerDesignWinAtTwoShapesAndItsButtonLoadsTheNextLevel) {
    Open("screens_banner_win", "540x960");
    ExpectStartScreen("start_9x16.png");
    TapAndExpectHud("hud_9x16.png");
    ExpectBanner("win_banner_9x16.png", Blue, Gold, Green);
    Resize(540, 1170);
    ExpectBanner("win_banner_9x19.5.png", Blue, Gold, Green);

    const size_t from = Lines().size();
    Click(270, Layout{540, 1170}.FromBottom(330));
    auto whole = [](const Picture& q) { return Box{0, 0, q.w, q.h}; };
    const Picture cover =
        ScreenshotWhen([&](const Picture& q) { return whole(q).Share(q, Dark) > 0.8f; }, 10s);
    Keep("loading_9x19.5.png");
    EXPECT_GT(whole(cover).Share(cover, Dark), 0.8f) << "the loading screen covers the switch";
    ASSERT_FALSE(WaitFor("scene: 'boot' is running", from).empty()) << Log();
    // Then the boot scene's level, which is not the boot scene itself.
    std::string level;
    const auto until = Clock::now() + 20s;
    while (level.empty() && Clock::now() < until) {
        const auto lines = Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find("is running") != std::string::npos &&
                lines[i].find("'boot'") == std::string::npos)
                level = lines[i];
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(level.empty()) << "the boot scene goes on to the next level\n" << Log();
    EXPECT_EQ(level.find("screens_banner_win"), std::string::npos)
        << "a won level is followed by the next one";
}

TEST_F(ScreensWindow, BannerDesignLossAtTwoShapes) {
    Open("screens_banner_lost", "540x1170");
    ExpectStartScreen("start_9x19.5.png");
    TapAndExpectHud("hud_9x19.5.png");
    ExpectBanner("lost_banner_9x19.5.png", Red, White, Orange);
    Resize(540, 960);
    ExpectBanner("lost_banner_9x16.png", Red, White, Orange);
}

TEST_F(ScreensWindow, PraiseDesignWinAndLossAtTwoShapes) {
    Open("screens_praise_win", "540x960");
    Click(270, 480);
    ExpectPraise("praise_win_9x16.png", true);
    Resize(720, 960);
    ExpectPraise("praise_win_3x4.png", true);
    runner_.reset();

    Open("screens_praise_lost", "720x960");
    Click(360, 480);
    ExpectPraise("praise_lost_3x4.png", false);
    Resize(540, 1170);
    ExpectPraise("praise_lost_9x19.5.png", false);
}

} // namespace
