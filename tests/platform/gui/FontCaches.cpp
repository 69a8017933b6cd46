// Linked into every test that draws text: releases cairo's and fontconfig's
// process-wide font caches at exit, so that LeakSanitizer reports only leaks
// of our own.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {
struct FontCaches : ::testing::Environment {
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new FontCaches);
} // namespace
