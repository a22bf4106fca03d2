/*
 * Checks the board's text rules on literal strings: which days and names are accepted, how markup
 * is escaped, and when two recordings count as the same play. The tests call free functions
 * directly and share no state, so they can run in any order. A refused day comes back as an empty
 * optional, while a refused name comes back as a non-empty problem text.
 */
#include "Rules.h"
#include "Submission.h"
#include "Verifier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoardRules, DaysAreCalendarDatesOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"2027-01-05", true},  {"2024-02-29", true},  {"1970-01-01", true},  {"2027-02-29", false},
        {"2027-04-31", false}, {"2027-13-01", false}, {"2027-1-05", false},  {"2027-01-05x", false},
        {"+027-01-05", false}, {"", false},           {"1969-12-31", false}, {"2027/01/05", false},
    };
    for (const auto& [day, valid] : cases) {
        const auto start = board::dayStart(day);
        EXPECT_EQ(start.has_value(), valid) << day;
        if (start) {
            // The round trip catches a start that lands in a neighbouring day, which has_value()
            // alone would miss.
            EXPECT_EQ(board::dayOf(*start), day);
        }
    }
    EXPECT_EQ(board::dayStart("2027-01-05"), 1799107200);
    // 86399 seconds after midnight is the day's last second, so dayOf must round down to the day.
    EXPECT_EQ(board::dayOf(1799107200 + 86399), "2027-01-05");
}

TEST(BoardRules, NamesAreShortPrintableAndFreeOfMarkup) {
    EXPECT_EQ(app::boardNameProblem("Ann"), "");
    EXPECT_EQ(app::boardNameProblem("Ann B. (2nd)"), "");
    EXPECT_EQ(app::boardNameProblem(std::string(20, 'x')), "");
    // Spaces fail only at the ends here: "Ann B. (2nd)" above passes with inner ones.
    for (const char* bad : {"", " Ann", "Ann ", "a<b", "a>b", "a&b", "a\"b", "a'b", "a\tb", "a\nb", "\x7f"})
        EXPECT_NE(app::boardNameProblem(bad), "") << bad;
    EXPECT_NE(app::boardNameProblem(std::string(21, 'x')), "");
    EXPECT_NE(app::boardNameProblem("Zo\xc3\xab"), ""); // beyond ASCII
    EXPECT_EQ(board::escapeHtml("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// The run's hash is what the replay plays: comments and spacing leave it, any command or header value moves
// it.
TEST(BoardRules, TheRunHashFollowsThePlayNotTheBytes) {
    const std::string run =
        "# squadrun recording\n# device 640x960\n# clock 5\n# save none\n10 down 1 320 200\n"
        "12 up 1 320 200\n# end 12\n";
    // The second text also drops the "# end 12" line, so that line must not count towards the
    // hash.
    const std::string same[] = {
        "# squadrun recording\n# replay: a note\n# device 640x960\n# clock 5\n# save none\n10 down 1 320 "
        "200\n"
        "12 up 1 320 200\n# end 12\n",
        "# squadrun recording\r\n# device 640x960\r\n# clock 5\r\n# save none\r\n10  down 1\t320 200   # a "
        "tap\r\n"
        "\n12 up 1 320 200\n",
    };
    // Each text changes one thing from run: clock, device, a tap's x (320 to 321), an added start
    // header, or the save header.
    const std::string other[] = {
        "# squadrun recording\n# device 640x960\n# clock 6\n# save none\n10 down 1 320 200\n12 up 1 320 "
        "200\n",
        "# squadrun recording\n# device 720x1280\n# clock 5\n# save none\n10 down 1 320 200\n12 up 1 320 "
        "200\n",
        "# squadrun recording\n# device 640x960\n# clock 5\n# save none\n10 down 1 321 200\n12 up 1 320 "
        "200\n",
        "# squadrun recording\n# device 640x960\n# clock 5\n# save none\n# start battle\n10 down 1 320 200\n"
        "12 up 1 320 200\n",
        "# squadrun recording\n# device 640x960\n# clock 5\n# save-base64 PG1hcC8+\n10 down 1 320 200\n"
        "12 up 1 320 200\n",
    };
    const std::string hash = board::runHash(run);
    // If runHash gave an empty string for every text, the first loop below would still pass; the
    // length check rules that out.
    EXPECT_EQ(hash.size(), 64u);
    for (const auto& text : same)
        EXPECT_EQ(board::runHash(text), hash) << text;
    for (const auto& text : other)
        EXPECT_NE(board::runHash(text), hash) << text;
}

} // namespace
