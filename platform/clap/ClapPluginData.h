#pragma once
// What the CLAP glue needs of the effect beyond its description: the
// descriptor's feature keywords (null-terminated). Defined by each plug-in
// module, beside its description.
extern const char* const kClapFeatures[];
