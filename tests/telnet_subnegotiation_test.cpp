/*
 * Feeds telnet bytes to a filter in chosen pieces and compares all it hands on with the expected
 * bytes. The helper joins the callback's output, so the cases fix which bytes come out and in what
 * order, not how they are grouped into calls.
 */
#include "platform/backends/telnet_subnegotiation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel::testing {
namespace {

// What the filter hands on, for input given in the pieces listed.
std::string filtered(const std::vector<std::string>& pieces) {
    // One filter takes all the pieces, since a sequence cut by a read must be remembered until the
    // next feed.
    SubnegotiationFilter filter;
    std::string out;
    for (const std::string& piece : pieces)
        filter.feed(
            reinterpret_cast<const uint8_t*>(piece.data()), piece.size(),
            [&](const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); });
    return out;
}

TEST(SubnegotiationFilter, HoldsEachSubnegotiationWholeAndDropsAnOverlongOne) {
    const std::string sb = "\xFF\xFA\x18", se = "\xFF\xF0";
    struct Case {
        const char* name;
        std::vector<std::string> in;
        std::string out;
    };
    // Literals are broken after a hex escape because a following c or d would be read as another
    // hex digit. In the split case the second piece's FF pairs with the third's first FF as an
    // escaped data byte, and the FF F0 after it is the end.
    const Case cases[] = {
        {"data and commands pass",
         {"ab\xFF\xFF"
          "c\xFF\xFB\x18"
          "d"},
         "ab\xFF\xFF"
         "c\xFF\xFB\x18"
         "d"},
        {"split across reads",
         {"a" + sb + "\x01", "\xFF", "\xFF" + se + "b"},
         "a" + sb + "\x01\xFF\xFF" + se + "b"},
        {"overlong, then data", {sb + std::string(5000, 'x') + "\xFF\xFF" + se + "after"}, "after"},
        {"ended by a command",
         {sb + "\x01\xFF\xFB\x01"
               "d"},
         sb + "\x01\xFF\xFB\x01"
              "d"},
        // Compressed bytes follow COMPRESS2's subnegotiation: none of them is telnet.
        {"compressed",
         {"\xFF\xFA\x56\xFF\xF0" + sb + "\x01"},
         "\xFF\xFA\x56\xFF\xF0" + sb + "\x01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace kestrel::testing
