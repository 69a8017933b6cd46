// Pixel semantics of the cairo image context, which both backends draw with.
#include "platform/gui/ImageDrawContext.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <cairo.h>

using namespace VSTGUI;

namespace {
constexpr CColor kRed{255, 0, 0, 255};

// Dark means an average channel value below 128: a grey of 127 counts and one of 128 does not.
// This leaves out the faint edge pixels of smoothed text.
bool isDark(const CColor& c) { return c.red + c.green + c.blue < 3 * 128; }

// Pixels set to colour within [x0, x1) x [y0, y1) of a 40 x 40 canvas: the exact set expected.
void expectExactly(CImageDrawContext& c, const CColor& colour, const std::vector<CPoint>& expected) {
    // Visits the whole canvas, so a stray pixel fails just as a missing one does. The colour must
    // differ from the canvas background. A failed ASSERT leaves only this helper, and the caller
    // carries on with its next case.
    for (int32_t y = 0; y < c.getHeight(); ++y)
        for (int32_t x = 0; x < c.getWidth(); ++x) {
            bool want = std::find(expected.begin(), expected.end(), CPoint(x, y)) != expected.end();
            ASSERT_EQ(c.getPixel(x, y) == colour, want) << "pixel " << x << "," << y;
        }
}

// Right and bottom are exclusive, as in CRect, and the result is empty when r <= l or b <= t.
std::vector<CPoint> area(int32_t l, int32_t t, int32_t r, int32_t b) {
    std::vector<CPoint> pts;
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) pts.emplace_back(x, y);
    return pts;
}

// Keeps the points of the area that lie on an edge, with r - 1 and b - 1 as the last column and
// row. outline(5, 6, 15, 12) is 10 x 6 pixels and gives 2 * 10 + 2 * 4 = 28 points.
std::vector<CPoint> outline(int32_t l, int32_t t, int32_t r, int32_t b) {
    std::vector<CPoint> pts;
    for (const CPoint& p : area(l, t, r, b))
        if (p.h == l || p.h == r - 1 || p.v == t || p.v == b - 1) pts.push_back(p);
    return pts;
}
} // namespace

TEST(ImageDrawContext, RectanglesCoverTheirDocumentedPixels) {
    struct Case {
        const char* what;
        CRect rect;
        CPoint offset;
        bool fill;
        std::vector<CPoint> pixels;
    };
    // A fill starts one pixel inside the left and top edges, an outline exactly on them. With
    // offset (-2, 4) the rectangle (5, 6, 15, 12) moves to (3, 10, 13, 16), and its fill begins at
    // (4, 11). A fill from 5 to 6 would run from x 6 to x 5, so it is empty.
    const Case cases[] = {
        {"outline left..right-1, top..bottom-1", CRect(5, 6, 15, 12), CPoint(), false, outline(5, 6, 15, 12)},
        {"fill left+1..right-1, top+1..bottom-1", CRect(5, 6, 15, 12), CPoint(), true, area(6, 7, 15, 12)},
        {"outline shifted by the offset", CRect(5, 6, 15, 12), CPoint(10, 3), false, outline(15, 9, 25, 15)},
        {"fill shifted by the offset", CRect(5, 6, 15, 12), CPoint(-2, 4), true, area(4, 11, 13, 16)},
        {"fill of a 1 px wide rectangle is empty", CRect(5, 5, 6, 20), CPoint(), true, {}},
        {"outline clipped by the canvas edge", CRect(-5, -5, 3, 3), CPoint(), false, outline(-5, -5, 3, 3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CImageDrawContext c(40, 40);
        c.offset = k.offset;
        c.setFrameColor(kRed);
        c.setFillColor(kRed);
        if (k.fill) c.fillRect(k.rect);
        else c.drawRect(k.rect);
        std::vector<CPoint> expected;
        // Drops what the left and top canvas edges cut off. Of the outline from (-5, -5) to (3,
        // 3), only the corner of five pixels along x 2 and y 2 remains.
        for (const CPoint& p : k.pixels)
            if (p.h >= 0 && p.v >= 0) expected.push_back(p);
        expectExactly(c, kRed, expected);
    }
}

TEST(ImageDrawContext, LinesAreExactPixelsWithoutTheEndPoint) {
    struct Case {
        const char* what;
        CPoint from, to;
        CLineStyle style;
        std::vector<CPoint> pixels;
    };
    // The start pixel is drawn and the end pixel is not, whichever way the line runs: from y 9 up
    // to y 4 it covers 9..5. On the shallow slope a half rounds down, so x 1 at height 0.5 stays
    // in row 0 and x 3 at 1.5 in row 1. Dots begin with the start pixel.
    const Case cases[] = {
        {"horizontal", CPoint(2, 5), CPoint(7, 5), kLineSolid, area(2, 5, 7, 6)},
        {"vertical upwards", CPoint(3, 9), CPoint(3, 4), kLineSolid, area(3, 5, 4, 10)},
        {"diagonal", CPoint(1, 1), CPoint(5, 5), kLineSolid, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"shallow slope", CPoint(0, 0), CPoint(4, 2), kLineSolid, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"dotted: every other pixel", CPoint(2, 5), CPoint(9, 5), kLineOnOffDash, {{2, 5}, {4, 5}, {6, 5}, {8, 5}}},
        {"zero length draws nothing", CPoint(6, 6), CPoint(6, 6), kLineSolid, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CImageDrawContext c(40, 40);
        c.setFrameColor(kRed);
        c.setLineStyle(k.style);
        c.moveTo(k.from);
        c.lineTo(k.to);
        expectExactly(c, kRed, k.pixels);
    }
}

TEST(ImageDrawContext, DrawLinesAndOffsetAndClip) {
    CImageDrawContext c(40, 40);
    c.setFrameColor(kRed);
    c.offset = CPoint(10, 10);
    // The clip is given in canvas coordinates and is not moved by the offset. If it were, it would
    // start at x 20 and cut away both lines.
    c.setClipRect(CRect(10, 10, 14, 40));
    const CPoint pts[] = {{0, 0}, {10, 0}, {0, 5}, {0, 8}};
    // The count is of lines, not points: each line takes its own pair, so two lines use all four
    // points.
    c.drawLines(pts, 2);
    // First line clipped to x 10..13 at y 10; second fully inside at x 10.
    expectExactly(c, kRed, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {10, 15}, {10, 16}, {10, 17}});
    c.resetClipRect();
    c.moveTo(CPoint(20, 0));
    c.lineTo(CPoint(22, 0));
    // With the offset the line covers x 30 and 31 at y 10. That is outside the old clip, so the
    // pixel is red only if the reset worked.
    EXPECT_EQ(c.getPixel(31, 10), kRed);
}

TEST(ImageDrawContext, TextIsCentredInsideItsBoxAndBoldIsDarker) {
    auto render = [](int32_t style, CRect box, int32_t& darkCount, CRect& inked) {
        CImageDrawContext c(120, 60);
        c.setFont(kNormalFont, 12, style);
        c.setFontColor(kBlackCColor);
        c.drawString("-60", box);
        darkCount = 0;
        // Starts inside out, so that the first dark pixel sets all four sides. It stays that way
        // when nothing dark is drawn.
        inked = CRect(1000, 1000, -1, -1);
        int64_t sum = 0;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 120; ++x) {
                CColor p = c.getPixel(x, y);
                // 765 is 3 * 255, the sum for white, so a pixel adds more the darker it is. The
                // total also takes in the light edge pixels that the dark count skips, which makes
                // it the finer measure of weight.
                sum += 765 - (p.red + p.green + p.blue);
                if (!isDark(p)) continue;
                ++darkCount;
                inked = CRect(std::min(inked.left, x), std::min(inked.top, y), std::max(inked.right, x + 1),
                              std::max(inked.bottom, y + 1));
            }
        return sum;
    };
    const CRect box(40, 20, 80, 40);
    int32_t normalDark = 0, boldDark = 0;
    CRect normalInk, boldInk;
    int64_t normalInkSum = render(kNormalFace, box, normalDark, normalInk);
    int64_t boldInkSum = render(kBoldFace, box, boldDark, boldInk);
    // Must come before the box checks, which mean nothing if no ink was found.
    ASSERT_GT(normalDark, 10);
    for (const CRect& ink : {normalInk, boldInk}) {
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        EXPECT_GE(ink.top, box.top);
        EXPECT_LE(ink.bottom, box.bottom);
        // Centred both ways within a pixel or two.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 60.0, 2.0);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 2.0);
        // A 12 px face: digits are 8 or 9 px high.
        EXPECT_GE(ink.height(), 7);
        EXPECT_LE(ink.height(), 10);
    }
    // Bold has to put down over a tenth more ink than normal, so a bold style that is silently
    // ignored fails here.
    EXPECT_GT(boldInkSum, normalInkSum * 11 / 10);
}

TEST(ImageDrawContext, TextIsTransparentAndClippedToItsBox) {
    CImageDrawContext c(200, 40);
    c.setFillColor(kRed);
    // Starting at -1 makes the fill reach row 0 and column 0, so the whole canvas is red and any
    // other colour comes from the text.
    c.fillRect(CRect(-1, -1, 200, 40));
    c.drawString("a long text that cannot fit", CRect(50, 10, 90, 30));
    int32_t touched = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            bool inside = x >= 50 && x < 90 && y >= 10 && y < 30;
            if (c.getPixel(x, y) != kRed) {
                ++touched;
                ASSERT_TRUE(inside) << x << "," << y;
            }
        }
    // Without this check, drawing no text at all would also pass.
    EXPECT_GT(touched, 0);
    EXPECT_EQ(c.getPixel(50, 10), kRed); // no opaque background behind the text
}

TEST(ImageDrawContext, WritesPngOfItsSize) {
    CImageDrawContext c(37, 21);
    const char* path = "image_draw_context_test.png";
    ASSERT_TRUE(c.writePNG(path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path);
    // Cairo reports a failed load through the status of the returned surface, not through a null
    // pointer.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 37);
    EXPECT_EQ(cairo_image_surface_get_height(png), 21);
    cairo_surface_destroy(png);
    std::remove(path);
    EXPECT_FALSE(c.writePNG("/nonexistent-folder/x.png"));
}

// At a whole-number scale every pixel of a fill, an outline, a dotted line and
// a clip becomes a block of device pixels; text is drawn at the scaled size.
TEST(ImageDrawContext, AtAScaleEachPixelBecomesABlockAndTextGrows) {
    constexpr CColor kBlue{0, 0, 255, 255};
    for (double factor : {2.0, 3.0}) {
        SCOPED_TRACE(factor);
        // toDesign() maps a device pixel back to the pixel it belongs to: at factor 2, device
        // columns 4 and 5 both belong to column 2.
        const CScaling scaling{factor};
        CImageDrawContext plain(40, 30), scaled(40, 30, scaling);
        for (CImageDrawContext* c : {&plain, &scaled}) {
            c->setFillColor(kRed);
            c->fillRect(CRect(2, 3, 12, 9));
            c->drawRect(CRect(15, 2, 30, 12));
            c->setLineStyle(kLineOnOffDash);
            c->moveTo(CPoint(2, 20));
            c->lineTo(CPoint(30, 20));
            c->moveTo(CPoint(5, 14));
            c->lineTo(CPoint(5, 28));
            // Set after the red shapes, so it limits only the blue fill. That fill is asked for
            // over the whole canvas but may show only in x 32..35.
            c->setClipRect(CRect(32, 0, 36, 30));
            c->setFillColor(kBlue);
            c->fillRect(CRect(-1, -1, 40, 30));
        }
        // Width and height are in device pixels, 80 x 60 at factor 2, while drawing calls keep
        // using unscaled coordinates.
        ASSERT_EQ(scaled.getWidth(), 40 * factor);
        ASSERT_EQ(scaled.getHeight(), 30 * factor);
        for (int32_t y = 0; y < scaled.getHeight(); ++y)
            for (int32_t x = 0; x < scaled.getWidth(); ++x)
                ASSERT_EQ(scaled.getPixel(x, y), plain.getPixel(scaling.toDesign(x), scaling.toDesign(y)))
                    << "device pixel " << x << "," << y;
    }

    // Text is tested apart from the shapes, because glyphs drawn at double size are not the small
    // glyphs with each pixel enlarged.
    CImageDrawContext text(120, 60, CScaling{2.0});
    text.setFont(kNormalFont, 12, kNormalFace);
    text.drawString("-60", CRect(40, 20, 80, 40));
    // Collected in device pixels, although the box above was given unscaled: (40, 20, 80, 40)
    // becomes (80, 40, 160, 80) on the canvas.
    CRect inked(1000, 1000, -1, -1);
    for (int32_t y = 0; y < text.getHeight(); ++y)
        for (int32_t x = 0; x < text.getWidth(); ++x)
            if (isDark(text.getPixel(x, y)))
                inked = CRect(std::min(inked.left, x), std::min(inked.top, y), std::max(inked.right, x + 1),
                              std::max(inked.bottom, y + 1));
    // Twice the 8 or 9 px of the digits, centred on the box's device centre (120, 60).
    EXPECT_GE(inked.height(), 15);
    EXPECT_LE(inked.height(), 19);
    EXPECT_NEAR((inked.left + inked.right) / 2.0, 120.0, 3.0);
    EXPECT_NEAR((inked.top + inked.bottom) / 2.0, 60.0, 3.0);
}
