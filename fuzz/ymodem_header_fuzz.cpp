// Ymodem's block 0 on any input: the bytes are block 0's data (128 bytes, or 1,024 when longer),
// framed with a right CRC, sent by a sender that then sends a short file and ends the batch, to
// the whole program's Ymodem receiver on the test machine, whose current directory is IN.
// Checked: the name a block 0 gives is empty or an 8.3 name with no path in it; the receive
// writes nothing but at most one file directly in IN, named by block 0 or by the dialogue,
// holding no byte the sender did not send for it.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/program.h"
#include "fuzz_check.h"
#include "platform/dos_files.h"
#include "support/program_session.h"
#include "support/screen_search.h"
#include "support/transfer_keys.h"
#include "support/xmodem_peer.h"
#include "transfer/ymodem_header.h"

namespace {

using namespace kestrel;
using namespace kestrel::testing;

const std::string kData = "data";

// The default drive's current directory is the host's own: the receive's directory is entered
// for the run and left again after it.
struct HostDirectoryKept {
    std::string saved = std::filesystem::current_path().string();
    ~HostDirectoryKept() { std::filesystem::current_path(saved); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    const size_t block_size = size <= 128 ? 128 : 1024;
    std::string header(reinterpret_cast<const char*>(data), size);
    header.resize(block_size, '\0');

    const YmodemHeader h =
        parse_ymodem_header(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    const std::string local = ymodem_local_name(h.name);
    FUZZ_CHECK(local.empty() || is_dos_83_name(local));
    FUZZ_CHECK(local.find_first_of("/\\:") == std::string::npos);

    HostDirectoryKept kept;
    ProgramSession s;
    s.program.record().choose_protocol(Protocol::ymodem);
    std::filesystem::create_directories(s.tm.dir.file("in/sub"));
    FUZZ_CHECK(s.tm.machine().dos().files().change_directory("IN").ok());
    YmodemSenderPeer peer({{"unused", "", kData}});
    peer.block_bytes = [&](size_t, size_t number, int, std::string block) {
        return number == 0 ? xmodem_block(0, header, true, block_size) : block;
    };
    s.tm.env.then([&] { s.tm.type(shift_f4_keys("SPARE.BIN\r\r")); });
    int waits = 0;
    std::function<void()> serve = [&] {
        // An existing file's question is answered N.
        if (printed(s.tm, "Replace it (Y or N)")) s.tm.type("n");
        s.tm.host(peer.feed(s.tm.sent()));
        if (++waits < 300 && !peer.done && !peer.cancelled) s.tm.env.then(serve);
    };
    s.tm.env.then(serve);
    s.run();

    std::string padded = kData;
    padded.resize(128, '\x1A');
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.tm.dir.path())) {
        const std::string rel = std::filesystem::relative(e.path(), s.tm.dir.path()).string();
        if (rel == "in" || rel == "in/sub") continue;
        ++files;
        FUZZ_CHECK(rel == "in/" + local || rel == "in/SPARE.BIN");
        FUZZ_CHECK(e.is_regular_file());
        const std::string got = s.tm.dir.read(rel);
        FUZZ_CHECK(padded.compare(0, got.size(), got) == 0);
    }
    FUZZ_CHECK(files <= 1);
    return 0;
}
