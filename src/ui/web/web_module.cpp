/*
 * Hands the maker of the web front end to KESTREL_MODULE.
 */
#include "ui/web/web_module.h"

#include "ui/module.h"

namespace kestrel {

namespace {

constexpr WebModule kWeb{&make_web_front_end};

}  // namespace

KESTREL_MODULE(web, kWeb);

}  // namespace kestrel
