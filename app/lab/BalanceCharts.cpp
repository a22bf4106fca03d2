/*
 * Reduces the runs of each profile to statistics and draws five PNG charts from them with cairo.
 * summarise sorts the results into seven columns, takes the spread of each, and derives earning
 * rates and the time to afford upgrades. drawAll then gives each picture a Chart of its own: the
 * constructor paints title and labels, axes sets the range that px and py convert by, the marks
 * follow, and save encodes the result. Summaries and results must list the profiles in the same
 * order, since the index picks the colour. The first chart that cannot be saved ends the drawing.
 */
#include "BalanceCharts.h"

#include "base/WholeFile.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
// The margins leave a plot of 840 by 410 pixels: 960 - 90 - 30 and 540 - 50 - 80.
constexpr double kLeft = 90, kRight = 30, kTop = 50, kBottom = 80;
constexpr double kFramesPerMinute = 2400; // 40 frames a second

struct Colour {
    double r, g, b;
};
// One colour per profile, distinct on white and for most colour-blind readers.
constexpr Colour kPalette[] = {{0.00, 0.45, 0.70}, {0.90, 0.62, 0.00}, {0.00, 0.62, 0.45},
                               {0.80, 0.40, 0.00}, {0.80, 0.47, 0.65}, {0.34, 0.71, 0.91},
                               {0.40, 0.40, 0.40}, {0.60, 0.20, 0.20}};

// Starts over after eight colours, so a ninth profile looks like the first.
Colour colourOf(size_t i) {
    return kPalette[i % (sizeof kPalette / sizeof kPalette[0])];
}

// Needs `sorted` in ascending order and `q` from 0 to 1. For 10, 20, 30, 40, 50 and q = 0.9 the
// position is 3.6, which gives 40 + 10 * 0.6 = 46.
double percentile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    // Linear between the closest ranks.
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    // Held at the last element, so q = 1 does not read past the end.
    const size_t hi = std::min(sorted.size() - 1, lo + 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

// A round step for an axis up to `top` with about `count` ticks.
double niceStep(double top, int count) {
    // The logarithm below needs a positive number.
    if (top <= 0) return 1;
    // For a top of 100 and 6 ticks, `raw` is 16.7 and `p` is 10; 1 * 10 is too small, so the step
    // is 2 * 10 = 20.
    const double raw = top / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

// Whole numbers and those from 1000 up are printed without decimals, others with two significant
// digits: 1500.4 gives "1500" and 2.5 stays "2.5".
std::string number(double v) {
    char buf[32];
    if (std::fabs(v) >= 1000 || v == std::floor(v))
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.2g", v);
    return buf;
}

// Holds one picture's cairo surface and context and frees both at the end, which is why copying is
// deleted: a copy would free them again. axes must be called before px or py mean anything for the
// data, as the range is 0 to 1 until then.
class Chart {
public:
    Chart(const std::string& title, const std::string& xLabel, const std::string& yLabel) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 18);
        text(title, kWidth / 2.0, 28, 0.5);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 13);
        text(xLabel, kLeft + plotWidth() / 2, kHeight - 14, 0.5);
        // The save and restore keep the quarter turn to the y label; without them everything drawn
        // later would be turned and shifted as well.
        cairo_save(cr);
        cairo_translate(cr, 20, kTop + plotHeight() / 2);
        cairo_rotate(cr, -M_PI / 2);
        text(yLabel, 0, 0, 0.5);
        cairo_restore(cr);
    }
    ~Chart() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    static double plotWidth() { return kWidth - kLeft - kRight; }
    static double plotHeight() { return kHeight - kTop - kBottom; }
    // With x from 0 to 100, 50 maps to 90 + 0.5 * 840 = 510.
    double px(double x) const { return kLeft + (x - x0) / (x1 - x0) * plotWidth(); }
    // Cairo's y grows downwards, so the value is subtracted from the plot's bottom edge: on a
    // scale of 0 to 100, 0 lies at 460 and 100 at 50.
    double py(double y) const { return kTop + plotHeight() - (y - y0) / (y1 - y0) * plotHeight(); }

    // `align` 0 left, 0.5 centre, 1 right of x.
    void text(const std::string& s, double x, double y, double align) {
        // Measured in the font set at the moment, so the font must be chosen before the call.
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        cairo_move_to(cr, x - e.x_advance * align, y);
        // The colour stays set after the call. Whoever draws on after a text must set a colour of
        // their own again.
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_show_text(cr, s.c_str());
    }

    // The y axis from 0 with a grid; x ticks are the caller's (or numeric with xTicks).
    void axes(double xmin, double xmax, double ymax, bool xTicks) {
        x0 = xmin;
        // An empty range is widened to 1, since px divides by x1 - x0.
        x1 = xmax > xmin ? xmax : xmin + 1;
        y0 = 0;
        const double step = niceStep(ymax > 0 ? ymax : 1, 6);
        // The axis ends on a whole step: for a `ymax` of 105 the step is 20 and the top becomes
        // 120.
        y1 = std::ceil((ymax > 0 ? ymax : 1) / step) * step;
        cairo_set_line_width(cr, 1);
        // Half a step of slack keeps the top line when repeated additions have drifted a little
        // above y1.
        for (double v = 0; v <= y1 + step / 2; v += step) {
            cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
            // The half pixel puts a line one pixel wide onto a single row instead of blurring it
            // over two.
            cairo_move_to(cr, kLeft, std::round(py(v)) + 0.5);
            cairo_line_to(cr, kLeft + plotWidth(), std::round(py(v)) + 0.5);
            cairo_stroke(cr);
            text(number(v), kLeft - 8, py(v) + 4, 1);
        }
        if (xTicks) {
            // Starts at the first multiple of the step inside the range. For 0 to 12000 the step
            // is 2000, giving seven ticks.
            const double xs = niceStep(x1 - x0, 8);
            for (double v = std::ceil(x0 / xs) * xs; v <= x1 + xs / 100; v += xs)
                text(number(v), px(v), kTop + plotHeight() + 20, 0.5);
        }
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_rectangle(cr, kLeft + 0.5, kTop + 0.5, plotWidth(), plotHeight());
        cairo_stroke(cr);
    }

    // Row i takes colour i, so `names` must be in the order in which the curves were drawn. The
    // rows are 18 pixels apart, down from the plot's top right corner.
    void legend(const std::vector<std::string>& names) {
        double y = kTop + 18;
        for (size_t i = 0; i < names.size(); ++i, y += 18) {
            const Colour c = colourOf(i);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_rectangle(cr, kLeft + plotWidth() - 150, y - 10, 14, 10);
            cairo_fill(cr);
            text(names[i], kLeft + plotWidth() - 130, y, 0);
        }
    }

    bool save(const std::filesystem::path& path) {
        // Finishes pending drawing before the pixels are read.
        cairo_surface_flush(surface);
        // Encoded in memory and written as a whole file: a reader never finds half a chart, and a link
        // at the name is replaced rather than written through.
        std::string png;
        // Cairo hands over the PNG in successive pieces, so each is appended. The lambda captures
        // nothing, as it must to convert to a C function pointer; the string reaches it through
        // the untyped first argument.
        const cairo_write_func_t append = [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        };
        if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS) return false;
        std::string error;
        return eng::writeWholeFile(path.string(), png, error);
    }

    cairo_t* cr = nullptr;

private:
    cairo_surface_t* surface = nullptr;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};

void setColour(cairo_t* cr, Colour c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Box plots of one measure: the box from the 25th to the 75th percentile, the median across it,
// whiskers to the 10th and 90th, the mean as a dot.
bool boxPlot(const std::filesystem::path& file, const std::string& title, const std::string& yLabel,
             const std::vector<ProfileSummary>& summaries, size_t measure, std::string& error) {
    Chart chart(title, "profile", yLabel);
    // The mean is included because it can lie above the 90th percentile: nineteen runs of 0 and
    // one of 100 have a p90 of 0 and a mean of 5.
    double top = 0;
    for (const ProfileSummary& s : summaries)
        top = std::max({top, s.measures[measure].p90, s.measures[measure].mean});
    const double n = static_cast<double>(summaries.size());
    // Each profile gets a slot one unit wide, with its centre at i + 0.5. Five profiles make slots
    // of 168 pixels, and the factor below then gives boxes about 94 wide.
    chart.axes(0, n, top * 1.05, false);
    cairo_t* cr = chart.cr;
    for (size_t i = 0; i < summaries.size(); ++i) {
        const Stats& st = summaries[i].measures[measure];
        const double cx = chart.px(static_cast<double>(i) + 0.5);
        const double half = Chart::plotWidth() / n * 0.28;
        const Colour c = colourOf(i);
        cairo_set_line_width(cr, 2);
        setColour(cr, c);
        // The two stems end at the box's edges, since a line through it would show under the
        // translucent fill.
        cairo_move_to(cr, cx, chart.py(st.p10));
        cairo_line_to(cr, cx, chart.py(st.q25));
        cairo_move_to(cr, cx, chart.py(st.q75));
        cairo_line_to(cr, cx, chart.py(st.p90));
        cairo_move_to(cr, cx - half / 2, chart.py(st.p10));
        cairo_line_to(cr, cx + half / 2, chart.py(st.p10));
        cairo_move_to(cr, cx - half / 2, chart.py(st.p90));
        cairo_line_to(cr, cx + half / 2, chart.py(st.p90));
        cairo_stroke(cr);
        // The upper quartile has the smaller y on the screen, so the rectangle starts there and
        // the difference is its height downwards.
        cairo_rectangle(cr, cx - half, chart.py(st.q75), 2 * half, chart.py(st.q25) - chart.py(st.q75));
        setColour(cr, c, 0.35);
        // Keeps the path, so that the stroke below can outline the same rectangle; a plain fill
        // would clear it.
        cairo_fill_preserve(cr);
        setColour(cr, c);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 3);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_move_to(cr, cx - half, chart.py(st.median));
        cairo_line_to(cr, cx + half, chart.py(st.median));
        cairo_stroke(cr);
        cairo_arc(cr, cx, chart.py(st.mean), 4, 0, 2 * M_PI);
        cairo_fill(cr);
        chart.text(summaries[i].name, cx, kTop + Chart::plotHeight() + 20, 0.5);
        chart.text("median " + number(std::round(st.median)), cx, kTop + Chart::plotHeight() + 38, 0.5);
    }
    chart.text("box: 25th-75th percentile, bar: median, dot: mean, whiskers: 10th-90th", kLeft + 8, kTop + 16,
               0);
    if (!chart.save(file)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace

// Takes its values by copy because it sorts them, as percentile requires. An empty list returns
// the default Stats.
Stats statsOf(std::vector<double> values) {
    Stats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / static_cast<double>(values.size());
    s.median = percentile(values, 0.5);
    s.p10 = percentile(values, 0.1);
    s.p90 = percentile(values, 0.9);
    s.q25 = percentile(values, 0.25);
    s.q75 = percentile(values, 0.75);
    return s;
}

ProfileSummary summarise(const Profile& profile, const std::vector<RunResult>& runs) {
    ProfileSummary s;
    s.name = profile.name;
    s.levelsBought = profile.levelsBought();
    s.runs = static_cast<int64_t>(runs.size());
    std::array<std::vector<double>, 7> columns;
    double coins = 0, frames = 0;
    for (const RunResult& r : runs) {
        // This order is relied on elsewhere by number: boxPlot is called with 1 for distance and 2
        // for coins, and the HTML table reads 0 and 2.
        const int values[7] = {r.frames, r.distance, r.coins, r.stars, r.zombies, r.freed, r.largestSquad};
        for (size_t k = 0; k < 7; ++k)
            columns[k].push_back(values[k]);
        coins += r.coins;
        frames += r.frames;
        // The texts must match what the child wrote as "ended"; a run with another ending is in
        // neither count.
        s.fell += r.ended == "fell";
        s.frameLimit += r.ended == "frame limit";
    }
    for (size_t k = 0; k < 7; ++k)
        s.measures[k] = statsOf(columns[k]);
    // At least 1, so a profile without runs gives averages of 0 rather than a division by zero.
    const double n = std::max<double>(1, static_cast<double>(runs.size()));
    s.coinsPerRun = coins / n;
    s.minutesPerRun = frames / n / kFramesPerMinute;
    // Divides the totals instead of averaging the rates of the runs, so long runs weigh more. 10
    // coins in one minute and 50 in three give 60 / 4 = 15 a minute, not the 13.3 of the averaged
    // rates.
    s.coinsPerMinute = frames > 0 ? coins / (frames / kFramesPerMinute) : 0;
    double all = 0;
    bool any1 = false, any2 = false;
    for (int level : profile.levels) {
        if (level == 1) any1 = true;
        if (level == 2) any2 = true;
        // Adds the price of each step from the present level to the top; an upgrade already at the
        // top adds nothing, and a level below 1 is priced as level 1.
        for (int l = std::max(1, level); l < upgrades::kTopLevel; ++l)
            all += static_cast<double>(upgrades::priceOf(l));
    }
    auto afford = [&](bool needed, double price) {
        Afford a;
        a.needed = needed;
        if (!needed) return a;
        // Runs are rounded up because a run is played whole: 500 coins at 120 a run take 5.
        // Without income the result is infinite, which the report prints as "never".
        a.runs = s.coinsPerRun > 0 ? std::ceil(price / s.coinsPerRun) : INFINITY;
        a.minutes = s.coinsPerMinute > 0 ? price / s.coinsPerMinute : INFINITY;
        return a;
    };
    s.afford500 = afford(any1, static_cast<double>(upgrades::priceOf(1)));
    // An upgrade at level 1 counts too, as it will need this second step after its first.
    s.afford1000 = afford(any2 || any1, static_cast<double>(upgrades::priceOf(2)));
    s.affordAll = afford(all > 0, all);
    return s;
}

// Feeds the page and the check of output names, but not the drawing: drawAll has these file names
// written out itself, and the two must agree.
std::vector<std::pair<std::string, std::string>> chartFiles() {
    return {{"distance.png", "Distance by profile"},
            {"coins.png", "Coins by profile"},
            {"survival.png", "Survival: share of runs still going"},
            {"coins_per_minute.png", "Coins per minute of battle"},
            {"progression.png", "Progression: upgrades owned against hours played"}};
}

namespace {
// Declared ahead so that drawCharts can call it. Both unnamed namespaces in this source are the
// same one, so the body below belongs to this declaration.
bool drawAll(const std::filesystem::path& dir, const std::vector<ProfileSummary>& summaries,
             const std::vector<std::vector<RunResult>>& results, int64_t frameLimit, std::string& error);
}

bool drawCharts(const std::filesystem::path& dir, const std::vector<ProfileSummary>& summaries,
                const std::vector<std::vector<RunResult>>& results, int64_t frameLimit, std::string& error) {
    // The result is kept so that the caches are released after a failure too. By then the Chart
    // objects inside drawAll are gone, as cairo requires before its static data is reset.
    const bool ok = drawAll(dir, summaries, results, frameLimit, error);
    // The text's font caches live until the process ends; let go of them, so that a leak check sees
    // only leaks.
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, because cairo's cached fonts hold on to fontconfig data.
    FcFini();
    return ok;
}

namespace {
bool drawAll(const std::filesystem::path& dir, const std::vector<ProfileSummary>& summaries,
             const std::vector<std::vector<RunResult>>& results, int64_t frameLimit, std::string& error) {
    if (!boxPlot(dir / "distance.png", "Distance by profile (battle frames)", "distance (frames)", summaries,
                 1, error))
        return false;
    if (!boxPlot(dir / "coins.png", "Coins per run by profile", "coins", summaries, 2, error)) return false;
    std::vector<std::string> names;
    for (const ProfileSummary& s : summaries)
        names.push_back(s.name);

    {
        // The share of runs whose captain is still standing at each frame.
        Chart chart("Survival: share of runs still going", "battle frames (40 a second)",
                    "runs still going (%)");
        chart.axes(0, static_cast<double>(frameLimit), 100, true);
        cairo_t* cr = chart.cr;
        for (size_t i = 0; i < results.size(); ++i) {
            // Collects the falls alone. A run stopped at the frame limit does not lower the curve,
            // which then reaches the right edge above 0.
            std::vector<int> ends;
            for (const RunResult& r : results[i])
                if (r.ended == "fell") ends.push_back(r.frames);
            std::sort(ends.begin(), ends.end());
            const double n = std::max<double>(1, static_cast<double>(results[i].size()));
            setColour(cr, colourOf(i));
            cairo_set_line_width(cr, 2.5);
            double alive = 100;
            cairo_move_to(cr, chart.px(0), chart.py(alive));
            // Draws level up to the frame of a fall, then straight down by one run's share. With
            // four runs and one fall at frame 3000, the line stays at 100 until there and goes on
            // at 75.
            for (int f : ends) {
                cairo_line_to(cr, chart.px(f), chart.py(alive));
                alive -= 100.0 / n;
                cairo_line_to(cr, chart.px(f), chart.py(alive));
            }
            cairo_line_to(cr, chart.px(static_cast<double>(frameLimit)), chart.py(alive));
            cairo_stroke(cr);
        }
        chart.legend(names);
        if (!chart.save(dir / "survival.png")) {
            error = "cannot write " + (dir / "survival.png").string();
            return false;
        }
    }
    {
        Chart chart("Coins per minute of battle", "profile", "coins per minute");
        double top = 0;
        for (const ProfileSummary& s : summaries)
            top = std::max(top, s.coinsPerMinute);
        const double n = static_cast<double>(summaries.size());
        // The 15 percent of headroom leaves space for the figure printed above the tallest bar.
        chart.axes(0, n, top * 1.15, false);
        cairo_t* cr = chart.cr;
        for (size_t i = 0; i < summaries.size(); ++i) {
            const double cx = chart.px(static_cast<double>(i) + 0.5);
            const double half = Chart::plotWidth() / n * 0.3;
            setColour(cr, colourOf(i));
            // The rectangle starts at the bar's top and extends down to the zero line.
            cairo_rectangle(cr, cx - half, chart.py(summaries[i].coinsPerMinute), 2 * half,
                            chart.py(0) - chart.py(summaries[i].coinsPerMinute));
            cairo_fill(cr);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", summaries[i].coinsPerMinute);
            chart.text(buf, cx, chart.py(summaries[i].coinsPerMinute) - 6, 0.5);
            chart.text(summaries[i].name, cx, kTop + Chart::plotHeight() + 20, 0.5);
        }
        if (!chart.save(dir / "coins_per_minute.png")) {
            error = "cannot write " + (dir / "coins_per_minute.png").string();
            return false;
        }
    }
    {
        // From a fresh save, buying the cheapest level first (every level 1 -> 2 at 500, then 2 -> 3 at
        // 1000), earning at the rate of the measured profile nearest below in levels bought: all-1 until
        // 21 levels are bought, then all-2, then all-3 (the rates of "all-N" where the report has them).
        double rate[3] = {0, 0, 0};
        for (const ProfileSummary& s : summaries)
            for (int level = 1; level <= 3; ++level)
                if (s.name == "all-" + std::to_string(level)) rate[level - 1] = s.coinsPerMinute;
        std::vector<std::pair<double, int>> points{{0, 0}};
        double hours = 0;
        bool reachable = true;
        constexpr int kUpgrades = static_cast<int>(upgrades::kAll.size());
        // Each pass buys one level. The first kUpgrades passes use the first price and the all-1
        // rate, the rest the second price and the all-2 rate.
        for (int bought = 0; bought < 2 * kUpgrades && reachable; ++bought) {
            const double price = static_cast<double>(upgrades::priceOf(bought < kUpgrades ? 1 : 2));
            const double r = rate[bought < kUpgrades ? 0 : 1];
            // Stops before a division by zero would make the time infinite; the points gathered so
            // far are still drawn, and the caption says "never".
            if (r <= 0) {
                reachable = false;
                break;
            }
            // Coins divided by coins a minute give minutes, then hours: 500 at 10 a minute adds 50
            // minutes, or 0.83 hours.
            hours += price / r / 60.0;
            points.push_back({hours, bought + 1});
        }
        Chart chart("Progression: upgrades owned against hours played", "hours of battle from a fresh save",
                    "levels bought (of 42)");
        // At least one hour wide, so the axis still has a range when no level could be bought. The
        // 42 here and in the label is written out, while the loop counts from upgrades::kAll, so a
        // new upgrade means changing both.
        chart.axes(0, std::max(1.0, hours), 42, true);
        cairo_t* cr = chart.cr;
        setColour(cr, colourOf(0));
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, chart.px(0), chart.py(0));
        // Starts at 1 because each step needs the point before it: level at the old count until
        // the purchase, then up by one.
        for (size_t k = 1; k < points.size(); ++k) {
            cairo_line_to(cr, chart.px(points[k].first), chart.py(points[k - 1].second));
            cairo_line_to(cr, chart.px(points[k].first), chart.py(points[k].second));
        }
        cairo_stroke(cr);
        char buf[160];
        std::snprintf(buf, sizeof buf, "earning %.2f coins/min (all-1) until 21 levels, then %.2f (all-2)%s",
                      rate[0], rate[1], reachable ? "" : "; no coins earned: never");
        chart.text(buf, kLeft + 8, kTop + 16, 0);
        if (!chart.save(dir / "progression.png")) {
            error = "cannot write " + (dir / "progression.png").string();
            return false;
        }
    }
    return true;
}

} // namespace

} // namespace app
