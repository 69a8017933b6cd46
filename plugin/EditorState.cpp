#include "plugin/EditorState.h"

#include <charconv>

#include "platform/vst/EditorStateExtension.h"

namespace {

constexpr std::string_view kFormatName = kEditorStateFormat;

// The next line (without "\r\n" or "\n") and the text after it.
std::string_view takeLine(std::string_view& text)
{
    const size_t n = text.find('\n');
    std::string_view line = text.substr(0, n);
    text = n == std::string_view::npos ? std::string_view() : text.substr(n + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// "KEY A" or "KEY B" exactly: value becomes whether it was A.
bool readSwitch(std::string_view line, std::string_view key, std::string_view a, std::string_view b, bool& value)
{
    if (line.substr(0, key.size() + 1) != std::string(key) + ' ')
        return false;
    const std::string_view word = line.substr(key.size() + 1);
    value = word == a;
    return word == a || word == b;
}

std::string shortened(std::string_view line)
{
    return std::string(line.substr(0, 60)) + (line.size() > 60 ? "..." : "");
}

} // namespace

std::string writeEditorState(const SEditorState& state, const CurvePlot& plot)
{
    std::string out(kFormatName);
    out += ' ' + std::to_string(kEditorStateVersion) + '\n';
    out += state.rmsDetector ? "detector rms\n" : "detector peak\n";
    out += state.bypass ? "bypass on\n" : "bypass off\n";
    writeCurveText(state.curve, plot, out);
    return out;
}

bool parseEditorState(std::string_view text, const CurvePlot& plot, SEditorState& state, std::string& error)
{
    if (int64_t(text.size()) > kMaxEditorStateSize) {
        error = "the document is larger than " + std::to_string(kMaxEditorStateSize / 1024) + " KiB";
        return false;
    }
    const std::string_view head = takeLine(text);
    if (head.substr(0, kFormatName.size() + 1) != std::string(kFormatName) + ' ') {
        error = "not a Quorvala editor state (it begins \"" + shortened(head) + "\")";
        return false;
    }
    const std::string_view number = head.substr(kFormatName.size() + 1);
    int version = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), version);
    if (ec != std::errc() || end != number.data() + number.size() || version < 1) {
        error = "line 1: \"" + shortened(number) + "\" is no version number";
        return false;
    }
    if (version > kEditorStateVersion) {
        error = "version " + std::to_string(version) + " is newer than this Quorvala reads (" +
                std::to_string(kEditorStateVersion) + ")";
        return false;
    }
    if (!readSwitch(takeLine(text), "detector", "rms", "peak", state.rmsDetector)) {
        error = "line 2: expected \"detector rms\" or \"detector peak\"";
        return false;
    }
    if (!readSwitch(takeLine(text), "bypass", "on", "off", state.bypass)) {
        error = "line 3: expected \"bypass on\" or \"bypass off\"";
        return false;
    }
    return parseCurveText(text, plot, 4, state.curve, error);
}
