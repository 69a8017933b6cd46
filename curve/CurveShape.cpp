#include "curve/CurveShape.h"
#include "curve/SegmentGaps.h"
#include <charconv>
#include <cmath>

namespace {

// Levels and pixels as the plot maps them (5 px per dB at the editor's
// size), in double so that each way back lands on the same float.
float pixelX(double db, const CurvePlot& p) { return float(p.left + (db + 60.0) / 60.0 * (double(p.right) - p.left)); }
float pixelY(double db, const CurvePlot& p) { return float(p.top - db / 60.0 * (double(p.bottom) - p.top)); }
double levelX(float px, const CurvePlot& p) { return (double(px) - p.left) / (double(p.right) - p.left) * 60.0 - 60.0; }
double levelY(float py, const CurvePlot& p) { return -(double(py) - p.top) / (double(p.bottom) - p.top) * 60.0; }

// The shortest decimal of the level that maps back to the pixel.
void appendLevel(std::string& out, float pixel, double level, float (*toPixel)(double, const CurvePlot&),
                 const CurvePlot& plot) {
    if (level == 0.0) level = 0.0; // no "-0"
    char text[32];
    char* end = text;
    for (int digits = 1; digits <= 18; ++digits) { // decimals 0 to 17
        end = std::to_chars(text, text + sizeof text, level, std::chars_format::fixed, digits - 1).ptr;
        double back = 0.0;
        std::from_chars(text, end, back);
        if (toPixel(back, plot) == pixel) break;
    }
    out += ' ';
    out.append(text, end);
}

void appendPoint(std::string& out, const FloatPoint& p, const CurvePlot& plot) {
    appendLevel(out, p.x, levelX(p.x, plot), pixelX, plot);
    appendLevel(out, p.y, levelY(p.y, plot), pixelY, plot);
}

const char* typeName(SegmentType t) { return t == kLine ? "line" : t == kPolyline ? "polyline" : "bezier"; }

bool inside(const FloatPoint& p, const CurvePlot& plot) {
    return p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom;
}

// The first rule the shape breaks: the segment at fault (-1: the whole
// curve, kFirstPoint: its first point) and why.
constexpr int kFirstPoint = -2;
// A clamp places a point 4 px from its limit in float arithmetic, which can
// land a rounding short of it (past 256 px the steps are 1/32768 px).
constexpr float kGapAsPlaced = kMinGap - 1e-3f;
struct Fault {
    int segment = -1;
    std::string why;
};

// Splits off the next line of text (without its end of line, "\r" too).
std::string_view nextLine(std::string_view& text) {
    const size_t n = text.find('\n');
    std::string_view line = text.substr(0, n);
    text = n == std::string_view::npos ? std::string_view() : text.substr(n + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

template <typename T>
bool readNumber(std::string_view word, T& value) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

Fault firstFault(const CurveShape& shape, const CurvePlot& plot) {
    if (shape.segments.empty()) return {-1, "the curve has no segment"};
    const FloatPoint& first = shape.first;
    if (!inside(first, plot)) return {kFirstPoint, "the first point lies outside the plot"};
    if (first.x != plot.left && first.y != plot.bottom)
        return {kFirstPoint, "the first point must lie on the left edge (-60 dB input) or the bottom edge (-60 dB output)"};
    FloatPoint start = first;
    for (size_t s = 0; s < shape.segments.size(); ++s) {
        const CurveShape::Segment& g = shape.segments[s];
        if (g.type != kLine && g.type != kPolyline && g.type != kBezier)
            return {int(s), "unknown segment type"};
        const FloatPoint& a = g.inner[0];
        const FloatPoint& b = g.inner[1];
        if (!inside(g.end, plot) || (g.type != kLine && (!inside(a, plot) || !inside(b, plot))))
            return {int(s), "a point lies outside the plot"};
        const bool gaps = g.type == kLine ? keepsGaps(kLine, start.x, start.x, g.end.x, g.end.x, kGapAsPlaced)
                                          : keepsGaps(g.type, start.x, a.x, b.x, g.end.x, kGapAsPlaced);
        if (!gaps) return {int(s), "its points are out of order or closer than 0.8 dB (4 px)"};
        // Pixel y grows downwards: the output level never falls along the curve.
        bool rising = g.end.y <= start.y;
        if (g.type == kPolyline) rising = rising && a.y <= start.y && b.y <= a.y && g.end.y <= b.y;
        if (g.type == kBezier)
            for (const FloatPoint* h : {&a, &b}) rising = rising && h->y <= start.y && g.end.y <= h->y;
        if (!rising) return {int(s), "the output level falls"};
        if (g.type == kBezier && !std::isfinite(g.precision))
            return {int(s), "the precision is no finite number"};
        start = g.end;
    }
    if (start.x != plot.right) return {int(shape.segments.size()) - 1, "the last point must lie on the right edge (0 dB input)"};
    return {-1, ""};
}

} // namespace

std::string checkCurveShape(const CurveShape& shape, const CurvePlot& plot) {
    const Fault fault = firstFault(shape, plot);
    if (fault.why.empty() || fault.segment < 0) return fault.why;
    return "segment " + std::to_string(fault.segment + 1) + ": " + fault.why;
}

void writeCurveText(const CurveShape& shape, const CurvePlot& plot, std::string& out) {
    out += "start";
    appendPoint(out, shape.first, plot);
    out += '\n';
    for (const CurveShape::Segment& g : shape.segments) {
        out += typeName(g.type);
        if (g.type != kLine) {
            appendPoint(out, g.inner[0], plot);
            appendPoint(out, g.inner[1], plot);
        }
        appendPoint(out, g.end, plot);
        if (g.type == kBezier) {
            char text[32];
            out += " precision ";
            out.append(text, std::to_chars(text, text + sizeof text, g.precision).ptr);
        }
        out += '\n';
    }
}

bool parseCurveText(std::string_view text, const CurvePlot& plot, int firstLine, CurveShape& shape,
                    std::string& error) {
    shape = {};
    bool started = false;
    int startLine = firstLine;
    std::vector<int> segmentLines;
    for (int lineNumber = firstLine; !text.empty(); ++lineNumber) {
        const std::vector<std::string_view> w = words(nextLine(text));
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (w.empty()) continue;
        const std::string_view key = w[0];
        size_t numbers;
        SegmentType type = kLine;
        if (key == "start") numbers = 2;
        else if (key == "line") numbers = 2;
        else if (key == "polyline") numbers = 6, type = kPolyline;
        else if (key == "bezier") numbers = 6, type = kBezier;
        else return fail("unknown segment type \"" + std::string(key.substr(0, 40)) + "\"");
        const bool bezier = type == kBezier;
        if (w.size() != 1 + numbers + (bezier ? 2 : 0) || (bezier && w[7] != "precision"))
            return fail(bezier ? "a bezier needs 6 levels and \"precision P\""
                               : "\"" + std::string(key) + "\" needs " + std::to_string(numbers) + " levels");
        if ((key == "start") == started) return fail(started ? "a second start" : "the curve must begin with start");
        auto notANumber = [&](std::string_view word) {
            return fail("\"" + std::string(word.substr(0, 40)) + "\" is no finite number");
        };
        double v[6];
        for (size_t i = 0; i < numbers; ++i) {
            if (!readNumber(w[i + 1], v[i])) return notANumber(w[i + 1]);
            if (!(v[i] >= -60.0 && v[i] <= 0.0)) return fail("a level outside -60..0 dB");
        }
        float precision = 0.0f;
        if (bezier && !readNumber(w[8], precision)) return notANumber(w[8]);
        auto point = [&](size_t i) { return FloatPoint{pixelX(v[i], plot), pixelY(v[i + 1], plot)}; };
        if (!started) {
            shape.first = point(0);
            started = true;
            startLine = lineNumber;
            continue;
        }
        CurveShape::Segment g;
        g.type = type;
        if (type != kLine) g.inner[0] = point(0), g.inner[1] = point(2);
        g.end = point(numbers - 2);
        if (bezier) g.precision = precision;
        shape.segments.push_back(g);
        segmentLines.push_back(lineNumber);
    }
    if (!started) return error = "the curve is missing", false;
    const Fault fault = firstFault(shape, plot);
    error = fault.why;
    if (fault.segment != -1)
        error = "line " + std::to_string(fault.segment < 0 ? startLine : segmentLines[size_t(fault.segment)]) + ": " + error;
    return error.empty();
}
