// Golden pictures: 4010 streams made once with gnuplot (set term tek40xx) and plotutils
// (graph -T tek), rendered by `kestrel render --tek` into the PBM of the graphics plane and
// compared bit for bit with the pictures checked by eye when they were made. The same plots
// made again by today's gnuplot and graph give the same pictures, and a session that received
// a plot renders from its saved recording as it drew the plot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/transfer_fixture.h"
#include "ui/picture/picture_files.h"
#include "ui/picture/screen_picture.h"

namespace kestrel::testing {
namespace {

const std::string kData = std::string(KESTREL_SOURCE_DIR) + "/tests/data/tek/";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Renders the stream at `stream` in `dir`; returns the PBM written.
std::string render(const TempDir& dir, const std::string& stream) {
    const std::string command = "cd '" + dir.path() + "' && " + KESTREL_BINARY + " render --tek '" +
                                stream + "' -o plane.pbm";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return dir.read("plane.pbm");
}

int differing_pixels(const std::string& a, const std::string& b) {
    ScreenPicture pa, pb;
    if (!read_pbm_image(a, pa) || !read_pbm_image(b, pb)) return -1;
    int n = 0;
    for (size_t i = 0; i < pa.bits.size(); ++i)
        n += __builtin_popcount(pa.bits[i] ^ pb.bits[i]);
    return n;
}

TEST(TekGolden, CommittedStreamsDrawTheCheckedPictures) {
    for (const char* name : {"gnuplot_sin", "plotutils_square"}) {
        TempDir dir;
        const std::string drawn = render(dir, kData + name + ".tek");
        const std::string golden = read_file(kData + name + ".pbm");
        EXPECT_EQ(differing_pixels(drawn, golden), 0) << name;
        EXPECT_TRUE(drawn == golden) << name;
    }
}

TEST(TekGolden, TodaysGnuplotAndGraphDrawTheSamePictures) {
    struct Case {
        const char* name;
        std::string command;
    } cases[] = {
        {"gnuplot_sin",
         "gnuplot -e \"set term tek40xx; set output 'live.tek'; set title 'sin(x) and cos(x)';"
         " plot [-10:10] sin(x), cos(x)\""},
        {"plotutils_square",
         "printf '0 0\\n1 1\\n2 4\\n3 9\\n4 16\\n5 25\\n' | graph -T tek -X x -Y 'x squared'"
         " > live.tek"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string command = "cd '" + dir.path() + "' && " + c.command;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(
            differing_pixels(render(dir, dir.file("live.tek")), read_file(kData + c.name + ".pbm")),
            0)
            << c.name;
    }
}

// The whole program in 4010 mode receives gnuplot's plot and saves its recording with Shift
// F8; `kestrel render --tek` of that file draws the plane the session showed. gnuplot's stream
// begins with ESC FF: a recording without the byte after ESC would replay the first addresses
// as alpha text.
TEST(TekGolden, ARecordedPlotRendersAsTheSessionDrewIt) {
    TransferRun t;
    const std::string command = "cd '" + t.tm.dir.path() +
                                "' && gnuplot -e \"set term tek40xx; set output 'plot.tek';"
                                " plot sin(x)\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string plot = t.tm.dir.read("plot.tek");
    t.then_type(
        "\x1B"
        "1I");  // Shift F9
    t.then_serve([&t, plot, sent = false]() mutable {
        if (!sent) t.tm.host(plot);
        sent = true;
        return t.tm.j2.pending() > 0 || t.tm.machine().line_rx_count(PortId::J2) > 0;
    });
    ScreenPicture session;
    t.tm.env.then([&] {
        plane_picture(t.tm.machine().video(), session);
        t.tm.type(
            "\x1B"
            "1HREC.TEK\r");  // Shift F8
    });
    t.then_wait();
    EXPECT_FALSE(t.run());
    EXPECT_EQ(t.tm.dir.read("REC.TEK"), plot + "\x1A");
    ASSERT_NE(session, ScreenPicture{});
    EXPECT_EQ(differing_pixels(render(t.tm.dir, "REC.TEK"), pbm_image(session)), 0);
}

}  // namespace
}  // namespace kestrel::testing
