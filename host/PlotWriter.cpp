#include "host/PlotWriter.h"

#include "host/Drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr float kEmpty = std::numeric_limits<float>::quiet_NaN();
// Margins, pixels: left and right of the plots, above a panel's plot (its legend) and below it (the time ticks).
constexpr double kLeft = 80, kRight = 30, kLegend = 36, kTicks = 24;
const double kColours[][3] = {{0.00, 0.35, 0.75}, {0.85, 0.33, 0.10}, {0.20, 0.60, 0.20},
                              {0.60, 0.20, 0.60}, {0.55, 0.45, 0.05}, {0.10, 0.55, 0.60}};

// The display as a number: "-oo" (and "-inf") is minus infinity; false for any other text.
bool displayedNumber(const std::string& text, float& value) {
    std::string t = text;
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    if (t == "-oo" || t == "-inf") {
        value = -std::numeric_limits<float>::infinity();
        return true;
    }
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end || !std::isfinite(v))
        return false;
    value = static_cast<float>(v);
    return true;
}

// Axis ticks: a step of 1, 2 or 5 times a power of ten giving at most `most` intervals.
double tickStep(double span, int most) {
    double step = std::pow(10.0, std::floor(std::log10(span / most)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (span / (m * step) <= most)
            return m * step;
    return 10 * step;
}

std::string number(double v, double step) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", step < 1 ? static_cast<int>(std::ceil(-std::log10(step))) : 0, v);
    return text;
}

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX, double size = 12) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.x_advance, y + e.height / 2);
    cairo_show_text(cr, s.c_str());
}

struct SRange {
    double low, high, step;
};

// The y range of a panel: its finite values, at least one unit tall, for
// levels at most 100 below the top (a meter at -oo would squash the rest).
SRange valueRange(float low, float high, bool levels) {
    if (!(low <= high))
        low = -1, high = 0;
    if (levels)
        low = std::max(low, high - 100.0f);
    if (high - low < 1.0f) {
        const float middle = (high + low) / 2;
        low = middle - 0.5f, high = middle + 0.5f;
    }
    double step = tickStep(high - low, 5);
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

} // namespace

void CPlotWriter::addBlock(double seconds, CAutomationLog& log, const CPluginModule& plugin) {
    int32_t count = 0;
    const int32_t* touched = log.touchedInBlock(count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = touched[i];
        auto found = series.find(index);
        if (found == series.end()) {
            SSeries s{plugin.parameterName(index), plugin.parameterLabel(index), {}};
            found = series.emplace(index, s).first;
        }
        float value;
        const bool shown = displayedNumber(plugin.parameterDisplay(index), value);
        if (!shown) {
            value = log.blockLast(index);
            found->second.unit = "normalised";
        }
        add(found->second, seconds, value);
    }
    endSeconds = std::max(endSeconds, seconds);
}

void CPlotWriter::addValue(int index, const std::string& name, const std::string& unit, double seconds, float value) {
    auto found = series.find(index);
    if (found == series.end())
        found = series.emplace(index, SSeries{name, unit, {}}).first;
    add(found->second, seconds, value);
    endSeconds = std::max(endSeconds, seconds);
}

void CPlotWriter::add(SSeries& s, double seconds, float value) {
    size_t bucket = static_cast<size_t>(std::max(0.0, seconds) / bucketSeconds);
    while (bucket >= kMaxBuckets) {
        halveBuckets();
        bucket = static_cast<size_t>(std::max(0.0, seconds) / bucketSeconds);
    }
    if (s.buckets.size() <= bucket)
        s.buckets.resize(bucket + 1, SBucket{kEmpty, kEmpty, kEmpty});
    SBucket& b = s.buckets[bucket];
    if (std::isnan(b.low)) {
        b = {value, value, value};
    } else {
        b.low = std::min(b.low, value);
        b.high = std::max(b.high, value);
        b.last = value;
    }
}

void CPlotWriter::halveBuckets() {
    for (auto& entry : series) {
        std::vector<SBucket>& b = entry.second.buckets;
        for (size_t i = 0; i < b.size(); i += 2) {
            SBucket merged = b[i];
            if (i + 1 < b.size() && !std::isnan(b[i + 1].low))
                merged = std::isnan(merged.low) ? b[i + 1]
                                                : SBucket{std::min(merged.low, b[i + 1].low),
                                                          std::max(merged.high, b[i + 1].high), b[i + 1].last};
            b[i / 2] = merged;
        }
        b.resize((b.size() + 1) / 2);
    }
    bucketSeconds *= 2;
}

std::vector<std::string> CPlotWriter::units() const {
    std::vector<std::string> found;
    for (const auto& entry : series)
        if (std::find(found.begin(), found.end(), entry.second.unit) == found.end())
            found.push_back(entry.second.unit);
    return found;
}

size_t CPlotWriter::panelCount() const {
    return units().size();
}

bool CPlotWriter::write(const std::string& path, const std::string& title, std::string& error) const {
    const std::vector<std::string> units = this->units();
    const int height = heightFor(units.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kWidth / 2.0, kTitleHeight / 2.0, units.empty() ? title + " (nothing was reported)" : title, 0.5, 15);

    const double seconds = std::max(endSeconds, 1e-3);
    const double xStep = tickStep(seconds, 10);
    const double plotWidth = kWidth - kLeft - kRight;
    auto xOf = [&](double t) { return kLeft + plotWidth * t / seconds; };

    for (size_t p = 0; p < units.size(); ++p) {
        const double top = kTitleHeight + p * kPanelHeight + kLegend;
        const double bottom = kTitleHeight + (p + 1) * kPanelHeight - kTicks;
        float low = INFINITY, high = -INFINITY;
        for (const auto& entry : series)
            if (entry.second.unit == units[p])
                for (const SBucket& b : entry.second.buckets) {
                    if (std::isfinite(b.low)) low = std::min(low, b.low);
                    if (std::isfinite(b.high)) high = std::max(high, b.high), low = std::min(low, b.high);
                }
        const bool levels = units[p].find("dB") != std::string::npos || units[p].find("LU") != std::string::npos;
        const SRange r = valueRange(low, high, levels);
        auto yOf = [&](double v) {
            v = std::clamp(v, r.low, r.high);
            return bottom - (bottom - top) * (v - r.low) / (r.high - r.low);
        };

        // Grid and labels.
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        for (double v = r.low; v <= r.high + r.step / 2; v += r.step) {
            cairo_move_to(cr, kLeft, std::round(yOf(v)) + 0.5);
            cairo_line_to(cr, kWidth - kRight, std::round(yOf(v)) + 0.5);
        }
        for (double t = 0; t <= seconds + xStep / 2; t += xStep) {
            cairo_move_to(cr, std::round(xOf(t)) + 0.5, top);
            cairo_line_to(cr, std::round(xOf(t)) + 0.5, bottom);
        }
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (double v = r.low; v <= r.high + r.step / 2; v += r.step)
            text(cr, kLeft - 6, yOf(v), number(v, r.step), 1.0);
        for (double t = 0; t <= seconds + xStep / 2; t += xStep)
            text(cr, xOf(t), bottom + 12, number(t, xStep), 0.5);
        cairo_rectangle(cr, kLeft + 0.5, top + 0.5, plotWidth - 1, bottom - top - 1);
        cairo_stroke(cr);

        // The series, each an envelope of its buckets with a line through their last values.
        double legendX = kLeft;
        text(cr, legendX, top - 12, units[p] + ":", 0.0, 13);
        legendX += 12 + 7 * units[p].size();
        int colour = 0;
        for (const auto& entry : series) {
            const SSeries& s = entry.second;
            if (s.unit != units[p])
                continue;
            const double* c = kColours[colour++ % 6];
            cairo_set_source_rgb(cr, c[0], c[1], c[2]);
            cairo_set_line_width(cr, 1.5);
            bool drawing = false;
            for (size_t i = 0; i < s.buckets.size(); ++i) {
                const SBucket& b = s.buckets[i];
                if (std::isnan(b.low)) continue;
                const double x = xOf(std::min((i + 0.5) * bucketSeconds, seconds));
                if (drawing) cairo_line_to(cr, x, yOf(b.last));
                else cairo_move_to(cr, x, yOf(b.last));
                drawing = true;
            }
            for (size_t i = 0; i < s.buckets.size(); ++i) {
                const SBucket& b = s.buckets[i];
                if (!(b.high > b.low)) continue;
                const double x = xOf(std::min((i + 0.5) * bucketSeconds, seconds));
                cairo_move_to(cr, x, yOf(b.low));
                cairo_line_to(cr, x, yOf(b.high));
            }
            cairo_stroke(cr);
            const std::string name = std::to_string(entry.first) + " " + s.name;
            cairo_rectangle(cr, legendX, top - 17, 10, 10);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            text(cr, legendX + 14, top - 12, name, 0.0);
            cairo_text_extents_t e;
            cairo_text_extents(cr, name.c_str(), &e);
            legendX += 30 + e.x_advance;
        }
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, kLeft + plotWidth / 2, height - kAxisHeight / 2.0 + 8, "time (s)", 0.5, 13);

    cairo_destroy(cr);
    return writePngAndDestroy(surface, path, error);
}
