#include "platform/gui/ImageDrawContext.h"
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace VSTGUI {

namespace {
uint32_t packed(const CColor& c) {
    return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}
} // namespace

CImageDrawContext::CImageDrawContext(int32_t w, int32_t h, const CScaling& scaling)
    : designWidth(std::max(w, 1)), designHeight(std::max(h, 1)), scaling(scaling) {
    createSurface();
}

CImageDrawContext::~CImageDrawContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CImageDrawContext::setScaling(const CScaling& newScaling) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    scaling = newScaling;
    createSurface();
    applyClip();
}

void CImageDrawContext::createSurface() {
    width = std::max(scaling.toDevice(designWidth), 1);
    height = std::max(scaling.toDevice(designHeight), 1);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr = cairo_create(surface);
    // Grey anti-aliasing only: no colour fringes, the same pixels on any screen.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

CColor CImageDrawContext::getPixel(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return kBlackCColor;
    cairo_surface_flush(surface);
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255};
}

bool CImageDrawContext::writePNG(const char* path) {
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

// Lines and rectangles write the pixels directly: exact, never anti-aliased.
CRect CImageDrawContext::drawable() const {
    CRect all(0, 0, width, height);
    return clipping ? scaling.toDevice(clipRect).intersection(all) : all;
}

void CImageDrawContext::plot(const CRect& limit, int32_t x, int32_t y, uint32_t rgb) {
    if (!limit.pointInside(CPoint(x, y))) return;
    unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    reinterpret_cast<uint32_t*>(row)[x] = rgb;
}

void CImageDrawContext::fillDevice(const CRect& r, const CColor& colour) {
    CRect area = r.intersection(drawable());
    if (area.isEmpty()) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int32_t stride = cairo_image_surface_get_stride(surface);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        std::fill(row + area.left, row + area.right, packed(colour));
    }
    cairo_surface_mark_dirty(surface);
}

void CImageDrawContext::strokeLine(CPoint from, CPoint to) {
    strokeSpan(scaling.toDevice(from), scaling.toDevice(to), false);
}

// Bresenham in device pixels from `from`, `steps` pixels long; the dotted pen
// sets one pen width in every two.
void CImageDrawContext::strokeSpan(CPoint from, CPoint to, bool inclusive) {
    int32_t dx = std::abs(to.h - from.h), dy = std::abs(to.v - from.v);
    int32_t sx = to.h >= from.h ? 1 : -1, sy = to.v >= from.v ? 1 : -1;
    int32_t steps = std::max(dx, dy) + (inclusive ? 1 : 0);
    int32_t err = dx - dy;
    int32_t x = from.h, y = from.v;
    const int32_t unit = scaling.pen();
    int32_t pen = std::max(lineWidth, 1) * unit;
    uint32_t rgb = packed(frameColor);
    CRect limit = drawable();
    cairo_surface_flush(surface);
    for (int32_t i = 0; i < steps; ++i) {
        if (lineStyle != kLineOnOffDash || i % (2 * unit) == 0) {
            // A wider pen sets a pen x pen square whose top-left is the point.
            for (int32_t py = 0; py < pen; ++py)
                for (int32_t px = 0; px < pen; ++px) plot(limit, x + px, y + py, rgb);
        }
        int32_t e2 = 2 * err;
        if (e2 > -dy) { err -= dy; x += sx; }
        if (e2 < dx) { err += dx; y += sy; }
    }
    cairo_surface_mark_dirty(surface);
}

void CImageDrawContext::strokeRect(const CRect& design) {
    if (design.isEmpty()) return;
    const CRect r = scaling.toDevice(design);
    int32_t right = r.right - scaling.pen(), bottom = r.bottom - scaling.pen();
    strokeSpan(CPoint(r.left, r.top), CPoint(right, r.top), true);
    strokeSpan(CPoint(r.left, bottom), CPoint(right, bottom), true);
    strokeSpan(CPoint(r.left, r.top), CPoint(r.left, bottom), true);
    strokeSpan(CPoint(right, r.top), CPoint(right, bottom), true);
}

void CImageDrawContext::paintRect(const CRect& r) {
    fillDevice(scaling.toDevice(CRect(r.left + 1, r.top + 1, r.right, r.bottom)), fillColor);
}

void CImageDrawContext::selectFont() {
    cairo_select_font_face(cr, "Arial", (fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           (fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize * scaling.factor);
}

int32_t CImageDrawContext::getStringWidth(const char* text) {
    selectFont();
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text ? text : "", &extents);
    return static_cast<int32_t>(std::ceil(extents.x_advance / scaling.factor));
}

void CImageDrawContext::paintText(const char* text, const CRect& design) {
    const CRect r = scaling.toDevice(design);
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    selectFont();
    cairo_font_extents_t font;
    cairo_text_extents_t extents;
    cairo_font_extents(cr, &font);
    cairo_text_extents(cr, text, &extents);
    // Whole-pixel origin: the same text looks the same wherever it is drawn.
    double x = std::floor(r.left + (r.width() - extents.x_advance) / 2 + 0.5);
    double baseline = std::floor(r.top + (r.height() - font.ascent - font.descent) / 2 + font.ascent + 0.5);
    cairo_set_source_rgb(cr, fontColor.red / 255.0, fontColor.green / 255.0, fontColor.blue / 255.0);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

void CImageDrawContext::applyClip() {
    cairo_reset_clip(cr);
    if (clipping) {
        const CRect device = scaling.toDevice(clipRect);
        cairo_rectangle(cr, device.left, device.top, device.width(), device.height());
        cairo_clip(cr);
    }
}

} // namespace VSTGUI
