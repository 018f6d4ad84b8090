// The browser build's floating-point std::to_chars and std::from_chars (cmake/web/include/charconv on
// this C++ library) against what the standard says they give. Run under node by `ctest --preset web`.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Raised by Expect and turned into the exit status at the end of main, which is how the test
// runner learns of a failure.
int failures = 0;

// Does not stop on a failure, so one run reports every mismatch.
void Expect(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The type matters: 0.1f needs only \"0.1\" to be read back as a float, but widened to double it
// would need many more digits. to_chars writes no terminating zero, so the string is built from
// the returned end pointer.
template <class T>
std::string Shortest(T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : "error";
}

// Rounds the exact binary value, not the decimal that was typed in the source.
template <class T>
std::string Fixed(T v, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : "error";
}

} // namespace

int main() {
    // Shortest round-trip digits, fixed or scientific, whichever is shorter (fixed on a tie).
    struct FloatCase {
        float value;
        const char* expected;
    };
    // 1e10f is five characters in scientific form against eleven in fixed. 0.001 takes five either
    // way, so the tie goes to fixed.
    const FloatCase floats[] = {
        {0.1f, "0.1"},       {1.0f, "1"},          {0.5f, "0.5"},        {1.25f, "1.25"},
        {-2.75f, "-2.75"},   {100.0f, "100"},      {1234567.0f, "1234567"}, {1e10f, "1e+10"},
        {1e-7f, "1e-07"},    {0.001f, "0.001"},    {123456.7f, "123456.7"}, {3.4028235e38f, "3.4028235e+38"},
        {0.0f, "0"},         {-0.0f, "-0"},        {1.1f, "1.1"},        {0.3f, "0.3"},
        {std::numeric_limits<float>::infinity(), "inf"}, {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const auto& c : floats) {
        const std::string got = Shortest(c.value);
        Expect(got == c.expected, "to_chars(float " + std::string(c.expected) + ") gave " + got);
        // Reading back must give the same float and consume the whole text. Infinities are checked
        // for writing only.
        float back = 0;
        const auto r = std::from_chars(got.data(), got.data() + got.size(), back);
        if (std::isfinite(c.value))
            Expect(r.ec == std::errc{} && back == c.value && r.ptr == got.data() + got.size(),
                   "from_chars reads " + got + " back");
    }
    Expect(Shortest(0.3) == "0.3", "to_chars(double 0.3) gave " + Shortest(0.3));
    // The sum is not the double nearest to 0.3, so it needs 17 digits to be told apart from it.
    Expect(Shortest(0.1 + 0.2) == "0.30000000000000004", "to_chars(0.1 + 0.2) gave " + Shortest(0.1 + 0.2));
    Expect(Shortest(1e100) == "1e+100", "to_chars(1e100) gave " + Shortest(1e100));

    Expect(Fixed(1.005f, 2) == "1.00", "fixed 1.005f, 2 gave " + Fixed(1.005f, 2)); // 1.00499999523...
    // The sign survives even when the digits round to zero.
    Expect(Fixed(-0.004f, 2) == "-0.00", "fixed -0.004f, 2 gave " + Fixed(-0.004f, 2));
    Expect(Fixed(2.5f, 0) == "2", "fixed 2.5f, 0 gave " + Fixed(2.5f, 0)); // ties to even
    Expect(Fixed(12.345f, 1) == "12.3", "fixed 12.345f, 1 gave " + Fixed(12.345f, 1));

    // \"1234.5\" needs six characters and only three are available.
    char small[3];
    Expect(std::to_chars(small, small + sizeof small, 1234.5f).ec == std::errc::value_too_large,
           "too small a buffer is refused");

    // from_chars reads what std::from_chars reads, and refuses what it refuses.
    struct ParseCase {
        const char* text;
        bool ok;
        double value;
        // How many characters the number takes up: \"-0.25x\" stops after 5, and \"0x10\" reads
        // just the 0 because no hexadecimal prefix is recognised.
        size_t used;
    };
    // Unlike strtod, from_chars accepts neither a leading plus nor leading white space.
    const ParseCase parses[] = {
        {"2.5", true, 2.5, 3},    {"-0.25x", true, -0.25, 5}, {"1e3", true, 1000, 3}, {"+1", false, 0, 0},
        {" 1", false, 0, 0},      {"", false, 0, 0},          {"abc", false, 0, 0},   {"0x10", true, 0, 1},
        {".5", true, 0.5, 2},
    };
    for (const auto& p : parses) {
        // No case parses to -99, so finding it afterwards shows that a refused input left the
        // variable untouched.
        double v = -99;
        const auto r = std::from_chars(p.text, p.text + std::strlen(p.text), v);
        const bool ok = r.ec == std::errc{};
        Expect(ok == p.ok, std::string("from_chars(\"") + p.text + "\") " + (ok ? "accepted" : "refused"));
        if (ok && p.ok)
            Expect(v == p.value && static_cast<size_t>(r.ptr - p.text) == p.used,
                   std::string("from_chars(\"") + p.text + "\") read " + std::to_string(v));
        if (!ok) Expect(v == -99, std::string("from_chars(\"") + p.text + "\") left the value alone");
    }
    double big = 0;
    const std::string huge = "1e999";
    // The text is a well-formed number but too large for a double, which is a different error from
    // text that is no number.
    Expect(std::from_chars(huge.data(), huge.data() + huge.size(), big).ec == std::errc::result_out_of_range,
           "1e999 is out of range");

    std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "ok", failures);
    return failures ? 1 : 0;
}
